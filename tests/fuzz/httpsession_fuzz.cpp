// Raw HTTP request bytes into the listener's sessions through one end of a socket pair: the
// sessions serve a small route table with the real method-call forms ("/jsonrpc/", "/api/") and a
// JSON answer for every other URI. The peer closes its sending side after the input, so every
// connection must end; every reply must be a whole HTTP response, either an error status (4xx,
// 5xx) or 200 with a JSON body that parses.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <rapidjson/document.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "editor/server/rpctree.h"
#include "editor/server/serverrpc.h"
#include "editor/server/zedraserver.h"
#include "quendle/server/httpserver.h"
#include "quendle/server/server.h"
#include "quendle/text/utf.h"

namespace {

/// Methods that need no document: one echoes its parameters, one needs a parameter, one fails.
class FuzzTable : public zcRPCMethodTable
{
public:
    explicit FuzzTable(zcZedraServer* server) : zcRPCMethodTable(server)
    {
        Add({L"Echo"}, zeRPCAccess::Open, [](zcZedraServer&, const zcRPCTree& params, zcRPCTree& result) {
            result = params;
        });
        Add({L"Need"}, zeRPCAccess::Open, [](zcZedraServer&, const zcRPCTree& params, zcRPCTree& result) {
            result.Put(L"name", zRPCRequired(params, L"name"));
        });
        Add({L"Fail"}, zeRPCAccess::Open, [](zcZedraServer&, const zcRPCTree&, zcRPCTree&) {
            throw std::runtime_error("fails on purpose");
        });
    }
};

/// Every other URI: its method and URI as JSON.
class EchoHandler : public zcServerRequestHandler
{
public:
    bool handleRequest(const std::string& uri, zcServerResponse* response) override
    {
        zcRPCTree reply;
        reply.Put(L"method", zFromUTF8(response->GetRequestMethod()));
        reply.Put(L"uri", zFromUTF8(uri));
        reply.Put(L"bodysize", std::to_wstring(response->GetRequestBody().size()));
        response->SetContentType("application/json");
        response->GetBodyStream().Write(reply.ToJSON());
        return true;
    }
};

struct Served
{
    zcZedraServer logic;
    FuzzTable table{&logic};
    std::shared_ptr<zcServer> routes = std::make_shared<zcServer>();
    zcPocoHTTPServer listener;

    static zsHTTPServerLimits Limits()
    {
        zsHTTPServerLimits limits;
        // Small limits, so that inputs of a few kilobytes reach them.
        limits.nMaxURI = 512;
        limits.nMaxHeaders = 1024;
        limits.nMaxBody = 2048;
        limits.idle = std::chrono::seconds(5);
        limits.nThreads = 2;
        return limits;
    }

    Served() : listener(routes, 0, "127.0.0.1", Limits())
    {
        zAddRPCRoutes(*routes, &table);
        routes->AddRequestHandler("", new EchoHandler);
        // Listens on a free loopback port; the inputs come through ServeConnection.
        if (!listener.StartServer())
            abort();
    }
};

Served& GetServed()
{
    static Served served;
    return served;
}

[[noreturn]] void Fault(const char* what)
{
    fprintf(stderr, "httpsession: %s\n", what);
    abort();
}

/// Sends `data`, closes the sending side, and reads until the server closes the connection.
std::string Exchange(int fd, const uint8_t* data, size_t size)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string received;
    size_t sent = 0;
    bool shut = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        if (!shut && sent == size) {
            shutdown(fd, SHUT_WR);
            shut = true;
        }
        if (std::chrono::steady_clock::now() > deadline)
            Fault("the connection did not end");
        pollfd p{fd, static_cast<short>(POLLIN | (shut ? 0 : POLLOUT)), 0};
        if (poll(&p, 1, 1000) < 0)
            continue;
        if (!shut && (p.revents & POLLOUT)) {
            const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += static_cast<size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                sent = size;  // the server closed early (an error reply): stop sending
        }
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[4096];
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n > 0)
                received.append(buf, static_cast<size_t>(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                return received;
        }
    }
}

/// Every reply in `bytes` whole, and each an error or JSON.
void CheckReplies(const std::string& bytes)
{
    namespace http = boost::beast::http;
    boost::beast::flat_buffer buffer;
    buffer.commit(boost::asio::buffer_copy(buffer.prepare(bytes.size()), boost::asio::buffer(bytes)));
    while (buffer.size() > 0) {
        http::response_parser<http::string_body> parser;
        parser.eager(true);
        parser.body_limit(64 * 1024 * 1024);
        boost::beast::error_code ec;
        const size_t used = parser.put(buffer.data(), ec);
        if (ec || !parser.is_done())
            Fault("a reply is not a whole HTTP response");
        buffer.consume(used);
        const auto& res = parser.get();
        const unsigned status = res.result_int();
        if (status >= 400 && status < 600)
            continue;
        if (status != 200)
            Fault("a reply is neither 200 nor an error status");
        rapidjson::Document json;
        json.Parse<rapidjson::kParseValidateEncodingFlag>(res.body().data(), res.body().size());
        if (json.HasParseError())
            Fault("a 200 reply is not JSON");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Served& served = GetServed();
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    if (!served.listener.ServeConnection(fds[1])) {
        close(fds[0]);
        return 0;
    }
    const std::string replies = Exchange(fds[0], data, size);
    close(fds[0]);
    // The session ends before the next input, so that each input's memory is settled by its end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (served.listener.GetNumConnections() != 0) {
        if (std::chrono::steady_clock::now() > deadline)
            Fault("the session did not end after its connection closed");
        std::this_thread::yield();
    }
    CheckReplies(replies);
    return 0;
}
