/*
 * Asks an endpoint in the background for a newer version and carries the answer over to the next
 * start through the options. zCheckIfNewVersionStart first reports what an earlier run stored,
 * then queues a zcWorkCheckVersion if the interval has passed. The job only fetches the reply.
 * zCheckIfNewVersionDone later takes it from the queue, and ProcessReply writes the version, link
 * and time to the options. The global queue pointer links the two calls and also marks a check as
 * under way.
 */
#include "Shared/updatecheck/updatecheck.h"

#include "Shared/http/http.h"
#include "Shared/options/options.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <cwchar>
#include <memory>

const wchar_t* const kDefaultUpdateCheckEndpoint = L"https://updates.brenlow.example/app/checkver.php";
const wchar_t* const kDefaultUpdatePage = L"https://zedra.example/app/checkver.php";

// Created by zCheckIfNewVersionStart and deleted and reset to null by zCheckIfNewVersionDone.
zcWorkQueue* g_pCheckVersionQueue = nullptr;

namespace {

const wchar_t* const kGroup = L"/CheckIfNewVersion";

// A download link we accept: https, and nothing that could break out of an attribute.
bool IsAcceptableLink(const std::wstring& url)
{
    return zRegMatch(url, L"https://[^\\s\"'<>\\\\]+", false) && url.rfind(L"https://", 0) == 0;
}

bool IsVersionText(const std::wstring& v)
{
    // The length is tested first, so the pattern never runs on a long text. "5.10.2" passes.
    return v.size() <= 64 && zRegMatch(v, L"[0-9]+(\\.[0-9]+)*");
}

// The "0" default of "LastChecked" makes the first run due at once, since the time since 1970 far
// exceeds 30 days.
void RegisterOptions()
{
    zcOptions* o = zGetOptions();
    o->AddProperty(zTYPE_BOOL, kGroup, L"Enabled", L"1",
                   L"Enable automatic checks to see if there is a new version of the software available");
    o->AddProperty(zTYPE_INTEGER, kGroup, L"CheckEveryNDays", L"30",
                   L"Number of days between automatic checks to see if there is a new version of the "
                   L"software available");
    // Text, so that the whole 64-bit time fits (the integer type holds 32 bits).
    o->AddProperty(zTYPE_STRING, kGroup, L"LastChecked", L"0", L"");
    o->AddProperty(zTYPE_STRING, kGroup, L"LatestVersion", L"", L"");
    o->AddProperty(zTYPE_STRING, kGroup, L"NewVersionURL", L"", L"");
}

// Gives the trimmed first group, or an empty text when nothing matches, which callers take as a
// missing element.
std::wstring FirstGroup(const std::wstring& text, const wchar_t* pattern)
{
    zcMatch m;
    if (!zRegSearch(text, pattern, m))
        return {};
    std::wstring g = m.GetText(1);
    return zStrTrim(g);
}

void ProcessReply(const std::string& raw)
{
    const std::wstring reply = zFromUTF8(raw);
    moLog(">>> CheckVersion: PROCESS_RESULT: %s", zToUTF8(reply).c_str());
    // Requiring the closing tag rejects a reply cut off in transfer. Leaving here also keeps
    // "LastChecked" as it was, so the check stays due at the next start.
    const bool good = reply.find(L"</result>") != std::wstring::npos
                      && reply.find(L"<succeeded>true</succeeded>") != std::wstring::npos;
    if (!good)
        return;
    zcOptions* o = zGetOptions();
    if (reply.find(L"<newversion>true</newversion>") != std::wstring::npos) {
        const std::wstring latest = FirstGroup(reply, L"<latestversion>(.+?)</latestversion>");
        // A malformed version leaves the stored version and link alone, but the check still counts
        // as done and the time below is updated.
        if (IsVersionText(latest)) {
            moLog(">>> CheckVersion: Latest version is: %s", zToUTF8(latest).c_str());
            o->SetString(kGroup, L"LatestVersion", latest);
            const std::wstring url = FirstGroup(reply, L"<url>(.+?)</url>");
            if (!url.empty() && !IsAcceptableLink(url))
                moLog(">>> CheckVersion: download link refused (https only): %s", zToUTF8(url).c_str());
            // A refused link is stored as empty while the version is kept, so the user still hears
            // of the version, without a download link.
            o->SetString(kGroup, L"NewVersionURL", IsAcceptableLink(url) ? url : L"");
        } else if (!latest.empty()) {
            moLog(">>> CheckVersion: not a version: %s", zToUTF8(latest).c_str());
        }
    } else {
        moLog(">>> CheckVersion: Application is up to date");
        // Clears an earlier find, so the next start does not report a version the endpoint no
        // longer offers.
        o->SetString(kGroup, L"LatestVersion", L"");
        o->SetString(kGroup, L"NewVersionURL", L"");
    }
    o->SetString(kGroup, L"LastChecked", std::to_wstring(static_cast<long long>(std::time(nullptr))));
}

} // namespace

