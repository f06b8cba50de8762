/*
 * Tries each request over a list of network variants until one succeeds, and remembers which one
 * did. CURLInit builds the shared list from the environment and the options. zGetURL and zPostURL
 * each prepare an easy handle and pass it to zGetURLPerformHelper, which loops over a copy of the
 * list and swaps a later variant that succeeds to the front. The new front reaches the options
 * through a pending text, written at once on the GUI thread or posted to it. g_NetMutex guards the
 * list, the proxy texts and the pending text. CURLInit has to succeed before either request
 * function is used.
 */
#include "Shared/http/http.h"

#include "Shared/http/curlsinks_internal.h"
#include "Shared/options/options.h"
#include "quendle/base/assert.h"
#include "quendle/base/fetch.h"
#include "quendle/base/log.h"
#include "quendle/base/thread.h"
#include "quendle/runtime/event.h"
#include "quendle/text/format.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <stdexcept>

namespace {

const wchar_t* const kGroup = L"/Network";
// Counted in UTF-8 bytes after conversion, not in wide characters; longer text is cut to this
// length.
const size_t kMaxURLBytes = 16383;
const size_t kMaxProxyBytes = 8191;

std::atomic<bool> g_bCURLInitialized{false};
std::atomic<long> g_nTimeoutSeconds{120};

// The variant list and what goes with it; every request works on a copy.
zcMutex g_NetMutex;
std::vector<zsNetConnection> g_aNetConnections;
std::wstring g_sSystemProxy;
std::wstring g_sSystemNoProxy;
std::wstring g_sPendingPreferred;  // learnt on a worker, waiting for the GUI thread

// Gives the text stored as PreferredConnection, which CURLInit splits at the comma again: type 1
// with proxy "host:8080" becomes "1,host:8080", and the direct connection becomes "0,".
std::wstring FormatConnection(const zsNetConnection& c)
{
    return zStrFormat(L"%d,%s", c.m_nType, c.m_sProxy.c_str());
}

std::string Redacted(const zsNetConnection& c)
{
    return zRedactCredentials(zToUTF8(FormatConnection(c)));
}

// Writes a preference learnt by a request; options belong to the GUI thread.
void FlushPreferred()
{
    std::wstring text;
    {
        zcMutexLocker lock(g_NetMutex);
        // The swap takes the text and empties the pending slot in one step, so a learnt preference
        // is written once. The options are called after the lock is released, so no request waits
        // on g_NetMutex meanwhile.
        text.swap(g_sPendingPreferred);
    }
    if (!text.empty())
        zGetOptions()->SetString(kGroup, L"PreferredConnection", text);
}

void RememberPreferred(const zsNetConnection& first)
{
    {
        zcMutexLocker lock(g_NetMutex);
        g_sPendingPreferred = FormatConnection(first);
    }
    if (zcThreads::IsMainThread())
        FlushPreferred();
    else
        zPostToGUI([] { FlushPreferred(); });  // without a poster CURLInit/CURLDone write it
}

// Moves `c` to the front: swapped with the first when present, else inserted.
void MoveToFront(std::vector<zsNetConnection>& list, const zsNetConnection& c)
{
    // A swap, not a rotation: moving C to the front of A, B, C gives C, B, A, so the old first
    // variant takes C's former place.
    auto it = std::find(list.begin(), list.end(), c);
    if (it == list.end())
        list.insert(list.begin(), c);
    else if (it != list.begin())
        std::iter_swap(it, list.begin());
}

std::wstring EnvText(const char* name)
{
    const char* v = std::getenv(name);
    return v ? zFromUTF8(v) : std::wstring();
}

struct ProgressCtx
{
    const zHTTPCancelCheck* pCancelled;
};

int OnProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* ctx = static_cast<ProgressCtx*>(data);
    // A non-zero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which
    // zGetURLPerformHelper takes as a cancel. An empty check function never cancels.
    return (ctx->pCancelled && *ctx->pCancelled && (*ctx->pCancelled)()) ? 1 : 0;
}

} // namespace

size_t zCurlAppendBody(char* ptr, size_t size, size_t n, void* data)
{
    static_cast<std::string*>(data)->append(ptr, size * n);
    // libcurl takes any other count than the one it passed in as a write error and stops the
    // transfer.
    return size * n;
}

size_t zCurlAppendHeader(char* ptr, size_t size, size_t n, void* data)
{
    static_cast<std::vector<std::string>*>(data)->emplace_back(ptr, size * n);
    return size * n;
}

