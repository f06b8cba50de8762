/*
 * Packs batch files into zip archives, posts them one at a time to the publish server and turns
 * the replies into messages and counts. Creating a zcOnlineUpload queues an item per file on a
 * single worker; the owner then calls Poll or Wait to collect finished items, whose results go
 * through zcUploadTally to zJudgeUploadFile. Upload and items share a zsUploadShared, through
 * which an early refusal stops the remaining files and the destructor stops the running one.
 * Separate functions judge the upload address and run a configured Lua script.
 */
#include "editor/publishing/onlineupload.h"

#include <wx/datetime.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "Shared/http/http.h"
#include "Shared/http/httpjobs.h"
#include "Shared/editing/scriptruns.h"
#include "Shared/options/options.h"
#include "quendle/base/log.h"
#include "quendle/lua/luastate.h"
#include "quendle/runtime/work.h"
#include "quendle/text/format.h"
#include "quendle/text/path.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

const char* const kOnlineUploadMagic = "zdpub-upload-v1";
const long kOnlineUploadStallSeconds = 60;

static_assert(std::char_traits<char>::length("zdpub-upload-v1") == 15, "the protocol tag has 15 characters");

namespace {

// Replies are searched for these exact texts, so a difference in case or spacing would leave a
// file without a known outcome.
const wchar_t* const kSuccessMarker = L"<result>Success</result>";
const wchar_t* const kFailMarker = L"<result>Fail</result>";
const size_t kMaxStatusChars = 1000000;
const int kRetries = 2;

// Read when an item is built, so a new value does not reach items already queued.
long g_nStallSeconds = kOnlineUploadStallSeconds;
// A plain int without a lock: uploads have to be created, destroyed and asked about on the same
// thread.
int g_nUploads = 0;  // uploads alive (one at most)

// Shared by successive uploads, so items of an upload that is gone can still come out of it. The
// single worker is what lets zsUploadShared track just one running item.
zcWorkQueue* PublishQueue()
{
    static zcWorkQueue* queue = [] {
        auto* q = new zcWorkQueue;  // lives for the program's run, as its worker does
        q->Start(1, zcWorkQueue::kForeground);  // the user's own work: runs while windows hold background work back
        return q;
    }();
    return queue;
}

// The characters are overwritten first, because clear alone leaves the old bytes in the buffer.
void Wipe(std::string& s)
{
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

// Packs `batch` into `archive` (one entry "commands.sql"); "" or why it failed.
std::wstring Pack(const std::wstring& batch, const std::wstring& archive)
{
    std::ifstream in(zToUTF8(batch), std::ios::binary);
    if (!in)
        return L"the batch file cannot be read";
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return L"the batch file cannot be read";
    if (data.empty())
        return L"the batch file is empty";
    // Written under another name and renamed at the end, so a half-written archive does not bear
    // the final name.
    const std::wstring aside = archive + L".part";
    bool ok = false;
    {
        // The inner block closes the file before it is renamed or removed, also when a step fails.
        wxFFileOutputStream out(wxString(aside.c_str()), "wb");
        if (out.IsOk()) {
            wxZipOutputStream zip(out, 9, wxConvUTF8);
            // After a failed step the later ones are skipped. The zip is closed before the file
            // because its Close still writes the archive's directory.
            ok = zip.PutNextEntry("commands.sql", wxDateTime::Now());
            ok = ok && zip.Write(data.data(), data.size()).IsOk();
            ok = ok && zip.CloseEntry() && zip.Close();
            ok = ok && out.Close();
        }
    }
    if (!ok || std::rename(zToUTF8(aside).c_str(), zToUTF8(archive).c_str()) != 0) {
        zRmFile(aside);
        return L"the archive " + archive + L" cannot be written";
    }
    return L"";
}

}  // namespace

// Held by shared_ptr in the upload and in its items, so it stays valid for items still queued when
// the upload is gone. The mutex guards bGivenUp and pRunning; the two atomics are used without it.
struct zsUploadShared
{
    std::atomic<bool> bSucceeded{false};  ///< a file answered the success marker
    std::atomic<bool> bStop{false};       ///< a Fail came first: the rest are not sent
    // The upload's owner gone: its items not started do nothing, the running one is cancelled and
    // waited for, so no packing or post of it outlives the upload.
    std::mutex mutex;
    std::condition_variable idle;
    bool bGivenUp = false;
    zcWork* pRunning = nullptr;  ///< the item of this upload in its DoWork (one worker)
};

namespace {

// One batch file: packed, then posted, on the upload worker.
class CUploadItem : public zcWorkSendFile
{
public:
    CUploadItem(const std::wstring& batch, const std::string& url, const std::map<std::string, std::string>& fields,
                std::shared_ptr<zsUploadShared> shared)
        : zcWorkSendFile(batch + L".zip", url, &fields, kRetries), m_sBatch(batch), m_pShared(std::move(shared))
    {
        // Running a batch twice would repeat its inserts, and the index tables have no unique key
        // to keep the duplicate rows out.
        m_Rules.bRetryOnlyUnsent = true;
        m_Rules.bSameHostRedirects = true;
        m_Rules.nLowSpeedSeconds = g_nStallSeconds;
    }
    // Covers items that are deleted without having had their turn.
    ~CUploadItem() override { WipePassword(); }

