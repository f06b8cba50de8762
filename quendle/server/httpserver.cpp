#include "quendle/server/httpserver.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "quendle/base/log.h"
#include "quendle/server/server.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

class Session;

}  // namespace

// The listener's state, shared by the listener and its request threads: a stop that abandons a
// request still running leaves it (and the server it holds) to that request's thread, which frees
// it when the handler has returned. Sessions refer to it without owning it: they live inside it.
struct zcPocoHTTPServer::Impl
{
    std::shared_ptr<zcServer> pServer;
    zsHTTPServerLimits limits;
    net::io_context ioc;
    // The acceptor is not safe across threads: its accepts and its close run on this strand.
    net::strand<net::io_context::executor_type> acceptStrand{net::make_strand(ioc)};
    std::optional<tcp::acceptor> acceptor;
    std::vector<std::thread> threads;
    bool acceptorClosed = false;  // guarded by mutex
    std::atomic<bool> stopping{false};
    std::atomic<bool> running{false};
    std::atomic<int> port{0};
    mutable std::mutex mutex;
    std::condition_variable cond;
    std::set<std::shared_ptr<Session>> sessions;
    std::string startError;

    void Accept();
    /// Starts a session on a connected socket; false (socket closed) when stopping or full.
    bool Serve(tcp::socket&& socket);
    void CloseAcceptor()
    {
        std::lock_guard lock(mutex);
        if (acceptorClosed || !acceptor)
            return;
        acceptorClosed = true;
        beast::error_code ec;
        acceptor->close(ec);
    }
    void SessionEnded(const std::shared_ptr<Session>& s)
    {
        std::lock_guard lock(mutex);
        sessions.erase(s);
        cond.notify_all();
    }
};

namespace {

using ServerImpl = zcPocoHTTPServer::Impl;

constexpr size_t kReadBuffer = 64 * 1024;

/// One connection: read a request, answer it, until the peer closes, an error, idle or stop.
class Session : public std::enable_shared_from_this<Session>
{
public:
    Session(tcp::socket&& socket, ServerImpl* owner)
        : m_Stream(std::move(socket)), m_pOwner(owner)
    {
        // Beast reads at most the buffer's free room at a time: a small buffer would take a
        // large body a few hundred bytes per read.
        m_Buffer.reserve(kReadBuffer);
    }

    void Run()
    {
        net::dispatch(m_Stream.get_executor(), [self = shared_from_this()] { self->Read(); });
    }

    /// On the session's strand: end an idle connection (a running request finishes first).
    void Interrupt()
    {
        net::dispatch(m_Stream.get_executor(), [self = shared_from_this()] {
            if (self->m_bReading)
                self->m_Stream.cancel();
        });
    }

    /// From outside the strand, which a running handler may hold for good: ends the connection
    /// for the peer at once. The socket itself is closed when the session goes.
    void Abandon()
    {
        std::lock_guard lock(m_CloseMutex);
        if (!m_bClosed)
            ::shutdown(m_Stream.socket().native_handle(), SHUT_RDWR);
    }

private:
    void Read()
    {
        if (m_pOwner->stopping) {
            Close();
            return;
        }
        const zsHTTPServerLimits& limits = m_pOwner->limits;
        m_Parser.emplace();
        // The start line counts towards Beast's header limit: allow the URI limit on top.
        m_Parser->header_limit(static_cast<std::uint32_t>(limits.nMaxURI + limits.nMaxHeaders + 64));
        m_Parser->body_limit(limits.nMaxBody);
        m_Stream.expires_after(limits.idle);
        m_bReading = true;
        http::async_read(m_Stream, m_Buffer, *m_Parser, [self = shared_from_this()](beast::error_code ec, size_t) {
            self->m_bReading = false;
            self->OnRead(ec);
        });
    }

