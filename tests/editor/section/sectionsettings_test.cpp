// The configuration group of a section's settings and the stored forms of the selection and the
// recent entries.
#include "editor/section/sectionsettings.h"

#include <gtest/gtest.h>

#include <wx/fileconf.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Shared/recent/recent.h"

namespace
{
namespace fs = std::filesystem;

TEST(SectionSettings, GroupNamesTheDataSourceAndTheSection)
{
    // One name is used for both paths, and the group path must be the data source's own path with
    // the section ID appended, so whatever removes a data source's group also covers its sections.
    const std::wstring path = zSectionSettingsPath(L"D:\\Dict\\my file.zddict", 5);
    const std::wstring base = zPerDatasourceSettingsPath(L"D:\\Dict\\my file.zddict");
    EXPECT_EQ(path, base + L"/SectionID5") << "inside the data source's group";
    // The form sections have stored their settings under: the readable name, "_" and 8 hex digits.
    const std::wstring readable = L"/PerDatasource/D__Dict_my_file_zddict_";
    // Each of ":", "\", space and "." in the name becomes "_", so "D:\Dict\my file.zddict" reads
    // "D__Dict_my_file_zddict"; one more "_" separates it from the digits. An rfind that starts at
    // 0 can match only at the very beginning.
    ASSERT_EQ(path.rfind(readable, 0), 0u);
    const std::wstring rest = path.substr(readable.size());
    // The rest must be 19 characters long: 8 digits and the 11 of "/SectionID5". This is an ASSERT
    // because substr(8) below throws when the string is shorter than 8.
    ASSERT_EQ(rest.size(), 8u + std::wstring(L"/SectionID5").size());
    EXPECT_EQ(rest.substr(8), L"/SectionID5");
    // npos means that no character outside the set was found, so all eight are lower-case hex
    // digits. A change in their number or case would give existing users new, empty groups.
    EXPECT_EQ(rest.substr(0, 8).find_first_not_of(L"0123456789abcdef"), std::wstring::npos);

    // The same name always gives the same group; sections of one data source differ by the ID.
    EXPECT_EQ(zSectionSettingsPath(L"D:\\Dict\\my file.zddict", 5), path);
    EXPECT_NE(zSectionSettingsPath(L"D:\\Dict\\my file.zddict", 6), path);
}

TEST(SectionSettings, NamesDifferingOnlyInPunctuationGetTheirOwnGroups)
{
    EXPECT_NE(zSectionSettingsPath(L"a-b.zddict", 1), zSectionSettingsPath(L"a_b zddict", 1));
    // The dot becomes "_" in the readable part, so both names read the same there. Only the 8 hex
    // digits can keep the groups apart, which means they must come from the name before its signs
    // are replaced.
    EXPECT_NE(zSectionSettingsPath(L"/d/x.zddict", 1), zSectionSettingsPath(L"/d/x_zddict", 1));
}

TEST(SectionSettings, CredentialsNeitherReachNorChangeTheGroup)
{
    // The password stands between ":" and "?". A different password, or none at all, must give the
    // same group, so it has to be dropped before the hex digits are computed and not just from the
    // readable part.
    const std::wstring withPassword = zSectionSettingsPath(L"anna:s3cretPW?/data/dict.zddict", 3);
    EXPECT_EQ(withPassword, zSectionSettingsPath(L"anna:otherPW?/data/dict.zddict", 3));
    EXPECT_EQ(withPassword, zSectionSettingsPath(L"anna?/data/dict.zddict", 3));
    EXPECT_EQ(withPassword.find(L"s3cret"), std::wstring::npos);
    // An ODBC name carries its password in a PWD= field instead, so this form needs its own
    // handling.
    EXPECT_EQ(zSectionSettingsPath(L"odbc|DSN=dict;UID=bob;PWD=s3cretPW;", 1).find(L"s3cret"), std::wstring::npos);
}

// Gives each test a real store file in a directory of its own, so that what reached the disk can
// be checked apart from what the store holds in memory.
class SectionSettingsGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process ID keeps test processes that run at the same time out of each other's store.
        m_Dir = fs::temp_directory_path() / ("zd_sectionsettings_" + std::to_string(::getpid()));
        fs::create_directories(m_Dir);
        m_File = m_Dir / "store.conf";
    }
    // Runs after the test body, so the stores opened there are already destroyed and cannot write
    // the file again after it is removed.
    void TearDown() override { fs::remove_all(m_Dir); }
    // Each call builds a new store that parses the file afresh, so a second one sees nothing but
    // what the first has written to disk. With the local file flag alone no system-wide file mixes
    // in.
    std::unique_ptr<wxFileConfig> Open()
    {
        return std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, wxString(m_File.wstring()),
                                              wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    }
    std::string FileText()
    {
        std::ifstream in(m_File);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path m_Dir;
    fs::path m_File;
};

