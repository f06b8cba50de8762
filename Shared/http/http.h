#pragma once
// The programs' HTTP client on libcurl: global set-up, the shared list of connection variants
// (direct, the system proxy from the environment, a proxy the user enters) and the synchronous GET.
//
// Contract:
// - A request tries the variants in order on a private copy of the list; the first that succeeds
//   moves to the front, and the front variant is remembered in "/Network" "PreferredConnection".
// - Every attempt has a connection time-out and the whole request an overall time-out
//   (zSetHTTPTimeout), and a request ends soon after its cancel check returns true, so a worker
//   doing HTTP can always be stopped. Certificates are always verified.
// - HTTP status 400 and above counts as a failure of the variant.
// - Thread-safe: requests may run on several threads at once. CURLInit and CURLDone belong to the
//   GUI thread; a preference learnt on a worker is written on the GUI thread.
#include <functional>
#include <string>
#include <vector>

/// One way of reaching the network: type 0 direct, 1 through the proxy in m_sProxy.
struct zsNetConnection
{
    int m_nType = 0;
    std::wstring m_sProxy;  ///< "server:port" (a scheme prefix is allowed) for type 1

    bool operator==(const zsNetConnection& other) const
    {
        return m_nType == other.m_nType && m_sProxy == other.m_sProxy;
    }
};

/// Returns true when the request should stop (checked at least once a second during transfers).
using zHTTPCancelCheck = std::function<bool()>;

/// Initialises libcurl and, on the first call of the process, the variant list: the system proxy
/// (https_proxy, else http_proxy, from the environment) when set, then the direct connection, then
/// "UseProxy" and "PreferredConnection" moved or inserted to the front. True when ready.
bool CURLInit();
/// Writes a learnt preference and ends libcurl's global state. The variant list stays.
void CURLDone();
bool zIsCURLInitialized();

/// The system proxy read by the last CURLInit ("" when none) and the hosts that bypass it
/// (no_proxy, libcurl's list syntax).
std::wstring zGetSystemProxy();
std::wstring zGetSystemNoProxy();

/// A copy of the variant list, and its replacement (an empty list makes the next CURLInit after
/// CURLDone build it again).
std::vector<zsNetConnection> zGetNetConnections();
void zSetNetConnections(const std::vector<zsNetConnection>& connections);

/// The overall time-out of one request over all its variants, in seconds (default 120; values
/// below 1 become 1).
void zSetHTTPTimeout(long seconds);
long zGetHTTPTimeout();

/// Synchronous GET following up to 30 redirects. Returns the body bytes received (empty or partial
/// on failure). Response header lines go to `headers` when given (one entry per line, line end
/// kept); `result` receives libcurl's code (0 success). Runs on the calling thread.
std::string zGetURL(const std::wstring& url, std::vector<std::string>* headers = nullptr,
                    long connectTimeout = 30, const zHTTPCancelCheck& cancelled = {},
                    int* result = nullptr);

/// The core's fetch handler (quendle/base/fetch.h): a GET of the http or https address with this
/// client; a failure (the transfer's error, an HTTP status of 400 or above) throws
/// std::runtime_error naming it. zInstallFetchHandler makes it the core's handler.
std::string zFetchOverHTTP(const std::string& url);
void zInstallFetchHandler();
/// Synchronous POST of `body` with the request header lines `requestHeaders` ("Name: value"), on
/// http or https only and without following redirects (a redirect could carry the headers
/// elsewhere). A response body longer than `maxBytes` stops the transfer. Returns the body
/// received; `result` receives libcurl's code (0 success), `status` the HTTP status. Runs on the
/// calling thread; neither the headers nor the body are logged.
std::string zPostURL(const std::string& url, const std::string& body, const std::vector<std::string>& requestHeaders,
                     size_t maxBytes, long connectTimeout = 30, const zHTTPCancelCheck& cancelled = {},
                     int* result = nullptr, long* status = nullptr);

/// Runs a prepared libcurl easy handle (a CURL*) through the variants, with the overall time-out
/// and the cancel check; `beforeAttempt` runs before each attempt so that the caller can drop what
/// a failed attempt left in its buffers. Returns libcurl's code of the last attempt; a cancelled
/// request gives CURLE_ABORTED_BY_CALLBACK and tries no further variant. The handle's progress
/// callback, time-out and proxy options are set here.
int zGetURLPerformHelper(void* curlHandle, const zHTTPCancelCheck& cancelled = {},
                         const std::function<void()>& beforeAttempt = {});

/// "?" followed by libcurl's description of the code.
std::wstring zCURLGetErrorFriendlyString(int code);

/// A response or request header line fit for the program log: the values of "Set-Cookie",
/// "Authorization" and "Proxy-Authorization" (names in any case) written "***".
std::string zRedactHeaderLine(const std::string& line);

/// "scheme://host/" of an http or https URI; "" for other schemes or without a slash after the host.
std::wstring zURIGetRoot(const std::wstring& uri);