long long zParseLastCheckedTime(const std::wstring& text)
{
    wchar_t* end = nullptr;
    // A successful conversion does not reset errno, so an old ERANGE would otherwise be mistaken
    // for an overflow here.
    errno = 0;
    long long v = std::wcstoll(text.c_str(), &end, 10);
    // No digits, or a number beyond 64 bits, counts as never checked. Trailing text is ignored, so
    // "12abc" gives 12.
    if (end == text.c_str() || errno == ERANGE)
        return 0;
    // For example, -2147483648 becomes 2147483648, one second after the largest 32-bit time.
    // Values below the 32-bit range stay negative.
    if (v < 0 && v >= INT32_MIN)
        v += 4294967296LL;  // a 32-bit time past January 2038
    return v;
}

zcWorkCheckVersion::zcWorkCheckVersion(const std::wstring& app, const std::wstring& version,
                                       const std::wstring& baseURL)
    : m_sApp(app), m_sVersion(version), m_sBaseURL(baseURL)
{
}

zcWorkCheckVersion::~zcWorkCheckVersion() = default;

std::wstring zcWorkCheckVersion::GetRequestURL() const
{
    // The base address must not have a query of its own, because "?" is added unconditionally.
    return m_sBaseURL + L"?mode=app&" + zVersionQuery(m_sApp, m_sVersion);
}

std::wstring zVersionQuery(const std::wstring& product, const std::wstring& version)
{
    const std::vector<std::wstring> parts = zcStrTok::StrTokFast(version, L".");
    std::wstring query = L"app=" + zFromUTF8(zURLEscape(product));
    for (size_t i = 0; i < 4; ++i) {
        // "5.2" gives v1=5, v2=2, v3=0 and v4=0, while in "5.2.1.7.9" the 9 is dropped.
        const std::wstring part = i < parts.size() && !parts[i].empty() ? parts[i] : L"0";
        query += zStrFormat(L"&v%d=", static_cast<int>(i + 1)) + zFromUTF8(zURLEscape(part));
    }
    return query;
}

std::wstring zUpdatePageURL(const std::wstring& page, const std::wstring& product, const std::wstring& version)
{
    return page + L"?" + zVersionQuery(product, version);
}

std::wstring zGetUpdatePage()
{
    zGetOptions()->AddProperty(zTYPE_STRING, kGroup, L"UpdatePage", kDefaultUpdatePage,
                               L"Address of the page Help > Check for updates opens in the web browser");
    return zGetOptions()->GetString(kGroup, L"UpdatePage", kDefaultUpdatePage);
}

std::wstring zUpdateCheckProductName(int major)
{
    const zcProperties* config = zGetAppConfig();
    // Without an application configuration, major version 7 gives "UNKNOWN_7".
    const std::wstring name = config ? config->GetString(L"", L"BrowserCheckForUpdatesName", L"UNKNOWN") : L"UNKNOWN";
    return name + L"_" + std::to_wstring(major);
}