TEST_F(SectionSettingsGroupTest, WritesAreFlushedAndReadBackWithoutMovingThePath)
{
    const std::wstring path = zSectionSettingsPath(L"/data/dict.zddict", 7);
    {
        auto config = Open();
        // A path other than the root makes a lost or unrestored path visible in the GetPath check
        // below.
        config->SetPath("/Elsewhere");
        zcSectionSettingsGroup group(config.get(), path);
        EXPECT_TRUE(group.IsActive());
        // A new group gives the defaults.
        EXPECT_TRUE(group.ReadBool(L"SearchRegEx", true));
        EXPECT_EQ(group.ReadInt(L"MaxPreviewEntries", 100), 100);
        EXPECT_EQ(group.ReadString(L"MRU", L"x"), L"x");
        // The values written differ from the defaults passed when they are read again: false
        // against true, 250 against 100. A read that fell back to its default would therefore fail
        // the test.
        group.WriteBool(L"SearchRegEx", false);
        group.WriteInt(L"MaxPreviewEntries", 250);
        group.WriteString(L"MRU", L"4,5");
        EXPECT_EQ(config->GetPath(), "/Elsewhere");
        // Flushed at once: the file holds the values while the store is still open.
        const std::string text = FileText();
        EXPECT_NE(text.find("MaxPreviewEntries=250"), std::string::npos) << text;
        EXPECT_NE(text.find("MRU=4,5"), std::string::npos) << text;
    }
    // The first store went out of scope at the brace above; this one knows the values from the
    // file alone.
    auto config = Open();
    zcSectionSettingsGroup group(config.get(), path);
    EXPECT_FALSE(group.ReadBool(L"SearchRegEx", true));
    EXPECT_EQ(group.ReadInt(L"MaxPreviewEntries", 100), 250);
    EXPECT_EQ(group.ReadString(L"MRU"), L"4,5");
    // Another section of the same data source has its own keys.
    zcSectionSettingsGroup other(config.get(), zSectionSettingsPath(L"/data/dict.zddict", 8));
    // Section 8 shares the data source's group with section 7 but not its subgroup, so the "MRU"
    // written for 7 must not show through.
    EXPECT_EQ(other.ReadString(L"MRU"), L"");
}

TEST_F(SectionSettingsGroupTest, AGroupWithoutStoreOrPathReadsDefaultsAndWritesNothing)
{
    zcSectionSettingsGroup noStore(nullptr, L"/PerDatasource/x/SectionID1");
    EXPECT_FALSE(noStore.IsActive());
    // A write without a store must do nothing and must not touch the null pointer; the read that
    // follows gives the caller's default, 9, and not the 3.
    noStore.WriteInt(L"K", 3);
    EXPECT_EQ(noStore.ReadInt(L"K", 9), 9);

    auto config = Open();
    // An empty path must not be taken for the root of the store. The Exists check below would find
    // "/Selected" there if it were.
    zcSectionSettingsGroup noPath(config.get(), L"");
    EXPECT_FALSE(noPath.IsActive());
    noPath.WriteString(L"Selected", L"12");
    EXPECT_EQ(noPath.ReadString(L"Selected", L"none"), L"none");
    EXPECT_FALSE(config->Exists("/Selected"));
}

TEST(SectionSettings, SelectedEntryText)
{
    // ID 0 means that no entry is selected. It is stored as empty text, and empty text reads back
    // as 0.
    EXPECT_EQ(zFormatSelectedEntryID(0), L"");
    EXPECT_EQ(zFormatSelectedEntryID(1234), L"1234");
    EXPECT_EQ(zParseSelectedEntryID(L"1234"), 1234u);
    EXPECT_EQ(zParseSelectedEntryID(L""), 0u);
    EXPECT_EQ(zParseSelectedEntryID(L"abc"), 0u);
}

TEST(SectionSettings, RecentEntriesText)
{
    EXPECT_EQ(zJoinRecentEntryIDs({}), L"");
    EXPECT_EQ(zJoinRecentEntryIDs({5, 7, 9}), L"5,7,9");
    // A row without an entry adds only its separator (none while the text is still empty).
    EXPECT_EQ(zJoinRecentEntryIDs({0, 5, 0, 7}), L"5,,7");

    struct Case
    {
        std::wstring text;
        std::vector<uint32_t> ids;
    };
    // Pieces that are empty, not a number or 0 are dropped, and a repeated ID keeps its first
    // place: "7,5,7,5" gives 7, 5.
    const Case cases[] = {
        {L"", {}},
        {L"5,7,9", {5, 7, 9}},
        {L"5,,7", {5, 7}},
        {L"7,5,7,5", {7, 5}},
        {L"x,0,3", {3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zSplitRecentEntryIDs(c.text), c.ids);

    // 120 IDs restore the first 96; a duplicate still counts as one of the 96 pieces.
    std::vector<uint32_t> many;
    for (uint32_t id = 1; id <= 120; ++id)
        many.push_back(id);
    // The joined text is "1,2,...,120". Reading stops after 96 pieces, so the last ID restored is
    // 96.
    const std::vector<uint32_t> first = zSplitRecentEntryIDs(zJoinRecentEntryIDs(many));
    ASSERT_EQ(first.size(), kMaxRestoredRecentEntries);
    EXPECT_EQ(first.back(), 96u);
    std::vector<uint32_t> withDuplicate = many;
    // The text now begins "1,1,2". Its first 96 pieces are 1 and then 1 to 95, which leaves 95
    // different IDs: the limit counts pieces read, not IDs kept.
    withDuplicate.insert(withDuplicate.begin(), 1);
    EXPECT_EQ(zSplitRecentEntryIDs(zJoinRecentEntryIDs(withDuplicate)).size(), 95u);
}
} // namespace
