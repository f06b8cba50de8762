/*
 * Writes a report when the process dies of a fatal signal, and packs reports left by earlier runs
 * into archives. zInstallCrashHandler does the work that needs allocation in advance: it copies
 * the path and the fixed text into g_Report and only then registers OnFatalSignal. The handler
 * adds the signal's details through LineBuffer, and g_nState lets a single thread write.
 * Afterwards the default action ends the process. zPackCrashReports runs in normal program flow
 * and shares only the files with the handler, not its state.
 */
#include "Shared/faultreport/crashhandler.h"

#include "Shared/usagelog/usagelog.h"
#include "quendle/base/log.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// The position in this list is also the index into g_Previous.
const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// The prepared report lives in fixed storage: the handler reads it without allocating.
struct Prepared
{
    char path[4096];
    char text[16384];
    // Length without the closing zero; the handler writes this many bytes.
    size_t textLength;
};
Prepared g_Report;
std::atomic<int> g_nState{0};  // 0 no report yet, 1 being written, 2 written
struct sigaction g_Previous[kSignalCount];
bool g_bInstalled = false;
// A stack overflow leaves no room on the normal stack, so the handler gets this one. It stays
// registered after zRemoveCrashHandler and must therefore have static storage.
alignas(16) char g_AltStack[64 * 1024];

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");

// Appends to a fixed buffer; silently stops at its end.
struct LineBuffer
{
    // No closing zero is stored, so the data is only usable together with length.
    char data[256];
    size_t length = 0;

    void Add(const char* text)
    {
        while (*text && length < sizeof(data))
            data[length++] = *text++;
    }
    void AddDecimal(long long value, int minDigits = 1)
    {
        char digits[24];
        int n = 0;
        const bool negative = value < 0;
        // Subtracting in unsigned arithmetic gives the right magnitude even for the smallest long
        // long, whose negation would overflow.
        unsigned long long v = negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
        // Digits come out lowest first and are added in reverse below. The loop runs at least
        // once, so 0 gives "0"; 7 with minDigits 2 is stored as '7', '0' and comes out as "07".
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0 && n < 24);
        while (n < minDigits && n < 24)
            digits[n++] = '0';
        if (negative)
            Add("-");
        while (n > 0 && length < sizeof(data))
            data[length++] = digits[--n];
    }
    void AddHex(unsigned long long value)
    {
        // Sixteen hex digits hold a full 64-bit value; 0 gives "0x0".
        char digits[16];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        } while (value != 0 && n < 16);
        Add("0x");
        while (n > 0 && length < sizeof(data))
            data[length++] = digits[--n];
    }
};

const char* SignalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