    void OnRead(beast::error_code ec)
    {
        if (ec == http::error::end_of_stream || ec == net::error::operation_aborted || ec == beast::error::timeout ||
            ec == net::error::connection_reset || ec == net::error::eof) {
            Close();
            return;
        }
        if (ec == http::error::body_limit) {
            Fail(http::status::payload_too_large, "Request body too large");
            return;
        }
        if (ec == http::error::header_limit) {
            Fail(http::status::request_header_fields_too_large, "Request header too large");
            return;
        }
        if (ec) {
            Fail(http::status::bad_request, "Bad request");
            return;
        }
        const auto& req = m_Parser->get();
        const auto target = req.target();
        if (target.size() > m_pOwner->limits.nMaxURI) {
            Fail(http::status::uri_too_long, "URI too long");
            return;
        }
        size_t headerBytes = 0;
        for (const auto& field : req)
            headerBytes += field.name_string().size() + field.value().size() + 4;
        if (headerBytes > m_pOwner->limits.nMaxHeaders) {
            Fail(http::status::request_header_fields_too_large, "Request header too large");
            return;
        }

        zcServerResponse response(std::string(req.method_string()), req.body());
        bool answered = false;
        try {
            answered = m_pOwner->pServer->handleRequest(std::string(target), &response);
        } catch (const std::exception& e) {
            moLogError("Server: a request handler failed: %s", e.what());
            Fail(http::status::internal_server_error, "Internal error");
            return;
        } catch (...) {
            moLogError("Server: a request handler failed");
            Fail(http::status::internal_server_error, "Internal error");
            return;
        }

        auto res = std::make_shared<http::response<http::string_body>>();
        res->version(req.version());
        res->keep_alive(req.keep_alive() && !m_pOwner->stopping);
        if (answered) {
            res->result(response.GetStatus());
            if (!response.GetContentType().empty())
                res->set(http::field::content_type, response.GetContentType());
            res->body() = response.GetBody();
        } else {
            res->result(http::status::not_found);
            res->set(http::field::content_type, "text/plain");
            res->body() = "Not found";
        }
        Write(res);
    }

    void Fail(http::status status, const char* text)
    {
        auto res = std::make_shared<http::response<http::string_body>>(status, 11);
        res->set(http::field::content_type, "text/plain");
        res->keep_alive(false);
        res->body() = text;
        Write(res);
    }

    void Write(const std::shared_ptr<http::response<http::string_body>>& res)
    {
        res->prepare_payload();
        m_Stream.expires_after(m_pOwner->limits.idle);
        http::async_write(m_Stream, *res, [self = shared_from_this(), res](beast::error_code ec, size_t) {
            if (ec || !res->keep_alive()) {
                self->Close();
                return;
            }
            self->Read();
        });
    }

    void Close()
    {
        {
            // Abandon must never shut down a descriptor that has been closed (and maybe reused).
            std::lock_guard lock(m_CloseMutex);
            if (m_bClosed)
                return;
            m_bClosed = true;
            beast::error_code ec;
            m_Stream.socket().shutdown(tcp::socket::shutdown_both, ec);
            m_Stream.socket().close(ec);
        }
        m_pOwner->SessionEnded(shared_from_this());
    }

    beast::tcp_stream m_Stream;
    beast::flat_buffer m_Buffer;
    std::optional<http::request_parser<http::string_body>> m_Parser;
    ServerImpl* m_pOwner;
    bool m_bReading = false;
    std::mutex m_CloseMutex;
    bool m_bClosed = false;  // guarded by m_CloseMutex
};

}  // namespace

bool zcPocoHTTPServer::Impl::Serve(tcp::socket&& socket)
{
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(mutex);
        if (!stopping && sessions.size() < limits.nMaxConnections) {
            session = std::make_shared<Session>(std::move(socket), this);
            sessions.insert(session);
        }
    }
    if (!session) {
        beast::error_code ignored;
        socket.close(ignored);
        return false;
    }
    session->Run();
    return true;
}

void zcPocoHTTPServer::Impl::Accept()
{
    acceptor->async_accept(net::make_strand(ioc),
                           net::bind_executor(acceptStrand, [self = this](beast::error_code ec, tcp::socket socket) {
                               if (self->stopping || !self->acceptor || !self->acceptor->is_open())
                                   return;
                               if (!ec)
                                   self->Serve(std::move(socket));
                               self->Accept();
                           }));
}

zcPocoHTTPServer::zcPocoHTTPServer(std::shared_ptr<zcServer> server, int port, const std::string& bindAddress,
                                   const zsHTTPServerLimits& limits)
    : m_pImpl(std::make_shared<Impl>()), m_sAddress(bindAddress)
{
    m_pImpl->pServer = std::move(server);
    m_pImpl->limits = limits;
    m_pImpl->port = port;
}

zcPocoHTTPServer::~zcPocoHTTPServer()
{
    StopServer();
}

