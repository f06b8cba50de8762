/*
 * Describes the machine and the running process, turns error numbers into text and finds
 * executables on disk. The system description is read on first use through OS(), under a once
 * flag, into one heap object that is never freed, so references to it stay valid. Paths and names
 * are handled as UTF-8 bytes inside and converted to and from wide strings at the edges. Look-ups
 * that find nothing give an empty string, and unknown parts of the OS name become "?" or are left
 * out.
 */
#include "quendle/base/environment.h"

#include "quendle/base/log.h"
#include "quendle/base/memory.h"
#include "quendle/text/utf.h"
#include "quendle/base/version.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>


namespace {

struct OSInfo
{
    std::string distribution;  // PRETTY_NAME of os-release, or ""
    std::string release;
    std::string machine;
};

std::once_flag g_osOnce;
OSInfo* g_pOS = nullptr;

std::string Unquote(std::string value)
{
    // The length check keeps a lone quote character from counting as both the opening and the
    // closing quote. A value that opens with one kind of quote and closes with the other stays as
    // it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

void ReadOS()
{
    auto* info = new OSInfo;
    struct utsname un;
    if (::uname(&un) == 0) {
        info->release = un.release;
        info->machine = un.machine;
    }
    // The second path is read only when the first is missing or yields no name.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            if (line.compare(0, 12, "PRETTY_NAME=") == 0)
                info->distribution = Unquote(line.substr(12));
        }
        if (!info->distribution.empty())
            break;
    }
    // Published only once it is filled: OS() dereferences this pointer without a null check as
    // soon as call_once returns.
    g_pOS = info;
}

const OSInfo& OS()
{
    std::call_once(g_osOnce, ReadOS);
    return *g_pOS;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat sb;
    // Directories usually carry the execute bit too, so the regular-file test is what keeps them
    // out.
    return ::stat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string Join(std::string folder, const std::string& name)
{
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    return folder + name;
}

// strerror_r comes in two shapes; take whichever this C library provides.
[[maybe_unused]] const char* ErrorTextOf(int result, const char* buf)
{
    return result == 0 ? buf : nullptr;
}
[[maybe_unused]] const char* ErrorTextOf(const char* result, const char*)
{
    return result;
}

} // namespace

void zDetermineOSVersion()
{
    OS();
}

int zGetOSVersion()
{
    return OS_LINUX;
}

std::wstring zGetOSName(int version)
{
    if (version != OS_LINUX)
        return L"Unknown";
    const OSInfo& os = OS();
    std::string name = "Linux (";
    if (!os.distribution.empty())
        name += os.distribution + "; ";
    name += "kernel " + (os.release.empty() ? std::string("?") : os.release);
    name += "; " + (os.machine.empty() ? std::string("?") : os.machine) + ")";
    return zFromUTF8(name);
}

std::wstring zGetErrorText(int errorNumber)
{
    char buf[256] = {0};
    // Overload resolution on strerror_r's return type picks the helper: an int result means the
    // text was written to buf, while a pointer result is the text itself and may lie outside buf.
    const char* text = ErrorTextOf(strerror_r(errorNumber, buf, sizeof buf), buf);
    if (!text || !*text)
        return L"Unknown error " + std::to_wstring(errorNumber);
    return zFromUTF8(text);
}

std::wstring zAutoSearchForTool(const std::wstring& searchList, const std::wstring& program, bool searchPath)
{
    const std::string prog = zToUTF8(program);
    if (prog.empty())
        return std::wstring();
    // A program with a slash is checked where it stands and returned unchanged; neither the list
    // nor PATH is consulted.
    if (prog.find('/') != std::string::npos)
        return IsExecutableFile(prog) ? program : std::wstring();
    const std::string list = zToUTF8(searchList);
    size_t start = 0;
    // For "a;b" (size 3) the folders are cut at 0..1 and 2..3, then start becomes 4 and the loop
    // ends. Empty entries, as in "a;;b", are skipped, since Join would turn them into a name
    // relative to the current directory.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string folder = list.substr(start, end - start);
        if (!folder.empty() && IsExecutableFile(Join(folder, prog)))
            return zFromUTF8(Join(folder, prog));
        start = end + 1;
    }
    if (searchPath) {
        const char* pathEnv = std::getenv("PATH");
        const std::string path = pathEnv ? pathEnv : "";
        start = 0;
        while (start <= path.size() && !path.empty()) {
            size_t end = path.find(':', start);
            if (end == std::string::npos)
                end = path.size();
            const std::string folder = path.substr(start, end - start);
            if (!folder.empty() && IsExecutableFile(Join(folder, prog)))
                return zFromUTF8(Join(folder, prog));
            start = end + 1;
        }
    }
    return std::wstring();
}

std::wstring zGetDropboxPath()
{
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return std::wstring();
    const std::string folder = Join(home, "Dropbox");
    struct stat sb;
    if (::stat(folder.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode))
        return std::wstring();
    return zFromUTF8(folder);
}

void zLogEnvironment()
{
    moLog(L"OS: %ls", zGetOSName(zGetOSVersion()).c_str());
    moLog("Quendle: %s", zGetQuendleVersion().c_str());
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    // readlink writes no terminator, so one byte of exe was held back for it; a failure (-1) ends
    // the string at index 0.
    exe[n > 0 ? n : 0] = '\0';
    moLog("Process: pid=%d exe=%s", static_cast<int>(::getpid()), exe);
    moLog("Processors: %u", std::thread::hardware_concurrency());
    zcProcessMemoryInfo mem;
    if (mem.GetMemUsageInfo())
        moLog("Memory: WorkingSetSize=%llu PeakWorkingSetSize=%llu PagefileUsage=%llu", mem.GetWorkingSetSize(),
              mem.GetPeakWorkingSetSize(), mem.GetPagefileUsage());
}
