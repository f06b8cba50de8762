#include "Shared/recent/recent.h"

#include <cwchar>
#include <set>

#include <wx/confbase.h>

#include "quendle/io/io.h"
#include "quendle/runtime/appcontext.h"
#include "tests/Shared/settings_env.h"

namespace {

using RecentTest = SettingsEnvTest;

std::vector<std::wstring> Added(std::initializer_list<const wchar_t*> texts)
{
    CMRU mru;
    for (const wchar_t* t : texts)
        mru.AddFile(t);
    return mru.m_aFiles;
}

// A driver whose data-source name the test chooses.
class NamedIO : public zcIO
{
public:
    explicit NamedIO(std::wstring name) : m_sName(std::move(name)) {}
    std::wstring GetDatasource() const override { return m_sName; }

private:
    std::wstring m_sName;
};

} // namespace

TEST_F(RecentTest, OrderAndDeDuplication)
{
    using V = std::vector<std::wstring>;
    EXPECT_EQ(Added({L"A", L"B", L"A"}), (V{L"A", L"B"}));
    EXPECT_EQ(Added({L"A", L"B", L"C", L"B"}), (V{L"B", L"C", L"A"}));
    EXPECT_EQ(Added({L"/d/x.zddict", L"/d/X.zddict"}), (V{L"/d/X.zddict", L"/d/x.zddict"}));
    EXPECT_EQ(Added({L"A", nullptr}), (V{L"A"}));

    CMRU mru;
    mru.m_aFiles = {L"a", L"b", L"a"};
    mru.RemoveFile(L"a");
    EXPECT_EQ(mru.m_aFiles, (V{L"b", L"a"}));
    mru.RemoveFile(L"zz");
    mru.RemoveFile(nullptr);
    EXPECT_EQ(mru.GetCount(), 2);
    EXPECT_EQ(mru.GetFile(1), L"a");
    EXPECT_EQ(mru.GetFile(2), L"");
    EXPECT_EQ(mru.GetFile(-1), L"");
}

TEST_F(RecentTest, SavedListIsReadByTheNextRun)
{
    CMRU mru;
    for (const wchar_t* t : {L"/one.zddict", L"zdb|DSN=terms;UID=x", L"/tr\u00e8s $HOME \"q\".zddict"})
        mru.AddFile(t);
    mru.Save(g_pConfig);
    Restart();
    CMRU next;
    next.Load(g_pConfig);
    EXPECT_EQ(next.m_aFiles, mru.m_aFiles);
}

TEST_F(RecentTest, SavingAfterRemovalsLeavesNoStaleValues)
{
    CMRU mru;
    for (int i = 0; i < 5; ++i)
        mru.AddFile(std::to_wstring(i).c_str());
    mru.Save(g_pConfig);
    mru.RemoveFile(L"4");
    mru.RemoveFile(L"0");
    mru.Save(g_pConfig);
    Restart();
    g_pConfig->SetPath("/RecentDocuments");
    EXPECT_EQ(g_pConfig->GetNumberOfEntries(), 3u);
    EXPECT_FALSE(g_pConfig->Exists("Document3"));
    g_pConfig->SetPath("/");
    CMRU back;
    back.Load(g_pConfig);
    EXPECT_EQ(back.m_aFiles, (std::vector<std::wstring>{L"3", L"2", L"1"}));
}

