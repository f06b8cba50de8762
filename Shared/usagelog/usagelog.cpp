/*
 * Keeps a line log of application usage for a consenting user and turns it into a ZIP archive at
 * the end of the run. Init settles the consent and opens the file, Log appends to it, and Done
 * closes it and has WriteArchive pack it through zWritePendingArchive. The mutex guards the file
 * pointer and the consent flag, because Log can run on other threads; config access and packing
 * stay outside it.
 */
#include "Shared/usagelog/usagelog.h"

#include "Shared/folders/appfolders.h"
#include "platform/configstore.h"
#include "quendle/base/assert.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/text/format.h"
#include "quendle/text/path.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"

#include <wx/confbase.h>
#include <wx/datetime.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>

namespace {

const wchar_t* const kConsentText =
    L"Would you like to participate in our User Experience Improvement Program? This can be turned "
    L"off or on at any time later via the application options. If enabled, a small amount of "
    L"anonymous application usage data may be automatically sent to our servers, such as "
    L"performance data. This information will greatly assist us in improving this product.";

// Writes a one-entry ZIP of the data to an open file; false on any write error.
bool WriteZip(FILE* file, const std::wstring& entryName, const std::tm& when, const std::string& data)
{
    wxFFileOutputStream out(file);
    wxZipOutputStream zip(out, 9, wxConvUTF8);
    wxDateTime stamp(when);
    if (!zip.PutNextEntry(wxString(entryName.c_str()), stamp))
        return false;
    zip.Write(data.data(), data.size());
    // Closing the ZIP stream writes its directory, so the flush and the fsync must follow it; only
    // then is the temporary file complete enough to be linked to its final name.
    const bool ok = zip.IsOk() && zip.CloseEntry() && zip.Close() && out.IsOk();
    const bool synced = ok && std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
    return out.Close() && synced;
}

} // namespace

const wchar_t* const kUsageConsentVendor = L"Brenlow";
const wchar_t* const kUsageConsentApplication = L"Common";

bool zGetUsageLogConsent(const std::wstring& vendor, const std::wstring& application)
{
    std::unique_ptr<wxConfigBase> cfg = zOpenConfigStore(vendor, application);
    bool participate = false;
    return cfg && cfg->Read("/ImprovementProgram/Participate", &participate, false) && participate;
}

zcImprovementProgram::zcImprovementProgram() = default;

zcImprovementProgram::~zcImprovementProgram()
{
    if (m_pLog)
        zCloseTextFile(m_pLog);
}

void zcImprovementProgram::SetConsentQuestion(zUsageLogConsentQuestion question)
{
    m_fnQuestion = std::move(question);
}

