// Where a browsed media file lies relative to the sound folder, and copying it there.
#include "editor/entry/attributemedia.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a directory tree of its own, so a file one test writes or copies is not there
// for the next. "sounds" stands for the sound folder and "elsewhere" for a place the user browses
// in.
class MediaFiles : public ::testing::Test {
protected:
  fs::path root;
  void SetUp() override
  {
    // The process id keeps two runs at the same time apart, and the test name keeps the tests of
    // one run apart.
    root = fs::temp_directory_path() / ("zd_media_" + std::to_string(::getpid()) +
                                        "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed never reached TearDown. A bell.wav left in "sounds" would turn a first
    // copy into a clash of names.
    fs::remove_all(root);
    fs::create_directories(root / "sounds");
    fs::create_directories(root / "elsewhere");
  }
  void TearDown() override { fs::remove_all(root); }
  // The stream is a temporary, so the file is closed when the statement ends and the code under
  // test finds all the bytes.
  static void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  static std::string Read(const fs::path& p)
  {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::wstring W(const fs::path& p) { return p.wstring(); }
};

TEST_F(MediaFiles, PlaceRelativeToTheSoundFolder)
{
  const std::wstring folder = W(root / "sounds");
  EXPECT_EQ(zMediaPlace(W(root / "sounds" / "a.wav"), folder), zeMediaPlace::InFolder);
  EXPECT_EQ(zMediaPlace(W(root / "sounds" / "a.wav"), folder + L"/"), zeMediaPlace::InFolder);
  // This spells the first path with a detour through "..", so comparing the parent folders as
  // plain text would not be enough.
  EXPECT_EQ(zMediaPlace(W(root / "elsewhere" / ".." / "sounds" / "a.wav"), folder), zeMediaPlace::InFolder);
  // Only files directly in the folder count as InFolder; one level further down is already
  // outside.
  EXPECT_EQ(zMediaPlace(W(root / "sounds" / "sub" / "a.wav"), folder), zeMediaPlace::OutsideFolder);
  EXPECT_EQ(zMediaPlace(W(root / "elsewhere" / "a.wav"), folder), zeMediaPlace::OutsideFolder);
  EXPECT_EQ(zMediaPlace(W(root / "a.wav"), L""), zeMediaPlace::NoFolder);
}

TEST_F(MediaFiles, CopyPutsTheFileThereOnce)
{
  Write(root / "elsewhere" / "bell.wav", "RIFF-bell");
  std::wstring error;
  ASSERT_TRUE(zCopyMediaIntoFolder(W(root / "elsewhere" / "bell.wav"), W(root / "sounds"), error)) << zToUTF8(error);
  EXPECT_EQ(Read(root / "sounds" / "bell.wav"), "RIFF-bell");
  // The same file again is fine; a different one of that name is refused and nothing changes.
  EXPECT_TRUE(zCopyMediaIntoFolder(W(root / "elsewhere" / "bell.wav"), W(root / "sounds"), error));
  // The clash needs a second file with the same name but other bytes, hence another source
  // directory.
  fs::create_directories(root / "other");
  Write(root / "other" / "bell.wav", "RIFF-other");
  EXPECT_FALSE(zCopyMediaIntoFolder(W(root / "other" / "bell.wav"), W(root / "sounds"), error));
  EXPECT_FALSE(error.empty());
  // Reading the bytes back shows that the refused copy neither replaced nor truncated the first
  // file.
  EXPECT_EQ(Read(root / "sounds" / "bell.wav"), "RIFF-bell");
}

TEST_F(MediaFiles, CopyFailuresSayWhy)
{
  std::wstring error;
  EXPECT_FALSE(zCopyMediaIntoFolder(W(root / "elsewhere" / "missing.wav"), W(root / "sounds"), error));
  EXPECT_NE(error.find(L"cannot be read"), std::wstring::npos);
  // A missing sound folder is created.
  Write(root / "elsewhere" / "x.ogg", "OggS");
  // Neither "new" nor "new/sounds" exists yet, so the copy has to create both levels.
  ASSERT_TRUE(zCopyMediaIntoFolder(W(root / "elsewhere" / "x.ogg"), W(root / "new" / "sounds"), error));
  EXPECT_EQ(Read(root / "new" / "sounds" / "x.ogg"), "OggS");
}

TEST(MediaFilter, ByDefaultType)
{
  EXPECT_NE(zMediaFileFilter(ATTRDEF_IMAGEFILE).find(L"*.webp"), std::wstring::npos);
  EXPECT_NE(zMediaFileFilter(ATTRDEF_VIDEOFILE).find(L"*.mp4"), std::wstring::npos);
  EXPECT_NE(zMediaFileFilter(ATTRDEF_SOUNDFILE).find(L"*.ogg"), std::wstring::npos);
  const std::wstring f = zMediaFileFilter(ATTRDEF_SOUNDFILE);
  // The filter has to end with the pattern for all files, so a file with an unlisted extension can
  // still be picked.
  EXPECT_EQ(f.substr(f.size() - 4), L"|*.*");
  EXPECT_TRUE(zIsMediaAttribute(ATTRDEF_SOUNDFILE) && zIsMediaAttribute(ATTRDEF_VIDEOFILE));
  EXPECT_FALSE(zIsMediaAttribute(ATTRDEF_HYPERLINK));
}

} // namespace
