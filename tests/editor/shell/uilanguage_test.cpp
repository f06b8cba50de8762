// The interface-language switch without windows: the relabelling rows taken from the catalogue,
// and switching catalogues, which is announced and remembered.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <wx/fileconf.h>

#include "Shared/localisation/catalogs.h"
#include "editor/shell/commandids.h"
#include "editor/shell/uilanguage.h"
#include "platform/configstore.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace
{

// The first line marks the format. Each further line is a key, a tab and the English text, with
// the translation after a second tab where there is one. This text has no translations and serves
// as the base under the other catalogue.
const char* const kEnglish =
    "ZDLANG 1\n"
    "APPLICATION_NAME\tZedra\n"
    "MENU_VIEW\t&View\n"
    "MENU_VIEW_STATUSBAR\tStatus bar\n"
    "MENU_VIEW_STATUSBAR2\tShows or hides the status bar\n"
    "MENU_HELP_ABOUT\tAbout %s...\n"
    "MENU_HELP_AUTOUPDATE\tAutomatic updates\n"
    "GENERIC_ALL_SECTIONS\tAll sections\n"
    "MENU_EDIT_TAG_ALL\tTag all\n"
    "MENU_EDIT_TAG_ALL2\tTags all entries\n";

// Some keys of the English text are left out on purpose, such as MENU_EDIT_TAG_ALL, to show that
// they stay English. The About text carries stray format marks after its %s to show that it never
// serves as a format string.
const char* const kTestish =
    "ZDLANG 1\n"
    "APPLICATION_NAME\tZedra\tZedra-T\n"
    "MENU_VIEW\t&View\t&Vue-T\n"
    "MENU_VIEW_STATUSBAR\tStatus bar\tBarre-T\n"
    "MENU_VIEW_STATUSBAR2\tShows or hides the status bar\tAide-T\n"
    "MENU_HELP_ABOUT\tAbout %s...\tA propos de %s %d %n\n"
    "GENERIC_ALL_SECTIONS\tAll sections\tToutes-T\n";

// The ID alone is not enough, because the same command can have a row in two menus. The result
// points into the given rows and is null when no row fits both.
const zsMenuRelabel* Find(const std::vector<zsMenuRelabel>& rows, int id, zeTopMenu menu)
{
    for (const auto& r : rows)
        if (r.nID == id && r.eMenu == menu)
            return &r;
    return nullptr;
}

TEST(MenuRelabelTable, LabelsAndHelpTextsComeFromTheCatalogue)
{
    zcLocalisationEngine loc;
    ASSERT_TRUE(loc.LoadLocStringsFromText(kEnglish, true, true));
    // Loaded over the base without clearing it, so keys that this catalogue lacks keep their
    // English text.
    ASSERT_TRUE(loc.LoadLocStringsFromText(kTestish, false, false));

    // The third argument says whether the automatic-update item is present, the fourth whether the
    // table is for the reader.
    const auto rows = zBuildMenuRelabelTable(loc, L"Zedra-T", false, false);
    const zsMenuRelabel* status = Find(rows, ID_VIEW_STATUSBAR, TOP_VIEW);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->sLabel, L"Barre-T");
    EXPECT_EQ(status->sHelp, L"Aide-T");
    // The About item names the program and comes last; its catalogue text is no format string.
    EXPECT_EQ(rows.back().nID, ID_HELP_ABOUT);
    // Only the %s is replaced, by the name passed in; "%d %n" comes through as plain text.
    EXPECT_EQ(rows.back().sLabel, L"A propos de Zedra-T %d %n");
    const zsMenuRelabel* tagAll = Find(rows, ID_EDIT_TAG_ALL, TOP_EDIT);
    ASSERT_TRUE(tagAll);
    // Built from two keys: the translated "All sections" in brackets, then the tag label, which
    // has no translation here.
    EXPECT_EQ(tagAll->sLabel, L"[Toutes-T] Tag all");
    EXPECT_EQ(tagAll->sHelp, L"Tags all entries");
    // The word count is looked up in both menus that may hold it.
    EXPECT_TRUE(Find(rows, ID_TOOLS_WORDCOUNT, TOP_DATABASE));
    EXPECT_TRUE(Find(rows, ID_TOOLS_WORDCOUNT, TOP_TOOLS));
    EXPECT_TRUE(Find(rows, ID_WINDOW_EXPANDED, TOP_VIEW));
    EXPECT_TRUE(Find(rows, ID_WINDOW_EXPANDED, TOP_WINDOW));
    // Without the automatic-update setting its item is left alone.
    EXPECT_FALSE(Find(rows, ID_HELP_AUTOUPDATE, TOP_HELP));
    EXPECT_TRUE(Find(zBuildMenuRelabelTable(loc, L"Z", true, false), ID_HELP_AUTOUPDATE, TOP_HELP));
    // Tool plug-in items are never named.
    for (const auto& r : rows)
        EXPECT_FALSE(r.nID >= ID_TOOLS_PLUGIN_FIRST && r.nID <= ID_TOOLS_PLUGIN_LAST);
}

TEST(MenuRelabelTable, TheApplicationNameFallsBackToTheProgramsName)
{
    zcLocalisationEngine loc;
    // This catalogue has no APPLICATION_NAME, so the name has to come from the program itself.
    // Once a catalogue with a translated name is loaded, that one wins.
    ASSERT_TRUE(loc.LoadLocStringsFromText("ZDLANG 1\nMENU_VIEW\t&View\n", true, true));
    EXPECT_EQ(zLocalisedAppName(loc), L"Zedra");
    ASSERT_TRUE(loc.LoadLocStringsFromText(kTestish, false, false));
    EXPECT_EQ(zLocalisedAppName(loc), L"Zedra-T");
}

