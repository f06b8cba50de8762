#include "platform/childprocess.h"

#include "envguard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

TEST(ChildProcess, ReadsWholeLinesWithinTheLimit)
{
    zcChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start({"cat"}, error)) << error;
    EXPECT_GT(child.GetPid(), 0);
    ASSERT_TRUE(child.Write("first\nsec", 1000));
    std::string line;
    ASSERT_EQ(child.ReadLine(line, 60000), zcChildProcess::zREAD_LINE);
    EXPECT_EQ(line, "first");
    // Half a line is not a line: the limit ends the wait.
    EXPECT_EQ(child.ReadLine(line, 100), zcChildProcess::zREAD_TIMEOUT);
    ASSERT_TRUE(child.Write("ond\r\n\n", 1000));
    ASSERT_EQ(child.ReadLine(line, 60000), zcChildProcess::zREAD_LINE);
    EXPECT_EQ(line, "second\r");
    ASSERT_EQ(child.ReadLine(line, 60000), zcChildProcess::zREAD_LINE);
    EXPECT_EQ(line, "");
    child.CloseInput();
    EXPECT_EQ(child.ReadLine(line, 60000), zcChildProcess::zREAD_ENDED);
    EXPECT_TRUE(child.WaitForExit(60000));
    EXPECT_EQ(child.GetPid(), 0);
}

// Arguments reach the program exactly as given: nothing passes through a shell.
TEST(ChildProcess, PassesTheArgumentVectorAsIs)
{
    const std::vector<std::string> args = {"a b", "$(touch /tmp/zd-never)", ";", "\"q\"", "", "\u00e9\u4e2d"};
    std::vector<std::string> argv = {"printf", "%s\\n"};
    argv.insert(argv.end(), args.begin(), args.end());
    zcChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start(argv, error)) << error;
    for (const std::string& a : args) {
        std::string line;
        ASSERT_EQ(child.ReadLine(line, 60000), zcChildProcess::zREAD_LINE);
        EXPECT_EQ(line, a);
    }
    std::string line;
    EXPECT_EQ(child.ReadLine(line, 60000), zcChildProcess::zREAD_ENDED);
}

TEST(ChildProcess, CollectsTheErrorStreamAndTheExitStatus)
{
    zcChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start({"sh", "-c", "echo 'went wrong' >&2; echo out; exit 3"}, error)) << error;
    std::string line;
    ASSERT_EQ(child.ReadLine(line, 60000), zcChildProcess::zREAD_LINE);
    EXPECT_EQ(line, "out");
    EXPECT_EQ(child.ReadLine(line, 60000), zcChildProcess::zREAD_ENDED);
    ASSERT_TRUE(child.WaitForExit(60000));
    EXPECT_EQ(child.GetErrorText(), "went wrong\n");
    ASSERT_TRUE(WIFEXITED(child.GetExitStatus()));
    EXPECT_EQ(WEXITSTATUS(child.GetExitStatus()), 3);
}

// A child that writes far more to its error stream than a pipe holds still gets to its output.
TEST(ChildProcess, AChattyErrorStreamNeverBlocksTheChild)
{
    zcChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start({"sh", "-c", "head -c 1000000 /dev/zero >&2; echo done"}, error)) << error;
    std::string line;
    ASSERT_EQ(child.ReadLine(line, 60000), zcChildProcess::zREAD_LINE);
    EXPECT_EQ(line, "done");
    EXPECT_EQ(child.GetErrorText().size(), zcChildProcess::kMaxErrorBytes);
}

TEST(ChildProcess, RefusesWhatCannotStart)
{
    zcChildProcess child;
    std::string error;
    EXPECT_FALSE(child.Start({}, error));
    EXPECT_FALSE(child.Start({""}, error));
    EXPECT_FALSE(child.Start({"/nonexistent/zd-no-such-program"}, error));
    EXPECT_NE(error.find("zd-no-such-program"), std::string::npos);
    EXPECT_EQ(child.GetPid(), 0);
    EXPECT_FALSE(child.Write("x\n", 100));
}

// Writing to a child that has ended fails; it raises no SIGPIPE (which would end this program).
TEST(ChildProcess, WritingToAnEndedChildFailsQuietly)
{
    zcChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start({"true"}, error)) << error;
    ASSERT_TRUE(child.WaitForExit(60000));
    std::string big(1 << 20, 'x');
    EXPECT_FALSE(child.Write(big, 1000));
}

