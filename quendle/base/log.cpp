#include "quendle/base/log.h"

#include "quendle/base/datetime.h"
#include "quendle/base/debug.h"
#include "quendle/base/environment.h"
#include "quendle/base/globals.h"
#include "quendle/base/memory.h"
#include "quendle/base/stopwatch.h"
#include "quendle/text/utf.h"
#include "quendle/base/version.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>


namespace {

constexpr size_t kRecentLines = 1000;
constexpr int kMaxIndent = 40;
constexpr off_t kMaxLogBytes = 8 * 1024 * 1024;

// Shared state of the log. Never destroyed, so that threads still logging at exit find it.
struct LogState
{
    std::mutex mutex;  // guards everything below and every write to the file
    int fd = -1;
    std::deque<std::string> recent;
    std::wstring logsFolder;
    std::function<void(const std::wstring&)> warningHandler;
};

LogState& State()
{
    static LogState* s_state = new LogState;
    return *s_state;
}

std::atomic<bool> g_bWarningsQuiet{false};

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The line and its line end in one write where the file takes both at once.
bool WriteLineEnded(int fd, const std::string& line)
{
    iovec parts[2] = {{const_cast<char*>(line.data()), line.size()}, {const_cast<char*>("\n"), 1}};
    ssize_t n;
    do
        n = ::writev(fd, parts, 2);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return false;
    const size_t done = static_cast<size_t>(n);
    if (done > line.size())
        return true;
    return WriteAll(fd, line.data() + done, line.size() - done) && WriteAll(fd, "\n", 1);
}

// Writes one whole line (without its line end) to the file and takes it into the recent-lines
// ring. `line` is left empty, holding the room of the line that dropped out of a full ring, so a
// thread that logs many lines reuses the same few buffers.
void WriteLine(std::string& line)
{
    LogState& st = State();
    std::lock_guard<std::mutex> guard(st.mutex);
    if (st.fd >= 0)
        WriteLineEnded(st.fd, line);
    std::string dropped;
    if (st.recent.size() >= kRecentLines) {
        dropped.swap(st.recent.front());
        st.recent.pop_front();
    }
    st.recent.push_back(std::move(line));
    line.swap(dropped);
    line.clear();
}

// The calling thread's partial line, indentation and suppression. A partial line left at thread
// exit is written then.
struct ThreadLog
{
    std::string partial;
    bool hasPartial = false;
    int indent = 0;
    int suppress = 0;

    ~ThreadLog() { Flush(); }

