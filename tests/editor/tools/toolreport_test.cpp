/*
 * Checks that a tool report lands in the requested folder, or in the private temporary folder when
 * the name is taken or the folder is unwritable. Each test works in its own scratch folder and
 * judges the writer by the path it returns, in two tests also by the bytes on disk.
 */
#include "editor/tools/toolreport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace {

namespace fs = std::filesystem;

// Reads raw bytes, so the comparison covers the encoding too; a file that cannot be opened gives
// an empty string.
std::string Read(const std::wstring& path) {
  std::ifstream in(zToUTF8(path), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ToolReport : public ::testing::Test {
protected:
  // Process id and test name keep parallel runs and tests apart.
  fs::path dir = fs::temp_directory_path() / ("toolreport-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Only clears leftovers; a test that needs the folder creates it itself.
  void SetUp() override { fs::remove_all(dir); }
  void TearDown() override {
    std::error_code ec;
    // Gives back the write permission one test takes away, since entries in a read-only folder
    // cannot be deleted.
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
  }
};

// A missing folder is made; the text arrives as UTF-8 (Greek and Han included).
TEST_F(ToolReport, WritesANewFileInAFolderItMakes) {
  fs::create_directories(dir);
  std::wstring error;
  const std::wstring text = L"ref=\u03bf\u03b9\u03ba\u03af\u03b1 => ADDED\nref=\u623f\u5b50 => NO_MATCHES\n";
  const std::wstring path = zWriteToolReport(zFromUTF8((dir / "Docs").string()), L"Report a.txt", text, error);
  EXPECT_EQ(path, zFromUTF8((dir / "Docs" / "Report a.txt").string())) << error;
  EXPECT_EQ(Read(path), zToUTF8(text));
}

// A file of that name is never overwritten: the report goes to the private temporary folder.
TEST_F(ToolReport, AnExistingNameIsLeftAloneAndTheReportGoesToTheTemporaryFolder) {
  fs::create_directories(dir);
  { std::ofstream(dir / "Report.txt") << "someone else's"; }
  std::wstring error;
  const std::wstring path = zWriteToolReport(zFromUTF8(dir.string()), L"Report.txt", L"mine", error);
  ASSERT_FALSE(path.empty()) << error;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(path.rfind(zGetPrivateTempFolder(), 0), 0u) << zToUTF8(path);
  EXPECT_EQ(Read(path), "mine");
  EXPECT_EQ(Read(zFromUTF8((dir / "Report.txt").string())), "someone else's");
}

// An unwritable folder also falls back.
TEST_F(ToolReport, AnUnwritableFolderFallsBack) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  std::wstring error;
  const std::wstring path = zWriteToolReport(zFromUTF8(dir.string()), L"R.txt", L"x", error);
  EXPECT_EQ(path.rfind(zGetPrivateTempFolder(), 0), 0u);
}

// The name carries date and time without colons.
TEST_F(ToolReport, TheNameHasDateAndTimeWithoutColons) {
  const std::wstring name = zToolReportName(L"ResolveReferences");
  EXPECT_EQ(name.find(L':'), std::wstring::npos);
  EXPECT_EQ(name.rfind(L"ResolveReferences 20", 0), 0u);
  // Only the length counts: 17 + 1 + 10 + 1 + 8 + 4 = 41 characters.
  EXPECT_EQ(name.size(), std::wstring(L"ResolveReferences 2026-12-19 21-08-33.txt").size());
}

}  // namespace