TEST_F(RecentTest, WhatLoadReadsFromAStoredGroup)
{
    struct Case {
        const char* name;
        std::string group;
        std::vector<std::wstring> expect;
        size_t expectCount;
    };
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "Document" + std::to_string(i) + "=f" + std::to_string(i) + "\n";
    const Case cases[] = {
        {"300 values load 256", many, {}, 256},
        {"only positions 0 and 5 load position 0", "Document0=a\nDocument5=f\n", {L"a"}, 1},
        {"a sub-group is not counted", "Document0=a\n[RecentDocuments/x]\nDocument1=b\n", {L"a"}, 1},
        {"empty group", "", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zConfigDone();
        WriteText(ConfigFile(), "[RecentDocuments]\n" + c.group);
        zConfigInit(L"Brenlow", L"Zedra");
        CMRU mru;
        mru.Load(g_pConfig);
        EXPECT_EQ(mru.m_aFiles.size(), c.expectCount);
        if (!c.expect.empty()) {
            EXPECT_EQ(mru.m_aFiles, c.expect);
        }
    }
    CMRU none;
    none.Load(nullptr);
    none.Save(nullptr);
    EXPECT_TRUE(none.m_aFiles.empty());
}

// The group is the name with its punctuation as "_", then "_" and 8 hex digits of the name's
// hash, then the section's ID when one is given.
TEST_F(RecentTest, PerDatasourceGroupNames)
{
    struct Case {
        const wchar_t* name;
        long long section;
        const wchar_t* readable;
        const wchar_t* suffix;
    };
    const Case cases[] = {
        {L"D:\\Dict\\my file.zddict", -1, L"/PerDatasource/D__Dict_my_file_zddict_", L""},
        {L"D:\\Dict\\my file.zddict", 5, L"/PerDatasource/D__Dict_my_file_zddict_", L"/SectionID5"},
        {L"/home/u/w\u00f6rter.zddict", -1, L"/PerDatasource/_home_u_w_rter_zddict_", L""},
        {L"../..", 0, L"/PerDatasource/______", L"/SectionID0"},
    };
    for (const Case& c : cases) {
        const std::wstring path = zPerDatasourceSettingsPath(c.name, c.section);
        const std::wstring readable = c.readable, suffix = c.suffix;
        ASSERT_EQ(path.size(), readable.size() + 8 + suffix.size()) << std::string(path.begin(), path.end());
        EXPECT_EQ(path.substr(0, readable.size()), readable);
        EXPECT_EQ(path.substr(readable.size(), 8).find_first_not_of(L"0123456789abcdef"), std::wstring::npos);
        EXPECT_EQ(path.substr(readable.size() + 8), suffix);
        EXPECT_EQ(zPerDatasourceSettingsPath(c.name, c.section), path) << "the same name, the same group";
    }
}

// Documents whose names differ only in punctuation or in letters outside A-Z have groups of
// their own: no two names of the table share one.
TEST_F(RecentTest, PerDatasourceGroupsOfDifferentNamesDoNotCollide)
{
    const wchar_t* const names[] = {
        L"a-b.zddict",          L"a_b zddict",          L"a.b.zddict",
        L"/d/x.zddict",         L"/d/x_zddict",         L"/d-x.zddict",
        L"/w/\u03bb\u03cc\u03b3\u03bf\u03c2.zddict", L"/w/\u03bc\u03cd\u03b8\u03bf\u03c2.zddict",
        L"/w/\u0441\u043b\u043e\u0432\u043e.zddict", L"/w/\u8bcd\u5178.zddict", L"/w/\u5b57\u5178.zddict",
        L"/w/w\u00f6rter.zddict", L"/w/w\u00e4rter.zddict", L"/w/w_rter.zddict",
        L"/data/dict.zddict",   L"/data/dict.zddict ",  L"/Data/dict.zddict",
    };
    std::set<std::wstring> groups;
    for (const wchar_t* name : names)
        EXPECT_TRUE(groups.insert(zPerDatasourceSettingsPath(name)).second)
            << std::string(name, name + wcslen(name)) << " shares a group";
    // Sections of different documents do not meet either.
    EXPECT_NE(zPerDatasourceSettingsPath(L"a-b.zddict", 1), zPerDatasourceSettingsPath(L"a_b zddict", 1));
}

// Settings a data source stored in the group its name had before the hash are still found: the
// first look-up copies them into its own group. The old group stays for any other name that
// shared it, and a group with settings of its own takes nothing over.
TEST_F(RecentTest, SettingsStoredUnderTheNameAloneAreStillFound)
{
    const wxString shared = "/PerDatasource/_data_my_dict_zddict";
    g_pConfig->Write(shared + "/SelectedSection", 2L);
    g_pConfig->Write(shared + "/User/Username", "anna");
    g_pConfig->Write(shared + "/UserInterface/ExpandedView", true);
    Restart();

    NamedIO io(L"/data/my dict.zddict");
    zApp()->AppSetIO(&io);
    std::wstring path;
    ASSERT_TRUE(zGetPerDatasourceSettingsPath(path));
    EXPECT_NE(wxString(path), shared);
    EXPECT_EQ(g_pConfig->ReadLong(wxString(path) + "/SelectedSection", -1), 2);
    EXPECT_EQ(g_pConfig->Read(wxString(path) + "/User/Username", ""), "anna");
    EXPECT_TRUE(g_pConfig->ReadBool(wxString(path) + "/UserInterface/ExpandedView", false));
    EXPECT_TRUE(g_pConfig->HasEntry(shared + "/SelectedSection")) << "the shared group is kept";

    // Its own settings win from then on.
    g_pConfig->Write(wxString(path) + "/SelectedSection", 1L);
    std::wstring again;
    ASSERT_TRUE(zGetPerDatasourceSettingsPath(again));
    EXPECT_EQ(g_pConfig->ReadLong(wxString(again) + "/SelectedSection", -1), 1);

    // A name that only shared the old group takes it over as before; one with settings of its own
    // keeps them.
    NamedIO other(L"/data/my-dict.zddict");
    zApp()->AppSetIO(&other);
    std::wstring otherPath;
    ASSERT_TRUE(zGetPerDatasourceSettingsPath(otherPath));
    EXPECT_NE(otherPath, path);
    EXPECT_EQ(g_pConfig->ReadLong(wxString(otherPath) + "/SelectedSection", -1), 2);

    NamedIO third(L"/data/my.dict.zddict");
    const std::wstring thirdPath = zPerDatasourceSettingsPath(L"/data/my.dict.zddict");
    g_pConfig->Write(wxString(thirdPath) + "/SelectedSection", 0L);
    zApp()->AppSetIO(&third);
    std::wstring found;
    ASSERT_TRUE(zGetPerDatasourceSettingsPath(found));
    EXPECT_EQ(g_pConfig->ReadLong(wxString(found) + "/SelectedSection", -1), 0);
    EXPECT_FALSE(g_pConfig->HasEntry(wxString(found) + "/User/Username"));
    zApp()->AppSetIO(nullptr);
}

// A password in the data-source text never reaches the settings key, and changing it keeps the
// group: the key is built from the text the recent list would show.
TEST_F(RecentTest, PerDatasourceGroupNamesCarryNoPassword)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* sameGroupAs;
    };
    const Case cases[] = {
        {L"anna:s3cretPW?/data/dict.zddict", L"anna?/data/dict.zddict"},
        {L"zdserver|bob:s3cretPW?host/dict", L"zdserver|bob?host/dict"},
        {L"odbc|DSN=dict;UID=bob;PWD=s3cretPW;", L"odbc|DSN=dict;UID=bob;"},
        {L"http|https://bob:s3cretPW@host/dict", L"http|https://bob@host/dict"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sameGroupAs, c.sameGroupAs + wcslen(c.sameGroupAs)));
        const std::wstring key = zPerDatasourceSettingsPath(c.name, 3);
        EXPECT_EQ(key.find(L"s3cretPW"), std::wstring::npos) << std::string(key.begin(), key.end());
        EXPECT_EQ(key, zPerDatasourceSettingsPath(c.sameGroupAs, 3));
    }
    NamedIO io(L"anna:s3cretPW?/data/my dict.zddict");
    zApp()->AppSetIO(&io);
    std::wstring path;
    ASSERT_TRUE(zGetPerDatasourceSettingsPath(path));
    EXPECT_EQ(path, zPerDatasourceSettingsPath(L"anna?/data/my dict.zddict"));
    EXPECT_EQ(path.rfind(L"/PerDatasource/anna__data_my_dict_zddict_", 0), 0u);
    zApp()->AppSetIO(nullptr);
}

