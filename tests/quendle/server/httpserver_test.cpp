// The listener over real loopback HTTP: routes in order, the limits and their statuses,
// malformed requests, concurrent requests, and a stop that lets a running request answer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "Shared/http/http.h"
#include "quendle/server/httpserver.h"
#include "quendle/server/server.h"
#include "quendle/server/servermanager.h"
#include "quendle/text/utf.h"

namespace {

/// Answers with a fixed text, the URI, the HTTP method and the body it saw.
class EchoHandler : public zcServerRequestHandler
{
public:
    explicit EchoHandler(std::string tag) : m_sTag(std::move(tag)) {}
    // The reply has the form tag|uri|method|body, so a GET of /apix at the handler tagged "never"
    // gives "never|/apix|GET|" with nothing after the last bar.
    bool handleRequest(const std::string& uri, zcServerResponse* response) override
    {
        // Without chunking no chunk sizes are mixed into the body, which matters to the test that
        // searches the raw bytes of the replies.
        response->SetChunkedTransferEncoding(false);
        response->SetContentType("text/plain");
        response->GetBodyStream().Write(m_sTag + "|" + uri + "|" + response->GetRequestMethod() + "|" +
                                        response->GetRequestBody());
        return true;
    }

private:
    std::string m_sTag;
};

/// Blocks until released, to hold a request open across a stop.
class GateHandler : public zcServerRequestHandler
{
public:
    // A promise can be set only once, so a GateHandler is good for a single request.
    std::promise<void> entered;
    // Has to be assigned before the first request arrives, because waiting on a shared_future
    // without state is undefined.
    std::shared_future<void> release;
    bool handleRequest(const std::string&, zcServerResponse* response) override
    {
        // Signalled before blocking, so a test that waits on it knows the request is inside the
        // handler.
        entered.set_value();
        release.wait();
        response->SetContentType("text/plain");
        response->GetBodyStream().Write("finished");
        return true;
    }
};

// Tests add their routes to m_pServer first and then call Start, which creates the listener on top
// of it. They talk to it through Get, or through Raw when the bytes on the wire matter.
class ServerTransport : public testing::Test
{
protected:
    // Client-side setup that the tests share, so it is done once for the suite and not for each
    // listener.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(CURLInit());
        zSetNetConnections({{0, L""}});
        zSetHTTPTimeout(30);
    }

    void Start(zsHTTPServerLimits limits = {})
    {
        // Port 0 lets the system pick a free port, so the real one is known only from GetPort
        // after the start.
        m_pListener = std::make_unique<zcPocoHTTPServer>(m_pServer, 0, "127.0.0.1", limits);
        ASSERT_TRUE(m_pListener->StartServer()) << m_pListener->GetStartError();
    }
    void TearDown() override
    {
        // The pointer is null when a test never called Start or reset it. Where a test has already
        // stopped the listener, this is a second stop, which StopServer has to accept.
        if (m_pListener)
            m_pListener->StopServer();
    }
    std::wstring Url(const std::string& path) const
    {
        // The port is asked for on each call, so the URL stays right after a restart.
        return zFromUTF8("http://127.0.0.1:" + std::to_string(m_pListener->GetPort()) + path);
    }
    /// GET; the status line comes back in `status` ("" when nothing answered).
    std::string Get(const std::string& path, std::string* status = nullptr)
    {
        std::vector<std::string> headers;
        std::string body = zGetURL(Url(path), &headers, 10);
        if (status) {
            // Cleared first, so a text the caller put there does not survive when no status line
            // came back.
            status->clear();
            // In "HTTP/1.1 404 Not Found" the code starts at offset 9 and is three characters
            // long, which gives "404". With several status lines the last one wins.
            for (const std::string& h : headers)
                if (h.rfind("HTTP/", 0) == 0)
                    *status = h.substr(9, 3);
        }
        return body;
    }
    /// Sends raw bytes and reads until the server closes.
    std::string Raw(const std::string& bytes)
    {
        // A plain socket can send requests that an HTTP client library would refuse to build.
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(m_pListener->GetPort()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd);
            return "connect failed";
        }
        // A read that gets nothing for 20 seconds fails and ends the loop below, so a connection
        // left open cannot hang the test.
        timeval tv{20, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        (void)!write(fd, bytes.data(), bytes.size());
        std::string reply;
        char buf[4096];
        ssize_t n;
        // Zero means the server closed the connection and a negative result means an error or the
        // timeout; in both cases the bytes received so far are returned.
        while ((n = read(fd, buf, sizeof buf)) > 0)
            reply.append(buf, static_cast<size_t>(n));
        close(fd);
        return reply;
    }

    // Shared with the listener, so the server can outlive this pointer.
    std::shared_ptr<zcServer> m_pServer = std::make_shared<zcServer>();
    std::unique_ptr<zcPocoHTTPServer> m_pListener;
};

