// The checker manager: finding installed dictionaries, mapping language codes to them, loading
// Debian's English dictionary and checking words with it.
#include "Shared/spelling/checkermanager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "quendle/text/utf.h"

namespace {

namespace fs = std::filesystem;

// Used only by the test that needs a real dictionary; the other fixture tests write their own into
// a temporary folder.
const std::wstring kSystemFolder = L"/usr/share/hunspell";

// GoogleTest builds a new fixture for each test, so the manager starts with nothing scanned or
// loaded and the counts below are exact.
class CheckerManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process ID and the test name keep the folders apart, so tests running in parallel
        // processes don't delete each other's files.
        m_Dir = fs::temp_directory_path() / ("zd_spelling_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_Dir);
    }
    void TearDown() override { fs::remove_all(m_Dir); }

    /// A minimal dictionary: the given words, no affix rules.
    void MakeDictionary(const std::string& name, const std::vector<std::string>& words, bool withAff = true)
    {
        if (withAff)
            std::ofstream(m_Dir / (name + ".aff")) << "SET UTF-8\n";
        std::ofstream dic(m_Dir / (name + ".dic"));
        dic << words.size() << "\n";
        for (const std::string& w : words)
            dic << w << "\n";
    }
    std::wstring Dir() const { return zFromUTF8(m_Dir.string()); }

    fs::path m_Dir;
    zcCheckerManager manager;
};

TEST_F(CheckerManagerTest, ScanFindsPairsOnlyAndKeepsTheFirstFolderOfAName)
{
    MakeDictionary("en_GB", {"colour"});
    MakeDictionary("cy_GB", {"bore"});
    MakeDictionary("xx", {"lonely"}, false);  // no ".aff": not a dictionary
    EXPECT_EQ(manager.ScanForInstalledCheckers(Dir()), 2);
    // A scan returns how many names it added, not how many it saw, so the same folder gives 2 and
    // then 0.
    EXPECT_EQ(manager.ScanForInstalledCheckers(Dir()), 0);
    EXPECT_EQ(manager.ScanForInstalledCheckers(Dir() + L"/missing"), 0);
    EXPECT_EQ(manager.GetNumInstalledCheckers(), 2);
    const auto installed = manager.GetInstalledCheckers();
    ASSERT_EQ(installed.size(), 2u);
    // The names come out sorted, so cy_GB is first although it was written second.
    EXPECT_EQ(installed.begin()->first, L"cy_GB");
    EXPECT_NE(installed.begin()->second.find(Dir()), std::wstring::npos);
    EXPECT_EQ(manager.GetNumCheckers(), 0);  // scanning loads nothing
}

TEST_F(CheckerManagerTest, LanguageCodesMapToDictionaryNames)
{
    for (const char* name : {"de_AT", "de_DE", "en_AU", "en_GB", "en_US", "fr_CA", "pt_BR"})
        MakeDictionary(name, {"x"});
    manager.ScanForInstalledCheckers(Dir());
    // Case, outer spaces and the hyphen make no difference. A region that is not installed falls
    // back to the language: en-NZ takes en_US although en_AU sorts first, and fr takes the only
    // French one. A code whose language part is not two letters, such as e or eng, finds nothing.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"en-GB", L"en_GB"}, {L"EN_gb", L"en_GB"}, {L" en-au ", L"en_AU"}, {L"en", L"en_US"},
        {L"en-NZ", L"en_US"}, {L"de", L"de_DE"},    {L"de-CH", L"de_DE"},   {L"fr", L"fr_CA"},
        {L"pt", L"pt_BR"},    {L"cy", L""},         {L"", L""},             {L"e", L""},
        {L"eng", L""},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(manager.FindDictionaryForCode(code), name) << zToUTF8(code);
}

TEST_F(CheckerManagerTest, LoadedCheckersAreKeptPerCodeUntilDestroyed)
{
    MakeDictionary("cy_GB", {"bore", "da"});
    manager.ScanForInstalledCheckers(Dir());
    EXPECT_EQ(manager.LoadSpellchecker(L"en"), nullptr);  // nothing installed for it
    zcSpellchecker* cy = manager.LoadSpellchecker(L"cy");
    ASSERT_NE(cy, nullptr);
    // The second load hands back the checker already held instead of making another.
    EXPECT_EQ(manager.LoadSpellchecker(L"cy"), cy);
    EXPECT_EQ(manager.GetCheckerForCode(L"CY"), cy);
    EXPECT_EQ(manager.GetCheckerForCode(L"cy-GB"), nullptr);  // not loaded under that code
    EXPECT_EQ(manager.GetNumCheckers(), 1);
    EXPECT_EQ(cy->DoCheck("bore"), 1);
    EXPECT_EQ(cy->DoCheck("nos"), 0);
    // Maps the dictionary's name to the code it was loaded under.
    EXPECT_EQ(manager.GetLoadedCheckers(), (std::map<std::wstring, std::wstring>{{L"cy_GB", L"cy"}}));
    // Only the loaded checkers go; the list of installed dictionaries stays, as the last check
    // shows.
    manager.DestroyCheckers();
    EXPECT_EQ(manager.GetNumCheckers(), 0);
    EXPECT_EQ(manager.GetCheckerForCode(L"cy"), nullptr);
    EXPECT_EQ(manager.GetNumInstalledCheckers(), 1);
}

TEST_F(CheckerManagerTest, AnUnreadableDictionaryLoadsNoChecker)
{
    std::ofstream(m_Dir / "en_GB.aff") << "SET UTF-8\n";
    fs::create_directory(m_Dir / "en_GB.dic");  // a folder where the word list should be
    manager.ScanForInstalledCheckers(Dir());
    EXPECT_EQ(manager.LoadSpellchecker(L"en-GB"), nullptr);
    // A failed load leaves no entry behind.
    EXPECT_EQ(manager.GetNumCheckers(), 0);
}

TEST_F(CheckerManagerTest, DebiansEnglishDictionaryChecksEnglish)
{
    ASSERT_GT(manager.ScanForInstalledCheckers(kSystemFolder), 0) << "hunspell-en-us is not installed";
    zcSpellchecker* en = manager.LoadSpellchecker(L"en");
    ASSERT_NE(en, nullptr);
    EXPECT_EQ(en->GetName(), L"en_US");
    // Besides plain words these cover a capital, an apostrophe, an American spelling and inflected
    // forms.
    for (const char* good : {"apple", "Apple", "don't", "colors", "talked"})
        EXPECT_EQ(en->DoCheck(good), 1) << good;
    for (const char* bad : {"aple", "recieve", "teh", "speling"})
        EXPECT_EQ(en->DoCheck(bad), 0) << bad;
}

TEST(CheckerManagerFolders, EnvironmentReplacesTheSystemFolders)
{
    ::setenv("ZD_SPELL_DICT_PATH", "/a:/b c::/d", 1);
    // Splitting at the colons gives /a, /b c, an empty part and /d. The empty part is dropped and
    // the space inside a name is kept.
    EXPECT_EQ(zcCheckerManager::GetSystemDictionaryFolders(), (std::vector<std::wstring>{L"/a", L"/b c", L"/d"}));
    ::unsetenv("ZD_SPELL_DICT_PATH");
    // The variable is read on each call, so unsetting it brings the system folders back at once.
    EXPECT_EQ(zcCheckerManager::GetSystemDictionaryFolders().front(), L"/usr/share/hunspell");
}

}  // namespace
