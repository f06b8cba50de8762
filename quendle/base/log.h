#pragma once
// The process log: a UTF-8 text file written one whole line at a time from any thread.
//
// Every thread builds its own partial line (moLogN, zcLog::LogStr with bContinue) and the line is
// written in one piece when it ends, so lines from several threads never interleave. Indentation
// and suppression are per thread. The last lines are also kept in memory for error-log files.
// Nothing here throws.
#include <cstdint>
#include <functional>
#include <string>

class zcDateTime;

/// Opens (appends to) the log file; creates it when missing. A file already larger than 8 MiB is
/// first renamed to "<path>.old" (replacing an older one). Returns false when it cannot be opened
/// (lines are then kept in memory only). A second call switches to the new file.
bool moLogInit(const std::wstring& path);
/// Writes any partial line of the calling thread and closes the log file.
void moLogDone();
/// True while a log file is open.
bool moLogIsOpen();

/// printf-style lines (narrow formats take UTF-8 "%s" arguments; wide formats take "%ls").
void moLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void moLog(const wchar_t* fmt, ...);
/// Like moLog but without the line end: the text stays in the thread's partial line.
void moLogN(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void moLogN(const wchar_t* fmt, ...);
/// A line that begins "ERROR: ".
void moLogError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void moLogError(const wchar_t* fmt, ...);
/// Logs the line, then passes it to the visible-warning handler unless none is installed or
/// visible warnings are quiet (no-user-interaction mode).
void moLogVisibleWarning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void moLogVisibleWarning(const wchar_t* fmt, ...);
void moLogVisibleWarningStr(const std::wstring& text);

/// The program's handler that shows a warning; called on the logging thread (the program queues
/// to its GUI thread). An empty function removes it.
void zSetVisibleWarningHandler(std::function<void(const std::wstring&)> handler);
/// While quiet, visible warnings are logged only (set from the no-user-interaction switch).
void zSetVisibleWarningsQuiet(bool quiet);

/// Indentation of the calling thread's lines: two spaces per level.
void moLogIndentInc();
void moLogIndentDec();

/// The log's line interface.
class zcLog
{
public:
    /// Ends the thread's partial line with the text (wide, written as UTF-8).
    static void Log(const std::wstring& text);
    /// Appends UTF-8 text to the thread's partial line; unless bContinue, the line ends and is written.
    static void LogStr(const std::string& text, bool bContinue = false);
    /// Writes the thread's partial line, if any, as a line of its own.
    static void FlushPartialLine();
    /// The most recent whole lines (oldest first), at most `max` of them.
    static std::string GetRecentLines(size_t max = 1000);
};

/// Raises the calling thread's indentation for its lifetime.
class zcLogIndentHelper
{
public:
    zcLogIndentHelper() { moLogIndentInc(); }
    ~zcLogIndentHelper() { moLogIndentDec(); }
    zcLogIndentHelper(const zcLogIndentHelper&) = delete;
    zcLogIndentHelper& operator=(const zcLogIndentHelper&) = delete;
};

/// Drops the calling thread's log lines for its lifetime (nestable; other threads still log).
/// Visible warnings are still shown.
class zcLogSuppressor
{
public:
    zcLogSuppressor();
    ~zcLogSuppressor();
    zcLogSuppressor(const zcLogSuppressor&) = delete;
    zcLogSuppressor& operator=(const zcLogSuppressor&) = delete;
};

/// A timed operation: logs "<name>" (no line end) when made and, when Finish is called,
/// "<~name:ms,µs>" with the elapsed milliseconds and microseconds. Nothing is logged at the end
/// of an operation that did not finish.
class zcLogTimedBlock
{
public:
    explicit zcLogTimedBlock(const char* name);
    void Finish();
    zcLogTimedBlock(const zcLogTimedBlock&) = delete;
    zcLogTimedBlock& operator=(const zcLogTimedBlock&) = delete;

private:
    std::string m_sName;
    int64_t m_nStartMicro;
    bool m_bFinished = false;
};

/// The folder that error-log files are written to (the program chooses it).
void zSetLogsFolder(const std::wstring& folder);
/// Writes an error-log file into the logs folder: the time (now when null), the kind
/// ("Exception", "ODBC", ...; null for none), the GUID text (may be null), the system, the open debug
/// contexts of the calling thread, the process memory and the recent log lines. The file is written
/// atomically; the name is built from the time, the kind and the GUID with unsafe characters
/// replaced. Returns its path, or "" when no folder is set or it cannot be written.
std::wstring moSaveErrorLog(const zcDateTime* when, const char* kind, const wchar_t* guidText);

/// The text with credentials masked by "***": the password of a data-source string
/// "user:password?rest", the password of a URL "scheme://user:password@host", and the values of
/// PWD=, Password=, Passwd= and UID= items of connection strings (case-insensitive).
std::wstring zRedactCredentials(const std::wstring& text);
std::string zRedactCredentials(const std::string& text);
