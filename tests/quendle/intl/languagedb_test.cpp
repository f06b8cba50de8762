// The language database as read from the ISO code tables the system installs.
#include <gtest/gtest.h>

#include "quendle/intl/languagedb.h"

namespace {

class LanguageDatabase : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::wstring error;
        ASSERT_TRUE(s_db.Load(g_szSystemISOCodesFolder, error)) << std::string(error.begin(), error.end());
    }
    static zcLanguageDatabase s_db;
};
zcLanguageDatabase LanguageDatabase::s_db;

struct Choice
{
    const wchar_t* language;
    const wchar_t* script;
    const wchar_t* region;
    const wchar_t* tag;
};

TEST_F(LanguageDatabase, ChoicesGiveTags)
{
    const Choice cases[] = {
        {L"English", L"", L"", L"en"},
        {L"English", L"Latin", L"United Kingdom", L"en-GB"},      // the implied script is left out
        {L"english", L"", L"United States", L"en-US"},            // names match in any letter case
        {L"German", L"", L"Austria", L"de-AT"},
        {L"Serbian", L"Cyrillic", L"", L"sr"},
        {L"Serbian", L"Latin", L"", L"sr-Latn"},
        {L"Chinese", L"Han (Traditional variant)", L"Taiwan, Province of China", L"zh-Hant-TW"},
        {L"Chinese", L"Han (Simplified variant)", L"", L"zh"},
        {L"Mandarin Chinese", L"", L"", L"cmn"},                  // no two-letter code: three letters
        {L"Klingon", L"", L"", L"tlh"},
        {L"Modern Greek (1453-)", L"Cyrillic", L"", L"el-Cyrl"},
        {L"Arabic", L"Arabic", L"Egypt", L"ar-EG"},
        {L"Enochian", L"", L"", L"i-enochian"},                   // a whole kept tag
        {L"English", L"No such script", L"Nowhere", L"en"},       // unknown parts are left out
        {L"No such language", L"Latin", L"", L""},
        {L"", L"Latin", L"Austria", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s_db.GetLanguageCode(c.language, c.script, c.region, L""), c.tag)
            << std::string(c.language, c.language + wcslen(c.language));
}

TEST_F(LanguageDatabase, ListsHoldRealLanguagesScriptsAndRegions)
{
    EXPECT_GT(s_db.m_paLanguageList.size(), 7000u);
    EXPECT_GT(s_db.m_paScriptList.size(), 150u);
    EXPECT_GT(s_db.m_paRegionList.size(), 240u);
    // Languages are ordered without regard to case.
    const zsLanguageRecord* english = s_db.FindLanguage(L"ENGLISH");
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(english->sCode, L"en");
    EXPECT_EQ(zcLanguageDatabase::DefaultScript(*english), L"Latn");
    ASSERT_NE(s_db.FindLanguage(L"Russian"), nullptr);
    EXPECT_EQ(zcLanguageDatabase::DefaultScript(*s_db.FindLanguage(L"Russian")), L"Cyrl");
    // Chinese implies no single script for the whole tag space, but the likely one is simplified.
    EXPECT_EQ(zcLanguageDatabase::DefaultScript(*s_db.FindLanguage(L"Chinese")), L"Hans");
    EXPECT_EQ(s_db.m_paScriptList.find(L"Cyrillic")->second.sCode, L"Cyrl");
    EXPECT_EQ(s_db.m_paRegionList.find(L"Austria")->second.sCode, L"AT");
    EXPECT_EQ(s_db.FindLanguage(L"No such language"), nullptr);
}

TEST_F(LanguageDatabase, SearchPutsExactAndPrefixMatchesFirst)
{
    std::vector<std::wstring> out;
    s_db.SearchLanguageList(L"german", out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], L"German");
    // "Swiss German" and the like follow the names that begin with the text.
    auto pos = [&](const wchar_t* name) { return std::find(out.begin(), out.end(), name) - out.begin(); };
    EXPECT_LT(pos(L"German Sign Language"), pos(L"Swiss German"));
    EXPECT_LT(pos(L"Swiss German"), static_cast<long>(out.size()));

    s_db.SearchLanguageList(L"fr", out);  // a subtag finds its language first
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], L"French");

    s_db.SearchLanguageList(L"a", out);
    EXPECT_GT(out.size(), 200u);
    s_db.SearchLanguageList(L"", out);
    EXPECT_TRUE(out.empty());
    s_db.SearchLanguageList(L"qqxqq", out);
    EXPECT_TRUE(out.empty());
}

