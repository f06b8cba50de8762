/*
 * Checks the text stored for a recently used document and the menu label made from it.
 * zRecentEntryText joins a tag and a data source with a bar; zRecentMenuLabel numbers, escapes and
 * shortens such an entry. Some cases need real files in the temporary folder, because a relative
 * path is made absolute only if the file exists.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "editor/shell/recentlist.h"

namespace fs = std::filesystem;

namespace {

TEST(RecentEntry, ExistingRelativeFileBecomesAbsoluteAndNormal)
{
    const fs::path dir = fs::temp_directory_path() / "zd_recent_entry";
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "d.zddict") << "x";
    const fs::path old = fs::current_path();
    fs::current_path(dir / "sub");
    const std::wstring entry = zRecentEntryText(L"zddict", L"../d.zddict", true);
    // Restored before the checks and the clean-up, so that the process does not stay in a folder
    // about to be deleted.
    fs::current_path(old);
    EXPECT_EQ(entry, L"zddict|" + (dir / "d.zddict").lexically_normal().wstring());
    fs::remove_all(dir);
}

TEST(RecentEntry, FileNamesOutsideASCIIAreKept)
{
    // The test runs under the "C" locale, where a wide path outside ASCII has no narrow form.
    const fs::path dir = fs::temp_directory_path() / "zd_recent_entry_utf8";
    fs::create_directories(dir);
    std::ofstream(dir / "caf\xC3\xA9 #1.zddict") << "x";
    const std::string narrow = dir.string();  // ASCII: the system's temporary folder
    const std::wstring wide = std::wstring(narrow.begin(), narrow.end()) + L"/caf\u00e9 #1.zddict";
    EXPECT_EQ(zRecentEntryText(L"zddict", wide, true), L"zddict|" + wide);
    fs::remove_all(dir);
}

// An empty source gives an empty entry, not a bare "zddict|".
TEST(RecentEntry, KeepsTextOfMissingFilesAndOfNonFileSources)
{
    EXPECT_EQ(zRecentEntryText(L"zddict", L"no/such.zddict", true), L"zddict|no/such.zddict");
    EXPECT_EQ(zRecentEntryText(L"odbc", L"DSN=x", false), L"odbc|DSN=x");
    EXPECT_EQ(zRecentEntryText(L"zddict", L"", true), L"");
}

// Two forms are covered: a PWD part of a connection string, and a password between the colon and
// the question mark after a user name.
TEST(RecentEntry, NeverStoresAPassword)
{
    EXPECT_EQ(zRecentEntryText(L"odbc", L"DSN=x;PWD=secret", false), L"odbc|DSN=x");
    EXPECT_EQ(zRecentEntryText(L"zddict", L"anna:secret?/x.zddict", true), L"zddict|anna?/x.zddict");
}

// The index counts from 0, the number shown in the label from 1.
struct LabelCase
{
    int index;
    std::wstring entry;
    std::wstring label;
};

class RecentLabel : public ::testing::TestWithParam<LabelCase>
{
};

TEST_P(RecentLabel, Shown)
{
    EXPECT_EQ(zRecentMenuLabel(GetParam().index, GetParam().entry), GetParam().label);
}

// An ampersand in the entry is doubled so that the menu shows it. In the last case the tag (6),
// the bar, "b" and 61 letters make 69 characters; the last 65 are "ct|b" and the 61 letters.
INSTANTIATE_TEST_SUITE_P(
    Labels, RecentLabel,
    ::testing::Values(LabelCase{0, L"zddict|/a.zddict", L"&1. zddict|/a.zddict"},
                      LabelCase{8, L"zddict|/a.zddict", L"&9. zddict|/a.zddict"},
                      // From the tenth entry on there is no accelerator.
                      LabelCase{9, L"zddict|/a.zddict", L"zddict|/a.zddict"},
                      LabelCase{0, L"zddict|/R&D.zddict", L"&1. zddict|/R&&D.zddict"},
                      // 68 characters are shown whole, 69 are shortened to the tag and the last 65.
                      LabelCase{9, L"zddict|" + std::wstring(61, L'a'), L"zddict|" + std::wstring(61, L'a')},
                      LabelCase{9, L"zddict|b" + std::wstring(61, L'a'), L"zddict|...ct|b" + std::wstring(61, L'a')}));

}  // namespace
