#pragma once
// The bridge to a running LibreOffice: a long-lived child process (Debian's /usr/bin/python3 with
// the shipped script Data/Scripts/officebridge.py) that connects to LibreOffice's local UNO pipe
// and answers one JSON request per line. The word-processor (CMSWord) and spreadsheet
// (zcControlExcel) operations go through it.
//
// Contract:
// - Nothing is started but the bridge itself: LibreOffice must already run, accepting on the named
//   pipe ("soffice --accept=pipe,name=<name>;urp;"). Only a local pipe is ever reached, never a
//   socket. A pipe name is 1..200 letters, digits, ".", "_" and "-"; any other is refused here,
//   before anything is sent.
// - Texts travel as JSON strings and are set as plain text: never run as code or formulas.
// - Every request has a time limit (kReadLimitMs for readings, kInsertLimitMs for inserts); the
//   caller never waits longer. An answer that does not come in time is a failure (zOFFICE_TIMEOUT).
// - A bridge that died, or owes an answer for longer than kHangMs, is ended (by its own PID) and
//   started again, at most once per restart interval (10 s); requests in between fail at once.
// - Every answer carries its outcome; nothing here shows a window. GUI thread only.
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// The preference that names the pipe, and its default (registered by the programs).
#define ZD_OFFICE_CONNECTION_GROUP L"/MSWordIntegration"
#define ZD_OFFICE_CONNECTION_KEY L"OfficeConnection"
#define ZD_OFFICE_CONNECTION_DEFAULT L"zedra_office"
#define ZD_OFFICE_CONNECTION_HELP                                                                        \
    L"Name of the local pipe on which a running LibreOffice accepts connections, for reading the word at " \
    L"the cursor in Writer and inserting text into Writer and Calc. Nothing is started: start LibreOffice "  \
    L"yourself with: soffice --accept=\"pipe,name=zedra_office;urp;\" (with this name). Letters, digits, "  \
    L"'.', '_' and '-' only."

enum zeOfficeOutcome
{
    zOFFICE_DONE,
    zOFFICE_NOBRIDGE,    ///< the bridge cannot run (no python3-uno, no script) or is restarting
    zOFFICE_NOOFFICE,    ///< no LibreOffice accepts on the pipe (or it ended)
    zOFFICE_NODOCUMENT,  ///< LibreOffice runs, but no Writer (or Calc) document is open
    zOFFICE_NOTONECELL,  ///< the spreadsheet's selection is a range or no cell
    zOFFICE_BADPIPE,     ///< the pipe name is not a valid one
    zOFFICE_TIMEOUT,     ///< no answer within the request's limit
    zOFFICE_FAILED,      ///< LibreOffice refused the operation (the message says why)
};

/// One answer of the bridge. Readings fill the fields of their kind; the rest stay empty or -1.
struct zsOfficeAnswer
{
    zeOfficeOutcome eOutcome = zOFFICE_FAILED;
    std::wstring sMessage;         ///< detail for the log
    // Writer reading: the raw view, before the word rules (see zApplyWordRules in msword.h).
    std::wstring sSelection;       ///< the selected text ("" for a bare cursor)
    std::wstring sWord;            ///< the word holding (or starting at) the cursor; "" when none
    std::wstring sWordBefore;      ///< the word holding the character before the cursor
    std::wstring sSentence;        ///< the sentence around the cursor, untrimmed
    int nCursor = -1;              ///< characters from the start of the document's text
    int nSentenceStart = -1;
    int nSentenceEnd = -1;
    // Calc reading: the active cell's text.
    std::wstring sText;

    bool Done() const { return eOutcome == zOFFICE_DONE; }
};

// ---- The protocol (tested on its own) -----------------------------------------------------------

/// True for a pipe name the bridge may connect to (see the contract).
bool zIsValidOfficePipeName(std::wstring_view name);
/// The request line (JSON and "\n") for `op` ("word", "insert", "cell", "cellinsert").
std::string zOfficeRequestLine(const char* op, const std::wstring& pipe, const std::wstring& text, unsigned id);
/// Reads an answer line. False when it is not a JSON object with a boolean "ok" (then `answer`
/// holds zOFFICE_FAILED); `id` receives the answer's "id" (0 when it has none).
bool zParseOfficeAnswer(std::string_view line, zsOfficeAnswer& answer, unsigned& id);
/// The reason an outcome gives the user, completing "... is not available: <reason>"; `calc`
/// names the spreadsheet rather than the word processor.
std::wstring zOfficeOutcomeReason(zeOfficeOutcome outcome, bool calc);

// ---- The bridge process --------------------------------------------------------------------------

class zcChildProcess;

/// One bridge process and its restart rule.
class zcOfficeBridge
{
public:
    static constexpr int kReadLimitMs = 150;
    static constexpr int kInsertLimitMs = 1000;
    static constexpr int kHangMs = 3000;
    static constexpr int kRestartIntervalMs = 10000;
    static constexpr int kInitLimitMs = kInsertLimitMs;  ///< the longest any one call waits

    struct zsSettings
    {
        std::vector<std::string> aInterpreter = {"/usr/bin/python3"};  ///< argv before the script
        std::string sScript;                                           ///< the bridge script
        int nReadLimitMs = kReadLimitMs;
        int nInsertLimitMs = kInsertLimitMs;
        int nHangMs = kHangMs;
        int nRestartIntervalMs = kRestartIntervalMs;
    };

    explicit zcOfficeBridge(zsSettings settings);
    ~zcOfficeBridge();

    /// Starts the bridge when it does not run and waits up to `limitMs` for its greeting. False
    /// with `error` set when it cannot run (the interpreter or script missing, no UNO module);
    /// true also when the greeting is still on its way.
    bool Init(std::wstring& error, int limitMs = kInitLimitMs);

    zsOfficeAnswer ReadWord(const std::wstring& pipe);
    zsOfficeAnswer InsertWord(const std::wstring& pipe, const std::wstring& text);
    /// `limitMs` 0: the reading limit.
    zsOfficeAnswer ReadCell(const std::wstring& pipe, int limitMs = 0);
    zsOfficeAnswer InsertCell(const std::wstring& pipe, const std::wstring& text);

    /// The running bridge's process ID (0 when none): for tests and the log.
    pid_t GetPid() const;
    /// Ends the bridge now (by its PID); the next request may start it again.
    void Stop();

private:
    zsOfficeAnswer Request(const char* op, const std::wstring& pipe, const std::wstring& text, int limitMs);
    bool EnsureStarted(std::wstring& why);
    /// Reads what has come; false when the bridge ended or must be ended.
    bool ReadGreeting(int limitMs, std::wstring& why);
    void End(const char* why);

    zsSettings m_Settings;
    std::unique_ptr<zcChildProcess> m_pChild;
    bool m_bGreeted = false;
    bool m_bEverStarted = false;
    long long m_nLastStartMs = 0;    ///< steady clock, ms
    unsigned m_nNextId = 1;
    unsigned m_nOwedId = 0;          ///< a request whose answer came too late, still owed
    long long m_nOwedSinceMs = 0;
};

/// The program's bridge (the shipped script in the data folder), made on first use.
zcOfficeBridge& zGetOfficeBridge();
