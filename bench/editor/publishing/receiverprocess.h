#pragma once
// The benchmarks' loopback stand-in of the publishing server (tests/editor/publishing/receiver.py)
// and the programs they start beside it: started from an argument vector, waited for by the
// process ID started.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zdbench {

/// Starts a program from its argument vector (searched on PATH); -1 when it cannot start.
inline pid_t Spawn(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

/// The exit status of a started program; -1 when it did not exit normally.
inline int Wait(pid_t pid)
{
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// The receiver answering every file at once with the success marker (no SQL run), its log in
/// `dir`; ended by SIGTERM when the object goes.
class zcQuickReceiver
{
public:
    explicit zcQuickReceiver(const std::filesystem::path& dir)
    {
        const std::filesystem::path portFile = dir / "port";
        m_Pid = Spawn({"python3", ZD_RECEIVER, "--state", dir.string(), "--port-file", portFile.string(), "--log",
                       (dir / "receiver.log").string(), "--no-sql"});
        for (int i = 0; i < 500 && m_Pid > 0 && !std::filesystem::exists(portFile); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::string port;
        std::ifstream(portFile) >> port;
        m_sURL = "http://127.0.0.1:" + port + "/publish.php";
    }
    ~zcQuickReceiver()
    {
        if (m_Pid > 0) {
            ::kill(m_Pid, SIGTERM);
            Wait(m_Pid);
        }
    }
    zcQuickReceiver(const zcQuickReceiver&) = delete;
    zcQuickReceiver& operator=(const zcQuickReceiver&) = delete;

    const std::string& URL() const { return m_sURL; }

private:
    pid_t m_Pid = -1;
    std::string m_sURL;
};

}  // namespace zdbench