TEST_F(LanguageDatabase, VariantsAndDeprecatedRecords)
{
    zcLanguageDatabase db;
    db.AddLanguage({L"Sample", L"smp", L"", L"", {{L"Old spelling", L"1901", L""}, {L"Gone", L"gone", L"2001"}}});
    db.AddLanguage({L"Twin", L"old", L"1999", L"", {}});
    db.AddLanguage({L"Twin", L"new", L"", L"", {}});
    db.AddRegion({L"Somewhere", L"SW", L"", L"", {}});
    EXPECT_EQ(db.GetLanguageCode(L"Sample", L"", L"Somewhere", L"Old spelling"), L"smp-SW-1901");
    EXPECT_EQ(db.GetLanguageCode(L"Sample", L"", L"", L"No such variant"), L"smp");
    // Of records with one name the one in current use counts.
    EXPECT_EQ(db.GetLanguageCode(L"Twin", L"", L"", L""), L"new");
}

// A record added by hand implies the script it names and no other: ICU is asked only for the
// languages read from the tables.
TEST_F(LanguageDatabase, HandMadeRecordsImplyTheirOwnScript)
{
    zcLanguageDatabase db;
    db.AddLanguage({L"Handmade", L"hm", L"", L"Cyrl", {}});
    db.AddLanguage({L"English", L"en", L"", L"", {}});
    db.AddScript({L"Cyrillic", L"Cyrl", L"", L"", {}});
    db.AddScript({L"Latin", L"Latn", L"", L"", {}});
    EXPECT_EQ(db.GetLanguageCode(L"Handmade", L"Cyrillic", L"", L""), L"hm");
    EXPECT_EQ(db.GetLanguageCode(L"Handmade", L"Latin", L"", L""), L"hm-Latn");
    EXPECT_EQ(db.GetLanguageCode(L"English", L"Latin", L"", L""), L"en-Latn");
    EXPECT_EQ(zcLanguageDatabase::DefaultScript(*db.FindLanguage(L"English")), L"");
    EXPECT_EQ(s_db.GetLanguageCode(L"English", L"Latin", L"", L""), L"en");
}

TEST(LanguageDatabaseFiles, MissingTablesLeaveItEmpty)
{
    zcLanguageDatabase db;
    std::wstring error;
    EXPECT_FALSE(db.Load(L"/nonexistent-folder", error));
    EXPECT_NE(error.find(L"iso_639-3.json"), std::wstring::npos);
    EXPECT_TRUE(db.IsEmpty());
}

TEST(LanguageDatabaseFiles, StartUpFallsBackToTheInstalledTables)
{
    EXPECT_TRUE(zInitLanguageDatabase(L"/nonexistent-folder"));
    EXPECT_EQ(zGetLanguageDatabase().GetLanguageCode(L"French", L"", L"Canada", L""), L"fr-CA");
    zDoneLanguageDatabase();
    EXPECT_TRUE(zGetLanguageDatabase().IsEmpty());
}

TEST(LanguageDatabaseFiles, ANamedSourceIsReadAtTheFirstUse)
{
    zSetLanguageDatabaseSource(L"/nonexistent-folder");  // falls back to the installed tables
    EXPECT_EQ(zGetLanguageDatabase().GetLanguageCode(L"French", L"", L"Canada", L""), L"fr-CA");
    zDoneLanguageDatabase();
    EXPECT_TRUE(zGetLanguageDatabase().IsEmpty()) << "read once: a closed database is not read again";

    zSetLanguageDatabaseSource(L"/nonexistent-folder");
    zDoneLanguageDatabase();  // named, never used, closed: nothing is read
    EXPECT_TRUE(zGetLanguageDatabase().IsEmpty());
}

TEST(RightToLeft, ByScriptOrTheScriptALanguageImplies)
{
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"ar", true},      {L"he", true},     {L"yi", true},  {L"fa-IR", true}, {L"az-Arab", true},
        {L"az", false},     {L"en", false},    {L"ar-Latn", false}, {L"", false}, {L"qqq", false},
        {L"i-enochian", false},
    };
    for (const auto& [code, rtl] : cases)
        EXPECT_EQ(zIsRightToLeftLanguage(code), rtl) << std::string(code, code + wcslen(code));
}

}  // namespace
