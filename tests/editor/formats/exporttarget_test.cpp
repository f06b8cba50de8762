// Export targets: which folders CreatePath asks for, the description, the failed-write list,
// the temporary target's last file (replace, append, clean-up) and the target choice.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/formats/exporttarget.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

// A disk target that records the folders it is asked for and fails for one of them.
struct RecordingTarget : CExportTargetDisk
{
    // Keeps the order of the calls and any repeats, which is what the CreatePath tests compare.
    std::vector<std::wstring> asked;
    std::wstring failFor;
    // Touches no disk, so the folder names in these tests are plain text. While failFor is empty,
    // every folder with a name succeeds.
    bool EnsureFolderExists(const std::wstring& folder) override
    {
        asked.push_back(folder);
        return folder != failFor;
    }
};

TEST(ExportTarget, CreatePathAsksEachNewFolderOnceFromTheShortest)
{
    RecordingTarget t;
    t.SetFolder("F");
    EXPECT_TRUE(t.CreatePath(L"a/b/c.xml"));
    // The last part, c.xml, is the file name and is not asked for. The target's own folder F comes
    // first, since the others lie inside it.
    EXPECT_EQ(t.asked, (std::vector<std::wstring>{L"F", L"F/a", L"F/a/b"}));
    t.asked.clear();
    EXPECT_TRUE(t.CreatePath(L"a/b/d.xml"));
    EXPECT_TRUE(t.asked.empty()) << "known folders are not asked for again";
    EXPECT_TRUE(t.CreatePath(L"a/e/f.xml"));
    // F and F/a are known from the first call, so only the new branch is asked for.
    EXPECT_EQ(t.asked, (std::vector<std::wstring>{L"F/a/e"}));
}

TEST(ExportTarget, CreatePathStopsAtTheFirstFailingFolder)
{
    RecordingTarget t;
    t.SetFolder("F");
    t.failFor = L"F/a";
    EXPECT_FALSE(t.CreatePath(L"a/b/c.xml"));
    // F/a/b is missing from the list because nothing below a failed folder is tried.
    EXPECT_EQ(t.asked, (std::vector<std::wstring>{L"F", L"F/a"}));
    t.asked.clear();
    t.failFor.clear();
    EXPECT_TRUE(t.CreatePath(L"a/b/c.xml"));
    // F succeeded in the first attempt and is remembered, so the second one resumes at F/a.
    EXPECT_EQ(t.asked, (std::vector<std::wstring>{L"F/a", L"F/a/b"})) << "the failed level was not remembered";
}

TEST(ExportTarget, CreatePathOfEmptyPathsAndBackslashes)
{
    RecordingTarget t;
    t.SetFolder("F");
    EXPECT_TRUE(t.CreatePath(L""));
    EXPECT_EQ(t.asked, (std::vector<std::wstring>{L"F"})) << "an empty path makes sure the folder exists";
    // This target has no folder set, so an empty path leaves nothing to ask for.
    RecordingTarget none;
    EXPECT_TRUE(none.CreatePath(L""));
    EXPECT_TRUE(none.asked.empty());
    EXPECT_TRUE(none.CreatePath(L"x\\y.xml"));
    EXPECT_TRUE(none.asked.empty()) << "only a slash separates";
}

TEST(ExportTarget, SettingsDescribeTheFolder)
{
    CExportTargetDisk fresh;
    EXPECT_EQ(fresh.GetSettings(), L"Settings:\nFolder:");
    // The chooser hands the folder back through its reference parameter and returns true to
    // accept. Returning false makes SetOptions fail and leaves the folder empty.
    CExportTargetDisk chosen([](std::wstring& f) {
        f = L"/srv/export \u00e9";
        return true;
    });
    ASSERT_TRUE(chosen.SetOptions());
    EXPECT_EQ(chosen.GetSettings(), L"Settings:\nFolder:/srv/export \u00e9");
    CExportTargetDisk cancelled([](std::wstring&) { return false; });
    EXPECT_FALSE(cancelled.SetOptions());
    EXPECT_EQ(cancelled.GetFolder(), "");
    EXPECT_FALSE(CExportTargetDisk().SetOptions()) << "no chooser, no folder";
}