bool zcPocoHTTPServer::StartServer()
{
    Impl& impl = *m_pImpl;
    if (impl.running)
        return true;
    if (!impl.pServer) {
        impl.startError = "no server";
        return false;
    }
    if (impl.port < 0 || impl.port > 65535) {
        impl.startError = "port " + std::to_string(impl.port.load()) + " is outside 0-65535";
        moLogError("Server: %s", impl.startError.c_str());
        return false;
    }
    beast::error_code ec;
    const auto address = net::ip::make_address(m_sAddress, ec);
    if (ec) {
        impl.startError = "invalid address " + m_sAddress;
        return false;
    }
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(impl.port.load()));
    impl.acceptor.emplace(impl.ioc);
    if (!impl.acceptor->open(endpoint.protocol(), ec))
        impl.acceptor->set_option(net::socket_base::reuse_address(true), ec);
    if (!ec)
        impl.acceptor->bind(endpoint, ec);
    if (!ec)
        impl.acceptor->listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        impl.startError = ec.message();
        impl.acceptor.reset();
        moLogError("Server: cannot listen on %s:%d: %s", m_sAddress.c_str(), impl.port.load(), impl.startError.c_str());
        return false;
    }
    impl.port = impl.acceptor->local_endpoint().port();
    impl.startError.clear();
    impl.stopping = false;
    impl.acceptorClosed = false;
    impl.ioc.restart();
    impl.Accept();
    const unsigned n = std::max(1u, impl.limits.nThreads);
    for (unsigned i = 0; i < n; ++i)
        impl.threads.emplace_back([shared = m_pImpl] { shared->ioc.run(); });
    impl.running = true;
    moLog("Server: listening on %s:%d", m_sAddress.c_str(), impl.port.load());
    return true;
}

bool zcPocoHTTPServer::StopServer()
{
    Impl& impl = *m_pImpl;
    if (!impl.running)
        return true;
    impl.stopping = true;
    // No new connections. (Posted work runs on a request thread that is free: a handler that
    // holds every thread keeps the acceptor open until the wait below ends, then it is abandoned.)
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> acceptorGone = closed->get_future();
    net::post(impl.acceptStrand, [&impl, closed] {
        impl.CloseAcceptor();
        closed->set_value();
    });
    const auto deadline = std::chrono::steady_clock::now() + impl.limits.stopWait;
    const bool acceptorDone = acceptorGone.wait_until(deadline) == std::future_status::ready;
    std::vector<std::shared_ptr<Session>> sessions;
    {
        std::lock_guard lock(impl.mutex);
        sessions.assign(impl.sessions.begin(), impl.sessions.end());
    }
    for (const auto& s : sessions)
        s->Interrupt();
    sessions.clear();
    bool allEnded;
    {
        std::unique_lock lock(impl.mutex);
        allEnded = acceptorDone && impl.cond.wait_until(lock, deadline, [&impl] { return impl.sessions.empty(); });
    }
    impl.ioc.stop();
    if (!allEnded) {
        // Requests still running are abandoned: their peers see the connection end now, and
        // their threads (holding this state and the server) end when their handlers return.
        size_t abandoned = 0;
        {
            std::lock_guard lock(impl.mutex);
            // Every thread busy: the acceptor was not closed; it stops listening now.
            if (!impl.acceptorClosed && impl.acceptor)
                ::shutdown(impl.acceptor->native_handle(), SHUT_RDWR);
            for (const auto& s : impl.sessions) {
                s->Abandon();
                ++abandoned;
            }
        }
        for (std::thread& t : impl.threads)
            t.detach();
        impl.threads.clear();
        impl.running = false;
        moLogError("Server: stopped listening on %s:%d; %zu requests still running were abandoned", m_sAddress.c_str(),
                   impl.port.load(), abandoned);
        // A fresh state for a later start; the old one is the abandoned requests' now.
        auto fresh = std::make_shared<Impl>();
        fresh->pServer = impl.pServer;
        fresh->limits = impl.limits;
        fresh->port = impl.port.load();
        m_pImpl = std::move(fresh);
        return false;
    }
    for (std::thread& t : impl.threads)
        t.join();
    impl.threads.clear();
    // Completions queued at the stop run now, while stopping: they close their connections
    // instead of waiting for a restart.
    impl.ioc.restart();
    impl.ioc.poll();
    {
        std::lock_guard lock(impl.mutex);
        impl.sessions.clear();
    }
    impl.acceptor.reset();
    impl.running = false;
    moLog("Server: stopped listening on %s:%d", m_sAddress.c_str(), impl.port.load());
    return true;
}

bool zcPocoHTTPServer::ServeConnection(int nativeSocket)
{
    Impl& impl = *m_pImpl;
    if (!impl.running || impl.stopping) {
        ::close(nativeSocket);
        return false;
    }
    tcp::socket socket(net::make_strand(impl.ioc));
    beast::error_code ec;
    socket.assign(tcp::v4(), nativeSocket, ec);
    if (ec) {
        ::close(nativeSocket);
        return false;
    }
    return impl.Serve(std::move(socket));
}

bool zcPocoHTTPServer::IsRunning() const
{
    return m_pImpl->running;
}

int zcPocoHTTPServer::GetPort() const
{
    return m_pImpl->port;
}

std::string zcPocoHTTPServer::GetStartError() const
{
    return m_pImpl->startError;
}

size_t zcPocoHTTPServer::GetNumConnections() const
{
    std::lock_guard lock(m_pImpl->mutex);
    return m_pImpl->sessions.size();
}