    // Testing bGivenUp and setting pRunning under one lock leaves no gap: the upload's destructor
    // either sets the flag first, and the item does nothing, or finds the item in pRunning and can
    // cancel it. The return value is true even after a failure; the outcome is in the fields that
    // Result copies.
    bool DoWork() override
    {
        {
            std::lock_guard<std::mutex> lock(m_pShared->mutex);
            if (m_pShared->bGivenUp) {
                m_bNotSent = true;
                WipePassword();
                return true;
            }
            m_pShared->pRunning = this;
        }
        // Runs without the mutex, which the upload's destructor needs in order to cancel this
        // item.
        PackAndPost();
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        m_pShared->pRunning = nullptr;
        m_pShared->idle.notify_all();
        return true;
    }
    // Ends in one of three ways: not sent because an earlier file was refused, not packed with the
    // reason in m_sPackError, or handed to the base class to post. The password is wiped in all
    // three, before the item waits to be collected.
    void PackAndPost()
    {
        if (m_pShared->bStop.load()) {
            m_bNotSent = true;
        } else if (m_sPackError = Pack(m_sBatch, m_sFile); m_sPackError.empty()) {
            moLog("QUEUE: %s", zToUTF8(m_sFile).c_str());
            zcWorkSendFile::DoWork();
        }
        WipePassword();
    }
    // A Fail stops the remaining files only while no file has succeeded. If file 1 fails, files 2
    // onwards are not sent; if file 1 succeeds and file 2 fails, file 3 still goes out. A reply
    // with both markers counts as a success, and one with neither changes nothing.
    void OnSendDone(int, const std::wstring&, const std::string& response) override
    {
        const std::wstring reply = zFromUTF8(response);
        if (zStrContainsW(reply, kSuccessMarker))
            m_pShared->bSucceeded.store(true);
        else if (zStrContainsW(reply, kFailMarker) && !m_pShared->bSucceeded.load())
            m_pShared->bStop.store(true);
    }

    const std::shared_ptr<zsUploadShared>& Owner() const { return m_pShared; }
    // Reads the fields without a lock, so it is meant for an item that the worker has finished and
    // the queue has handed back.
    zsUploadFileResult Result() const
    {
        zsUploadFileResult r;
        r.sArchive = m_sFile;
        r.sReply = m_sResponse;
        r.sTransferError = m_sError;
        r.sPackError = m_sPackError;
        r.bNotSent = m_bNotSent;
        r.nRetries = m_nRetriesDone;
        r.nElapsedMs = m_nElapsed;
        return r;
    }

private:
    void WipePassword()
    {
        if (auto it = m_mFields.find("uploadpass"); it != m_mFields.end())
            Wipe(it->second);
    }