struct TempDir
{
    // The process ID keeps test runs that go on at the same time out of each other's folder. Two
    // objects within one process would share it.
    fs::path path = fs::temp_directory_path() / ("zd_target_" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string.
std::string Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(ExportTarget, WritesFilesAndListsTheFailedOnes)
{
    TempDir dir;
    CExportTargetDisk t;
    t.SetFolder(dir.path.string());
    // The folders have to be made first: WriteFileInTarget does not create them, as the writes
    // into missing further down show.
    ASSERT_TRUE(t.CreatePath(L"sub/deeper/x.xml"));
    EXPECT_TRUE(t.WriteFileInTarget("sub/deeper/x.xml", "<a>\u00e9</a>", false));
    // The last argument chooses between appending (true) and replacing the file (false).
    EXPECT_TRUE(t.WriteFileInTarget("sub/deeper/x.xml", "<b/>", true));
    EXPECT_EQ(Read(dir.path / "sub/deeper/x.xml"), "<a>\u00e9</a><b/>");
    // The length 7 is needed to get the zero byte and the three letters after it into the string.
    // Built from the literal alone, it would already end at cut, and the check below would prove
    // nothing.
    EXPECT_TRUE(t.WriteFileInTarget("sub/deeper/x.xml", std::string("cut\0off", 7), false));
    EXPECT_EQ(Read(dir.path / "sub/deeper/x.xml"), "cut") << "written up to the first zero byte";
    EXPECT_EQ(t.GetNumErrors(), 0);

    EXPECT_FALSE(t.WriteFileInTarget("missing/x.xml", "x", false));
    EXPECT_FALSE(t.WriteFileInTarget("missing/y.xml", "y", false));
    ASSERT_EQ(t.GetNumErrors(), 2);
    EXPECT_EQ(t.GetError(0), L"Failed to create file [" + zFromUTF8(dir.path.string()) + L"/missing/x.xml]");
    EXPECT_EQ(t.GetError(1), L"Failed to create file [" + zFromUTF8(dir.path.string()) + L"/missing/y.xml]");
    // An index past the last error gives an empty text.
    EXPECT_EQ(t.GetError(2), L"");
}

TEST(ExportTarget, TemporaryTargetKeepsTheLastFileAndRemovesItAtTheEnd)
{
    // Both paths must outlive the target, because the files are checked after its destructor has
    // run.
    std::wstring last, other;
    {
        CExportTargetDiskTemp t;
        ASSERT_TRUE(t.SetOptions());
        const std::wstring folder = zFromUTF8(t.GetFolder());
        EXPECT_EQ(folder, zPathCombine(zGetPrivateTempFolder(), L"zedraExport"));
        struct stat st{};
        ASSERT_EQ(::stat(zToUTF8(zGetPrivateTempFolder()).c_str(), &st), 0);
        // The mask keeps only the permission bits; 0700 is read, write and enter for the owner
        // alone.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "no other user can enter the folder";

        EXPECT_TRUE(t.WriteFileInTarget("1.xml", "first", false));
        EXPECT_TRUE(t.WriteFileInTarget("1.xml", "second", false));
        EXPECT_EQ(t.GetLastContent(), "second") << "a name written again is replaced";
        EXPECT_EQ(Read(zToUTF8(t.GetLastPath())), "second");
        EXPECT_TRUE(t.WriteFileInTarget("1.xml", "+more", true));
        // After an append the last content is the whole file, not just the piece added.
        EXPECT_EQ(t.GetLastContent(), "second+more");
        EXPECT_EQ(Read(zToUTF8(t.GetLastPath())), "second+more");
        // Noted while 1.xml is still the last file. Writing 2.xml moves the target on, so the test
        // has to remove 1.xml itself.
        other = zPathCombine(folder, L"1.xml");
        EXPECT_TRUE(t.WriteFileInTarget("2.xml", "two", false));
        last = t.GetLastPath();
        EXPECT_EQ(last, zPathCombine(folder, L"2.xml"));
    }
    EXPECT_FALSE(zFileExists(last)) << "the last file is removed with the target";
    EXPECT_TRUE(zFileExists(other)) << "only the last one";
    zRmFile(other);
    {
        // No file was written here, so the destructor runs without a last path.
        CExportTargetDiskTemp never;
        never.SetOptions();
    }  // removes nothing
}

TEST(ExportTarget, DestroyedThroughTheBaseTheTemporaryTargetStillCleansUp)
{
    std::wstring last;
    {
        // Deleting through the base pointer reaches the derived clean-up only if the base
        // destructor is virtual.
        std::unique_ptr<CExportTarget> t = std::make_unique<CExportTargetDiskTemp>();
        ASSERT_TRUE(t->SetOptions());
        auto* temp = static_cast<CExportTargetDiskTemp*>(t.get());
        ASSERT_TRUE(temp->WriteFileInTarget("3.xml", "x", false));
        last = temp->GetLastPath();
        ASSERT_TRUE(zFileExists(last));
    }
    EXPECT_FALSE(zFileExists(last));
}

TEST(ExportTarget, TheChoiceIsTheLocalDiskWithoutAsking)
{
    int asked = 0;
    // The chooser is handed to the target and first called by SetOptions, which is why the count
    // is still 0 after the choice.
    auto t = zChooseExportTarget([&](std::wstring& f) {
        ++asked;
        f = L"/x";
        return true;
    });
    ASSERT_TRUE(t);
    EXPECT_EQ(asked, 0) << "choosing the target asks nothing";
    EXPECT_TRUE(dynamic_cast<CExportTargetDisk*>(t.get()));
    EXPECT_TRUE(t->SetOptions());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(t->Init());
    EXPECT_EQ(t->GetDefaultOutputFolderStructureLua(), L"");
}

}  // namespace
