/*
 * Checks how a change of language and an edit of the options reach the running program, the stored
 * settings and the listeners. A language switch reloads the texts, stores the choice and triggers
 * one event. An options edit copies the live options, lets the copy be changed and then applies
 * it, which also writes it to the settings. Nearly all of this state is global, so the fixture
 * sets it up for each test and puts it back afterwards.
 */
#include "editor/settings/optionsedit.h"

#include "Shared/fonts/fontevents.h"
#include "Shared/localisation/catalogs.h"
#include "platform/configstore.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/coreevents.h"
#include "tests/Shared/settings_env.h"

namespace
{

/// Counts the triggers of an event while it lives.
struct TriggerCount
{
    explicit TriggerCount(zcEvent& event) : m_Event(event)
    {
        m_Event.AddHandler(this, [this](zcEvent*, void*, void*) { ++n; });
    }
    // The handler refers to this object and the event outlives it, so it must be removed before
    // the counter goes.
    ~TriggerCount() { m_Event.RemoveHandler(this); }
    zcEvent& m_Event;
    int n = 0;
};

class OptionsEditTest : public SettingsEnvTest
{
protected:
    // The base class goes first because the folders below are built from its paths. French
    // translates only MENU_FILE and Test only MENU_EDIT, so each text shows which catalogue is in
    // force.
    void SetUp() override
    {
        SettingsEnvTest::SetUp();
        m_shipped = m_app / "Data" / "Catalogs";
        m_user = m_home / "catalogues";
        WriteText(m_shipped / "English.lang", "ZDLANG 1\nMENU_FILE\tFile\nMENU_EDIT\tEdit\n");
        WriteText(m_shipped / "French.lang", "ZDLANG 1\nMENU_FILE\t\tFichier\n");
        WriteText(m_user / "Test.lang", "ZDLANG 1\nMENU_EDIT\t\tBearbeiten\n");
        m_savedDataPath = g_sDataPath;
        g_sDataPath = W(m_app / "Data");
        g_sCatalogFolder.clear();
        g_sCatalogFolderUser = W(m_user);
        zLocalisationInit();
        ASSERT_TRUE(zLocalisationLoadCatalogs(g_LocEngine));
        m_savedOptions = g_Options;
    }
    void TearDown() override
    {
        g_Options = m_savedOptions;
        zLocalisationDone();
        g_sCatalogFolder.clear();
        g_sCatalogFolderUser.clear();
        g_sCatalogFile.clear();
        g_LocEngine.Clear();
        g_sDataPath = m_savedDataPath;
        SettingsEnvTest::TearDown();
    }
    // Reads the configuration directly, so the tests see what was really stored and not what the
    // globals hold.
    std::string StoredCatalogue()
    {
        wxString value;
        g_pConfig->Read("/Localisation/CatalogFile", &value);
        return value.utf8_string();
    }

    std::filesystem::path m_shipped, m_user;
    std::wstring m_savedDataPath;
    COptions m_savedOptions;
};

} // namespace

TEST_F(OptionsEditTest, ALanguageSwitchStoresReloadsAndAnnouncesOnce)
{
    const std::wstring test = W(m_user / "Test.lang");
    {
        TriggerCount announced(Evt_InterfaceLanguageChanged);
        EXPECT_TRUE(zSwitchInterfaceLanguage(test, this));
        EXPECT_EQ(announced.n, 1) << "English and the overlay are loaded, the windows told once";
    }
    EXPECT_EQ(g_LocEngine.FindTranslation("MENU_EDIT"), L"Bearbeiten");
    // Test.lang has no entry for this key, so the English text shows through from beneath.
    EXPECT_EQ(g_LocEngine.FindTranslation("MENU_FILE"), L"File");
    EXPECT_EQ(StoredCatalogue(), m_user.string() + "/Test.lang");

    {
        TriggerCount announced(Evt_InterfaceLanguageChanged);
        EXPECT_TRUE(zSwitchInterfaceLanguage(L"French", this));
        EXPECT_EQ(announced.n, 1);
    }
    EXPECT_EQ(g_LocEngine.FindTranslation("MENU_FILE"), L"Fichier");
    EXPECT_EQ(g_LocEngine.FindTranslation("MENU_EDIT"), L"Edit") << "the earlier catalogue's texts are gone";
    EXPECT_EQ(StoredCatalogue(), "French");

    // The language in use: nothing at all.
    TriggerCount announced(Evt_InterfaceLanguageChanged);
    // Changes the stored value behind the function's back. If the refused switch wrote anything,
    // the marker would be lost.
    g_pConfig->Write("/Localisation/CatalogFile", wxString("marker"));
    EXPECT_FALSE(zSwitchInterfaceLanguage(L"French", this));
    EXPECT_EQ(announced.n, 0);
    EXPECT_EQ(StoredCatalogue(), "marker") << "nothing stored";

    EXPECT_TRUE(zSwitchInterfaceLanguage(L"", this));
    EXPECT_EQ(g_LocEngine.FindTranslation("MENU_FILE"), L"File") << "back to English";
    EXPECT_FALSE(zSwitchInterfaceLanguage(L"English", this)) << "the English catalogue is the English in use";
    // This counter has been alive since before the refused French switch, so the total of 1 covers
    // three calls.
    EXPECT_EQ(announced.n, 1) << "only the switch to English was announced";
}

