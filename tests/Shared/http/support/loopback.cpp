#include "tests/Shared/http/support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

bool SendAll(int fd, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        // send() may take only part of the data, so the loop continues from what was accepted.
        // MSG_NOSIGNAL turns a connection closed by the peer into an error result; without it
        // SIGPIPE would end the test process.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r\n");
    const size_t b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Reads one request (headers, then a Content-Length body); false on a closed or broken connection.
bool ReadRequest(int fd, TestRequest& req)
{
    std::string data;
    char buf[8192];
    size_t headerEnd;
    // The blank line may arrive split over two reads, so the search covers all the data so far,
    // not just the newest piece.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        data.append(buf, static_cast<size_t>(n));
    }
    const std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    const size_t s1 = first.find(' ');
    const size_t s2 = first.find(' ', s1 + 1);
    req.method = first.substr(0, s1);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from
    // position 4: "/a".
    req.target = first.substr(s1 + 1, s2 - s1 - 1);
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == std::string::npos)
            end = head.size();
        const std::string line = head.substr(pos, end - pos);
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            req.headers[Lower(line.substr(0, colon))] = Trim(line.substr(colon + 1));
        pos = end + 2;
    }
    // The reads above may have gone past the blank line; those bytes are the start of the body and
    // count towards its length.
    req.body = data.substr(headerEnd + 4);
    // Such a client holds its body back until it gets this interim answer, so it has to go out
    // before the loop that waits for the body.
    if (req.headers.count("expect") && Lower(req.headers["expect"]) == "100-continue")
        SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    const size_t length = req.headers.count("content-length") ? std::stoul(req.headers["content-length"]) : 0;
    while (req.body.size() < length) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        req.body.append(buf, static_cast<size_t>(n));
    }
    return true;
}

// Binding to port 0 lets the system pick a free port, so tests running side by side don't collide;
// getsockname() then tells which one it was.
int Listen(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd, 64);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

const char* Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

LoopbackServer::LoopbackServer(Handler handler) : m_Handler(std::move(handler))
{
    m_nListen = Listen(m_nPort);
    if (::pipe2(m_aWake, O_CLOEXEC) != 0)
        m_aWake[0] = m_aWake[1] = -1;
    // Started last, because the loop uses the listening socket and the pipe at once. Clients can
    // connect even before the thread runs: the socket is already listening and queues them.
    m_Accept = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer()
{
    {
        // Changing the flag under the mutex keeps a stalling connection from testing it just
        // before the change and then missing the notification.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bStop = true;
    }
    m_Cond.notify_all();
    if (m_aWake[1] >= 0)
        (void)!::write(m_aWake[1], "x", 1);
    // Once the accept thread has ended, no connection thread can be added, so the list taken below
    // is complete.
    m_Accept.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The threads are joined without the mutex, since Serve needs it to record a request or to
        // leave a stall.
        threads.swap(m_aThreads);
    }
    for (std::thread& t : threads)
        t.join();
    ::close(m_nListen);
    ::close(m_aWake[0]);
    ::close(m_aWake[1]);
}

std::string LoopbackServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_nPort) + path;
}

std::vector<TestRequest> LoopbackServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_aRequests;
}

size_t LoopbackServer::Count() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_aRequests.size();
}

void LoopbackServer::AcceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{m_nListen, POLLIN, 0}, {m_aWake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        // The wake pipe is looked at before accepting, so a stop wins over a waiting connection.
        if (fds[1].revents || m_bStop)
            return;
        const int fd = ::accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_aThreads.emplace_back([this, fd] { Serve(fd); });
    }
}

void LoopbackServer::Serve(int fd)
{
    TestRequest req;
    if (ReadRequest(fd, req)) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Recorded before the handler runs, so a client that has its answer will find its
            // request in Requests().
            m_aRequests.push_back(req);
        }
        TestResponse res = m_Handler(req);
        if (res.stall) {
            ++m_nStalled;
            std::unique_lock<std::mutex> lock(m_Mutex);
            // Waiting gives up the mutex, so other connections are still served during a stall.
            // The client sees only the close that follows.
            m_Cond.wait(lock, [this] { return m_bStop.load(); });
            --m_nStalled;
        } else if (!res.raw.empty()) {
            SendAll(fd, res.raw);
        } else {
            std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + Reason(res.status) + "\r\n";
            for (const auto& [name, value] : res.headers)
                out += name + ": " + value + "\r\n";
            out += "Content-Length: " + std::to_string(res.body.size()) + "\r\nConnection: close\r\n\r\n";
            out += res.body;
            SendAll(fd, out);
        }
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// ---- proxy ----------------------------------------------------------------------------------------

namespace {

TestResponse Relay(const TestRequest& req)
{
    TestResponse res;
    const std::string prefix = "http://";
    if (req.target.rfind(prefix, 0) != 0) {
        res.status = 400;
        return res;
    }
    const size_t hostEnd = req.target.find('/', prefix.size());
    const std::string hostPort = req.target.substr(prefix.size(), hostEnd - prefix.size());
    const std::string path = hostEnd == std::string::npos ? "/" : req.target.substr(hostEnd);
    const size_t colon = hostPort.find(':');
    const int port = colon == std::string::npos ? 80 : std::stoi(hostPort.substr(colon + 1));

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The host in the URL is not resolved: whatever it names, the connection goes to this machine,
    // and only the port counts.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        res.status = 502;
        return res;
    }
    std::string out = req.method + " " + path + " HTTP/1.1\r\n";
    // The connection headers concern only the client's link to the proxy. "expect" is dropped
    // because ReadRequest has already answered it and holds the whole body.
    for (const auto& [name, value] : req.headers)
        if (name != "proxy-connection" && name != "connection" && name != "expect")
            out += name + ": " + value + "\r\n";
    out += "Connection: close\r\n\r\n" + req.body;
    SendAll(fd, out);
    char buf[8192];
    ssize_t n;
    // The "Connection: close" sent above makes the end of the stream mark the end of the answer,
    // so no length has to be parsed.
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
        res.raw.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return res;
}

} // namespace

LoopbackProxy::LoopbackProxy() : m_Server(&Relay) {}

std::string LoopbackProxy::Address() const
{
    return "127.0.0.1:" + std::to_string(Port());
}

// Takes a port the system has just handed out and closes it again, so connecting is refused as
// long as no other socket takes it.
int ClosedLoopbackPort()
{
    int port = 0;
    const int fd = Listen(port);
    ::close(fd);
    return port;
}