    // Starts the line with its indentation unless a partial line is open.
    void Begin()
    {
        if (!hasPartial) {
            partial.assign(static_cast<size_t>(indent) * 2, ' ');
            hasPartial = true;
        }
    }
    void Append(std::string_view text)
    {
        if (suppress > 0)
            return;
        Begin();
        partial.append(text);
    }
    void EndLine(std::string_view text)
    {
        if (suppress > 0)
            return;
        Append(text);
        Flush();
    }
    void EndLineWide(std::wstring_view text)
    {
        if (suppress > 0)
            return;
        Begin();
        zAppendUTF8(partial, text);
        Flush();
    }
    // A whole line taken over as it is when nothing stands before it.
    void EndLineTaken(std::string&& text)
    {
        if (suppress > 0)
            return;
        if (hasPartial || indent > 0) {
            EndLine(std::string_view(text));
            return;
        }
        WriteLine(text);
    }
    void Flush()
    {
        if (!hasPartial)
            return;
        hasPartial = false;
        WriteLine(partial);
    }
};

ThreadLog& Thread()
{
    thread_local ThreadLog t_log;
    return t_log;
}

std::string FormatV(const char* fmt, va_list args)
{
    if (!fmt)
        return std::string();
    char buf[512];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, copy);
    va_end(copy);
    if (n < 0)
        return std::string(fmt) + " [format error]";
    if (static_cast<size_t>(n) < sizeof buf)
        return std::string(buf, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string FormatV(const wchar_t* fmt, va_list args)
{
    if (!fmt)
        return std::string();
    // vswprintf reports a too-small buffer only as failure, so grow up to a bound.
    for (size_t size = 512; size <= (1u << 17); size *= 4) {
        std::wstring buf(size, L'\0');
        va_list copy;
        va_copy(copy, args);
        const int n = std::vswprintf(buf.data(), buf.size(), fmt, copy);
        va_end(copy);
        if (n >= 0) {
            buf.resize(static_cast<size_t>(n));
            return zToUTF8(buf);
        }
    }
    return zToUTF8(fmt) + " [format error]";
}

thread_local bool t_bInWarningHandler = false;

void ShowVisibleWarning(const std::string& utf8)
{
    if (g_bWarningsQuiet.load() || t_bInWarningHandler)
        return;
    std::function<void(const std::wstring&)> handler;
    {
        std::lock_guard<std::mutex> guard(State().mutex);
        handler = State().warningHandler;
    }
    if (!handler)
        return;
    t_bInWarningHandler = true;
    try {
        handler(zFromUTF8(utf8));
    } catch (...) {
        Thread().EndLine("ERROR: the visible-warning handler failed");
    }
    t_bInWarningHandler = false;
}

} // namespace

bool moLogInit(const std::wstring& path)
{
    const std::string narrow = zToUTF8(path);
    // A log grown past the limit is kept once as "<name>.old" and a new one begun.
    struct stat sb;
    if (!narrow.empty() && ::stat(narrow.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_size > kMaxLogBytes)
        ::rename(narrow.c_str(), (narrow + ".old").c_str());
    const int fd = narrow.empty() ? -1 : ::open(narrow.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    LogState& st = State();
    std::lock_guard<std::mutex> guard(st.mutex);
    if (st.fd >= 0)
        ::close(st.fd);
    st.fd = fd;
    return fd >= 0;
}

void moLogDone()
{
    Thread().Flush();
    LogState& st = State();
    std::lock_guard<std::mutex> guard(st.mutex);
    if (st.fd >= 0)
        ::close(st.fd);
    st.fd = -1;
}

bool moLogIsOpen()
{
    std::lock_guard<std::mutex> guard(State().mutex);
    return State().fd >= 0;
}

#define ZD_LOG_FORMAT(fmt, out)   \
    va_list args;                 \
    va_start(args, fmt);          \
    std::string out = FormatV(fmt, args); \
    va_end(args)

void moLog(const char* fmt, ...)
{
    if (Thread().suppress > 0)
        return;  // dropped anyway: skip the formatting
    ZD_LOG_FORMAT(fmt, text);
    Thread().EndLineTaken(std::move(text));
}

void moLog(const wchar_t* fmt, ...)
{
    if (Thread().suppress > 0)
        return;  // dropped anyway: skip the formatting
    ZD_LOG_FORMAT(fmt, text);
    Thread().EndLineTaken(std::move(text));
}

void moLogN(const char* fmt, ...)
{
    if (Thread().suppress > 0)
        return;  // dropped anyway: skip the formatting
    ZD_LOG_FORMAT(fmt, text);
    Thread().Append(text);
}

void moLogN(const wchar_t* fmt, ...)
{
    if (Thread().suppress > 0)
        return;  // dropped anyway: skip the formatting
    ZD_LOG_FORMAT(fmt, text);
    Thread().Append(text);
}

void moLogError(const char* fmt, ...)
{
    if (Thread().suppress > 0)
        return;  // dropped anyway: skip the formatting
    ZD_LOG_FORMAT(fmt, text);
    Thread().EndLine("ERROR: " + text);
}

void moLogError(const wchar_t* fmt, ...)
{
    if (Thread().suppress > 0)
        return;  // dropped anyway: skip the formatting
    ZD_LOG_FORMAT(fmt, text);
    Thread().EndLine("ERROR: " + text);
}

void moLogVisibleWarning(const char* fmt, ...)
{
    ZD_LOG_FORMAT(fmt, text);
    Thread().EndLine(text);
    ShowVisibleWarning(text);
}

void moLogVisibleWarning(const wchar_t* fmt, ...)
{
    ZD_LOG_FORMAT(fmt, text);
    Thread().EndLine(text);
    ShowVisibleWarning(text);
}

void moLogVisibleWarningStr(const std::wstring& text)
{
    const std::string utf8 = zToUTF8(text);
    Thread().EndLine(utf8);
    ShowVisibleWarning(utf8);
}

void zSetVisibleWarningHandler(std::function<void(const std::wstring&)> handler)
{
    std::lock_guard<std::mutex> guard(State().mutex);
    State().warningHandler = std::move(handler);
}

void zSetVisibleWarningsQuiet(bool quiet)
{
    g_bWarningsQuiet.store(quiet);
}

void moLogIndentInc()
{
    ThreadLog& t = Thread();
    if (t.indent < kMaxIndent)
        ++t.indent;
}

void moLogIndentDec()
{
    ThreadLog& t = Thread();
    if (t.indent > 0)
        --t.indent;
}

void zcLog::Log(const std::wstring& text)
{
    Thread().EndLineWide(text);
}

void zcLog::LogStr(const std::string& text, bool bContinue)
{
    if (bContinue)
        Thread().Append(text);
    else
        Thread().EndLine(text);
}

void zcLog::FlushPartialLine()
{
    Thread().Flush();
}

std::string zcLog::GetRecentLines(size_t max)
{
    LogState& st = State();
    std::lock_guard<std::mutex> guard(st.mutex);
    const size_t count = std::min(max, st.recent.size());
    std::string out;
    for (size_t i = st.recent.size() - count; i < st.recent.size(); ++i) {
        out += st.recent[i];
        out += '\n';
    }
    return out;
}

zcLogSuppressor::zcLogSuppressor()
{
    ++Thread().suppress;
}

zcLogSuppressor::~zcLogSuppressor()
{
    --Thread().suppress;
}

zcLogTimedBlock::zcLogTimedBlock(const char* name) : m_sName(name ? name : ""), m_nStartMicro(zMonotonicMicro())
{
    moLogN("<%s>", m_sName.c_str());
}

void zcLogTimedBlock::Finish()
{
    if (m_bFinished)
        return;
    m_bFinished = true;
    const long long micro = zMonotonicMicro() - m_nStartMicro;
    moLog("<~%s:%lld,%lld>", m_sName.c_str(), micro / 1000, micro);
}

// ---- error-log files -------------------------------------------------------------------------

namespace {

std::string SafeNamePart(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (out.size() >= 64)
            break;
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        out.push_back(ok ? c : '_');
    }
    return out;
}

bool EnsureFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    struct stat sb;
    if (::stat(folder.c_str(), &sb) == 0)
        return S_ISDIR(sb.st_mode);
    const size_t slash = folder.find_last_of('/', folder.size() > 1 ? folder.size() - 2 : 0);
    if (slash != std::string::npos && slash > 0 && !EnsureFolder(folder.substr(0, slash)))
        return false;
    return ::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

bool FileExists(const std::string& path)
{
    struct stat sb;
    return ::lstat(path.c_str(), &sb) == 0;
}

} // namespace

void zSetLogsFolder(const std::wstring& folder)
{
    std::lock_guard<std::mutex> guard(State().mutex);
    State().logsFolder = folder;
}

std::wstring moSaveErrorLog(const zcDateTime* when, const char* kind, const wchar_t* guidText)
{
    std::wstring folderW;
    {
        std::lock_guard<std::mutex> guard(State().mutex);
        folderW = State().logsFolder;
    }
    std::string folder = zToUTF8(folderW);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (!EnsureFolder(folder)) {
        moLogError("moSaveErrorLog: no usable logs folder \"%s\"", folder.c_str());
        return std::wstring();
    }
    Thread().Flush();

    const zcDateTime time = (when && when->IsValid()) ? *when : zcDateTime::Now();
    const std::string kindText = kind ? kind : "";
    const std::string guid = guidText ? zToUTF8(guidText) : std::string();

    std::string name = "ErrorLog_" + zToUTF8(time.Format("%Y%m%d-%H%M%S", true));
    if (!kindText.empty())
        name += "_" + SafeNamePart(kindText);
    if (!guid.empty())
        name += "_" + SafeNamePart(guid);
    std::string path = folder + "/" + name + ".txt";
    for (int i = 2; FileExists(path) && i < 1000; ++i)
        path = folder + "/" + name + "_" + std::to_string(i) + ".txt";

    zcProcessMemoryInfo mem;
    mem.GetMemUsageInfo();
    std::string body;
    body += "Kind: " + kindText + "\n";
    body += "Time: " + zToUTF8(zDateTimeToStr(time)) + "\n";
    body += "GUID: " + guid + "\n";
    body += "Application: " + zToUTF8(g_sAppName) + "\n";
    body += "Library: " + zGetQuendleVersion() + "\n";
    body += "System: " + zToUTF8(zGetOSName(zGetOSVersion())) + "\n";
    body += "Contexts: " + zToUTF8(zDebugContextString()) + "\n";
    body += "Memory: WorkingSetSize=" + std::to_string(mem.GetWorkingSetSize()) +
            " PeakWorkingSetSize=" + std::to_string(mem.GetPeakWorkingSetSize()) +
            " PagefileUsage=" + std::to_string(mem.GetPagefileUsage()) +
            " PeakPagefileUsage=" + std::to_string(mem.GetPeakPagefileUsage()) + "\n";
    body += "\nRecent log lines:\n" + zcLog::GetRecentLines();

    // Written aside and renamed into place, so that a reader never sees half a report.
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        moLogError("moSaveErrorLog: cannot create \"%s\"", temp.c_str());
        return std::wstring();
    }
    const bool written = WriteAll(fd, body.data(), body.size()) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        moLogError("moSaveErrorLog: cannot write \"%s\"", path.c_str());
        return std::wstring();
    }
    moLog("Error log saved: %s", path.c_str());
    return zFromUTF8(path);
}

