/*
 * Turns crash reports and waiting ZIP files into background uploads and settles each file by the
 * server's reply. zErrReportSenderStart checks permission, then SendPending packs the crash
 * reports, claims each archive with a marker file and hands one job per archive to a work queue.
 * Each job reports through OnSendDone, which deletes the file, moves it or leaves it in place.
 * CURLInit has to succeed before the queue is created. The global sender exists only while its
 * queue does, apart from the moments of starting and ending.
 */
#include "Shared/faultreport/faultreport.h"

#include "Shared/faultreport/crashhandler.h"
#include "Shared/folders/appfolders.h"
#include "Shared/http/http.h"
#include "Shared/options/options.h"
#include "Shared/usagelog/usagelog.h"
#include "platform/configstore.h"
#include "quendle/base/log.h"
#include "quendle/runtime/work.h"
#include "quendle/text/format.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

#include <curl/curl.h>
#include <wx/confbase.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>

const wchar_t* const kDefaultFaultReportEndpoint = L"https://reports.brenlow.example/app/postreport.php";
const char* const kFaultReportSuccessToken = "<succeeded>true</succeeded>";

zcErrorReportSender* g_pErrorReportSender = nullptr;

namespace {

const wchar_t* const kGroup = L"/App/FaultReports";
const time_t kStaleMarkerSeconds = 24 * 60 * 60;

// The suffix goes after the whole name, "a.zip" giving "a.zip.busy", so the "*.zip" search in
// SendPending does not pick up markers as reports.
std::wstring MarkerOf(const std::wstring& file) { return file + L".busy"; }

void RegisterAllowSend()
{
    zGetOptions()->AddProperty(zTYPE_BOOL, kGroup, L"AllowSend", L"1",
                               L"If on, allows the application to automatically send anonymous fault incident "
                               L"reports to the software vendor. Recommended setting: On.");
}

// lstat looks at the entry itself, so a link to a regular file gives false here, as does a path
// that cannot be examined.
bool IsRegularFile(const std::wstring& path)
{
    struct stat st;
    return ::lstat(zToUTF8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Lexically present (a dangling link counts) and its age in seconds.
bool EntryAge(const std::wstring& path, time_t& age)
{
    struct stat st;
    if (::lstat(zToUTF8(path).c_str(), &st) != 0)
        return false;
    // Measured by the wall clock against the entry's modification time. A time in the future gives
    // a negative age, which SendPending treats as fresh.
    age = std::time(nullptr) - st.st_mtime;
    return true;
}

void RemoveMarker(const std::wstring& file)
{
    ::unlink(zToUTF8(MarkerOf(file)).c_str());
}

} // namespace

// ---- zcWorkSendErrorLogFile ---------------------------------------------------------------------

zcWorkSendErrorLogFile::zcWorkSendErrorLogFile(const std::wstring& file, const std::string& url, bool ownsMarker)
    : zcWorkSendFile(file, url, nullptr, 0), m_bOwnsMarker(ownsMarker)
{
}

// Covers a job destroyed before DoWork began, for example when SendPending returns early. A marker
// this job did not create is left alone.
zcWorkSendErrorLogFile::~zcWorkSendErrorLogFile()
{
    if (!m_bRan && m_bOwnsMarker)
        RemoveMarker(m_sFile);
}

bool zcWorkSendErrorLogFile::DoWork()
{
    // Set before the upload starts, so that the destructor leaves the marker alone afterwards.
    // DoWork has removed it by then, and a marker found later could belong to another program.
    m_bRan = true;
    const bool result = zcWorkSendFile::DoWork();
    RemoveMarker(m_sFile);
    return result;
}

void zcWorkSendErrorLogFile::OnSendDone(int code, const std::wstring& file, const std::string& response)
{
    moLog("zcWorkSendErrorLogFile::OnSendDone");
    // Both conditions are needed: a completed transfer whose answer lacks the token counts as
    // refused. A connection that fails gives another curl code, so neither flag is set and the
    // file stays where it is.
    const bool sent = code == CURLE_OK && response.find(kFaultReportSuccessToken) != std::string::npos;
    const bool refused = !sent && (code == CURLE_OK || code == CURLE_HTTP_RETURNED_ERROR);
    moLog("SendErrorLog:OnSendDone(%d,%s) %s", code, zToUTF8(file).c_str(),
          sent ? "Sent successfully" : refused ? "Failed to send" : "Failed to send (kept for a later run)");
    if (sent) {
        zRmFile(file);
    } else if (refused) {
        const std::wstring folder = zGetLogsFolder(L"CouldNotSend");
        // Without a target folder the refused file stays in "Pending" and is tried again at a
        // later start.
        if (folder.empty())
            return;
        const std::wstring target = zPathCombine(folder, zFilenameGetNameWithoutPath(file));
        // rename cannot cross file systems, hence the copy as second choice. The original is
        // deleted only after the copy succeeded, so a failure of both leaves the report in
        // "Pending".
        if (std::rename(zToUTF8(file).c_str(), zToUTF8(target).c_str()) != 0 && zCopyFile(file, target))
            zRmFile(file);
    }
}

// ---- zcErrorReportSender ------------------------------------------------------------------------

zcErrorReportSender::zcErrorReportSender() = default;

zcErrorReportSender::~zcErrorReportSender()
{
    if (m_pQueue) {
        moLog("ErrReportSender~:Deleting work queue");
        delete m_pQueue;
        m_pQueue = nullptr;
        moLog("ErrReportSender~:Deleting work queue:Done");
    }
}

// Resetting the pointer lets this be called repeatedly, and lets the destructor run after it
// without deleting the queue twice.
void zcErrorReportSender::Done()
{
    moLog("ErrReportSender:Done");
    if (m_pQueue) {
        moLog("ErrReportSender:Deleting work queue");
        delete m_pQueue;
        m_pQueue = nullptr;
        moLog("ErrReportSender:Deleting work queue: Done");
    }
}

bool zcErrorReportSender::SendPending()
{
    // m_pQueue is overwritten further down, so a queue from an earlier call has to be ended first.
    Done();
    if (!zMaySendReports()) {
        moLog(">>> PENDING: sending not allowed");
        return false;
    }
    const std::wstring folder = zGetLogsFolder(L"Pending");
    moLog(">>> PENDING PATH: %s", zToUTF8(folder).c_str());
    if (folder.empty())
        return false;
    // Packing comes before the search, so that archives made from the last run's crash are found
    // and sent in this same run.
    zPackCrashReports(zGetCrashReportsFolder(), folder);
    const std::vector<std::wstring> files = zFindAllFiles(folder, L"*.zip", false);
    moLog(">>> PENDING FILES: %d", static_cast<int>(files.size()));
    if (files.empty())
        return false;

    const std::string endpoint = zToUTF8(zGetFaultReportEndpoint());
    // The jobs are owned here until the queue takes them. If CURLInit fails, returning destroys
    // them, and their destructors remove the markers created in the loop.
    std::vector<std::unique_ptr<zcWorkSendErrorLogFile>> jobs;
    for (const std::wstring& file : files) {
        moLog(">>> PENDING: %s", zToUTF8(file).c_str());
        if (!IsRegularFile(file))
            continue;  // never upload what a link points at
        const std::wstring marker = MarkerOf(file);
        time_t age = 0;
        if (EntryAge(marker, age)) {
            // A marker three hours old (10800 s, below 86400) means the file is skipped; one of 25
            // hours (90000 s) is removed and the file claimed anew.
            if (age < kStaleMarkerSeconds)
                continue;
            moLog(">>> PENDING: stale marker %s", zToUTF8(marker).c_str());
            ::unlink(zToUTF8(marker).c_str());
        }
        moLog(">>> PENDING: Creating %s", zToUTF8(marker).c_str());
        // O_EXCL makes the check and the creation one step. When two programs both saw no marker,
        // only one open succeeds and the other gets EEXIST.
        const int fd = ::open(zToUTF8(marker).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST)
            continue;  // another program has just taken it
        if (fd >= 0) {
            moLog(">>> PENDING: Created %s", zToUTF8(marker).c_str());
            // The line written is informative only: the age test above uses the marker's
            // modification time, so a failed write changes nothing.
            const time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            const std::string line = zStrFormat8("%04d-%02d-%02d %02d:%02d:%02d\n", local.tm_year + 1900,
                                                 local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                                 local.tm_sec);
            (void)!::write(fd, line.data(), line.size());
            ::close(fd);
        }
        // Failures other than EEXIST, such as a folder without write permission, do not stop the
        // upload. The job is then told that it owns no marker.
        jobs.emplace_back(new zcWorkSendErrorLogFile(file, endpoint, fd >= 0));
    }
    moLog(">>> PENDING NUM: %d", static_cast<int>(jobs.size()));
    if (jobs.empty())
        return false;
    if (!CURLInit()) {
        moLog(">>> zCURLInit failed");
        return false;
    }
    m_pQueue = new zcWorkQueue;
    // release passes ownership to the queue. All jobs are queued before Start, so the worker finds
    // the complete list.
    for (auto& job : jobs)
        m_pQueue->EnqueueWork(job.release());
    moLog(">>> SEND FILE QUEUE START");
    m_pQueue->Start(1, 0);
    return true;
}

std::wstring zGetCrashReportsFolder()
{
    return zGetLogsFolder(L"Crashes");
}

// ---- start and end ------------------------------------------------------------------------------

bool zMaySendReports()
{
    RegisterAllowSend();
    return zGetOptions()->GetBool(kGroup, L"AllowSend", true) && zGetUsageLogConsent();
}

std::wstring zGetFaultReportEndpoint()
{
    zGetOptions()->AddProperty(zTYPE_STRING, kGroup, L"Endpoint", kDefaultFaultReportEndpoint,
                               L"Address that receives fault incident reports");
    return zGetOptions()->GetString(kGroup, L"Endpoint", kDefaultFaultReportEndpoint);
}

bool zErrReportSenderStart()
{
    // Registered ahead of the early returns, so that the option is present even when no sender is
    // started.
    RegisterAllowSend();
    if (g_pErrorReportSender)
        return true;
    if (!zMaySendReports())
        return false;
    g_pErrorReportSender = new zcErrorReportSender;
    // False also covers the ordinary case of nothing to send. Deleting the sender then keeps the
    // pointer null, so a later call can scan again instead of returning at the check above.
    if (!g_pErrorReportSender->SendPending()) {
        delete g_pErrorReportSender;
        g_pErrorReportSender = nullptr;
        return false;
    }
    return true;
}

void zErrReportSenderDone()
{
    moLog("ErrReportSenderDone");
    delete g_pErrorReportSender;
    g_pErrorReportSender = nullptr;
}