TEST(ChildProcess, KillEndsTheChildByItsPid)
{
    zcChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start({"sleep", "100"}, error)) << error;
    const pid_t pid = child.GetPid();
    ASSERT_TRUE(child.IsRunning());
    child.Kill();
    EXPECT_FALSE(child.IsRunning());
    EXPECT_EQ(child.GetPid(), 0);
    ASSERT_TRUE(WIFSIGNALED(child.GetExitStatus()));
    EXPECT_EQ(WTERMSIG(child.GetExitStatus()), SIGKILL);
    // Reaped: the PID no longer names a process of ours.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(ChildProcess, TheDestructorEndsARunningChild)
{
    pid_t pid = 0;
    {
        zcChildProcess child;
        std::string error;
        ASSERT_TRUE(child.Start({"sleep", "100"}, error)) << error;
        pid = child.GetPid();
    }
    EXPECT_EQ(::kill(pid, 0), -1);
}

// The child keeps none of this program's descriptors (files, sockets, locks).
TEST(ChildProcess, TheChildInheritsOnlyItsThreeStreams)
{
    TempFolder tmp;
    const int fd = ::open((tmp.Path() / "held").c_str(), O_CREAT | O_WRONLY, 0600);  // no O_CLOEXEC
    ASSERT_GE(fd, 0);
    zcChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start({"sh", "-c", "ls /proc/$$/fd"}, error)) << error;
    std::vector<std::string> fds;
    std::string line;
    while (child.ReadLine(line, 60000) == zcChildProcess::zREAD_LINE)
        fds.push_back(line);
    ::close(fd);
    // The shell may hold one descriptor of its own while it runs ls (its script); ours is not there.
    for (const std::string& f : fds)
        EXPECT_TRUE(f == "0" || f == "1" || f == "2" || f == "10" || f == "255") << f;
    EXPECT_EQ(std::count(fds.begin(), fds.end(), std::to_string(fd)), fd <= 2 ? 1 : 0);
}

}  // namespace

namespace {

// Alive: exists and is no zombie waiting for whoever adopted it.
bool ProcessAlive(pid_t pid)
{
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f)
        return false;
    char state = 0;
    const int n = std::fscanf(f, "%*d %*s %c", &state);
    std::fclose(f);
    return n == 1 && state != 'Z' && state != 'X';
}

// The synchronous run: lines of both streams, the exit code, arguments untouched.
TEST(ProgramRun, CapturesBothStreamsAsLinesAndTheExitCode)
{
    TempFolder tmp;
    const std::string marker = (tmp.Path() / "x").string();
    const zsProgramRun run = zRunProgram(
        {"sh", "-c", "printf 'one\\r\\ntwo\\n\\nlast'; printf 'e1\\ne2\\n' >&2; exit 3", "sh", "$(touch " + marker + ")"},
        10000);
    ASSERT_TRUE(run.bStarted) << run.sStartError;
    EXPECT_FALSE(run.bTimedOut);
    EXPECT_EQ(run.nExitCode, 3);
    EXPECT_FALSE(run.Succeeded());
    EXPECT_EQ(run.asOutput, (std::vector<std::string>{"one", "two", "", "last"}));
    EXPECT_EQ(run.asErrors, (std::vector<std::string>{"e1", "e2"}));
    EXPECT_FALSE(std::filesystem::exists(marker));

    const zsProgramRun ok = zRunProgram({"true"}, 10000);
    EXPECT_TRUE(ok.Succeeded());
    EXPECT_TRUE(ok.asOutput.empty());
}

TEST(ProgramRun, AProgramThatCannotStartIsNoSuccess)
{
    const zsProgramRun run = zRunProgram({"/nonexistent/zd-no-such-program"}, 1000);
    EXPECT_FALSE(run.bStarted);
    EXPECT_FALSE(run.Succeeded());
    EXPECT_FALSE(run.sStartError.empty());
    EXPECT_FALSE(zRunProgram({}, 1000).bStarted);
}

