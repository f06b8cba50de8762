/*
 * Runs two HTTP jobs: one downloads a page and can save it, the other uploads a file as a
 * multipart form. The download's DoWork fetches with zGetURL, reads type, length and location from
 * the header lines, loops over meta refreshes and then lets Save derive a path and write the body.
 * The upload prepares one libcurl handle and reuses it for redirects and retries through
 * zGetURLPerformHelper, whose reset callback empties the stored response before each attempt. Both
 * hand IsCancelRequested to the transfer, so a cancel also stops a running one. Results stay in
 * members, and the upload also reports through OnSendDone.
 */
#include "Shared/http/httpjobs.h"

#include "Shared/http/http.h"
#include "Shared/http/curlsinks_internal.h"
#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"
#include "quendle/text/mime.h"
#include "quendle/text/path.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cwchar>
#include <thread>
#include <tuple>
#include <cctype>

namespace {

const size_t kMetaScanChars = 150000;
// The first fetch isn't counted, so one job loads at most four pages.
const int kMaxMetaRefreshes = 3;
const int kMaxNameTries = 9999;

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The text after the first ":" of a header line, trimmed.
std::wstring HeaderValue(const std::wstring& line)
{
    const size_t colon = line.find(L':');
    std::wstring value = colon == std::wstring::npos ? std::wstring() : line.substr(colon + 1);
    return zStrTrim(value);
}

std::string WithThousands(int64_t n)
{
    const std::string digits = std::to_string(n < 0 ? 0 : n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the number of digits still to come is a multiple of three: for
        // 1234567 that is before the 2 (six left) and the 5 (three left), giving "1,234,567".
        // Negative sizes print as 0.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// The refresh target of one meta tag's attribute text ("" when it is not an http refresh).
std::wstring MetaRefreshTarget(const std::wstring& attrs)
{
    static const zcRegEx equivFirst(
        L"http-equiv *= *[\"']?refresh[\"']? +content *= *[\"'][^;]+; *url *= *'?(http://[^\"'<>]+)'?[\"']?",
        false);
    static const zcRegEx contentFirst(
        L"content *= *[\"'][^;]+; *url *= *'?(http://[^\"'<>]+)'?[\"']? +http-equiv *= *[\"']?refresh[\"']?",
        false);
    zcMatch m;
    // The two patterns cover the two orders in which the attributes can stand; in both, group 1 is
    // the target address.
    if (equivFirst.Search(attrs, m) || contentFirst.Search(attrs, m))
        return m.GetText(1);
    return {};
}

// Closes a descriptor when it goes out of scope.
struct Fd
{
    int n = -1;
    explicit Fd(int v = -1) : n(v) {}
    ~Fd()
    {
        if (n >= 0)
            ::close(n);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(Fd&& o) noexcept
    {
        if (this != &o) {
            if (n >= 0)
                ::close(n);
            n = o.n;
            o.n = -1;
        }
        return *this;
    }
};

} // namespace

// ---- zcWorkGetURL -------------------------------------------------------------------------------

zcWorkGetURL::zcWorkGetURL(const std::wstring& url, const std::wstring& saveTo, int delayAfterMs,
                           bool saveToFolder, int connectTimeout)
    : m_sURL(url), m_sSaveTo(saveTo), m_nDelayAfterMs(delayAfterMs), m_bSaveToFolder(saveToFolder),
      m_nConnectTimeout(connectTimeout)
{
}

zcWorkGetURL::~zcWorkGetURL() = default;

// Returns false when nothing was fetched, for an empty URL or a cancel in the queue. A failed
// transfer still returns true, with libcurl's code in m_nResult.
bool zcWorkGetURL::DoWork()
{
    moLog(">>> GetURL");
    // Cancelled while it waited in the queue: nothing is fetched.
    if (m_sURL.empty() || IsCancelRequested())
        return false;
    moLog(">>> GetURL: %s", zRedactCredentials(zToUTF8(m_sURL)).c_str());
    const zHTTPCancelCheck cancelled = [this] { return IsCancelRequested(); };
    int refreshes = 0;
    for (;;) {
        // Both times are overwritten on each pass, so after a meta refresh they cover the last
        // fetch alone.
        m_nStartMs = NowMs();
        m_sData = zGetURL(m_sURL, &m_aHeaders, m_nConnectTimeout, cancelled, &m_nResult);
        m_nEndMs = NowMs();
        const std::wstring decoded = zFromUTF8(m_sData);
        moLog(">>> GetURL:RESULT(%d)[%s]", static_cast<int>(m_sData.size()), zToUTF8(decoded.substr(0, 1024)).c_str());
        const size_t count = m_aHeaders.size();
        for (size_t i = 0; i < count; ++i) {
            moLog(">>> HEADER[%d/%d]: %s", static_cast<int>(i + 1), static_cast<int>(count),
                  zRedactHeaderLine(m_aHeaders[i]).c_str());
            // Lower-cased because header names come in any case. After redirects the list holds
            // the lines of each hop in order, so a later value replaces an earlier one and the
            // final response wins.
            const std::wstring line = zStrToLower(zFromUTF8(m_aHeaders[i]));
            if (zStrStartsWithW(line, L"content-type:")) {
                std::wstring type = HeaderValue(line);
                // "text/html; charset=utf-8" becomes "text/html". Save compares the type exactly,
                // so parameters and blanks have to go.
                type = type.substr(0, type.find(L';'));
                zStrTrim(type);
                if (!type.empty())
                    m_sContentType = type;
            } else if (zStrStartsWithW(line, L"content-length:")) {
                const std::wstring value = HeaderValue(line);
                int64_t n = 0;
                if (zParseInt64(value, n) && n >= 0)
                    m_nContentLength = n;
            } else if (zStrStartsWithW(line, L"location:")) {
                m_sLocation = HeaderValue(zFromUTF8(m_aHeaders[i]));  // the path's case is the server's
            }
        }
        moLog("CONTENT-TYPE=%s CHARSET=%s LEN=%lld", zToUTF8(m_sContentType).c_str(),
              zToUTF8(GetHTTPHeaderCharSet()).c_str(), static_cast<long long>(m_nContentLength));

        std::wstring next;
        // Once three refreshes are used up, next stays empty, the loop ends and the page just
        // loaded is the result, even if it asks for another refresh.
        if (refreshes < kMaxMetaRefreshes && !IsCancelRequested()) {
            static const zcRegEx meta(L"<meta +([^<>]+) */?>", false);
            const std::vector<zcMatch> tags = meta.SearchAll(decoded.substr(0, kMetaScanChars));
            for (size_t i = 0; i < tags.size() && next.empty(); ++i) {
                if (tags[i].aGroups.size() < 2 || !tags[i].aGroups[1].bMatched)
                    continue;
                moLog("METATAG[%d]:%s", static_cast<int>(i), zToUTF8(tags[i].GetText(1)).c_str());
                next = MetaRefreshTarget(tags[i].GetText(1));
            }
        }
        if (next.empty())
            break;
        m_sURL = next;
        moLog("METAREDIRECT_URL=%s", zToUTF8(m_sURL).c_str());
        // zGetURL appends to the header list, so without this the lines of the refreshing page
        // would be mixed with those of its target.
        m_aHeaders.clear();
        m_sData.clear();
        m_sContentType.clear();
        ++refreshes;
    }

    if (!m_sData.empty() && !m_sSaveTo.empty() && !IsCancelRequested())
        Save();
    // Waits in steps of 20 ms so that a cancel is noticed quickly. The delay is rounded up to
    // whole steps: 50 ms takes three sleeps, about 60 ms.
    for (int waited = 0; waited < m_nDelayAfterMs && !IsCancelRequested(); waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return true;
}

bool zcWorkGetURL::Save()
{
    moLog(">>> GetURL: Save: %s", zToUTF8(m_sSaveTo).c_str());
    std::wstring folder;
    std::vector<std::wstring> dirs;
    std::wstring name;
    if (m_bSaveToFolder) {
        folder = m_sSaveTo;
        // A redirect's target names the file better than the address first asked for, so the
        // location wins when there is one.
        std::wstring u = m_sLocation.empty() ? m_sURL : m_sLocation;
        if (zURIGetRoot(u).empty() && zRegContains(u, L"^(?:http|https)://[^/]*$", false))
            u += L'/';  // the host alone stands for its root
        const std::wstring root = zURIGetRoot(u);
        if (!root.empty()) {
            zcMatch m;
            if (zRegSearch(root, L"^(?:(?:http|https):\\/\\/)([^\\/]*)\\/", m) && !m.GetText(1).empty()) {
                std::wstring host = m.GetText(1);
                dirs.push_back(zMakeValidFilenameW(host));
            }
        }
        const std::wstring rest = root.empty() ? u : u.substr(root.size());
        for (const std::wstring& piece : zcStrTok::StrTokFastWX(rest, L"/")) {
            std::wstring decoded = zURLUnescape(zToUTF8(piece));
            // Tested after unescaping, so "%2e%2e" is dropped like ".."; as a folder name it would
            // lead out of the chosen folder.
            if (decoded == L"." || decoded == L"..")
                continue;
            dirs.push_back(zMakeValidFilenameW(decoded));
        }
        if (rest.empty() || rest.back() == L'/' || dirs.empty() || (!root.empty() && dirs.size() == 1))
            dirs.push_back(L"index");
        name = dirs.back();
        dirs.pop_back();
    } else {
        folder = zFilenameGetPath(m_sSaveTo);
        name = zFilenameGetNameWithoutPath(m_sSaveTo);
        if (folder.empty())
            folder = L".";
    }
    if (name.empty())
        return false;

    const std::wstring ext = zFilenameGetExt(name);
    // An extension with a known MIME type stays. Otherwise the content type adds one, so "index"
    // sent as text/html becomes "index.html"; a type not listed here leaves the name unchanged.
    if (ext.empty() || zGetMIMETypeFromExtension(ext) == L"application/unknown") {
        if (m_sContentType == L"text/html")
            name += L".html";
        else if (m_sContentType == L"text/plain")
            name += L".txt";
        else if (m_sContentType == L"text/xml")
            name += L".xml";
        else if (m_sContentType == L"application/pdf")
            name += L".pdf";
    }

    // Walk down from the chosen folder by descriptors, never through a link.
    if (m_bSaveToFolder)
        zEnsureFolderTreeExists(folder);
    // Opened without O_NOFOLLOW, so the chosen folder itself may be a link; the levels below it
    // may not. When saving to a given file path the folder isn't created, so a missing one ends in
    // the error below.
    Fd dir(::open(zToUTF8(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::wstring path = folder;
    for (const std::wstring& d : dirs) {
        const std::string n8 = zToUTF8(d);
        if (dir.n < 0)
            break;
        // EEXIST is fine when the entry is a folder from an earlier save. If it is a file or a
        // link, the openat that follows fails and leaves dir without a descriptor.
        if (::mkdirat(dir.n, n8.c_str(), 0755) != 0 && errno != EEXIST) {
            dir = Fd(-1);
            break;
        }
        // The openat runs before the assignment closes the old descriptor, so the parent is still
        // open while the child is looked up in it.
        dir = Fd(::openat(dir.n, n8.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        path = zPathCombine(path, d);
    }
    if (dir.n < 0) {
        moLog(">>> GetURL: ERROR: Failed to save output file (%s)", zToUTF8(zPathCombine(path, name)).c_str());
        return false;
    }

    moLog("sSaveToFilename:%s", zToUTF8(zPathCombine(path, name)).c_str());
    const std::wstring stem = zFilenameGetNameWithoutExt(name);
    const std::wstring nameExt = zFilenameGetExt(name);
    std::wstring candidate = name;
    Fd file;
    // The first try uses the plain name, the later ones a number: "page.html", then
    // "page(002).html", "page(003).html" and so on.
    for (int n = 1; n <= kMaxNameTries; ++n) {
        if (n > 1) {
            candidate = stem + zStrFormat(L"(%03d)", n) + (nameExt.empty() ? L"" : L"." + nameExt);
            moLog("sPath:%s", zToUTF8(path).c_str());
            moLog("sNameMinusExtension:%s", zToUTF8(stem).c_str());
            moLog("sExt:%s", zToUTF8(nameExt).c_str());
        }
        // O_EXCL makes the test for an existing file and its creation one step, so no file is
        // overwritten, even if another job picks the same name at that moment. Errors other than
        // EEXIST would not go away with a new name, so they end the loop.
        file = Fd(::openat(dir.n, zToUTF8(candidate).c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (file.n >= 0 || errno != EEXIST)
            break;
    }
    const std::wstring full = zPathCombine(path, candidate);
    if (file.n < 0) {
        moLog(">>> GetURL: ERROR: Failed to save output file (%s)", zToUTF8(full).c_str());
        return false;
    }
    size_t written = 0;
    while (written < m_sData.size()) {
        // write may take fewer bytes than offered, so the loop goes on from the offset reached. An
        // interruption by a signal is tried again; any other failure leaves written short, which
        // the checks below notice.
        const ssize_t w = ::write(file.n, m_sData.data() + written, m_sData.size() - written);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        written += static_cast<size_t>(w);
    }
    if (written != m_sData.size())
        moLog(">>> GetURL: ERROR: Failed to write output file (%s)", zToUTF8(full).c_str());
    m_sSavedFile = full;
    return written == m_sData.size();
}

std::wstring zcWorkGetURL::GetHTTPHeaderCharSet() const
{
    for (const std::string& raw : m_aHeaders) {
        // The whole line is lower-cased, so the result is too: "Content-Type: text/html;
        // charset=UTF-8" gives "utf-8". The charset has to be the first parameter after the type.
        const std::wstring line = zStrToLower(zFromUTF8(raw));
        if (!zStrStartsWithW(line, L"content-type:"))
            continue;
        const size_t semi = line.find(L';');
        if (semi == std::wstring::npos)
            continue;
        std::wstring rest = line.substr(semi + 1);
        zStrTrim(rest);
        if (zStrStartsWithW(rest, L"charset="))
            return rest.substr(rest.find(L'=') + 1);
    }
    return {};
}

// ---- zcWorkSendFile -----------------------------------------------------------------------------

namespace {

// Serves both ways of following redirects: as libcurl's own limit and as the limit of the loop in
// DoWork.
const long kMaxSendRedirects = 30;

// Scheme, lower-case host and port (the scheme's default when none is written) of a URL.
struct zsOrigin
{
    std::string scheme, host, port;
};

bool OriginOf(const std::string& url, zsOrigin& origin)
{
    CURLU* u = curl_url();
    if (!u)
        return false;
    bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    for (auto [part, out, flags] : {std::tuple{CURLUPART_SCHEME, &origin.scheme, 0u},
                                    std::tuple{CURLUPART_HOST, &origin.host, 0u},
                                    std::tuple{CURLUPART_PORT, &origin.port, (unsigned)CURLU_DEFAULT_PORT}}) {
        char* value = nullptr;
        ok = ok && curl_url_get(u, part, &value, flags) == CURLUE_OK && value;
        if (value) {
            *out = value;
            curl_free(value);
        }
    }
    curl_url_cleanup(u);
    // Host names don't depend on case, so "Host" and "host" have to compare equal.
    for (char& c : origin.host)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ok;
}

bool SameOrigin(const std::string& from, const std::string& to)
{
    zsOrigin a, b;
    // An address that can't be parsed counts as another origin, so the redirect is refused.
    if (!OriginOf(from, a) || !OriginOf(to, b) || a.host != b.host)
        return false;
    if (a.scheme == b.scheme)
        return a.port == b.port;
    // The one change of scheme allowed is the step up from http on port 80 to https on port 443.
    // From https down to http, or from port 8080 to 443, is refused.
    return a.scheme == "http" && b.scheme == "https" && a.port == "80" && b.port == "443";
}

} // namespace

zcWorkSendFile::zcWorkSendFile(const std::wstring& file, const std::string& url,
                               const std::map<std::string, std::string>* fields, int retries)
    : m_nRetriesLeft(retries), m_sFile(file), m_sURL(url)
{
    if (fields)
        m_mFields = *fields;
}

zcWorkSendFile::~zcWorkSendFile() = default;

// Does nothing by default; a derived job overrides it to get the final code, the file and the
// response. DoWork calls it once at its end, after success or failure, but not when the file is
// missing or no handle could be made.
void zcWorkSendFile::OnSendDone(int, const std::wstring&, const std::string&) {}

// Sends the file with its form fields and repeats failed attempts while the rules and the retry
// count allow it. The return value doesn't tell whether the upload worked: a missing file and a
// failed transfer also return true, and the transfer's code goes to OnSendDone.
bool zcWorkSendFile::DoWork()
{
    zcStopWatch watch;
    moLog(">>> SendFile: 0: %s", zRedactCredentials(m_sURL).c_str());
    if (m_sFile.empty() || !zFileExists(m_sFile))
        return true;
    moLog(">>> SendFile: 1 %s (filesize:%s)", zToUTF8(m_sFile).c_str(), WithThousands(zGetFileSize(m_sFile)).c_str());
    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    moLog(">>> SendFile: 2");
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    moLog(">>> SendFile: 3");
    std::string url = m_sURL.substr(0, 16383);
    moLog(">>> SendFile: 4");

    curl_mime* form = curl_mime_init(curl);
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, "file1");
    // Hands over the path, not the content: libcurl reads the file while sending, so it has to
    // stay in place until the last retry is over.
    curl_mime_filedata(part, zToUTF8(m_sFile).c_str());
    part = curl_mime_addpart(form);
    curl_mime_name(part, "submit");
    curl_mime_data(part, "send", CURL_ZERO_TERMINATED);
    for (const auto& [key, value] : m_mFields) {
        part = curl_mime_addpart(form);
        curl_mime_name(part, key.c_str());
        // The size is passed explicitly, so a value may contain zero bytes.
        curl_mime_data(part, value.data(), value.size());
    }
    // For the log alone; which proxy is used is decided per attempt in zGetURLPerformHelper.
    const std::wstring systemProxy = zGetSystemProxy();
    if (!systemProxy.empty())
        moLog("USING PROXY [%s]", zRedactCredentials(zToUTF8(systemProxy)).c_str());
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_slist* requestHeaders = nullptr;
    if (m_Rules.bRetryOnlyUnsent) {
        // The server asks for the body first: until it does, nothing it could run has left.
        requestHeaders = curl_slist_append(requestHeaders, "Expect: 100-continue");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, requestHeaders);
    }
    if (m_Rules.nLowSpeedSeconds > 0) {
        // Together with the next option this ends a transfer that averages less than 1 byte per
        // second for nLowSpeedSeconds, long before the overall time-out if that is larger.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, m_Rules.nLowSpeedSeconds);
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &zCurlAppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &m_sResponse);
    m_aHeaders.clear();
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &zCurlAppendHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &m_aHeaders);
    // Under bSameHostRedirects libcurl must not follow by itself, because the attempt below has to
    // check each target before the file goes there.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, m_Rules.bSameHostRedirects ? 0L : 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxSendRedirects);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");

    const zHTTPCancelCheck cancelled = [this] { return IsCancelRequested(); };
    const auto reset = [this] {
        m_aHeaders.clear();
        m_sResponse.clear();
    };
    std::wstring refusedRedirect;
    // One attempt; under bSameHostRedirects each allowed redirect posts the file again.
    const auto attempt = [&]() -> int {
        // Each attempt starts at the original address again, also when the previous one failed
        // after some redirects.
        std::string current = url;
        curl_easy_setopt(curl, CURLOPT_URL, current.c_str());
        int rc = zGetURLPerformHelper(curl, cancelled, reset);
        // A redirect arrives here as CURLE_OK, since CURLOPT_FAILONERROR fails only statuses from
        // 400 up, so the status tells whether to go on. After 30 followed redirects, one more
        // gives CURLE_TOO_MANY_REDIRECTS.
        for (int hops = 0; m_Rules.bSameHostRedirects && rc == CURLE_OK; ++hops) {
            long status = 0;
            char* location = nullptr;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
            if (status < 300 || status >= 400 || !location)
                break;
            // The text behind location belongs to the handle and may vanish with the next
            // transfer, so it is copied.
            const std::string next = location;
            if (hops >= kMaxSendRedirects)
                return CURLE_TOO_MANY_REDIRECTS;
            if (!SameOrigin(current, next)) {
                // A non-empty text also serves as the sign that stops the retry loop, because the
                // server would most likely answer the same way again.
                refusedRedirect = zFromUTF8(zRedactCredentials(next));
                moLog(">>> SendFile: redirect to another host refused: %s", zRedactCredentials(next).c_str());
                // The transfer itself succeeded, so a failure code is chosen here to keep the
                // caller from taking the redirect for a finished upload.
                return CURLE_REMOTE_ACCESS_DENIED;
            }
            current = next;
            ++m_nRedirects;
            moLog(">>> SendFile: redirect %d: %s", m_nRedirects, zRedactCredentials(current).c_str());
            curl_easy_setopt(curl, CURLOPT_URL, current.c_str());
            rc = zGetURLPerformHelper(curl, cancelled, reset);
        }
        return rc;
    };
    // Under bRetryOnlyUnsent: whether the failed attempt left the server nothing to act on.
    const auto unsent = [&] {
        long status = 0;
        curl_off_t uploaded = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &uploaded);
        // Without a status no response came, and with 0 bytes uploaded no part of the body left,
        // so sending again can't make the server process the file twice.
        return status == 0 && uploaded == 0;
    };
    moLog(">>> SendFile: Perform");
    int code = attempt();
    moLog(">>> SendFile:RET:%d%s", code, code ? " (FAILED)" : "");
    // Kept before the counter goes down, so the log can say "1 of 3", "2 of 3".
    const int total = m_nRetriesLeft;
    // With 2 retries there are at most 3 attempts. unsent() reads the figures of the attempt that
    // just failed, so it has to run before the handle is used again.
    while (code != CURLE_OK) {
        const bool retry = refusedRedirect.empty() && (!m_Rules.bRetryOnlyUnsent || unsent());
        if (m_nRetriesLeft <= 0 || IsCancelRequested() || !retry) {
            const std::wstring why = !refusedRedirect.empty()
                                         ? L"redirected to another host, " + refusedRedirect + L"; nothing was sent there"
                                         : zCURLGetErrorFriendlyString(code);
            m_sError = m_nRetriesDone > 0
                           ? zStrFormat(L"LibCURL error code %d (%s) (Retries attempted: %d)", code, why.c_str(), m_nRetriesDone)
                           : zStrFormat(L"LibCURL error code %d (%s)", code, why.c_str());
            break;
        }
        ++m_nRetriesDone;
        --m_nRetriesLeft;
        moLog(">>> SendFile:RETRY ATTEMPT %d of %d", m_nRetriesDone, total);
        code = attempt();
    }
    // The watch started at the top of DoWork, so this covers all attempts, redirects and retries
    // together.
    m_nElapsed = static_cast<int>(watch.GetTime());
    const size_t count = m_aHeaders.size();
    for (size_t i = 0; i < count; ++i)
        moLog(">>> HEADER[%d/%d]: %s", static_cast<int>(i + 1), static_cast<int>(count),
              zRedactHeaderLine(m_aHeaders[i]).c_str());
    // The handle refers to the form and the header list, so it goes first and they are freed after
    // it.
    curl_easy_cleanup(curl);
    curl_mime_free(form);
    curl_slist_free_all(requestHeaders);
    moLog(">>> SendFile RESULT: %s", zToUTF8(zFromUTF8(m_sResponse)).c_str());
    // Comes last, when m_sError, m_nElapsed and the header list are final, so an override can rely
    // on them.
    OnSendDone(code, m_sFile, m_sResponse);
    return true;
}
