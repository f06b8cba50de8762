// The corpus program's folders from its program file.
#include "corpus/shell/programpaths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Checks how the program's folders are worked out from the path of its program file. Each test
// lays out a tree below a temporary root, resolves the paths and compares them with that tree. The
// layouts cover data beside the program, data in the parent folder, and a log folder that cannot
// be used.
class CorpusPaths : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = fs::temp_directory_path() / ("zd_corpuspaths_" + std::to_string(getpid()));
        fs::remove_all(m_Root);
        fs::create_directories(m_Root / "app" / "bin");
    }
    void TearDown() override
    {
        fs::permissions(m_Root, fs::perms::owner_all);
        fs::remove_all(m_Root);
    }
    // The program file itself is not created; the resolver works from its path and the folders
    // around it.
    std::wstring Program() const { return (m_Root / "app" / "bin" / "zdcorpus").wstring(); }
    fs::path m_Root;
};

TEST_F(CorpusPaths, DataBesideTheProgramKeepsItsFolder)
{
    fs::create_directories(m_Root / "app" / "bin" / "Data");
    fs::create_directories(m_Root / "app" / "Data");
    // Data exists both beside the program and in the parent folder, and the one beside the program
    // wins.
    const zsCorpusPaths p = zResolveCorpusPaths(Program(), L"zdCorpus", (m_Root / "data").wstring());
    EXPECT_EQ(fs::path(p.sAppPath), m_Root / "app" / "bin");
    EXPECT_EQ(fs::path(p.sExecPath), m_Root / "app" / "bin");
    EXPECT_EQ(fs::path(p.sAppDataPath), m_Root / "app" / "bin" / "Data" / "zdCorpus");
    EXPECT_EQ(fs::path(p.sLogFilename), m_Root / "data" / "zdCorpus" / "Log64.txt");
    // The test did not make this folder, so resolving the paths has created it for the log.
    EXPECT_TRUE(fs::is_directory(m_Root / "data" / "zdCorpus"));
}

TEST_F(CorpusPaths, DataOnlyInTheParentMovesTheAppPathButNotTheExecPath)
{
    fs::create_directories(m_Root / "app" / "Data");
    fs::create_directories(m_Root / "LibraryData");
    const zsCorpusPaths p = zResolveCorpusPaths(Program(), L"zdConvert", (m_Root / "data").wstring());
    EXPECT_EQ(fs::path(p.sAppPath), m_Root / "app");
    EXPECT_EQ(fs::path(p.sExecPath), m_Root / "app" / "bin");
    EXPECT_EQ(fs::path(p.sDataPath), m_Root / "app" / "Data");
    EXPECT_EQ(fs::path(p.sAppDataPath), m_Root / "app" / "Data" / "zdConvert");
    // Paths are compared as written, without resolving "..", so the expected path must contain it
    // too.
    EXPECT_EQ(fs::path(p.sLibDataPath), m_Root / "app" / ".." / "LibraryData");
}

TEST_F(CorpusPaths, TheLogFallsBackToTheProgramFolder)
{
    // No per-user folder known, then one where the log folder cannot be made (a file is in the way).
    std::ofstream(m_Root / "blocked") << "x";
    // An empty path stands for an unknown user folder. In the second round "blocked" is a regular
    // file, so no folder can be created below it.
    for (const fs::path& userData : {fs::path(), m_Root / "blocked"}) {
        const zsCorpusPaths p = zResolveCorpusPaths(Program(), L"zdCorpus", userData.wstring());
        EXPECT_EQ(fs::path(p.sLogFilename), m_Root / "app" / "bin" / "Log64.txt") << userData;
        // There is no LibraryData folder in this tree, so the library path falls back to the data
        // path.
        EXPECT_EQ(fs::path(p.sLibDataPath), fs::path(p.sDataPath));
    }
}

}  // namespace