TEST_F(ServerTransport, RoutesAreTriedInOrderAndTheEmptyPatternTakesTheRest)
{
    // The patterns overlap on purpose. "/api/APITest/" fits the first two and must go to the
    // first, "/apix" misses the slash and goes to the second, and "/" falls through to the last.
    m_pServer->AddRequestHandler("^/api/", new EchoHandler("api"));
    m_pServer->AddRequestHandler("^/api", new EchoHandler("never"));
    m_pServer->AddRequestHandler("", new EchoHandler("default"));
    // "([" is not a valid regular expression, so the route is refused and the ones added before it
    // keep working.
    EXPECT_FALSE(m_pServer->AddRequestHandler("([", new EchoHandler("bad")));
    Start();
    // The handler sees the URI undecoded and with its query: %20 stays %20.
    EXPECT_EQ(Get("/api/APITest/?a=%20b"), "api|/api/APITest/?a=%20b|GET|");
    EXPECT_EQ(Get("/apix"), "never|/apix|GET|");
    EXPECT_EQ(Get("/"), "default|/|GET|");
    int rc = -1;
    long status = 0;
    const std::string body = zPostURL("http://127.0.0.1:" + std::to_string(m_pListener->GetPort()) + "/api/x/",
                                      "{\"a\":\"1\"}", {"Content-Type: application/json"}, 1 << 20, 10, {}, &rc, &status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, "api|/api/x/|POST|{\"a\":\"1\"}");
}

TEST_F(ServerTransport, NoMatchingRouteIs404)
{
    // Anchored at both ends, this only route cannot match "/other", so the 404 comes from the
    // server and not from a handler.
    m_pServer->AddRequestHandler("^/only$", new EchoHandler("only"));
    Start();
    std::string status;
    Get("/other", &status);
    EXPECT_EQ(status, "404");
}

