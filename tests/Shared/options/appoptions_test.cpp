/*
 * Checks how LoadOptions and SaveOptions move the global g_Options to and from the configuration
 * store, and which defaults fill the gaps. The fixture builds on SettingsEnvTest for a home folder
 * and a store, adds a documents folder, and starts from a fresh COptions. Most tests set fields or
 * stored keys, call LoadOptions and compare the fields. Since g_Options outlives a test, the
 * fixture resets it on both sides, and a test that simulates a restart resets it by hand.
 */
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"

#include "tests/Shared/settings_env.h"

namespace {

class AppOptionsTest : public SettingsEnvTest
{
protected:
    void SetUp() override
    {
        // The base must run first, since the folder below is made inside its m_home.
        SettingsEnvTest::SetUp();
        g_Options = COptions();
        // The documents folder of this home.
        std::filesystem::create_directories(m_home / "Documents");
        m_docs = W(m_home / "Documents");
    }
    void TearDown() override
    {
        g_Options = COptions();
        SettingsEnvTest::TearDown();
    }
    std::wstring m_docs;
};

} // namespace

TEST_F(AppOptionsTest, EmptyStoreGivesTheDefaults)
{
    LoadOptions();
    const COptions& o = g_Options;
    EXPECT_EQ(o.m_sProjectFolder, m_docs);
    // The backup folder is derived from the project folder, so it moves along when that default
    // changes, as the DocumentsFolders test shows.
    EXPECT_EQ(o.m_sBackupFolder, m_docs + L"/Backups");
    EXPECT_EQ(o.m_nAutomaticBackupInterval, 3600u);
    EXPECT_TRUE(o.m_bDoAutomaticBackups);
    EXPECT_TRUE(o.m_bUseColoursInAttributesWindow);
    EXPECT_FALSE(o.m_bWideToolsWindow);
    EXPECT_FALSE(o.m_bPreviewSelectedOnly);
    EXPECT_TRUE(o.m_bUnderlineLinks);
    EXPECT_TRUE(o.m_bPreviewAllStyleSets);
    EXPECT_TRUE(o.m_bHighlightSelected);
    EXPECT_TRUE(o.m_bClickToSelect);
    EXPECT_TRUE(o.m_bEnableRAYT);
    EXPECT_EQ(o.m_aKeyboardShortcuts.size(), 16u);
    ASSERT_EQ(o.m_aUIConfig.size(), 3u);
    EXPECT_EQ(o.m_aUIConfig[0].ID, UI_ID_DEFAULT);
}

TEST_F(AppOptionsTest, SavedFieldsSurviveARestart)
{
    LoadOptions();
    // A reference to the global, so the checks after the reload see the fresh object assigned to
    // g_Options and not an old copy.
    COptions& o = g_Options;
    o.m_sProjectFolder = L"/data/dictionaries \u00e9";
    o.m_sBackupFolder = L"/data/backups";
    // The values differ from the defaults of the empty store test, such as 600 against 3600, so a
    // field that was not saved would show up as its default.
    o.m_nAutomaticBackupInterval = 600;
    o.m_bDoAutomaticBackups = false;
    o.m_bUseColoursInAttributesWindow = false;
    o.m_bWideToolsWindow = true;
    o.m_bTreeViewDragAndDrop = true;
    o.m_bPreviewSelectedOnly = true;
    o.m_bUnderlineLinks = false;
    o.m_bPreviewAllStyleSets = false;
    o.m_bHighlightSelected = false;
    o.m_bClickToSelect = false;
    o.m_bEnableRAYT = false;
    o.m_bShowTagged = true;
    SaveOptions();
    Restart();
    // Without this reset the values set above would still be in memory, and the checks could pass
    // with nothing read from the store.
    g_Options = COptions();
    LoadOptions();
    EXPECT_EQ(o.m_sProjectFolder, L"/data/dictionaries \u00e9");
    EXPECT_EQ(o.m_sBackupFolder, L"/data/backups");
    EXPECT_EQ(o.m_nAutomaticBackupInterval, 600u);
    EXPECT_FALSE(o.m_bDoAutomaticBackups);
    EXPECT_FALSE(o.m_bUseColoursInAttributesWindow);
    EXPECT_TRUE(o.m_bWideToolsWindow);
    EXPECT_TRUE(o.m_bTreeViewDragAndDrop);
    EXPECT_TRUE(o.m_bPreviewSelectedOnly);
    EXPECT_FALSE(o.m_bUnderlineLinks);
    EXPECT_FALSE(o.m_bPreviewAllStyleSets);
    EXPECT_FALSE(o.m_bHighlightSelected);
    EXPECT_FALSE(o.m_bClickToSelect);
    EXPECT_FALSE(o.m_bEnableRAYT);
    EXPECT_FALSE(o.m_bShowTagged) << "switches that are not stored start off";
}