bool CURLInit()
{
    moLog("CURLInit");
    if (g_bCURLInitialized.load()) {
        if (zcThreads::IsMainThread())
            FlushPreferred();
        return true;
    }
    if (curl_global_init(CURL_GLOBAL_ALL) != 0)
        return false;
    g_bCURLInitialized = true;

    // The environment's proxy stands in for the desktop's; https first, as the maker's endpoints
    // are https. Upper-case HTTP_PROXY is ignored, as libcurl itself does.
    std::wstring proxy = EnvText("https_proxy");
    if (proxy.empty())
        proxy = EnvText("HTTPS_PROXY");
    if (proxy.empty())
        proxy = EnvText("http_proxy");
    std::wstring noProxy = EnvText("no_proxy");
    if (noProxy.empty())
        noProxy = EnvText("NO_PROXY");
    bool built;
    {
        zcMutexLocker lock(g_NetMutex);
        g_sSystemProxy = proxy;
        g_sSystemNoProxy = noProxy;
        // The list outlives CURLDone, so a later CURLInit refreshes the proxy texts but keeps the
        // order learnt so far. An empty list is built anew below.
        built = !g_aNetConnections.empty();
    }
    if (built) {
        FlushPreferred();
        return true;
    }

    zcOptions* options = zGetOptions();
    options->AddProperty(zTYPE_STRING, kGroup, L"PreferredConnection", L"", L"");
    options->AddProperty(zTYPE_STRING, kGroup, L"UseProxy", L"",
                         L"If configured, network access always tries to use this proxy first before "
                         L"trying other options. Format is server:port.");

    std::vector<zsNetConnection> list;
    if (!proxy.empty())
        list.push_back({1, proxy});
    list.push_back({0, L""});
    const std::wstring useProxy = options->GetString(kGroup, L"UseProxy", L"");
    if (!useProxy.empty()) {
        // With P from the environment and U as UseProxy, the list P, direct becomes U, P, direct.
        // If U equals P, the list stays as it is.
        MoveToFront(list, {1, useProxy});
        // Overwrites a preference learnt earlier; otherwise the PreferredConnection step below
        // could move another variant in front of the user's proxy.
        options->SetString(kGroup, L"PreferredConnection", FormatConnection(list.front()));
    }
    for (const zsNetConnection& c : list)
        moLog("NETCONN:%s", Redacted(c).c_str());

    const std::wstring preferred = options->GetString(kGroup, L"PreferredConnection", L"");
    if (preferred.empty()) {
        options->SetString(kGroup, L"PreferredConnection", FormatConnection(list.front()));
    } else {
        std::vector<std::wstring> fields;
        if (zStrTok(preferred, fields, L",", L'"') >= 1) {
            zsNetConnection c;
            int64_t type = 0;
            // A type that is not a number counts as 0, direct. "1,host:8080" gives type 1 and
            // proxy "host:8080", and MoveToFront inserts it when the list doesn't hold it yet.
            c.m_nType = zParseInt64(fields[0], type) ? static_cast<int>(type) : 0;
            if (fields.size() > 1)
                c.m_sProxy = fields[1];
            MoveToFront(list, c);
        }
    }
    zcMutexLocker lock(g_NetMutex);
    g_aNetConnections = std::move(list);
    return true;
}

void CURLDone()
{
    FlushPreferred();
    // The exchange lets one call per successful CURLInit reach curl_global_cleanup; a repeated
    // CURLDone finds false and skips it.
    if (g_bCURLInitialized.exchange(false))
        curl_global_cleanup();
}

bool zIsCURLInitialized() { return g_bCURLInitialized.load(); }

std::wstring zGetSystemProxy()
{
    zcMutexLocker lock(g_NetMutex);
    return g_sSystemProxy;
}

std::wstring zGetSystemNoProxy()
{
    zcMutexLocker lock(g_NetMutex);
    return g_sSystemNoProxy;
}

std::vector<zsNetConnection> zGetNetConnections()
{
    zcMutexLocker lock(g_NetMutex);
    return g_aNetConnections;
}

void zSetNetConnections(const std::vector<zsNetConnection>& connections)
{
    zcMutexLocker lock(g_NetMutex);
    g_aNetConnections = connections;
}

void zSetHTTPTimeout(long seconds) { g_nTimeoutSeconds = std::max(1L, seconds); }
long zGetHTTPTimeout() { return g_nTimeoutSeconds.load(); }