// ---- credential redaction --------------------------------------------------------------------

namespace {

template <typename Ch>
bool IsAlnum(Ch c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

template <typename Ch>
Ch Lower(Ch c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<Ch>(c - 'A' + 'a') : c;
}

template <typename Str>
void MaskRange(Str& text, size_t begin, size_t end)
{
    if (end <= begin)
        return;
    using Ch = typename Str::value_type;
    const Ch stars[] = {Ch('*'), Ch('*'), Ch('*')};
    text.replace(begin, end - begin, stars, 3);
}

template <typename Str>
size_t Find(const Str& text, const char* what, size_t from = 0)
{
    using Ch = typename Str::value_type;
    Str needle;
    for (const char* p = what; *p; ++p)
        needle.push_back(static_cast<Ch>(*p));
    return text.find(needle, from);
}

template <typename Str>
Str Redact(Str text)
{
    using Ch = typename Str::value_type;
    // "user:password?datasource": the credential part ends at the first "?" (after position 0)
    // when no "TAG|" and no URL comes before it.
    const size_t q = text.find(Ch('?'));
    if (q != Str::npos && q > 0) {
        const size_t bar = text.find(Ch('|'));
        const size_t scheme = Find(text, "://");
        if ((bar == Str::npos || bar > q) && (scheme == Str::npos || scheme > q)) {
            const size_t colon = text.find(Ch(':'));
            if (colon != Str::npos && colon < q)
                MaskRange(text, colon + 1, q);
        }
    }
    // "scheme://user:password@host"
    for (size_t s = Find(text, "://"); s != Str::npos; s = Find(text, "://", s + 3)) {
        const size_t start = s + 3;
        size_t end = start;
        while (end < text.size() && text[end] != Ch('/') && text[end] != Ch('?') && text[end] != Ch('#') &&
               text[end] != Ch(' '))
            ++end;
        const size_t at = text.rfind(Ch('@'), end == 0 ? 0 : end - 1);
        if (at == Str::npos || at < start || at >= end)
            continue;
        const size_t colon = text.find(Ch(':'), start);
        if (colon != Str::npos && colon < at)
            MaskRange(text, colon + 1, at);
    }
    // "PWD=value" and the like, at the start of a token.
    static const char* const keys[] = {"pwd", "password", "passwd", "uid"};
    for (size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && IsAlnum(text[i - 1]))
            continue;
        for (const char* key : keys) {
            size_t k = 0;
            while (key[k] && i + k < text.size() && Lower(text[i + k]) == static_cast<Ch>(key[k]))
                ++k;
            if (key[k] || i + k >= text.size() || text[i + k] != Ch('='))
                continue;
            const size_t begin = i + k + 1;
            size_t end = begin;
            if (end < text.size() && text[end] == Ch('{')) {
                end = text.find(Ch('}'), begin);
                end = (end == Str::npos) ? text.size() : end + 1;
            } else {
                while (end < text.size() && text[end] != Ch(';') && text[end] != Ch('&') && text[end] != Ch(' ') &&
                       text[end] != Ch('\t') && text[end] != Ch('\n'))
                    ++end;
            }
            if (end > begin && !(end - begin == 3 && text.compare(begin, 3, Str(3, Ch('*'))) == 0))
                MaskRange(text, begin, end);
            i = begin;
            break;
        }
    }
    return text;
}

} // namespace

std::wstring zRedactCredentials(const std::wstring& text)
{
    return Redact(text);
}

std::string zRedactCredentials(const std::string& text)
{
    return Redact(text);
}