// A program that hangs is killed at its limit, with the helpers it started.
TEST(ProgramRun, AHangingProgramIsKilledWithItsGroupAtTheLimit)
{
    TempFolder tmp;
    const std::string pidFile = (tmp.Path() / "helper.pid").string();
    const Clock::time_point t0 = Clock::now();
    const zsProgramRun run =
        zRunProgram({"sh", "-c", "sleep 60 & echo $! > \"$0\"; echo started; wait", pidFile}, 500);
    const auto took = Clock::now() - t0;
    EXPECT_TRUE(run.bStarted);
    EXPECT_TRUE(run.bTimedOut);
    EXPECT_EQ(run.nExitCode, -1);
    EXPECT_FALSE(run.Succeeded());
    EXPECT_EQ(run.asOutput, (std::vector<std::string>{"started"}));
    EXPECT_GE(took, std::chrono::milliseconds(450));
    FILE* f = std::fopen(pidFile.c_str(), "r");
    ASSERT_NE(f, nullptr);
    int helper = 0;
    ASSERT_EQ(std::fscanf(f, "%d", &helper), 1);
    std::fclose(f);
    // The helper was killed with the group; it is reaped by init, so wait for it to vanish.
    const Clock::time_point until = Clock::now() + std::chrono::seconds(120);
    while (ProcessAlive(helper) && Clock::now() < until)
        ::usleep(10000);
    EXPECT_FALSE(ProcessAlive(helper));
}

// A program that writes without end is read to its end; what is kept stays within the bound.
TEST(ProgramRun, EndlessOutputIsReadButKeptWithinItsBound)
{
    const zsProgramRun run = zRunProgram({"sh", "-c", "yes | head -c 30000000; echo last >&2"}, 60000);
    EXPECT_TRUE(run.Succeeded());
    EXPECT_TRUE(run.bOutputCut);
    size_t kept = 0;
    for (const std::string& l : run.asOutput)
        kept += l.size() + 32;
    EXPECT_LE(kept, zsProgramRun::kMaxOutputBytes);
    EXPECT_GT(kept, zsProgramRun::kMaxOutputBytes / 2);
    EXPECT_EQ(run.asErrors, std::vector<std::string>{"last"});
}

// A program that ends while a helper it left keeps its output open is not waited for: the helper
// outlives the run's limit, so a run held by it would end timed out.
TEST(ProgramRun, AnEndedProgramIsNotHeldByAHelperKeepingItsOutput)
{
    TempFolder tmp;
    const std::string pidFile = (tmp.Path() / "helper.pid").string();
    const zsProgramRun run = zRunProgram({"sh", "-c", "sleep 600 & echo $! > \"$0\"; echo done", pidFile}, 120000);
    FILE* f = std::fopen(pidFile.c_str(), "r");
    int helper = 0;
    if (f) {
        EXPECT_EQ(std::fscanf(f, "%d", &helper), 1);
        std::fclose(f);
    }
    if (helper > 0)
        ::kill(helper, SIGKILL);
    EXPECT_FALSE(run.bTimedOut);
    EXPECT_TRUE(run.Succeeded());
    EXPECT_EQ(run.asOutput, (std::vector<std::string>{"done"}));
    EXPECT_GT(helper, 0);
}

// The wait hook is called while the program runs, and its "stop" ends the program long before its
// limit: one that ends on SIGTERM at once, one that ignores it after the grace time (not before).
// Either run is no success.
TEST(ProgramRun, TheWaitHookIsCalledAndItsCancelEndsTheProgram)
{
    struct Case
    {
        const char* script;
        int minMs;
    };
    const Case cases[] = {
        {"echo started; sleep 60", 0},
        {"trap '' TERM; echo started; while :; do sleep 1; done", 1900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        int calls = 0;
        Clock::time_point cancelAt{};
        const zsProgramRun run = zRunProgram({"sh", "-c", c.script}, 120000, [&] {
            ++calls;
            if (calls < 5)
                return true;
            cancelAt = Clock::now();
            return false;
        });
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - cancelAt);
        EXPECT_TRUE(run.bStarted);
        EXPECT_TRUE(run.bCancelled);
        EXPECT_FALSE(run.bTimedOut);
        EXPECT_EQ(run.nExitCode, -1);
        EXPECT_FALSE(run.Succeeded());
        EXPECT_EQ(calls, 5);
        EXPECT_GE(took.count(), c.minMs);
    }
}

// A hook that never stops changes nothing of the run's result.
TEST(ProgramRun, AHookThatKeepsWaitingLeavesTheResultAlone)
{
    int calls = 0;
    const zsProgramRun run = zRunProgram({"sh", "-c", "sleep 0.3; echo 'a \"b\"; c'; exit 4"}, 10000, [&] {
        ++calls;
        return true;
    });
    EXPECT_GE(calls, 2);
    EXPECT_FALSE(run.bCancelled);
    EXPECT_EQ(run.nExitCode, 4);
    EXPECT_EQ(run.asOutput, std::vector<std::string>{"a \"b\"; c"});
}

}  // namespace
