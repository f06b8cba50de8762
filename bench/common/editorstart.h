#pragma once
// Benchmarks of the real editor started from outside: each run in a folder of its own with a copy
// of the sample, the program launched in a private home, a start-up timed until its log says it
// is ready and the program killed then (its shutdown is not measured).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "bench/common/median.h"

namespace zdbench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

/// In a child about to start a program: HOME and the XDG folders below `home`, made when missing,
/// so that no run reads or writes the user's settings nor another run's.
inline void PrivateHome(const std::filesystem::path& home)
{
    for (const char* sub : {"", "/config", "/data", "/cache"})
        std::filesystem::create_directories(home.string() + sub);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
}

/// Environment variables set for a program besides its private home: name and value.
using EnvironmentSet = std::vector<std::pair<const char*, const char*>>;

/// Starts `editor --nouserinteraction <document>` in a child with the private home `home` and the
/// variables `env` set besides; the child's process id (the caller waits for it).
inline pid_t StartEditor(const char* editor, const std::filesystem::path& home, const std::filesystem::path& document,
                         const EnvironmentSet& env = {})
{
    const pid_t pid = fork();
    if (pid == 0) {
        PrivateHome(home);
        for (const auto& [name, value] : env)
            setenv(name, value, 1);
        execl(editor, editor, "--nouserinteraction", document.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

/// Milliseconds from starting the editor as StartEditor does until its log says "<App:Ready>"
/// (the window shown, its pages loaded, the first idle pass run); -1 when the editor ended before
/// or did not get there within `limit`.
inline double RunEditorUntilReady(const char* editor, const std::filesystem::path& home,
                                  const std::filesystem::path& document, const EnvironmentSet& env = {},
                                  Clock::duration limit = std::chrono::seconds(120))
{
    const std::filesystem::path log = home / "data" / "Zedra" / "Log.txt";
    std::filesystem::remove(log);
    const Clock::time_point start = Clock::now();
    const pid_t pid = StartEditor(editor, home, document, env);
    double ms = -1;
    std::string seen;
    std::streamoff offset = 0;
    while (Clock::now() - start < limit) {
        std::ifstream in(log, std::ios::binary);
        if (in) {
            in.seekg(offset);
            std::string more((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            offset += static_cast<std::streamoff>(more.size());
            seen = seen.substr(seen.size() > 64 ? seen.size() - 64 : 0) + more;
            if (seen.find("<App:Ready>") != std::string::npos) {
                ms = Ms(Clock::now() - start);
                break;
            }
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGKILL);  // the shutdown is not measured
    int status = 0;
    waitpid(pid, &status, 0);
    return ms;
}

/// False, with the benchmark skipped, when there is no display for the editor to start on.
inline bool HaveDisplay(benchmark::State& state)
{
    if (std::getenv("DISPLAY"))
        return true;
    state.SkipWithError("no display: run under scripts/with-xvfb");
    return false;
}

/// The folder of one benchmark run, `<temp>/<prefix>-<pid>`, holding a copy of the sample
/// dictionary `sample`; removed with all it holds when the object goes.
class CRunFolder
{
public:
    CRunFolder(const std::string& prefix, const char* sample)
        : m_Dir(std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(getpid()))),
          m_Sample(m_Dir / "sample.zddict")
    {
        std::filesystem::create_directories(m_Dir);
        std::filesystem::copy_file(sample, m_Sample, std::filesystem::copy_options::overwrite_existing);
    }
    ~CRunFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Dir, ignored);
    }
    CRunFolder(const CRunFolder&) = delete;
    CRunFolder& operator=(const CRunFolder&) = delete;

    const std::filesystem::path& Dir() const { return m_Dir; }
    const std::filesystem::path& Sample() const { return m_Sample; }

private:
    std::filesystem::path m_Dir;
    std::filesystem::path m_Sample;
};

}  // namespace zdbench
