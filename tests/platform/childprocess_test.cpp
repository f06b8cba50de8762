#include "platform/childprocess.h"

#include "envguard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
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
    ASSERT_EQ(child.ReadLine(line, 5000), zcChildProcess::zREAD_LINE);
    EXPECT_EQ(line, "first");
    // Half a line is not a line: the limit ends the wait.
    const Clock::time_point t0 = Clock::now();
    EXPECT_EQ(child.ReadLine(line, 100), zcChildProcess::zREAD_TIMEOUT);
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(1000));
    ASSERT_TRUE(child.Write("ond\r\n\n", 1000));
    ASSERT_EQ(child.ReadLine(line, 5000), zcChildProcess::zREAD_LINE);
    EXPECT_EQ(line, "second\r");
    ASSERT_EQ(child.ReadLine(line, 5000), zcChildProcess::zREAD_LINE);
    EXPECT_EQ(line, "");
    child.CloseInput();
    EXPECT_EQ(child.ReadLine(line, 5000), zcChildProcess::zREAD_ENDED);
    EXPECT_TRUE(child.WaitForExit(5000));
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
        ASSERT_EQ(child.ReadLine(line, 5000), zcChildProcess::zREAD_LINE);
        EXPECT_EQ(line, a);
    }
    std::string line;
    EXPECT_EQ(child.ReadLine(line, 5000), zcChildProcess::zREAD_ENDED);
}

TEST(ChildProcess, CollectsTheErrorStreamAndTheExitStatus)
{
    zcChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start({"sh", "-c", "echo 'went wrong' >&2; echo out; exit 3"}, error)) << error;
    std::string line;
    ASSERT_EQ(child.ReadLine(line, 5000), zcChildProcess::zREAD_LINE);
    EXPECT_EQ(line, "out");
    EXPECT_EQ(child.ReadLine(line, 5000), zcChildProcess::zREAD_ENDED);
    ASSERT_TRUE(child.WaitForExit(5000));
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
    ASSERT_EQ(child.ReadLine(line, 20000), zcChildProcess::zREAD_LINE);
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
    ASSERT_TRUE(child.WaitForExit(5000));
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
    const Clock::time_point t0 = Clock::now();
    child.Kill();
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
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
    while (child.ReadLine(line, 5000) == zcChildProcess::zREAD_LINE)
        fds.push_back(line);
    ::close(fd);
    // The shell may hold one descriptor of its own while it runs ls (its script); ours is not there.
    for (const std::string& f : fds)
        EXPECT_TRUE(f == "0" || f == "1" || f == "2" || f == "10" || f == "255") << f;
    EXPECT_EQ(std::count(fds.begin(), fds.end(), std::to_string(fd)), fd <= 2 ? 1 : 0);
}

}  // namespace
