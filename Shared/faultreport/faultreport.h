#pragma once
// Sending of pending reports: at start-up every ZIP file in the "Pending" logs folder (fault
// reports and packed usage logs) is uploaded in the background, one after the other.
//
// - Crash reports the fatal-signal handler left in the "Crashes" logs folder are first packed
//   into archives of "Pending" (see crashhandler.h), so they are sent with the rest.
// - Nothing is scanned or sent unless "/App/FaultReports" "AllowSend" is on and the user has agreed
//   to the usage log ("/ImprovementProgram" "Participate" of the suite's shared store; missing = no).
// - A file is deleted only when the endpoint answers with kFaultReportSuccessToken. A refusal (an
//   HTTP error status, or an answer without the token) moves it to "CouldNotSend"; a network
//   failure, a time-out or a shutdown keeps it in "Pending" for a later run.
// - "<file>.busy" marks a file being sent, created exclusively so that two programs never send the
//   same file; a marker older than a day is stale and ignored. Markers are removed when their
//   upload ends or is dropped.
// Start, SendPending, Done and the destructor run on the GUI thread; uploads on the queue's worker.
#include "Shared/http/httpjobs.h"

#include <string>

class zcWorkQueue;

/// Default of the "/App/FaultReports" "Endpoint" option.
extern const wchar_t* const kDefaultFaultReportEndpoint;
/// Text the endpoint's reply contains when it accepted a report.
extern const char* const kFaultReportSuccessToken;

/// The upload of one pending file.
class zcWorkSendErrorLogFile : public zcWorkSendFile
{
public:
    /// ownsMarker: the sender created the file's ".busy" marker for this upload.
    zcWorkSendErrorLogFile(const std::wstring& file, const std::string& url, bool ownsMarker);
    /// Removes the owned marker of an upload that never ran.
    ~zcWorkSendErrorLogFile() override;
    bool DoWork() override;
    /// Deletes, moves or keeps the file by the outcome (see above).
    void OnSendDone(int code, const std::wstring& file, const std::string& response) override;

private:
    bool m_bOwnsMarker = false;
    bool m_bRan = false;
};

class zcErrorReportSender
{
public:
    zcErrorReportSender();
    virtual ~zcErrorReportSender();
    zcErrorReportSender(const zcErrorReportSender&) = delete;
    zcErrorReportSender& operator=(const zcErrorReportSender&) = delete;

    /// Queues an upload of every pending file not marked busy; true when uploads were started.
    bool SendPending();
    /// Ends a running queue (uploads under way are cancelled; their files stay pending).
    void Done();

    zcWorkQueue* m_pQueue = nullptr;
};

/// The sender of this run, null when none.
extern zcErrorReportSender* g_pErrorReportSender;

/// Registers "AllowSend"; starts the sender when sending is allowed. True when a sender runs.
bool zErrReportSenderStart();
/// Deletes the sender (ending its queue).
void zErrReportSenderDone();

/// "AllowSend" on and the usage-log consent given.
bool zMaySendReports();
/// The "/App/FaultReports" "Endpoint" option (registered on first use).
std::wstring zGetFaultReportEndpoint();
/// The logs folder the fatal-signal handler writes its reports to ("Crashes"; "" when unknown).
std::wstring zGetCrashReportsFolder();
