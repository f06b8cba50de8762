/*
 * Checks that the program finds its own executable and then its Data folder, which may lie beside
 * the executable or, if the caller accepts it, one level above. The lookup takes the executable's
 * folder as an argument, so the fixture can build each layout in a temporary tree.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A private temporary folder removed with the fixture.
class FoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "zdfoldersXXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_root = tmpl;
        // Stands in for the executable's folder, with m_root as its parent.
        fs::create_directories(m_root / "bin");
    }
    void TearDown() override { fs::remove_all(m_root); }
    fs::path m_root;
};

} // namespace

TEST(ExecutablePath, NamesTheRunningTestBinary)
{
    fs::path exe = zGetExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(exe.is_absolute());
    // Ties the test to the name of its binary: renaming the build target means changing this too.
    EXPECT_EQ(exe.filename(), "test_platform");
}

TEST_F(FoldersTest, DataFolderLookup)
{
    struct Case {
        const char* name;
        bool besideExists;
        bool aboveExists;
        bool acceptParent;
        const char* expect; // relative to the root, "" for none
    };
    // With Data only above bin, acceptParent decides: false finds nothing, true finds Data in the
    // root. When both exist, the one beside wins even though the parent is accepted.
    const Case cases[] = {
        {"beside wins", true, true, true, "bin/Data"},
        {"beside only", true, false, false, "bin/Data"},
        {"above refused in the editor", false, true, false, ""},
        {"above accepted in the reader", false, true, true, "Data"},
        {"neither", false, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one root, so folders made for the previous case must go first.
        fs::remove_all(m_root / "bin" / "Data");
        fs::remove_all(m_root / "Data");
        if (c.besideExists)
            fs::create_directories(m_root / "bin" / "Data");
        if (c.aboveExists)
            fs::create_directories(m_root / "Data");
        fs::path found = zFindDataFolder(m_root / "bin", c.acceptParent);
        if (*c.expect)
            EXPECT_EQ(found, m_root / c.expect);
        else
            EXPECT_TRUE(found.empty());
    }
}

TEST_F(FoldersTest, AFileNamedDataIsNotAFolder)
{
    // Creates an empty regular file with the expected name; existing is not enough, it must be a
    // directory.
    std::FILE* f = std::fopen((m_root / "bin" / "Data").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(zFindDataFolder(m_root / "bin", false).empty());
}
