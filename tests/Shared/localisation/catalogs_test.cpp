#include "Shared/localisation/catalogs.h"

#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "tests/Shared/settings_env.h"

namespace {

class CatalogsTest : public SettingsEnvTest
{
protected:
    void SetUp() override
    {
        SettingsEnvTest::SetUp();
        m_shipped = m_app / "Data" / "Catalogs";
        m_user = m_home / "catalogues";
        WriteText(m_shipped / "English.lang",
                  "ZDLANG 1\nMESSAGETITLE_WARNING\tWarning\nGENERIC_PLEASEWAIT\tPlease wait...\n");
        WriteText(m_shipped / "French.lang", "ZDLANG 1\nMESSAGETITLE_WARNING\t\tAvertissement\n");
        WriteText(m_shipped / "Welsh.lang", "ZDLANG 1\nMESSAGETITLE_WARNING\t\tRhybudd\n");
        WriteText(m_shipped / "notes.txt", "not a catalogue");
        WriteText(m_user / "b-mine.lang", "ZDLANG 1\nGENERIC_PLEASEWAIT\t\tEine Weile...\n");
        WriteText(m_user / "a-other.lang", "ZDLANG 1\n");
        m_savedDataPath = g_sDataPath;
        g_sDataPath = W(m_app / "Data");
        g_sCatalogFolder.clear();
        g_sCatalogFolderUser = W(m_user);
    }
    void TearDown() override
    {
        zLocalisationDone();
        g_sCatalogFolder.clear();
        g_sCatalogFolderUser.clear();
        g_sCatalogFile.clear();
        g_sDataPath = m_savedDataPath;
        SettingsEnvTest::TearDown();
    }

    // One program run: the start-up steps that pick and load the catalogues.
    std::wstring RunAndTranslate(const char* key)
    {
        zLocalisationInit();
        zLocalisationLoadSettings();
        zcLocalisationEngine engine;
        EXPECT_TRUE(zLocalisationLoadCatalogs(engine));
        return engine.FindTranslation(key);
    }

    std::filesystem::path m_shipped, m_user;
    std::wstring m_savedDataPath;
};

} // namespace

TEST_F(CatalogsTest, ListsOfBothFolders)
{
    zLocalisationInit();
    EXPECT_EQ(g_sCatalogFolder, W(m_shipped) + L"/");
    EXPECT_EQ(g_aCatalogs, (std::vector<std::wstring>{L"English", L"French", L"Welsh"}));
    EXPECT_EQ(g_setUserCatalogs, (std::set<std::wstring>{W(m_user / "a-other.lang"), W(m_user / "b-mine.lang")}));
    zLocalisationRefreshCatalogsList();
    EXPECT_EQ(g_aCatalogs.size(), 3u) << "listing again does not double the lists";
    EXPECT_EQ(g_setUserCatalogs.size(), 2u);

    g_sCatalogFolderUser = W(m_home / "absent");
    g_sCatalogFolder = W(m_home / "absent/");
    zLocalisationRefreshCatalogsList();
    EXPECT_TRUE(g_aCatalogs.empty());
    EXPECT_TRUE(g_setUserCatalogs.empty());
}

TEST_F(CatalogsTest, ChosenCatalogueChangesTranslationsAndSurvivesARestart)
{
    EXPECT_EQ(RunAndTranslate("MESSAGETITLE_WARNING"), L"Warning");

    g_sCatalogFile = L"French";
    zLocalisationSaveSettings();
    Restart();
    EXPECT_EQ(RunAndTranslate("MESSAGETITLE_WARNING"), L"Avertissement");
    EXPECT_EQ(g_sCatalogFile, L"French");

    g_sCatalogFile = W(m_user / "b-mine.lang");
    zLocalisationSaveSettings();
    Restart();
    zcLocalisationEngine engine;
    zLocalisationInit();
    zLocalisationLoadSettings();
    ASSERT_TRUE(zLocalisationLoadCatalogs(engine));
    EXPECT_EQ(engine.FindTranslation("GENERIC_PLEASEWAIT"), L"Eine Weile...");
    EXPECT_EQ(engine.FindTranslation("MESSAGETITLE_WARNING"), L"Warning") << "missing texts stay English";
}

TEST_F(CatalogsTest, ChoiceWhoseFileIsGoneFallsBackToEnglish)
{
    struct Case {
        const char* name;
        std::wstring stored;
        std::filesystem::path file;
    };
    const Case cases[] = {
        {"shipped name", L"Welsh", m_shipped / "Welsh.lang"},
        {"user catalogue path", W(m_user / "b-mine.lang"), m_user / "b-mine.lang"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_sCatalogFile = c.stored;
        zLocalisationSaveSettings();
        Restart();
        zLocalisationInit();
        zLocalisationLoadSettings();
        EXPECT_EQ(g_sCatalogFile, c.stored);
        std::filesystem::remove(c.file);
        zLocalisationInit();
        zLocalisationLoadSettings();
        EXPECT_EQ(g_sCatalogFile, L"");
    }
}

TEST_F(CatalogsTest, EnglishIsLoadedOnce)
{
    // "eNgLiSh.lang" does not exist: trying to load it a second time would log a failure.
    g_sCatalogFile = L"eNgLiSh";
    g_sCatalogFolder = W(m_shipped) + L"/";
    zcLocalisationEngine engine;
    ASSERT_TRUE(zLocalisationLoadCatalogs(engine));
    EXPECT_EQ(engine.FindTranslation("MESSAGETITLE_WARNING"), L"Warning");
    EXPECT_EQ(zcLog::GetRecentLines(20).find("could not be loaded"), std::string::npos);

    g_sCatalogFile = L"French";
    std::filesystem::remove(m_shipped / "English.lang");
    zcLocalisationEngine none;
    EXPECT_FALSE(zLocalisationLoadCatalogs(none));
}

TEST_F(CatalogsTest, NoStoreKeepsTheChoiceInMemory)
{
    zConfigDone();
    g_sCatalogFile = L"French";
    zLocalisationSaveSettings();
    zLocalisationLoadSettings();
    EXPECT_EQ(g_sCatalogFile, L"French");
}