// Runs on the queue's worker, so it touches only the job's own members and the log. Options are
// left to zCheckIfNewVersionDone on the GUI thread.
bool zcWorkCheckVersion::DoWork()
{
    moLog(">>> CheckVersion");
    if (m_sApp.empty() || m_sVersion.empty() || m_sBaseURL.empty())
        return false;
    moLog(">>> CheckVersion: 1 %s %s %s", zToUTF8(m_sApp).c_str(), zToUTF8(m_sVersion).c_str(),
          zToUTF8(m_sBaseURL).c_str());
    const std::wstring request = GetRequestURL();
    moLog(">>> CheckVersion: %s", zToUTF8(request).c_str());
    // The callback lets a running transfer notice that the job has been asked to cancel.
    m_sResult = zGetURL(request, nullptr, 30, [this] { return IsCancelRequested(); });
    moLog(">>> CheckVersion: RESULT: %s", zToUTF8(zFromUTF8(m_sResult)).c_str());
    // A failed transfer is not reported here: an empty reply lacks the closing tag ProcessReply
    // looks for, so it changes nothing.
    return true;
}

std::wstring zGetUpdateCheckEndpoint()
{
    zGetOptions()->AddProperty(zTYPE_STRING, kGroup, L"Endpoint", kDefaultUpdateCheckEndpoint,
                               L"Address asked for information about new versions of the software");
    return zGetOptions()->GetString(kGroup, L"Endpoint", kDefaultUpdateCheckEndpoint);
}

// The two output texts are written only when a newer version is stored, so the caller must pass
// them in empty to tell the cases apart.
bool zCheckIfNewVersionStart(const std::wstring& app, const std::wstring& version, const std::wstring& endpoint,
                             std::wstring& latestVersion, std::wstring& downloadURL)
{
    RegisterOptions();
    zcOptions* o = zGetOptions();
    // When checks are disabled, a version found earlier is not reported either.
    if (!o->GetBool(kGroup, L"Enabled", true))
        return false;
    moLog(">>> CHECK VERSION");
    const std::wstring latest = o->GetString(kGroup, L"LatestVersion", L"");
    if (!latest.empty()) {
        moLog(">>> CHECK VERSION[%s]", zToUTF8(latest).c_str());
        // Compared by number, so a running 5.9 is older than a stored 5.10. Once the user has
        // upgraded, the other branch drops the stale notice.
        if (zCompareVersions(version, latest) < 0) {
            latestVersion = latest;
            const std::wstring url = o->GetString(kGroup, L"NewVersionURL", L"");
            // The stored text is tested again, because the options can hold a value that did not
            // come through ProcessReply.
            downloadURL = IsAcceptableLink(url) ? url : L"";
        } else {
            o->SetString(kGroup, L"LatestVersion", L"");
            o->SetString(kGroup, L"NewVersionURL", L"");
        }
    }

    long long last = zParseLastCheckedTime(o->GetString(kGroup, L"LastChecked", L"0"));
    // 30 days give 2592000 seconds. The cast comes before the multiplication so that a large day
    // count cannot overflow an int. An interval of 0 makes every start check.
    const long long interval = static_cast<long long>(o->GetInt(kGroup, L"CheckEveryNDays", 0)) * 86400;
    const long long now = static_cast<long long>(std::time(nullptr));
    bool force = false;
    // A last check in the future would otherwise block checks until the clock caught up. Zeroing
    // it is not enough for a very long interval: 30000 days exceed the seconds since 1970, hence
    // the flag.
    if (now < last) {  // the clock went back
        last = 0;
        force = true;
    }
    // Exactly 30 days is not yet due; one second more is.
    if (interval != 0 && now - last <= interval && !force)
        return true;

    moLog(">>> CHECK VERSION: CheckNow");
    // A failure returns false, yet the outputs may already hold a stored newer version.
    if (!CURLInit()) {
        moLog(">>> zCURLInit failed");
        return false;
    }
    moLog(">>> CHECK VERSION: %s %s %s", zToUTF8(app).c_str(), zToUTF8(version).c_str(), zToUTF8(endpoint).c_str());
    // A second call while a queue exists adds no second request. The job is queued before the
    // worker starts, so the worker finds it waiting.
    if (!g_pCheckVersionQueue) {
        g_pCheckVersionQueue = new zcWorkQueue;
        g_pCheckVersionQueue->EnqueueWork(new zcWorkCheckVersion(app, version, endpoint));
        moLog(">>> CHECK VERSION QUEUE START");
        g_pCheckVersionQueue->Start(1, 0);
    }
    return true;
}