void WriteAll(int fd, const char* data, size_t size)
{
    // write may take only part of the data, so the loop goes on with the rest. An interrupted call
    // is repeated; any other failure ends the attempt without a report to the caller.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Calendar date of a day count since 1970-01-01 (proleptic Gregorian), by arithmetic only.
void CivilFromDays(long long days, long long& year, int& month, int& day)
{
    // Moves the origin to 1 March of year 0, so that a leap day is the last day of its counted
    // year. Day 0 becomes 719468: era 4, doe 135080, yoe 369, doy 306, mp 10, which gives day 1,
    // month 1 and year 369 + 1600 + 1 = 1970.
    days += 719468;
    // Division truncates towards zero, so negative counts are shifted first to round down: -1
    // gives era -1, not 0.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the counted year that began the March before, hence the extra
    // 1.
    year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

void AddUTCTime(LineBuffer& line, time_t now)
{
    const long long seconds = static_cast<long long>(now);
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Times before 1970 leave a negative remainder: -1 second becomes day -1 with 86399 seconds,
    // which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    long long year = 0;
    int month = 0, day = 0;
    CivilFromDays(days, year, month, day);
    line.AddDecimal(year, 4);
    line.Add("-");
    line.AddDecimal(month, 2);
    line.Add("-");
    line.AddDecimal(day, 2);
    line.Add(" ");
    line.AddDecimal(rest / 3600, 2);
    line.Add(":");
    line.AddDecimal(rest / 60 % 60, 2);
    line.Add(":");
    line.AddDecimal(rest % 60, 2);
    line.Add(" UTC\n");
}

// Async-signal-safe: open, write, fsync, close, time only.
void WriteReport(int sig, const siginfo_t* info)
{
    LineBuffer line;
    line.Add("Signal: ");
    line.AddDecimal(sig);
    line.Add(" (");
    line.Add(SignalName(sig));
    line.Add(")\n");
    if (info) {
        line.Add("Code: ");
        line.AddDecimal(info->si_code);
        line.Add("\n");
        if (sig != SIGABRT && info->si_code > 0) {  // a fault the kernel found, not a signal sent
            line.Add("Address: ");
            line.AddHex(reinterpret_cast<unsigned long long>(info->si_addr));
            line.Add("\n");
        }
    }
    line.Add("Time: ");
    AddUTCTime(line, ::time(nullptr));

    // An existing file is overwritten. O_NOFOLLOW makes the open fail if the path's last part is a
    // symbolic link, and a newly created file is accessible to its owner only.
    const int fd = ::open(g_Report.path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        WriteAll(fd, g_Report.text, g_Report.textLength);
        WriteAll(fd, line.data, line.length);
        ::fsync(fd);
        ::close(fd);
    }

    // The note goes to standard error whether or not the file could be opened.
    LineBuffer note;
    note.Add("Fatal signal ");
    note.AddDecimal(sig);
    note.Add(" (");
    note.Add(SignalName(sig));
    note.Add(fd >= 0 ? "); crash report written to " : "); crash report could not be written to ");
    WriteAll(STDERR_FILENO, note.data, note.length);
    WriteAll(STDERR_FILENO, g_Report.path, std::strlen(g_Report.path));
    WriteAll(STDERR_FILENO, "\n", 1);
}

extern "C" void OnFatalSignal(int sig, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    int expected = 0;
    // Only the first thread changes 0 to 1 and writes. Others must wait, because raising their
    // signal at once would end the process with the report half written.
    if (g_nState.compare_exchange_strong(expected, 1)) {
        WriteReport(sig, info);
        g_nState.store(2);
    } else {
        // Another thread is writing the report: let it finish (at most about two seconds).
        const timespec pause{0, 10 * 1000 * 1000};
        for (int i = 0; i < 200 && g_nState.load() != 2; ++i)
            ::nanosleep(&pause, nullptr);
    }
    // The default action, then the same signal again: it is delivered as soon as this handler
    // returns (it is blocked while the handler runs), so the process ends by it.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    ::raise(sig);
    errno = savedErrno;
}

bool CopyInto(char* target, size_t capacity, const std::string& text)
{
    // One byte is kept for the closing zero: a capacity of 4096 takes at most 4095 bytes.
    if (text.size() >= capacity)
        return false;
    std::memcpy(target, text.data(), text.size());
    target[text.size()] = '\0';
    return true;
}

} // namespace

bool zInstallCrashHandler(const std::wstring& reportPath, const std::string& fixedText)
{
    const std::string path = zToUTF8(reportPath);
    // All refusals come before the first change, so a failed call leaves an earlier installation
    // working.
    if (path.empty() || path.size() >= sizeof(g_Report.path) || fixedText.size() >= sizeof(g_Report.text))
        return false;
    // Without this a second installation would save OnFatalSignal itself in g_Previous and lose
    // the original actions.
    zRemoveCrashHandler();
    CopyInto(g_Report.path, sizeof(g_Report.path), path);
    CopyInto(g_Report.text, sizeof(g_Report.text), fixedText);
    g_Report.textLength = fixedText.size();
    // The report and this flag must be ready before the first sigaction below, as a signal may
    // arrive right after it.
    g_nState.store(0);

    stack_t alt{};
    alt.ss_sp = g_AltStack;
    alt.ss_size = sizeof(g_AltStack);
    ::sigaltstack(&alt, nullptr);

    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // All handled signals are blocked while the handler runs, so none of them can start it a
    // second time on the same thread.
    for (int i = 0; i < kSignalCount; ++i)
        sigaddset(&action.sa_mask, kSignals[i]);
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &action, &g_Previous[i]);
    g_bInstalled = true;
    return true;
}

void zRemoveCrashHandler()
{
    // g_Previous holds valid actions only after an installation, so without one there is nothing
    // to restore.
    if (!g_bInstalled)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_Previous[i], nullptr);
    g_bInstalled = false;
}

std::wstring zCrashReportFileName(const std::wstring& guidText)
{
    std::wstring name = L"Crash_";
    // Other characters are dropped, path separators included: "{AB-12}" gives "Crash_AB-12.txt", a
    // name that fits the pattern zPackCrashReports searches for.
    for (wchar_t c : guidText)
        if ((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'-' || c == L'_')
            name += c;
    return name + L".txt";
}

std::vector<std::wstring> zPackCrashReports(const std::wstring& crashFolder, const std::wstring& pendingFolder)
{
    std::vector<std::wstring> archives;
    if (crashFolder.empty() || pendingFolder.empty())
        return archives;
    for (const std::wstring& report : zFindAllFiles(crashFolder, L"Crash_*.txt", false)) {
        struct stat st;
        if (::lstat(zToUTF8(report).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;  // never pack what a link points at
        std::string data;
        if (!zReadFileBytes(report, data))
            continue;
        // The handler creates the file before it writes, so a process that ends in between leaves
        // an empty one. It holds nothing to send and is removed.
        if (data.empty()) {
            zRmFile(report);
            continue;
        }
        std::tm when{};
        // The archive gets the file's last modification time, in local time, rather than the time
        // of packing.
        localtime_r(&st.st_mtime, &when);
        std::wstring name = zFilenameGetNameWithoutPath(report);
        name.resize(name.size() - 4);  // the ".txt" the pattern matched
        const std::wstring archive = zWritePendingArchive(pendingFolder, name, L".txt", when, data);
        if (archive.empty()) {
            moLogError(L"Crash report \"%ls\" could not be packed; it stays for a later start", report.c_str());
            continue;
        }
        moLog(L"Crash report of an earlier run packed for sending: %ls", archive.c_str());
        // Removed only once its archive exists; after a failure the report stays and is tried
        // again on the next call.
        zRmFile(report);
        archives.push_back(archive);
    }
    return archives;
}