TEST_F(ServerTransport, LimitsAndMalformedRequestsGetTheirStatusAndTheServerGoesOn)
{
    m_pServer->AddRequestHandler("", new EchoHandler("ok"));
    zsHTTPServerLimits limits;
    // The limits are set low so that short requests can exceed them.
    limits.nMaxURI = 1024;
    limits.nMaxHeaders = 2048;
    limits.nMaxBody = 4096;
    Start(limits);
    // Each oversized request breaks one limit: a URI of about 2000 characters against 1024, a
    // header of about 3000 against 2048, and a body of 5000 against 4096. The last request stays
    // within all three and asks for the connection to be closed, since Raw reads until that
    // happens.
    struct Case
    {
        const char* name;
        std::string request;
        const char* status;
    } cases[] = {
        {"long URI", "GET /" + std::string(2000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", "414"},
        {"big header", "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(3000, 'h') + "\r\n\r\n", "431"},
        {"big body", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n" + std::string(5000, 'b'), "413"},
        {"garbage", "\x01\x02 not http at all\r\n\r\n", "400"},
        {"bad length", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: -3\r\n\r\n", "400"},
        {"within limits", "POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc", "200"},
    };
    for (const Case& c : cases) {
        const std::string reply = Raw(c.request);
        // "HTTP/1.1 " and a three-digit code make 12 characters; a shorter reply has no full
        // status to cut out.
        ASSERT_GE(reply.size(), 12u) << c.name;
        EXPECT_EQ(reply.substr(9, 3), c.status) << c.name << ": " << reply.substr(0, 60);
    }
    // An ordinary request after the refused ones shows that none of them took the listener down.
    EXPECT_EQ(Get("/still"), "ok|/still|GET|");
}

TEST_F(ServerTransport, AConnectionHandedOverIsServedLikeAnAcceptedOneAndRefusedWhenStopped)
{
    m_pServer->AddRequestHandler("", new EchoHandler("pair"));
    Start();
    // fds[0] plays the client and fds[1] is handed to the listener. The test never closes fds[1]
    // itself, because the listener owns it from the call on, even when it refuses it.
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ASSERT_TRUE(m_pListener->ServeConnection(fds[1]));
    // Both requests go out in one write before any reply is read, so the second is already waiting
    // while the first is handled.
    const std::string requests = "GET /one HTTP/1.1\r\nHost: x\r\n\r\nGET /two HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_EQ(write(fds[0], requests.data(), requests.size()), static_cast<ssize_t>(requests.size()));
    // Closes only the sending direction: the server sees the end of the requests, while the
    // replies can still come back.
    shutdown(fds[0], SHUT_WR);
    timeval tv{20, 0};
    setsockopt(fds[0], SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string reply;
    char buf[4096];
    ssize_t n;
    // Ends when the server closes its side, so everything it answered is in reply by then.
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        reply.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    // Both pipelined requests answered, in order, and the connection ended at the peer's end.
    const size_t one = reply.find("pair|/one|GET|");
    const size_t two = reply.find("pair|/two|GET|");
    EXPECT_NE(one, std::string::npos) << reply;
    EXPECT_NE(two, std::string::npos) << reply;
    EXPECT_LT(one, two);

    m_pListener->StopServer();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    EXPECT_FALSE(m_pListener->ServeConnection(fds[1]));
    // The refused end is closed: the peer reads the end of the stream.
    EXPECT_EQ(read(fds[0], buf, sizeof buf), 0);
    close(fds[0]);
}

// 16 clients with 20 requests each make 320 requests, every one with its own path, so a reply
// delivered to the wrong connection would not match.
TEST_F(ServerTransport, ConcurrentRequestsAllAnswerTheirOwnURI)
{
    m_pServer->AddRequestHandler("", new EchoHandler("c"));
    Start();
    std::vector<std::future<bool>> results;
    for (int t = 0; t < 16; ++t)
        results.push_back(std::async(std::launch::async, [this, t] {
            for (int i = 0; i < 20; ++i) {
                const std::string path = "/t" + std::to_string(t) + "/" + std::to_string(i);
                if (Get(path) != "c|" + path + "|GET|")
                    return false;
            }
            return true;
        }));
    // get waits for the client thread and also passes on an exception thrown there.
    for (auto& r : results)
        EXPECT_TRUE(r.get());
}

TEST_F(ServerTransport, StopLetsARunningRequestAnswerAndRefusesNewConnections)
{
    // The raw pointer serves only to set up the gate; once added, the handler belongs to the
    // server.
    auto* gate = new GateHandler;
    std::promise<void> release;
    // Both futures are taken before the listener starts, so the handler finds its gate ready when
    // the request arrives.
    gate->release = release.get_future().share();
    std::future<void> entered = gate->entered.get_future();
    m_pServer->AddRequestHandler("", gate);
    Start();
    // Kept in a variable because the port is still needed while the listener is stopping.
    const int port = m_pListener->GetPort();
    auto pending = std::async(std::launch::async, [this] { return Get("/slow"); });
    // From here on the request is inside the handler, so the stop below meets a running request.
    entered.wait();
    // Runs on its own thread because StopServer does not return before the handler has been
    // released.
    auto stopped = std::async(std::launch::async, [this] { return m_pListener->StopServer(); });
    // The stop waits for the running request; new connections are refused meanwhile (the stop
    // may take a moment to close the acceptor: tried until refused, however slow the machine).
    for (int rc = 0; rc == 0;) {
        zGetURL(zFromUTF8("http://127.0.0.1:" + std::to_string(port) + "/new"), nullptr, 2, {}, &rc);
        if (rc == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Released only after a new connection has failed, which proves that the refusal came while
    // the old request was still running.
    release.set_value();
    EXPECT_EQ(pending.get(), "finished");
    // True means that the running request ended within the stop's wait; the next test shows the
    // false case.
    EXPECT_TRUE(stopped.get());
    EXPECT_FALSE(m_pListener->IsRunning());
    // Now no request runs, so the handlers may go.
    m_pServer->DeleteAllRequestHandlers();
    EXPECT_EQ(m_pServer->GetNumRequestHandlers(), 0u);
}

TEST_F(ServerTransport, AStopComesBackWhileAHandlerNeverReturnsAndTheServerGoesWhenItDoes)
{
    auto* gate = new GateHandler;
    std::promise<void> release;
    gate->release = release.get_future().share();
    // Whatever fails below, the handler returns when the test ends.
    const std::shared_ptr<void> releaseAtEnd(nullptr, [&release](void*) {
        // A shared_ptr runs its deleter even for a null pointer, which makes it a scope guard. The
        // promise may already have been set by the end of the test, and setting it twice throws,
        // so that exception is swallowed.
        try {
            release.set_value();
        } catch (const std::future_error&) {  // released already
        }
    });
    std::future<void> entered = gate->entered.get_future();
    m_pServer->AddRequestHandler("", gate);
    zsHTTPServerLimits limits;
    // A short wait lets the stop give up on the blocked handler quickly.
    limits.stopWait = std::chrono::milliseconds(100);
    Start(limits);
    // Built while the listener still runs, since the URL needs its port.
    const std::wstring url = Url("/new");
    // Starts as "none", so finding it empty later proves that Get ran and saw no status line.
    std::string status = "none";
    auto pending = std::async(std::launch::async, [this, &status] { return Get("/never", &status); });
    entered.wait();

    // The handler still runs (it cannot return before the release below): the stop abandons it.
    EXPECT_FALSE(m_pListener->StopServer());
    EXPECT_FALSE(m_pListener->IsRunning());
    EXPECT_EQ(pending.get(), "") << "the abandoned request's connection is closed, without a reply";
    EXPECT_EQ(status, "");
    int rc = 0;
    zGetURL(url, nullptr, 2, {}, &rc);
    EXPECT_NE(rc, 0) << "no new connection is served";

    // The server (with its handlers) lives as long as the abandoned handler runs, then goes.
    std::weak_ptr<zcServer> server = m_pServer;
    // After both resets the test holds only the weak pointer, so whatever still keeps the server
    // alive belongs to the abandoned request.
    m_pServer.reset();
    m_pListener.reset();
    EXPECT_FALSE(server.expired());
    release.set_value();
    // The loop ends only when the server has been destroyed, so getting past it is the check
    // itself.
    while (!server.expired())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST_F(ServerTransport, APortInUseFailsToStartWithAReason)
{
    Start();
    // Asks for the very port that the first listener holds, so binding it has to fail.
    zcPocoHTTPServer second(std::make_shared<zcServer>(), m_pListener->GetPort(), "127.0.0.1");
    EXPECT_FALSE(second.StartServer());
    EXPECT_FALSE(second.GetStartError().empty());
    EXPECT_FALSE(second.IsRunning());
}

TEST_F(ServerTransport, APortOutsideTheRangeIsRefusedNotWrapped)
{
    // Ports are 16 bits wide. Wrapped, 65536 would become 0, which means any free port, and 70000
    // would become 4464, so the listener would start somewhere nobody asked for.
    for (int port : {-1, 65536, 70000}) {
        zcPocoHTTPServer listener(std::make_shared<zcServer>(), port, "127.0.0.1");
        EXPECT_FALSE(listener.StartServer()) << port;
        EXPECT_FALSE(listener.IsRunning()) << port;
        EXPECT_NE(listener.GetStartError().find("port"), std::string::npos) << port << listener.GetStartError();
    }
}

TEST_F(ServerTransport, TheListenerCanStartAgainAfterAStop)
{
    // The route is added once, before the first start, and has to be still there after the
    // restart.
    m_pServer->AddRequestHandler("", new EchoHandler("again"));
    Start();
    m_pListener->StopServer();
    ASSERT_TRUE(m_pListener->StartServer());
    EXPECT_EQ(Get("/x"), "again|/x|GET|");
}

// Connections keep arriving while the listener stops and starts again: the stop's close of the
// acceptor never meets an accept re-armed on another request thread (the sanitizer builds see
// the acceptor used after its close when they do).
TEST_F(ServerTransport, StopsWhileConnectionsArriveLeaveTheListenerWhole)
{
    m_pServer->AddRequestHandler("", new EchoHandler("busy"));
    zsHTTPServerLimits limits;
    limits.nThreads = 4;
    Start(limits);
    std::atomic<bool> done{false};
    // Each restart may get another port, so the main thread publishes the current one here for the
    // clients.
    std::atomic<int> port{m_pListener->GetPort()};
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c)
        clients.emplace_back([&] {
            // Failed connections are expected between a stop and the next start, and replies are
            // not read; what counts is that connections keep arriving.
            while (!done) {
                const int fd = socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in addr{};
                addr.sin_family = AF_INET;
                addr.sin_port = htons(static_cast<uint16_t>(port.load()));
                addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                    // The array includes the terminating null, which the write leaves out.
                    const char request[] = "GET /x HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
                    (void)!write(fd, request, sizeof request - 1);
                }
                close(fd);
            }
        });
    for (int round = 0; round < 40; ++round) {
        m_pListener->StopServer();
        ASSERT_TRUE(m_pListener->StartServer()) << m_pListener->GetStartError();
        port = m_pListener->GetPort();
    }
    // Has to be set before the joins, because the clients loop until they see it.
    done = true;
    for (std::thread& t : clients)
        t.join();
    // After 40 restarts under load the listener must still answer an ordinary request.
    EXPECT_EQ(Get("/x"), "busy|/x|GET|");
}

TEST(ServerManager, CountsItsServersAndStopsThem)
{
    zServerManagerInit();
    zcServerManager* manager = zGetServerManager();
    ASSERT_NE(manager, nullptr);
    // The servers live on the stack and the manager gets only their addresses, so it must not
    // delete them; b is still registered when the manager goes.
    zcServer a, b;
    manager->AddServer(&a);
    manager->AddServer(&b);
    // Adding the same server again does not count twice, so the total stays at 2.
    manager->AddServer(&a);
    EXPECT_EQ(manager->GetNumServers(), 2u);
    manager->RemoveServer(&a);
    EXPECT_EQ(manager->GetNumServers(), 1u);
    // Ends the manager itself, so the global accessor returns null afterwards.
    zServerManagerDone();
    EXPECT_EQ(zGetServerManager(), nullptr);
}

}  // namespace