void zCheckIfNewVersionDone()
{
    if (!g_pCheckVersionQueue)
        return;
    // An unfinished check is dropped without touching "LastChecked", so the next start asks again.
    if (g_pCheckVersionQueue->IsFinished()) {
        // The popped job is owned here and freed before the queue is deleted. A null result passes
        // through the cast as null and is skipped.
        std::unique_ptr<zcWork> work(g_pCheckVersionQueue->PopResult());
        if (auto* job = dynamic_cast<zcWorkCheckVersion*>(work.get()); job && job->GetWorkResult())
            ProcessReply(job->m_sResult);
    }
    delete g_pCheckVersionQueue;
    // Makes a repeated call harmless and lets a later start create a new queue.
    g_pCheckVersionQueue = nullptr;
}

int zCompareVersions(const std::wstring& a, const std::wstring& b)
{
    const std::vector<std::wstring> pa = zcStrTok::StrTokFast(a, L".");
    const std::vector<std::wstring> pb = zcStrTok::StrTokFast(b, L".");
    for (size_t i = 0; i < 4; ++i) {
        const long long x = i < pa.size() ? zStringToInt64(pa[i]) : 0;
        const long long y = i < pb.size() ? zStringToInt64(pb[i]) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Names, versions and the link are HTML-escaped as they are inserted, while translated texts go in
// as they are and may therefore contain markup.
std::string zBuildNewVersionPage(const std::wstring& app, const std::wstring& version,
                                 const std::wstring& latestVersion, const std::wstring& downloadURL)
{
    const char* const style =
        "\r\nbody{margin:0;padding:0}\r\ndiv,td,tr{margin:0;padding:0}\r\ndiv.vercheck_heading{font-family:"
        "arial;font-size:1.1em;margin:0 0 10px 0;box-shadow:0px 0px 7px #808080;padding:8px 30px 8px 10px;"
        "background-color:#ccd8cd;font-weight:bold;border-bottom:1px solid #b1c0b2;}\r\np{margin:15px 10px "
        "10px 10px;}";
    std::string page = "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>-</title><style type=\"text/css\">";
    page += style;
    page += "</style></head><body text=\"#000000\" bgcolor=\"#FFFFFF\">";
    page += "<div class=\"vercheck_heading\">" + zToUTF8(g_LocEngine.FindTranslation("UPDATECHECK_NEW_VERSION_AVAILABLE"))
            + "</div>";
    page += "<p style=\"font-family:arial;font-size:1.1em\">Application: <b>" + zToUTF8(zEscapeHTMLChars(app)) + "</b>";
    page += "<br />" + zToUTF8(g_LocEngine.FindTranslation("UPDATECHECK_YOURVERSION")) + " <b>"
            + zToUTF8(zEscapeHTMLChars(version)) + "</b>";
    page += "<br />" + zToUTF8(g_LocEngine.FindTranslation("UPDATECHECK_NEWVERSION")) + " <b>"
            + zToUTF8(zEscapeHTMLChars(latestVersion)) + "</b></p>";
    // The prefix and address are escaped together for the attribute, so an "&" in the link's query
    // does not start an HTML entity.
    if (!downloadURL.empty())
        page += "<p style=\"font-family:arial;font-size:1.1em\"><a href=\""
                + zToUTF8(zEscapeHTMLChars(L"zedra://openlink:" + downloadURL)) + "\">Download Now &raquo;</a></p>";
    page += "<p style=\"font-family:arial;font-size:1.1em\">" + zToUTF8(g_LocEngine.FindTranslation("UPDATECHECK_MESSAGE"))
            + "</p>";
    page += "</body></html>";
    return page;
}
