#pragma once
// zcOnlineUpload: one upload of a publishing package to the publish URL, file by file on the
// program's one upload worker, with the tally of the replies that the progress dialog shows.
//
// Contract:
// - Each batch file is packed in its own work item (archive "<batch>.zip" beside it, one entry
//   "commands.sql", written aside and renamed over an older one), then posted with "file1",
//   "submit" = "send", "magic" = kOnlineUploadMagic and "uploadpass". A post is retried only when
//   the server cannot have received it, follows redirects on its own host only, and ends when the
//   transfer stalls (below 1 byte per second for kOnlineUploadStallSeconds).
// - A file that cannot be read or packed counts as failed. A "Fail" reply before any file answered
//   success stops the files not yet sent (they are counted as not sent); after a success a Fail is
//   reported and the rest are still sent.
// - The password lives in the queued items only and is wiped in each when it finishes; it is
//   never logged. Descriptions and messages show the URL with its credentials redacted.
// - One upload at a time: zOnlineUploadRunning() is true from construction until the upload is
//   destroyed. Everything but the items' own work runs on the thread that made the upload.
// - Destroying an upload before its end gives it up: its files not started are neither packed nor
//   sent, the one being sent is cancelled, and the destructor returns once that one has stopped
//   (nothing of the upload runs past it, even at the program's exit).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// The protocol tag sent as "magic" with every file (also expected by the test receiver).
extern const char* const kOnlineUploadMagic;
/// A transfer slower than 1 byte per second for this long ends its file.
extern const long kOnlineUploadStallSeconds;

/// How a publish URL may be used.
enum class zeUploadURLUse
{
    Allowed,  ///< https, or http to this machine (127.0.0.0/8, ::1, localhost)
    Ask,      ///< http to another host: the password would cross the network in the clear
    Refused   ///< not an http or https URL
};
zeUploadURLUse zOnlineUploadURLUse(const std::wstring& url);

/// What one finished file of an upload reported.
struct zsUploadFileResult
{
    std::wstring sArchive;        ///< the archive sent (or meant to be sent)
    std::string sReply;           ///< the server's reply body (UTF-8)
    std::wstring sTransferError;  ///< empty when the transfer succeeded
    std::wstring sPackError;      ///< why the batch file could not be packed; empty when packed
    bool bNotSent = false;        ///< stopped after an authentication failure
    int nRetries = 0;
    int nElapsedMs = 0;
};

/// One file's verdict: the line for the log and whether it counts as succeeded.
struct zsUploadVerdict
{
    bool bSucceeded = false;
    /// The error text ("" when none); an error line is listed in the final report.
    std::wstring sError;
    /// The line to show and log for the file.
    std::wstring sLine;
};

/// Reads one reply: the success marker alone decides success; an "<error>...</error>" element, a
/// Fail marker or a transfer error give the error line (a reply with both an error element and
/// the success marker has an error line but succeeded); no marker is a warning and failed. A file
/// that could not be packed has an error line; one not sent only its log line (failed).
zsUploadVerdict zJudgeUploadFile(const zsUploadFileResult& result, int index, int total);

/// The running counts of an upload and its status text. Counts as files finish; never rescans.
class zcUploadTally
{
public:
    zcUploadTally(int total, const std::wstring& description);

    /// Counts one finished file (the index is its position in finishing order, from 1).
    zsUploadVerdict Add(const zsUploadFileResult& result);

    int Total() const { return m_nTotal; }
    int Finished() const { return m_nFinished; }
    int Succeeded() const { return m_nSucceeded; }
    bool Done() const { return m_nFinished >= m_nTotal; }
    bool HasErrors() const { return m_nSucceeded != m_nFinished; }
    const std::vector<std::wstring>& ErrorLines() const { return m_aErrors; }
    /// The archives that were not sent (stopped or not packed), in finishing order.
    const std::vector<std::wstring>& NotSent() const { return m_aNotSent; }

    /// "[description]\r\n" when there is one, "done/total", the counts once a file finished
    /// (" (Succeeded: n; Failed: m)", the failed part only when m is not 0), then the error lines,
    /// one per line, until the text passes 1,000,000 characters ("(More not shown)").
    std::wstring StatusText() const;
    /// The report of a finish with errors: the explanations, each error line numbered, then the
    /// names of the files not sent in one line.
    std::vector<std::wstring> FinishWarnings() const;

private:
    int m_nTotal;
    std::wstring m_sDescription;
    int m_nFinished = 0;
    int m_nSucceeded = 0;
    std::vector<std::wstring> m_aErrors;
    std::vector<std::wstring> m_aNotSent;
};

struct zsUploadShared;

class zcOnlineUpload
{
public:
    /// Queues one item per batch file in order (empty files are skipped; missing ones count as
    /// failed). `url` and `password` as the user gave them; `prefix` is the run's table prefix.
    zcOnlineUpload(const std::vector<std::wstring>& files, const std::wstring& url, const std::wstring& password,
                   const std::wstring& prefix);
    ~zcOnlineUpload();
    zcOnlineUpload(const zcOnlineUpload&) = delete;
    zcOnlineUpload& operator=(const zcOnlineUpload&) = delete;

    /// "URL=<url, credentials redacted> TablePrefix=<prefix>".
    const std::wstring& Description() const { return m_sDescription; }
    /// Collects the files finished since the last call; their verdicts in finishing order.
    std::vector<zsUploadVerdict> Poll();
    const zcUploadTally& Tally() const { return m_Tally; }
    bool Done() const { return m_Tally.Done(); }
    /// Polls until every file is done; bounded by the transfers' own time-outs.
    void Wait();

    /// Transfer rules of the items; tests shorten the stall limit.
    static void SetStallSecondsForTests(long seconds);

private:
    std::wstring m_sDescription;
    zcUploadTally m_Tally;
    std::vector<zsUploadFileResult> m_aEarly;  ///< failures known before queueing
    std::shared_ptr<zsUploadShared> m_pShared;
    size_t m_nEarlyReported = 0;
};

/// True while an upload exists (the one-upload-at-a-time rule and the wait at quit).
bool zOnlineUploadRunning();

/// The per-machine script run after every finish of an upload ("" when none).
std::wstring zOnlineUploadHookScript();
/// Runs that script as the user's own scripts run (nothing when there is none); "" or the
/// failure's text, already logged, for the caller to show once.
std::wstring zRunOnlineUploadHook();