TEST(MenuRelabelTable, TheReaderRelabelsOnlyItsOwnMenus)
{
    zcLocalisationEngine loc;
    ASSERT_TRUE(loc.LoadLocStringsFromText(kEnglish, true, true));
    for (const auto& r : zBuildMenuRelabelTable(loc, L"zdReader", false, true))
        EXPECT_TRUE(r.eMenu != TOP_DATABASE && (r.eMenu != TOP_TOOLS || r.nID == ID_TOOLS_OPTIONS)) << r.nID;
    const auto titles = zBuildTopMenuTitles(loc, true);
    // Both programs have nine top menus, but not the same ones, so positions differ: the editor
    // has the database menu at index 4, the reader has tools at 5 and language at 7.
    ASSERT_EQ(titles.size(), 9u);
    EXPECT_EQ(titles[5].first, TOP_TOOLS);
    EXPECT_EQ(titles[7].first, TOP_LANGUAGE);
    const auto editor = zBuildTopMenuTitles(loc, false);
    ASSERT_EQ(editor.size(), 9u);
    EXPECT_EQ(editor[2].second, L"&View");
    EXPECT_EQ(editor[4].first, TOP_DATABASE);
}

// Gives each test a temporary catalogue folder with a good, an English and a broken file, and
// points the global folder, file name and configuration at its own copies. The old values are kept
// and put back afterwards.
class LanguageSwitch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the real name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/zdlangXXXXXX";
        ASSERT_TRUE(::mkdtemp(tmpl));
        folder = tmpl;
        std::ofstream(folder / "English.lang") << kEnglish;
        std::ofstream(folder / "Testish.lang") << kTestish;
        std::ofstream(folder / "Broken.lang") << "not a catalogue\n";
        savedFolder = g_sCatalogFolder;
        savedFile = g_sCatalogFile;
        // Appending an empty path leaves a separator at the end of the folder name.
        g_sCatalogFolder = zFromUTF8((folder / "").string());
        g_sCatalogFile.clear();
        store = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString,
                                               wxCONFIG_USE_LOCAL_FILE);
        savedConfig = g_pConfig;
        // From here on the remembered choice goes into the test's own store and not into the
        // user's settings.
        g_pConfig = store.get();
        // The fixture's address is the key under which the handler is removed again.
        Evt_InterfaceLanguageChanged.AddHandler(this, [this](zcEvent*, void*, void*) { ++announced; });
    }
    void TearDown() override
    {
        // The handler captures the fixture, so it must go before the fixture is destroyed. In the
        // same way the configuration pointer is put back before the store it points to is freed.
        Evt_InterfaceLanguageChanged.RemoveHandler(this);
        g_pConfig = savedConfig;
        g_sCatalogFolder = savedFolder;
        g_sCatalogFile = savedFile;
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
    std::wstring savedFolder, savedFile;
    std::unique_ptr<wxFileConfig> store;
    wxConfigBase* savedConfig = nullptr;
    int announced = 0;
};

TEST_F(LanguageSwitch, SwitchingLoadsAnnouncesAndRemembersTheChoice)
{
    zcLocalisationEngine engine(true);
    ASSERT_TRUE(zSwitchInterfaceLanguage(engine, L"Testish"));
    EXPECT_EQ(engine.FindTranslation("MENU_VIEW_STATUSBAR"), L"Barre-T");
    EXPECT_EQ(engine.FindTranslation("MENU_EDIT_TAG_ALL"), L"Tag all");  // missing: stays English
    // At least one announcement is required; the exact number per switch is left open.
    EXPECT_GE(announced, 1);
    EXPECT_EQ(store->Read(wxT("/Localisation/CatalogFile"), wxString()), wxT("Testish"));

    // The remembered choice is what the next start loads.
    g_sCatalogFile.clear();
    zLocalisationLoadSettings();
    EXPECT_EQ(g_sCatalogFile, L"Testish");

    // An empty name means the built-in choice, English, and is remembered as such.
    ASSERT_TRUE(zSwitchInterfaceLanguage(engine, L""));
    EXPECT_EQ(engine.FindTranslation("MENU_VIEW_STATUSBAR"), L"Status bar");
    // The default "x" tells a stored empty value from a missing key, which would give "x".
    EXPECT_EQ(store->Read(wxT("/Localisation/CatalogFile"), wxString("x")), wxT(""));
}

// "Broken" exists but lacks the format line, and "Missing" does not exist. Both must fail before
// anything is changed: file name, loaded strings, stored choice and announcements stay those of
// the good switch.
TEST_F(LanguageSwitch, ACatalogueThatCannotBeReadChangesNothing)
{
    zcLocalisationEngine engine(true);
    ASSERT_TRUE(zSwitchInterfaceLanguage(engine, L"Testish"));
    // Counted after the good switch, so only announcements made by the failed ones would show.
    const int before = announced;
    for (const wchar_t* bad : {L"Broken", L"Missing"})
    {
        EXPECT_FALSE(zSwitchInterfaceLanguage(engine, bad)) << zToUTF8(bad);
        EXPECT_EQ(g_sCatalogFile, L"Testish");
        EXPECT_EQ(engine.FindTranslation("MENU_VIEW_STATUSBAR"), L"Barre-T");
        EXPECT_EQ(store->Read(wxT("/Localisation/CatalogFile"), wxString()), wxT("Testish"));
    }
    EXPECT_EQ(announced, before);
}

}  // namespace