void zcImprovementProgram::Init(const std::wstring& vendor, const std::wstring& application,
                                const std::wstring& logPath)
{
    // The stored names mark a running Init even when no log file was opened; Done clears them
    // along with the file pointer.
    if (ZSOFTASSERT(m_pLog == nullptr, "m_pLog==NULL") || ZSOFTASSERT(m_sVendor.empty(), "m_sVendor.Len()==0")
        || ZSOFTASSERT(m_sApplication.empty(), "m_sApplication.Len()==0"))
        return;
    m_sVendor = vendor;
    m_sApplication = application;
    bool participate = false;
    {
        std::unique_ptr<wxConfigBase> cfg = zOpenConfigStore(vendor, application);
        cfg->SetPath("/ImprovementProgram");
        bool asked = false;
        cfg->Read("AlreadyAsked", &asked);
        participate = zGetUsageLogConsent(vendor, application);
        // A stored yes counts only together with AlreadyAsked: with Participate true, AlreadyAsked
        // missing and no question installed, the run goes on without logging and the store is left
        // as it was.
        if (!asked && m_fnQuestion) {
            participate = m_fnQuestion(kConsentText, g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"));
            cfg->Write("Participate", participate);
            cfg->Write("AlreadyAsked", true);
            cfg->Flush();
        } else if (!asked) {
            participate = false; // nobody could be asked: not taking part, ask at a later start
        }
    }
    // Taken only after the question is answered, so a box left open does not block threads that
    // call Log.
    zcMutexLocker lock(m_Mutex);
    m_bParticipate = participate;
    m_sLogPath = logPath;
    if (participate && !logPath.empty()) {
        zEnsureFolderTreeExists(zFilenameGetPath(logPath));
        m_pLog = zCreateUTF8TextFile(logPath, false);
    }
}

void zcImprovementProgram::Log(const char* line)
{
    zcMutexLocker lock(m_Mutex);
    if (!m_bParticipate || !m_pLog || !line || !*line)
        return;
    std::string record(line);
    // One record must stay one line; a CR LF pair inside it becomes two spaces.
    for (char& c : record)
        if (c == '\n' || c == '\r')
            c = ' ';
    record += '\n';
    std::fwrite(record.data(), 1, record.size(), m_pLog);
    // Flushed after each record, so that what was logged before a crash has already left the
    // process.
    std::fflush(m_pLog);
    record.pop_back();
    zcLog::LogStr("UEIP:", true);
    zcLog::LogStr(record);
}

bool zcImprovementProgram::GetParticipate() const
{
    zcMutexLocker lock(m_Mutex);
    return m_bParticipate;
}

void zcImprovementProgram::SetParticipate(bool participate)
{
    {
        zcMutexLocker lock(m_Mutex);
        m_bParticipate = participate;
    }
    // Opened with the names from Init, which Done clears, so a call belongs between the two.
    std::unique_ptr<wxConfigBase> cfg = zOpenConfigStore(m_sVendor, m_sApplication);
    cfg->Write("/ImprovementProgram/Participate", participate);
    cfg->Flush();
}

void zcImprovementProgram::Done(bool bPackForSending)
{
    bool participate;
    {
        zcMutexLocker lock(m_Mutex);
        // Closed and nulled under the lock, so a Log call on another thread either finishes first
        // or finds no file.
        if (m_pLog) {
            zCloseTextFile(m_pLog);
            m_pLog = nullptr;
        }
        participate = m_bParticipate;
    }
    m_sVendor.clear();
    m_sApplication.clear();
    m_sLastArchive.clear();
    // The flag is the one at the end of the run: a user who switched off midway gets no archive,
    // even if the file already holds records. WriteArchive reads m_sLogPath, so the path is
    // cleared after it.
    if (participate && bPackForSending && !m_sLogPath.empty() && zGetFileSize(m_sLogPath) > 0)
        WriteArchive();
    m_sLogPath.clear();
}

bool zcImprovementProgram::WriteArchive()
{
    const std::wstring pending = zGetLogsFolder(L"Pending");
    if (pending.empty())
        return false;
    std::string data;
    if (!zReadFileBytes(m_sLogPath, data) || data.empty()) {
        moLogError(L"Usage log \"%ls\" could not be read; it was not packed", m_sLogPath.c_str());
        return false;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const wchar_t* prefix = zIsRunningFromSourceTree() ? L"USAGELOGDEV_LD-" : L"USAGELOG_LD-";
    // 5 March 2024, 14:07:09 gives "USAGELOG_LD-2024-03-05_14h07-09"; tm_year counts from 1900 and
    // tm_mon from 0.
    const std::wstring stem = zStrFormat(L"%ls%04d-%02d-%02d_%02dh%02d-%02d", prefix, local.tm_year + 1900,
                                         local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const std::wstring archive = zWritePendingArchive(pending, stem, L".txt", local, data);
    if (archive.empty()) {
        moLogError(L"Usage log archive could not be written in \"%ls\"", pending.c_str());
        return false;
    }
    m_sLastArchive = archive;
    return true;
}

std::wstring zWritePendingArchive(const std::wstring& folder, const std::wstring& stem, const std::wstring& ext,
                                  const std::tm& when, const std::string& data)
{
    // Written aside under a name the report sender ignores, then linked into place under the
    // first free name: an archive is never seen half-written and never replaces another.
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const std::wstring entry = attempt == 1 ? stem + ext : zStrFormat(L"%ls_%d%ls", stem.c_str(), attempt, ext.c_str());
        const std::wstring archive = zPathCombine(folder, entry + L".zip");
        // A cheap first look that saves packing for a taken name; the link call below makes the
        // final decision.
        if (zFileExists(archive))
            continue;
        // In the same folder as the archive, because a hard link cannot cross file systems.
        // mkstemp writes the real name over the X's in this buffer.
        std::string temp = zToUTF8(zPathCombine(folder, L".archive-XXXXXX"));
        const int fd = mkstemp(temp.data());
        if (fd < 0)
            return std::wstring();
        FILE* file = fdopen(fd, "wb");
        if (!file) {
            ::close(fd);
            ::unlink(temp.c_str());
            return std::wstring();
        }
        if (!WriteZip(file, entry, when, data)) {
            ::unlink(temp.c_str());
            return std::wstring();
        }
        const int linked = ::link(temp.c_str(), zToUTF8(archive).c_str());
        // Saved at once, since unlink may change errno.
        const int err = errno;
        ::unlink(temp.c_str());
        if (linked == 0)
            return archive;
        // EEXIST means that the name was taken after the check above. The next attempt packs the
        // data again, because the entry inside carries the number too.
        if (err != EEXIST)
            return std::wstring();
    }
    return std::wstring();
}

zcImprovementProgram* zGetImprovementProgram()
{
    static zcImprovementProgram program;
    return &program;
}

void zLogUsage(const char* record)
{
    zGetImprovementProgram()->Log(record);
}
