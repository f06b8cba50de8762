#pragma once
// A server as a list of request handlers keyed by route, and the reply a handler fills.
//
// Contract:
// - Routes are ECMAScript regular expressions searched in the request URI (path and query, still
//   percent-escaped); they are tried in registration order and the first match wins. The empty
//   pattern matches every URI.
// - Handlers run on the transport's request threads, several at once; they keep no per-request
//   state in the handler object and take any document lock themselves.
// - A handler writes its reply into the zcServerResponse; the transport sends it with the status
//   the handler set (200 unless it set another) after handleRequest returns (nothing sent when
//   no handler matched: 404).
#include <cstdint>
#include <memory>
#include <regex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "quendle/text/stream.h"

/// The reply to one request, and what the request carried besides its URI.
class zcServerResponse
{
public:
    zcServerResponse() = default;
    zcServerResponse(std::string method, std::string body) : m_sMethod(std::move(method)), m_sRequestBody(std::move(body)) {}

    /// Replies are always sent with a length; chunked transfer is never used (kept for handlers).
    void SetChunkedTransferEncoding(bool chunked) { m_bChunked = chunked; }
    void SetContentType(const std::string& type) { m_sContentType = type; }
    /// The HTTP status of the reply (200 unless set; 413 for a request the handler refuses as
    /// too large, for instance).
    void SetStatus(unsigned status) { m_nStatus = status; }
    /// The announced length; the body's real size is sent when they differ.
    void SetContentLength(uint64_t length) { m_nContentLength = length; }
    zcOutStream& GetBodyStream() { return m_Body; }

    /// The request's HTTP method ("GET", "POST", ...) and body (empty for GET).
    const std::string& GetRequestMethod() const { return m_sMethod; }
    const std::string& GetRequestBody() const { return m_sRequestBody; }

    // Read by the transport.
    const std::string& GetContentType() const { return m_sContentType; }
    unsigned GetStatus() const { return m_nStatus; }
    const std::string& GetBody() const { return m_Body.GetString(); }
    bool IsChunked() const { return m_bChunked; }

private:
    std::string m_sMethod, m_sRequestBody;
    std::string m_sContentType;
    uint64_t m_nContentLength = 0;
    unsigned m_nStatus = 200;
    bool m_bChunked = false;
    zcMemoryOutStream m_Body;
};

/// Answers the requests of one route.
class zcServerRequestHandler
{
public:
    virtual ~zcServerRequestHandler() = default;
    /// True when the handler answered.
    virtual bool handleRequest(const std::string& uri, zcServerResponse* response) = 0;
};

/// The routes of one server; a transport (zcPocoHTTPServer) delivers requests to handleRequest.
class zcServer
{
public:
    virtual ~zcServer();
    virtual bool StopServer() { return true; }
    virtual bool StartServer() { return true; }
    virtual bool IsStopping() const { return false; }
    /// Passes the request to the first handler whose route matches; false when none did.
    virtual bool handleRequest(const std::string& uri, zcServerResponse* response);
    /// Adds a route; the server owns the handler. An invalid pattern is refused (handler deleted,
    /// false).
    virtual bool AddRequestHandler(const std::string& routeRegex, zcServerRequestHandler* handler);
    /// Deletes every handler. Only called when no request runs (after the listener stopped).
    virtual void DeleteAllRequestHandlers();
    size_t GetNumRequestHandlers() const;

protected:
    bool TryHandleRequest(const std::string& uri, zcServerResponse* response);

private:
    struct Route
    {
        std::string pattern;
        std::regex regex;
        std::unique_ptr<zcServerRequestHandler> handler;
    };
    mutable std::shared_mutex m_Mutex;
    std::vector<Route> m_aRoutes;
};
