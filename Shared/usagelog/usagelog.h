#pragma once
// The opt-in usage log: while the user takes part, command handlers and dialogs record one short
// line each; at the end of a run the file is packed into a ZIP archive in the "Pending" logs
// folder, from which the fault-report sender uploads it.
#include "quendle/base/thread.h"

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

/// Asks the user whether to take part (text, caption); true for Yes. Installed by the window
/// layer; without one nobody is asked.
using zUsageLogConsentQuestion = std::function<bool(const std::wstring& text, const std::wstring& caption)>;

/// The usage log of one program run. Consent is stored per user for the whole suite
/// ("/ImprovementProgram" "AlreadyAsked" and "Participate" in the store of the vendor and the
/// application given to Init). Nothing is recorded unless the user has said yes: a missing
/// "Participate" value means no. Log may be called from any thread; the rest from the GUI thread.
class zcImprovementProgram
{
public:
    zcImprovementProgram();
    ~zcImprovementProgram();
    zcImprovementProgram(const zcImprovementProgram&) = delete;
    zcImprovementProgram& operator=(const zcImprovementProgram&) = delete;

    /// Sets the question asked at the first start (see zUsageLogConsentQuestion).
    void SetConsentQuestion(zUsageLogConsentQuestion question);

    /// Reads the consent (asking once when the question was never answered and a question is
    /// installed) and, when the user takes part, creates a new log file at logPath. A second Init
    /// without Done is refused by an assertion and changes nothing.
    void Init(const std::wstring& vendor, const std::wstring& application, const std::wstring& logPath);
    /// Closes the log; with bPackForSending and a non-empty log of a participating user, packs it
    /// into a new archive of the "Pending" logs folder. Init may be called again afterwards.
    void Done(bool bPackForSending);
    /// Appends one record (UTF-8; line breaks inside become spaces) and mirrors it to the
    /// application log as "UEIP:" + the record. Nothing when not participating, when no log file
    /// is open, or for null or empty text.
    void Log(const char* line);

    bool GetParticipate() const;
    /// Stores the choice. It stops further records at once; switching on takes effect from the
    /// next start.
    void SetParticipate(bool participate);

    /// Path of the archive the last Done wrote; "" when it wrote none.
    const std::wstring& GetLastArchivePath() const { return m_sLastArchive; }

    std::wstring m_sVendor;
    std::wstring m_sApplication;
    bool m_bParticipate = false;
    std::wstring m_sLogPath;
    FILE* m_pLog = nullptr;

private:
    bool WriteArchive();

    mutable zcMutex m_Mutex;
    zUsageLogConsentQuestion m_fnQuestion;
    std::wstring m_sLastArchive;
};

/// The process's usage log.
zcImprovementProgram* zGetImprovementProgram();

/// Records one line in the process's usage log ("ui," + the handler of a menu command, "cmd," +
/// a named command, ...); nothing unless the user takes part.
void zLogUsage(const char* record);

/// Vendor and application of the store that holds the suite's shared usage-log consent.
extern const wchar_t* const kUsageConsentVendor;
extern const wchar_t* const kUsageConsentApplication;

/// The usage-log consent stored for the suite ("/ImprovementProgram" "Participate" in the store
/// of vendor and application): true only when the user said yes; a missing value means no.
bool zGetUsageLogConsent(const std::wstring& vendor = kUsageConsentVendor,
                         const std::wstring& application = kUsageConsentApplication);

/// Packs `data` as the one entry "<stem><ext>" of a new ZIP archive "<entry>.zip" in `folder`
/// (a pending-reports folder); when that name is taken, "<stem>_2<ext>", "<stem>_3<ext>" and so
/// on. The archive is written aside and linked into place, so that it is never seen half-written
/// and never replaces another. Returns the archive's path, "" when it could not be written.
std::wstring zWritePendingArchive(const std::wstring& folder, const std::wstring& stem, const std::wstring& ext,
                                  const std::tm& when, const std::string& data);