int zGetURLPerformHelper(void* curlHandle, const zHTTPCancelCheck& cancelled,
                         const std::function<void()>& beforeAttempt)
{
    CURL* curl = static_cast<CURL*>(curlHandle);
    if (!curl)
        return CURLE_FAILED_INIT;
    std::vector<zsNetConnection> list;
    std::wstring systemProxy, noProxy;
    {
        zcMutexLocker lock(g_NetMutex);
        // Copied under the lock and used without it, so a slow transfer doesn't block other
        // threads and a change of the shared list can't disturb this loop.
        list = g_aNetConnections;
        systemProxy = g_sSystemProxy;
        noProxy = g_sSystemNoProxy;
    }
    if (list.empty())
        list.push_back({0, L""});

    ProgressCtx ctx{&cancelled};
    // Keeps libcurl from using signals for its time-outs, which would not work in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &ctx);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);

    using Clock = std::chrono::steady_clock;
    // One deadline for all variants of this call: with 120 seconds, a first attempt that fails
    // after 50 leaves 70 for the next. A caller that calls this function again, as the upload job
    // does for redirects and retries, starts a new deadline each time.
    const auto deadline = Clock::now() + std::chrono::seconds(zGetHTTPTimeout());
    int code = CURLE_FAILED_INIT;
    for (size_t i = 0; i < list.size(); ++i) {
        const zsNetConnection& c = list[i];
        if (cancelled && cancelled()) {
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Has to be caught here, because libcurl reads a CURLOPT_TIMEOUT_MS of 0 as no time-out at
        // all.
        if (left <= 0) {
            code = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
        moLog("TRY:%s", Redacted(c).c_str());
        if (c.m_nType == 0) {
            // An empty string switches the proxy off; with the option unset, libcurl would take a
            // proxy from the environment variables itself.
            curl_easy_setopt(curl, CURLOPT_PROXY, "");
        } else if (c.m_nType == 1) {
            std::string proxy = zToUTF8(c.m_sProxy);
            if (proxy.size() > kMaxProxyBytes)
                proxy.resize(kMaxProxyBytes);
            curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
            // no_proxy belongs to the environment's proxy; a proxy the user names serves every host.
            const std::string bypass = (c.m_sProxy == systemProxy) ? zToUTF8(noProxy) : std::string();
            // Set even when empty, so that libcurl doesn't fall back on the environment's no_proxy
            // for a proxy the user named, nor keep the value of the previous attempt.
            curl_easy_setopt(curl, CURLOPT_NOPROXY, bypass.c_str());
        }
        if (beforeAttempt)
            beforeAttempt();
        moLogN("curlperf:");
        code = curl_easy_perform(curl);
        moLog("RET:%d", code);
        if (code == CURLE_OK) {
            if (i != 0) {
                zsNetConnection first;
                {
                    zcMutexLocker lock(g_NetMutex);
                    // Searched again by value, since the shared list may have changed during the
                    // transfer. A variant that was removed meanwhile isn't put back, and the
                    // preference then follows whatever is in front now.
                    auto it = std::find(g_aNetConnections.begin(), g_aNetConnections.end(), c);
                    if (it != g_aNetConnections.end() && it != g_aNetConnections.begin())
                        std::iter_swap(it, g_aNetConnections.begin());
                    first = g_aNetConnections.empty() ? c : g_aNetConnections.front();
                }
                RememberPreferred(first);
            }
            break;
        }
        // A cancel ends the loop, while any other error, such as a refused connection, goes on to
        // the next variant.
        if (code == CURLE_ABORTED_BY_CALLBACK)
            break;
    }
    // ctx lives on this function's stack, so the handle must not keep a pointer to it after the
    // return.
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    if (code != CURLE_OK)
        moLog("GetURL:All failed");
    return code;
}

std::string zGetURL(const std::wstring& url, std::vector<std::string>* headers, long connectTimeout,
                    const zHTTPCancelCheck& cancelled, int* result)
{
    // Set before the early returns, so a request that never starts is reported as a failure and
    // not as code 0.
    if (result)
        *result = CURLE_FAILED_INIT;
    if (ZSOFTASSERT(g_bCURLInitialized.load(), "g_bCURLInitialized"))
        return {};
    CURL* curl = curl_easy_init();
    if (!curl)
        return {};
    moLog("GetURL: 2");
    std::string body;
    // Turns a status of 400 or above into an error code, so an error page from one proxy makes the
    // helper try the next variant.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeout);
    moLog("GetURL: 3");
    std::string target = zToUTF8(url);
    if (target.size() > kMaxURLBytes)
        target.resize(kMaxURLBytes);
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &zCurlAppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    if (headers) {
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &zCurlAppendHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, headers);
    }
    curl_easy_setopt(curl, CURLOPT_USERAGENT,
                     "Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36 (KHTML, like Gecko) "
                     "Chrome/72.0.3626.121 Safari/537.36");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 30L);
    // Both limits are needed: this one covers the address asked for, the next one the addresses
    // that redirects lead to.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Header lines are appended to what the caller already has. With 3 entries on entry and 5
    // added by a failed attempt, the reset cuts back to 3. Within one attempt the lines of each
    // redirect hop stay in the list.
    const size_t keptHeaders = headers ? headers->size() : 0;
    const int code = zGetURLPerformHelper(curl, cancelled, [&] {
        body.clear();
        if (headers)
            headers->resize(keptHeaders);
    });
    curl_easy_cleanup(curl);
    if (result)
        *result = code;
    return body;
}

