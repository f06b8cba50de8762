/*
 * Checks how the corpus program is located and started, with small shell scripts in a temporary
 * folder in place of the real one. The fixture points the global program folder and the stored
 * path option at that folder before each test, then restores the folder and empties the option. A
 * launched script runs in its own process, so a test learns what the script received by polling
 * for the marker file it leaves.
 */
#include "Shared/corpuslaunch/corpuslaunch.h"

#include "Shared/options/options.h"
#include "quendle/base/globals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class CorpusLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side apart. Tests of one process
        // share the folder, so leftovers are removed before it is used.
        m_Root = fs::temp_directory_path() / ("corpuslaunch-" + std::to_string(::getpid()));
        fs::remove_all(m_Root);
        fs::create_directories(m_Root / "app");
        m_SavedAppPath = g_sAppPath;
        g_sAppPath = (m_Root / "app").wstring();
        zGetOptions()->SetString(zCORPUS_PATH_GROUP, zCORPUS_PATH_KEY, L"");
    }
    void TearDown() override
    {
        zGetOptions()->SetString(zCORPUS_PATH_GROUP, zCORPUS_PATH_KEY, L"");
        g_sAppPath = m_SavedAppPath;
        fs::remove_all(m_Root);
    }
    // A stand-in program that records its argument count and arguments in `marker`.
    fs::path StandIn(const fs::path& at, const fs::path& marker)
    {
        fs::create_directories(at.parent_path());
        // The script writes a .tmp file and renames it, because WaitForFile reads as soon as the
        // marker exists and could otherwise catch it still empty.
        std::ofstream(at) << "#!/bin/sh\necho \"$#:$*\" > '" << marker.string() << ".tmp'\nmv '"
                          << marker.string() << ".tmp' '" << marker.string() << "'\n";
        fs::permissions(at, fs::perms::owner_all);
        return at;
    }
    static std::string WaitForFile(const fs::path& p)
    {
        // Waits at most 12000 x 10 ms, or 120 s. If the marker never appears, the result is an
        // empty string and the caller's comparison fails.
        for (int i = 0; i < 12000 && !fs::exists(p); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path m_Root;
    std::wstring m_SavedAppPath;
};

TEST_F(CorpusLaunch, FindsTheProgramBesideTheEditorFirst)
{
    struct {
        const char* name;
        bool beside, sibling;
        std::wstring expected;  // relative to the program folder
    } cases[] = {
        {"both", true, true, L"/zdcorpus"},
        {"sibling only", false, true, L"/../zdcorpus/zdcorpus"},
        {"beside only", true, false, L"/zdcorpus"},
        {"neither", false, false, L""},
    };
    for (const auto& c : cases) {
        fs::remove(m_Root / "app" / "zdcorpus");
        fs::remove_all(m_Root / "zdcorpus");
        if (c.beside)
            StandIn(m_Root / "app" / "zdcorpus", m_Root / "unused");
        if (c.sibling)
            StandIn(m_Root / "zdcorpus" / "zdcorpus", m_Root / "unused");
        EXPECT_EQ(FindPath_zdCorpus(), c.expected.empty() ? L"" : g_sAppPath + c.expected) << c.name;
    }
}

TEST_F(CorpusLaunch, StartsTheConfiguredProgramWithoutArguments)
{
    const fs::path marker = m_Root / "started";
    // The space in the folder name shows that the path reaches the system as one piece.
    const fs::path prog = StandIn(m_Root / "stand in" / "corpus", marker);
    zGetOptions()->SetString(zCORPUS_PATH_GROUP, zCORPUS_PATH_KEY, prog.wstring());
    EXPECT_EQ(FindPath_zdCorpus(), prog.wstring());
    ASSERT_TRUE(zLaunch_zdCorpus());
    // The script prints its argument count, a colon and the arguments, so a start without
    // arguments gives "0:".
    EXPECT_EQ(WaitForFile(marker), "0:\n");
}

TEST_F(CorpusLaunch, StartsTheSiblingFolderProgram)
{
    const fs::path marker = m_Root / "sibling-started";
    StandIn(m_Root / "zdcorpus" / "zdcorpus", marker);
    ASSERT_TRUE(zLaunch_zdCorpus());
    EXPECT_EQ(WaitForFile(marker), "0:\n");
}

TEST_F(CorpusLaunch, RefusesWhenMissingOrNotExecutable)
{
    EXPECT_FALSE(zLaunch_zdCorpus());  // nothing installed
    zGetOptions()->SetString(zCORPUS_PATH_GROUP, zCORPUS_PATH_KEY, (m_Root / "absent").wstring());
    EXPECT_EQ(FindPath_zdCorpus(), L"");
    EXPECT_FALSE(zLaunch_zdCorpus());
    const fs::path plain = m_Root / "plain";
    std::ofstream(plain) << "not a program";
    // This file exists but has no execute permission, so finding it is not enough for a launch.
    fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
    zGetOptions()->SetString(zCORPUS_PATH_GROUP, zCORPUS_PATH_KEY, plain.wstring());
    EXPECT_FALSE(zLaunch_zdCorpus());
}

}  // namespace