TEST_F(OptionsEditTest, ACatalogueWhoseFileHasGoneLeavesTheTextsEnglish)
{
    ASSERT_TRUE(zSwitchInterfaceLanguage(L"French", this));
    std::filesystem::remove(m_user / "Test.lang");
    // The result is still true because French was in use and the texts do change. The empty
    // catalogue name afterwards stands for the built-in English.
    EXPECT_TRUE(zSwitchInterfaceLanguage(W(m_user / "Test.lang"), this));
    EXPECT_EQ(g_sCatalogFile, L"");
    EXPECT_EQ(g_LocEngine.FindTranslation("MENU_FILE"), L"File");
    EXPECT_EQ(g_LocEngine.FindTranslation("MENU_EDIT"), L"Edit");
}

TEST_F(OptionsEditTest, OKStoresTheCopyAndAnnouncesFontsOnlyWhenOneChanged)
{
    g_Options.m_sProjectFolder = L"/old/projects";
    g_Options.m_nAutomaticBackupInterval = 3600;
    zBeginOptionsEdit();
    EXPECT_EQ(g_OptionsCopy.m_sProjectFolder, L"/old/projects");
    g_OptionsCopy.m_sProjectFolder = L"/new/projects";
    g_OptionsCopy.m_nAutomaticBackupInterval = 900;
    g_OptionsCopy.m_bDoAutomaticBackups = false;
    {
        TriggerCount fonts(Evt_OptionsFontsChanged);
        zApplyOptionsEdit(nullptr);
        EXPECT_EQ(fonts.n, 0) << "no font changed";
    }
    EXPECT_EQ(g_Options.m_sProjectFolder, L"/new/projects");
    Restart();
    // Resets the live options after the restart, so the values checked below can come only from
    // the stored settings.
    g_Options = COptions();
    LoadOptions();
    EXPECT_EQ(g_Options.m_sProjectFolder, L"/new/projects");
    EXPECT_EQ(g_Options.m_nAutomaticBackupInterval, 900u);
    EXPECT_FALSE(g_Options.m_bDoAutomaticBackups);

    zBeginOptionsEdit();
    EXPECT_FALSE(g_bOptionsFontsChanged) << "opening clears the font flag";
    // Set by hand in place of a font edit. It must follow the call that begins the edit, which
    // clears the flag.
    g_bOptionsFontsChanged = true;
    TriggerCount fonts(Evt_OptionsFontsChanged);
    zApplyOptionsEdit(nullptr);
    EXPECT_EQ(fonts.n, 1);
}

// The range is 60 to 86400 seconds. Values just outside it, 59 and 86460, are not moved to the
// nearest bound but replaced by 3600, as is 0.
TEST_F(OptionsEditTest, TheLiveOptionsNeverTakeAnIntervalOutsideTheDialogsRange)
{
    for (uint32_t bad : {0u, 59u, 86460u}) {
        zBeginOptionsEdit();
        g_OptionsCopy.m_nAutomaticBackupInterval = bad;
        zApplyOptionsEdit(nullptr);
        EXPECT_EQ(g_Options.m_nAutomaticBackupInterval, 3600u) << bad;
    }
}

// The answer depends on state that lasts as long as the process, so the first call here must also
// be the first of the run.
TEST(OptionsRestartMessage, IsDueOncePerRun)
{
    EXPECT_TRUE(zRestartMessageDue());
    EXPECT_FALSE(zRestartMessageDue());
    EXPECT_FALSE(zRestartMessageDue());
}
