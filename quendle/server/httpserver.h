#pragma once
// The HTTP/1.1 listener that delivers a server's requests to its routes (zcServer), on
// Boost.Beast over Asio, with a pool of request threads.
//
// Contract:
// - StartServer binds the address and port (port 0: a free one, see GetPort) and returns false,
//   with GetStartError saying why, when it cannot listen or the port is outside 0-65535. The main server listens on every
//   address ("0.0.0.0"), a program-local one on "127.0.0.1" only.
// - Every request reaches zcServer::handleRequest with its target (path and query, as sent); the
//   HTTP method and the body ride on the zcServerResponse. The reply goes out with the handler's
//   status (200 unless it set another) and content type; 404 when no route answered.
// - Limits: a target longer than the URI limit gets 414, header fields beyond the header limit
//   431, a body beyond the body limit 413, a malformed request 400; these close the connection.
//   A connection idle longer than the idle limit is closed. Connections beyond the connection
//   limit are closed at once.
// - StopServer stops accepting at once, closes idle connections and lets running requests finish
//   and send their replies, waiting at most the stop limit for the connections to end; it never
//   waits longer. Requests still running then are abandoned: their connections are closed at
//   once, and their threads end when their handlers return. The listener shares the ownership of
//   its zcServer with them, so the server (and what its handlers use) lives until the last one
//   returns: the owner drops its share after the stop and never deletes handlers itself. The
//   listener may be started again (or deleted) at once.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class zcServer;

struct zsHTTPServerLimits
{
    size_t nMaxURI = 64 * 1024;
    size_t nMaxHeaders = 16 * 1024;
    uint64_t nMaxBody = 32ull * 1024 * 1024;
    std::chrono::seconds idle{60};
    std::chrono::milliseconds stopWait{10000};
    size_t nMaxConnections = 256;
    unsigned nThreads = 8;
};

/// A Beast listener for one zcServer.
class zcPocoHTTPServer
{
public:
    zcPocoHTTPServer(std::shared_ptr<zcServer> server, int port, const std::string& bindAddress = "0.0.0.0",
                     const zsHTTPServerLimits& limits = {});
    ~zcPocoHTTPServer();
    zcPocoHTTPServer(const zcPocoHTTPServer&) = delete;
    zcPocoHTTPServer& operator=(const zcPocoHTTPServer&) = delete;

    bool StartServer();
    /// True when every connection ended within the stop limit; false when requests were abandoned.
    bool StopServer();
    /// Serves a connection opened elsewhere (a connected stream socket, one end of a socket
    /// pair for instance) as if it had been accepted; the server owns the descriptor from now on.
    /// False, the descriptor closed, when the server is not running or at its connection limit.
    bool ServeConnection(int nativeSocket);
    bool IsRunning() const;
    /// The port listened on (the chosen one after a start with port 0).
    int GetPort() const;
    const std::string& GetBindAddress() const { return m_sAddress; }
    std::string GetStartError() const;
    /// Connections open now.
    size_t GetNumConnections() const;

    struct Impl;

private:
    std::shared_ptr<Impl> m_pImpl;
    std::string m_sAddress;
};
