#pragma once
// Timing the editor's start-up from outside: the real program launched in a private home, the
// clock stopped when its log says it is ready, the program killed (its shutdown is not measured).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zdbench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

/// The middle value of `v` (the upper one of an even count); `v` is not empty.
inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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

/// Milliseconds from launching `editor --nouserinteraction <document>` in the private home `home`
/// (with the variables `env` set besides) until the editor's log says "<App:Ready>" (the window
/// shown, its pages loaded, the first idle pass run); -1 when the editor ended before or did not
/// get there within `limit`.
inline double RunEditorUntilReady(const char* editor, const std::filesystem::path& home,
                                  const std::filesystem::path& document,
                                  const std::vector<std::pair<const char*, const char*>>& env = {},
                                  Clock::duration limit = std::chrono::seconds(120))
{
    const std::filesystem::path log = home / "data" / "Zedra" / "Log.txt";
    std::filesystem::remove(log);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        PrivateHome(home);
        for (const auto& [name, value] : env)
            setenv(name, value, 1);
        execl(editor, editor, "--nouserinteraction", document.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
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

}  // namespace zdbench