    std::wstring m_sBatch;
    std::shared_ptr<zsUploadShared> m_pShared;
    std::wstring m_sPackError;
    bool m_bNotSent = false;
};

bool IsLoopbackHost(std::wstring host)
{
    host = zStrToLower(host);
    if (host == L"localhost" || host == L"[::1]" || host == L"::1")
        return true;
    // 127.0.0.0/8 written as four decimal numbers.
    unsigned a, b, c, d;
    char tail;
    const std::string h = zToUTF8(host);
    // The trailing %c catches anything after the fourth number: exactly 4 conversions mean the
    // host ends there, while 5 mean that it goes on and is an ordinary name.
    return std::sscanf(h.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) == 4 && a == 127 && b < 256 && c < 256 &&
           d < 256;
}

}  // namespace

// Https is allowed for whatever follows the scheme, and http without a question only for this
// machine. For an http authority of name:pw@localhost:8080, the part up to the at sign is cut,
// then the port, and localhost gives Allowed; another host gives Ask. Other schemes and an empty
// host are refused.
zeUploadURLUse zOnlineUploadURLUse(const std::wstring& url)
{
    const std::wstring lower = zStrToLower(url);
    if (lower.rfind(L"https://", 0) == 0)
        return lower.size() > 8 ? zeUploadURLUse::Allowed : zeUploadURLUse::Refused;
    if (lower.rfind(L"http://", 0) != 0)
        return zeUploadURLUse::Refused;
    // Without a slash, question mark or hash the search gives npos, and the huge count that
    // results makes substr take the rest of the text.
    std::wstring authority = url.substr(7, url.find_first_of(L"/?#", 7) - 7);
    // The last at sign ends the user part, so localhost@example is judged by example.
    if (const size_t at = authority.rfind(L'@'); at != std::wstring::npos)
        authority.erase(0, at + 1);
    std::wstring host = authority;
    // The colons inside a bracketed IPv6 host are not port separators. If the closing bracket is
    // absent, npos + 1 wraps to 0, the host becomes empty and the address is refused.
    if (!host.empty() && host[0] == L'[')
        host = host.substr(0, host.find(L']') + 1);
    else if (const size_t colon = host.find(L':'); colon != std::wstring::npos)
        host.erase(colon);
    if (host.empty())
        return zeUploadURLUse::Refused;
    return IsLoopbackHost(host) ? zeUploadURLUse::Allowed : zeUploadURLUse::Ask;
}

// The first matching cause decides the error text: packing, not sent, an error element in the
// reply, the fail marker, then the transfer error. The server's own words thus take precedence
// over what the transfer reported.
zsUploadVerdict zJudgeUploadFile(const zsUploadFileResult& r, int index, int total)
{
    zsUploadVerdict v;
    const std::wstring reply = zFromUTF8(r.sReply);
    // Independent of sError: a reply with both the success marker and an error element counts as
    // succeeded and is still listed as an error.
    v.bSucceeded = r.sPackError.empty() && !r.bNotSent && zStrContainsW(reply, kSuccessMarker);
    if (!r.sPackError.empty()) {
        v.sError = L"Could not pack the batch file: " + r.sPackError;
    } else if (r.bNotSent) {
        // Listed once, all together, in the report's list of files not sent.
        v.sLine = zStrFormat(L"File %d/%d not sent: the publish server refused an earlier file (%ls)", index, total,
                             r.sArchive.c_str());
        return v;
    } else if (zStrContainsW(reply, L"<error>")) {
        // The detail stays empty when the element is empty or contains further tags.
        zcMatch match;
        std::wstring detail;
        if (zRegSearch(reply, L"<error>([^<>]+)</error>", match))
            detail = match.GetText(1);
        v.sError = zStrFormat(L"SQL server error (this might ONLY be a warning) [%ls]", detail.c_str());
    } else if (zStrContainsW(reply, kFailMarker)) {
        v.sError = L"Possible authentication error, check password";
    } else if (!r.sTransferError.empty()) {
        v.sError = zStrFormat(L"Transfer error uploading data file [LibCURL: %ls]", r.sTransferError.c_str());
    }
    if (!v.sError.empty())
        v.sLine = zStrFormat(L"File %d/%d [%dms] error (%ls) (%ls)", index, total, r.nElapsedMs, v.sError.c_str(),
                             r.sArchive.c_str());
    else if (v.bSucceeded && r.nRetries > 0)
        v.sLine = zStrFormat(L"INFO: File %d/%d [%dms] SUCCEEDED but did require %d retry(/ies) (%ls)", index, total,
                             r.nElapsedMs, r.nRetries, r.sArchive.c_str());
    else if (v.bSucceeded)
        v.sLine = zStrFormat(L"INFO: File %d/%d [%dms] SUCCEEDED (%ls)", index, total, r.nElapsedMs, r.sArchive.c_str());
    else
        v.sLine = zStrFormat(L"WARNING: File %d/%d [%dms] uploaded successfully but the publish server did not return "
                             L"info on whether the commands succeeded or failed (%ls), check the application log file "
                             L"for more details",
                             index, total, r.nElapsedMs, r.sArchive.c_str());
    return v;
}

// ---- zcUploadTally ------------------------------------------------------------------------------

zcUploadTally::zcUploadTally(int total, const std::wstring& description) : m_nTotal(total), m_sDescription(description)
{
}

// The file number in a message is the order in which results arrive, not the position in the list
// of files. A file that could not be packed goes into both lists, while one held back after a
// refusal goes only into m_aNotSent.
zsUploadVerdict zcUploadTally::Add(const zsUploadFileResult& result)
{
    ++m_nFinished;
    zsUploadVerdict v = zJudgeUploadFile(result, m_nFinished, m_nTotal);
    if (v.bSucceeded)
        ++m_nSucceeded;
    if (!v.sError.empty())
        m_aErrors.push_back(v.sLine);
    if (result.bNotSent || !result.sPackError.empty())
        m_aNotSent.push_back(result.sArchive);
    return v;
}

// Failed is all that finished without the success marker, including files not sent and replies
// without a verdict. With 3 of 10 finished and 2 succeeded the text reads 3/10 (Succeeded: 2;
// Failed: 1).
std::wstring zcUploadTally::StatusText() const
{
    std::wstring text;
    if (!m_sDescription.empty())
        text = L"[" + m_sDescription + L"]\r\n";
    text += zStrFormat(L"%d/%d", m_nFinished, m_nTotal);
    if (m_nFinished == 0)
        return text;
    text += zStrFormat(L" (Succeeded: %d", m_nSucceeded);
    if (m_nFinished != m_nSucceeded)
        text += zStrFormat(L"; Failed: %d", m_nFinished - m_nSucceeded);
    text += L")";
    for (const std::wstring& line : m_aErrors) {
        // Checked before a line is added, so the text can pass the limit by one line.
        if (text.size() > kMaxStatusChars) {
            text += L"\r\n(More not shown)";
            break;
        }
        text += L"\r\n" + line;
    }
    return text;
}

// The two general texts are returned even when no error was recorded, so the caller decides
// whether there is anything to warn about.
std::vector<std::wstring> zcUploadTally::FinishWarnings() const
{
    std::vector<std::wstring> out{
        L"There were errors or warnings during the export. NB: Some index-related errors might be harmless. Please "
        L"double-check that all your settings are correct, that your network is online, and also see the application "
        L"log file for possible additional details if this continues to occur.",
        L"The most likely reason for this is usually having 'create tables' on, when the database tables already "
        L"exist (usually harmless). Turning off 'update indexes' option may also help."};
    const int n = (int)m_aErrors.size();
    for (int i = 0; i < n; ++i)
        out.push_back(zStrFormat(L"%d/%d: %ls", i + 1, n, m_aErrors[i].c_str()));
    if (!m_aNotSent.empty()) {
        std::wstring list = zStrFormat(L"%d file(s) were not sent:", (int)m_aNotSent.size());
        for (size_t i = 0; i < m_aNotSent.size(); ++i)
            list += (i ? L", " : L" ") + zFilenameGetNameWithoutPath(m_aNotSent[i]);
        out.push_back(list);
    }
    return out;
}

// ---- zcOnlineUpload -----------------------------------------------------------------------------

namespace {

// Leaves out empty files but keeps missing ones, so that those get reported. The constructor calls
// it for the total and again for its loop, so the files must not change in between or the total
// would not match the results.
std::vector<std::wstring> NonEmpty(const std::vector<std::wstring>& files)
{
    std::vector<std::wstring> out;
    for (const std::wstring& f : files)
        if (!zFileExists(f) || zGetFileSizeW(f) != 0)
            out.push_back(f);
    return out;
}

}  // namespace

// The initialiser of m_Tally reads m_sDescription, so that member has to be declared before it.
zcOnlineUpload::zcOnlineUpload(const std::vector<std::wstring>& files, const std::wstring& url,
                               const std::wstring& password, const std::wstring& prefix)
    : m_sDescription(L"URL=" + zRedactCredentials(url) + L" TablePrefix=" + prefix),
      m_Tally((int)NonEmpty(files).size(), m_sDescription),
      m_pShared(std::make_shared<zsUploadShared>())
{
    ++g_nUploads;
    if (!zIsCURLInitialized() && !CURLInit()) {
        // Each file gets a ready-made failure, so the tally still reaches its total although
        // nothing is queued.
        moLogVisibleWarning("zCURLInit failed");
        for (const std::wstring& f : NonEmpty(files))
            m_aEarly.push_back({f + L".zip", "", L"", L"the network client could not be started"});
        return;
    }
    const std::string target = zToUTF8(url);
    std::map<std::string, std::string> fields{{"magic", kOnlineUploadMagic}, {"uploadpass", zToUTF8(password)}};
    zcWorkQueue* queue = PublishQueue();
    for (const std::wstring& f : NonEmpty(files)) {
        if (!zFileExists(f)) {
            m_aEarly.push_back({f + L".zip", "", L"", L"the batch file " + f + L" does not exist"});
            continue;
        }
        queue->EnqueueWork(new CUploadItem(f, target, fields, m_pShared));
    }
    Wipe(fields["uploadpass"]);
}

// Blocks until the running item has left DoWork. The wait releases the mutex, without which the
// item could not clear pRunning.
zcOnlineUpload::~zcOnlineUpload()
{
    {
        std::unique_lock<std::mutex> lock(m_pShared->mutex);
        m_pShared->bGivenUp = true;
        if (m_pShared->pRunning)
            m_pShared->pRunning->RequestCancel();
        // A cancelled transfer ends at libcurl's next progress call.
        m_pShared->idle.wait(lock, [this] { return m_pShared->pRunning == nullptr; });
    }
    --g_nUploads;
}

// Does not wait: it returns the verdicts that are ready, and each result is reported once. It
// takes items of other uploads off the shared queue as well and deletes them, so two uploads alive
// at once would lose each other's results.
std::vector<zsUploadVerdict> zcOnlineUpload::Poll()
{
    std::vector<zsUploadVerdict> out;
    for (; m_nEarlyReported < m_aEarly.size(); ++m_nEarlyReported)
        out.push_back(m_Tally.Add(m_aEarly[m_nEarlyReported]));
    while (zcWork* work = PublishQueue()->PopResult()) {
        std::unique_ptr<zcWork> owned(work);
        // An item of an upload given up before its end (its owner gone) is dropped.
        if (auto* item = dynamic_cast<CUploadItem*>(work); item && item->Owner() == m_pShared)
            out.push_back(m_Tally.Add(item->Result()));
    }
    return out;
}

// Verdicts go to the log instead of the caller; the counts remain in m_Tally. The second test of
// Done saves a sleep after the last result.
void zcOnlineUpload::Wait()
{
    while (!Done()) {
        for (const zsUploadVerdict& v : Poll())
            moLog(L"%ls", v.sLine.c_str());
        if (!Done())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void zcOnlineUpload::SetStallSecondsForTests(long seconds) { g_nStallSeconds = seconds; }

// Stays true until the upload object is destroyed, even when its files are all finished.
bool zOnlineUploadRunning() { return g_nUploads > 0; }

std::wstring zOnlineUploadHookScript()
{
    zcOptions* options = zGetOptions();
    return options ? options->GetString(L"/Exporters/OnlinePublishing/Events/OnExport/", L"LuaScript", L"") : L"";
}

// An empty result means either that no script is set or that it ran without error. The text of a
// failure is both logged and returned.
std::wstring zRunOnlineUploadHook()
{
    const std::wstring script = zOnlineUploadHookScript();
    if (script.empty())
        return L"";
    zsScriptRun run;
    run.sName = L"the publishing LuaScript";
    run.bReport = false;
    std::wstring error;
    if (zRunScriptText(run, script, error) == zLUA_OK)
        return L"";
    const std::wstring text = L"The script run after the upload (LuaScript) failed: " + error;
    moLog(L"%ls", text.c_str());
    return text;
}