std::string zFetchOverHTTP(const std::string& url)
{
    if (!zIsCURLInitialized() && !CURLInit())
        throw std::runtime_error("the network client could not be started");
    int code = 0;
    std::string body = zGetURL(zFromUTF8(url), nullptr, 30, {}, &code);
    // An empty body can be a valid answer, so the code and not the body decides whether to throw.
    if (code != CURLE_OK)
        throw std::runtime_error(std::string(curl_easy_strerror(static_cast<CURLcode>(code))) + " (" + url + ")");
    return body;
}

void zInstallFetchHandler() { zSetFetchHandler(&zFetchOverHTTP); }

namespace
{
struct zsCappedBody
{
    std::string* pBody;
    size_t nMax;
};

size_t zCurlAppendCapped(char* ptr, size_t size, size_t n, void* data)
{
    auto* sink = static_cast<zsCappedBody*>(data);
    // A body of exactly nMax bytes still passes. With nMax 10 and 8 bytes stored, a chunk of 2
    // fits, while a chunk of 3 is refused whole and none of it is stored.
    if (sink->pBody->size() + size * n > sink->nMax)
        return 0;  // libcurl stops the transfer with a write error
    sink->pBody->append(ptr, size * n);
    return size * n;
}
} // namespace

std::string zPostURL(const std::string& url, const std::string& body, const std::vector<std::string>& requestHeaders,
                     size_t maxBytes, long connectTimeout, const zHTTPCancelCheck& cancelled, int* result, long* status)
{
    if (result)
        *result = CURLE_FAILED_INIT;
    if (status)
        *status = 0;
    if (ZSOFTASSERT(g_bCURLInitialized.load(), "g_bCURLInitialized"))
        return {};
    CURL* curl = curl_easy_init();
    if (!curl)
        return {};
    std::string received;
    zsCappedBody sink{&received, maxBytes};
    curl_slist* headers = nullptr;
    for (const std::string& h : requestHeaders)
        headers = curl_slist_append(headers, h.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeout);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying the data, so body must live until the transfer
    // ends. The explicit size on the next line lets it contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &zCurlAppendCapped);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // CURLOPT_FAILONERROR is not set here, so a 404 or 500 gives CURLE_OK with the server's body,
    // and the caller has to look at status as well.
    const int code = zGetURLPerformHelper(curl, cancelled, [&] { received.clear(); });
    // Read before the cleanup, since the status is kept in the handle.
    if (status)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, status);
    curl_easy_cleanup(curl);
    // The handle refers to this list without copying it, so it is freed after the handle.
    curl_slist_free_all(headers);
    if (result)
        *result = code;
    return received;
}

std::wstring zCURLGetErrorFriendlyString(int code)
{
    const char* text = curl_easy_strerror(static_cast<CURLcode>(code));
    return L"?" + (text ? zFromUTF8(text) : std::wstring());
}

std::wstring zURIGetRoot(const std::wstring& uri)
{
    static const zcRegEx root(L"^(?:(http|https):\\/\\/)([^\\/]*)\\/");
    zcMatch match;
    return root.Search(uri, match) ? match.GetText() : std::wstring();
}

std::string zRedactHeaderLine(const std::string& line)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return line;
    std::string name = line.substr(0, colon);
    // Blanks before the colon are dropped for the comparison, so "Set-Cookie : a=b" is recognised
    // too. The result keeps the name as received: "Set-Cookie: a=b" becomes "Set-Cookie: ***".
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    if (name == "set-cookie" || name == "authorization" || name == "proxy-authorization")
        return line.substr(0, colon + 1) + " ***";
    return line;
}