TEST_F(RecentTest, CurrentDatasourceValuesAreStoredAndFoundAgain)
{
    std::wstring path = L"unchanged";
    zApp()->AppSetIO(nullptr);
    EXPECT_FALSE(zGetPerDatasourceSettingsPath(path));
    EXPECT_EQ(path, L"unchanged");

    NamedIO unnamed(L"");
    zApp()->AppSetIO(&unnamed);
    EXPECT_FALSE(zGetPerDatasourceSettingsPath(path));
    EXPECT_EQ(path, L"unchanged");

    NamedIO io(L"/data/my dict.zddict");
    zApp()->AppSetIO(&io);
    ASSERT_TRUE(zGetPerDatasourceSettingsPath(path));
    EXPECT_EQ(path, zPerDatasourceSettingsPath(L"/data/my dict.zddict"));
    g_pConfig->Write(wxString(path.c_str()) + "/SelectedSection", 2L);
    zApp()->AppSetIO(nullptr);
    Restart();

    zApp()->AppSetIO(&io);
    std::wstring again;
    ASSERT_TRUE(zGetPerDatasourceSettingsPath(again));
    EXPECT_EQ(g_pConfig->ReadLong(wxString(again.c_str()) + "/SelectedSection", -1), 2);
    zApp()->AppSetIO(nullptr);
}
