#include "platform/shellopen.h"

#include "envguard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Puts a fake "xdg-open" first on PATH that writes each argument it receives on its own line.
class ShellOpenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::path script = m_tmp.Path() / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                              << (m_tmp.Path() / "out.tmp").string() << "\"\nmv \""
                              << (m_tmp.Path() / "out.tmp").string() << "\" \""
                              << (m_tmp.Path() / "out").string() << "\"\n";
        fs::permissions(script, fs::perms::owner_all);
        m_env.Set("PATH", m_tmp.Path().string() + ":/usr/bin:/bin");
    }

    // The fake opener's record, once it has finished (waits for the child, not for speed).
    std::string WaitForOutput()
    {
        for (int i = 0; i < 6000 && !fs::exists(m_tmp.Path() / "out"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(m_tmp.Path() / "out");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    TempFolder m_tmp;
    ScopedEnv m_env;
};

} // namespace

TEST_F(ShellOpenTest, TargetArrivesAsOneLiteralArgument)
{
    const std::wstring target = L"/tmp/a folder/x; rm -rf ~ $(id) `id` \"q\" '\u00e9\u20ac'";
    ASSERT_TRUE(zShellExecuteW(target));
    EXPECT_EQ(WaitForOutput(), "/tmp/a folder/x; rm -rf ~ $(id) `id` \"q\" '\xc3\xa9\xe2\x82\xac'\n");
}

TEST_F(ShellOpenTest, RefusesWhatCannotBeOpenedSafely)
{
    EXPECT_FALSE(zShellExecuteW(L""));
    EXPECT_FALSE(zShellExecuteW(L"--help"));
    EXPECT_FALSE(zShellExecuteW(L"-x"));
    m_env.Set("PATH", (m_tmp.Path() / "nothing-here").string());
    EXPECT_FALSE(zShellExecuteW(L"/tmp"));
}

TEST_F(ShellOpenTest, SpawnPassesEveryArgument)
{
    fs::path script = m_tmp.Path() / "xdg-open";
    ASSERT_TRUE(zSpawnDetached({script.string(), "a b", "", "c"}));
    EXPECT_EQ(WaitForOutput(), "a b\n\nc\n");
    EXPECT_FALSE(zSpawnDetached({}));
}

// An opened program (a browser, say) may run long after the editor: it gets none of the editor's
// descriptors, or it would keep the editor's files, locks and listening sockets.
TEST_F(ShellOpenTest, SpawnedProgramsKeepNoDescriptorOfTheProgram)
{
    const fs::path kept = m_tmp.Path() / "kept";
    std::ofstream(kept) << "x";
    const int fd = ::open(kept.c_str(), O_RDONLY);  // without O_CLOEXEC, as libraries do
    ASSERT_GE(fd, 3);
    const fs::path lister = m_tmp.Path() / "lister";
    std::ofstream(lister) << "#!/bin/sh\nls /proc/$$/fd > \"" << (m_tmp.Path() / "out.tmp").string() << "\"\nmv \""
                          << (m_tmp.Path() / "out.tmp").string() << "\" \"" << (m_tmp.Path() / "out").string() << "\"\n";
    fs::permissions(lister, fs::perms::owner_all);
    ASSERT_TRUE(zSpawnDetached({lister.string()}));
    const std::string listed = WaitForOutput();
    ::close(fd);
    ASSERT_FALSE(listed.empty());
    std::istringstream in(listed);
    for (std::string n; in >> n;)
        EXPECT_NE(n, std::to_string(fd)) << listed;
}

// A program started in a folder runs there; the program's own working folder stays as it was.
TEST_F(ShellOpenTest, SpawnInAFolderLeavesTheProgramsWorkingFolder)
{
    const fs::path folder = m_tmp.Path() / "a folder";
    fs::create_directories(folder);
    const fs::path pwd = m_tmp.Path() / "pwd";
    std::ofstream(pwd) << "#!/bin/sh\npwd -P > \"" << (m_tmp.Path() / "out.tmp").string() << "\"\nmv \""
                       << (m_tmp.Path() / "out.tmp").string() << "\" \"" << (m_tmp.Path() / "out").string() << "\"\n";
    fs::permissions(pwd, fs::perms::owner_all);
    const fs::path before = fs::current_path();
    ASSERT_TRUE(zSpawnDetached({pwd.string()}, folder.string()));
    EXPECT_EQ(WaitForOutput(), fs::canonical(folder).string() + "\n");
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_FALSE(zSpawnDetached({pwd.string()}, (m_tmp.Path() / "no such folder").string()));
}