TEST_F(AppOptionsTest, BackupIntervalIsClamped)
{
    struct Case {
        const char* stored; // null: absent
        uint32_t expect;
    };
    // The accepted range is 60 to 86400, both ends included. A value outside it isn't moved to the
    // nearest end but replaced by 3600: 59 gives 3600, not 60. Negative and non-numeric text ends
    // the same way.
    const Case cases[] = {{nullptr, 3600}, {"59", 3600}, {"60", 60}, {"86400", 86400},
                          {"86401", 3600}, {"-5", 3600}, {"abc", 3600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        g_pConfig->DeleteAll();
        if (c.stored)
            g_pConfig->Write("/Backups/AutomaticBackupInterval", wxString(c.stored));
        // No row expects 1, so a match shows that LoadOptions really wrote the field, also when
        // the key is absent.
        g_Options.m_nAutomaticBackupInterval = 1;
        LoadOptions();
        EXPECT_EQ(g_Options.m_nAutomaticBackupInterval, c.expect);
    }
}

TEST_F(AppOptionsTest, SubtreePreviewAlwaysStartsOffButIsSaved)
{
    g_pConfig->Write("/UserInterface/PreviewSelectedSubtree", true);
    LoadOptions();
    EXPECT_FALSE(g_Options.m_bPreviewSelectedSubtree);
    g_Options.m_bPreviewSelectedSubtree = true;
    SaveOptions();
    EXPECT_TRUE(g_pConfig->ReadBool("/UserInterface/PreviewSelectedSubtree", false));
}

TEST_F(AppOptionsTest, KeptSwitchesStayWhenAbsent)
{
    // Each of the three is set against its usual default. LoadOptions takes the current value as
    // the fallback for an absent key, so they stay as set.
    g_Options.m_bWideToolsWindow = true;
    g_Options.m_bDoAutomaticBackups = false;
    g_Options.m_bEnableRAYT = false;
    LoadOptions();
    EXPECT_TRUE(g_Options.m_bWideToolsWindow);
    EXPECT_FALSE(g_Options.m_bDoAutomaticBackups);
    EXPECT_FALSE(g_Options.m_bEnableRAYT);
}

TEST_F(AppOptionsTest, DocumentsFolders)
{
    g_pConfig->Write("/Projects/ProjectFolder", wxString());
    WriteText(m_app / "AppConfig.txt", "DefaultUserDocumentsFolder=Dictionaries\n");
    // The application configuration must be loaded before LoadOptions, because the default project
    // folder takes its last part from it.
    ASSERT_TRUE(zLoadAppConfig(W(m_app / "AppConfig.txt")));
    EXPECT_EQ(zGetUserDocumentsFolder(), m_docs);
    EXPECT_EQ(GetDefaultAppDocumentsFolder(), m_docs + L"/Dictionaries");
    LoadOptions();
    EXPECT_EQ(g_Options.m_sProjectFolder, m_docs + L"/Dictionaries") << "an empty stored folder is not used";
    EXPECT_EQ(g_Options.m_sBackupFolder, m_docs + L"/Dictionaries/Backups");

}

TEST_F(AppOptionsTest, ShowWordCountAndAutoCheckoutComeFromTheOptionsStore)
{
    zGetOptions()->SetBool(L"/UserInterface", L"ShowWordCount", false);
    zGetOptions()->SetBool(L"/UserInterface", L"AutoCheckout", true);
    g_Options.GetSomeSettingsFromOptions();
    EXPECT_FALSE(g_Options.m_bShowWordCount);
    EXPECT_TRUE(g_Options.m_bAutoCheckout);
    // LoadOptions sets both fields itself and doesn't take the option values: false and true
    // become true and false. Code that needs the option values has to call
    // GetSomeSettingsFromOptions after LoadOptions.
    LoadOptions();
    EXPECT_TRUE(g_Options.m_bShowWordCount);
    EXPECT_FALSE(g_Options.m_bAutoCheckout);
}

TEST_F(AppOptionsTest, NoStoreNoChange)
{
    zConfigDone();
    // Seven is below the accepted minimum, so a load that did its work would turn it into 3600.
    // The empty shortcut list shows the same, as a normal load fills in 16.
    g_Options.m_nAutomaticBackupInterval = 7;
    LoadOptions();
    SaveOptions();
    EXPECT_EQ(g_Options.m_nAutomaticBackupInterval, 7u);
    EXPECT_TRUE(g_Options.m_aKeyboardShortcuts.empty());
}
