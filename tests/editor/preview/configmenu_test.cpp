// The preview configuration menu: which items a document and its settings show, their check
// marks, the administration items only with privilege and switch, and the columns-mode toggle.
#include "editor/preview/configmenu.h"

#include "quendle/loc/locengine.h"
#include "quendle/text/utf.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Looks at the top level and does not descend into submenus. The result points into the vector
// passed in, so it is valid while that vector exists and is not assigned again.
const zsConfigMenuItem* FindID(const std::vector<zsConfigMenuItem>& menu, int id)
{
    for (const zsConfigMenuItem& i : menu)
        if (i.nID == id)
            return &i;
    return nullptr;
}

// Finds items by the name of the method they call, with the same lifetime rule as FindID.
const zsConfigMenuItem* FindMethod(const std::vector<zsConfigMenuItem>& menu, const char* method)
{
    for (const zsConfigMenuItem& i : menu)
        if (i.sMethod == method)
            return &i;
    return nullptr;
}

TEST(PreviewConfigMenu, ItemsFollowTheDocumentAndTheView)
{
    zsConfigMenuState s;
    auto menu = zBuildPreviewConfigMenu(s);
    // A dictionary with one section, no format panel, the web view.
    for (int absent : {12405, 12406, 12411, 12414, 12415, 26214})
        EXPECT_EQ(FindID(menu, absent), nullptr) << absent;
    for (int present : {26204, 26205, 26206, 26207, 26111, 26114, 26115, 12412, 12413, 12417, 12418, 12416, 5101})
        EXPECT_NE(FindID(menu, present), nullptr) << present;
    // Pins both ends of the menu, which also means that it neither starts nor ends with a
    // separator.
    EXPECT_EQ(menu.front().nID, 26204);
    EXPECT_EQ(menu.back().nID, 5101);
    EXPECT_EQ(FindID(menu, 26204)->sHelp, L"Toggle spellchecking on/off");

    // Turns four settings at once: the six items missing above all appear, and printing goes
    // because the web view is off.
    s.bTermbase = true;
    s.bHasFormatPanel = true;
    s.nNumSections = 2;
    s.bWebView = false;
    menu = zBuildPreviewConfigMenu(s);
    for (int present : {12405, 12406, 12411, 12414, 12415, 26214})
        EXPECT_NE(FindID(menu, present), nullptr) << present;
    EXPECT_EQ(FindID(menu, 12416), nullptr);  // printing needs the web view
    // Points into the current menu, so it must be used before menu is built again.
    const zsConfigMenuItem* arrows = FindID(menu, 12406);
    ASSERT_EQ(arrows->aSubmenu.size(), 6u);
    EXPECT_EQ(arrows->aSubmenu.back().nID, 5101);
    // Catalogue texts lose their mnemonics.
    ASSERT_TRUE(g_LocEngine.LoadLocStrings(zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/Catalogs/English.lang"),
                                           false, true));
    // Labels are fetched while the menu is built, so it has to be built again after the catalogue
    // is loaded. The state has not changed, so the position of 12414 in the old menu, found by
    // pointer difference, is also its index in the new one.
    EXPECT_EQ(zBuildPreviewConfigMenu(s)[FindID(menu, 12414) - menu.data()].sLabel, L"Show time stamps");
    // No two separators in a row anywhere.
    for (size_t i = 1; i < menu.size(); ++i)
        EXPECT_FALSE(menu[i].eKind == zsConfigMenuItem::SEPARATOR && menu[i - 1].eKind == zsConfigMenuItem::SEPARATOR)
            << i;

    // Item 26214 is there for exactly two sections: absent with 1 in the default state, present
    // with 2, absent again with 3. The temporary menu lives until the end of the statement, long
    // enough for the null check.
    s.nNumSections = 3;
    EXPECT_EQ(FindID(zBuildPreviewConfigMenu(s), 26214), nullptr);
    // Reader mode overrides the rest: the menu is empty although the settings made above are still
    // in the state.
    s.bReader = true;
    EXPECT_TRUE(zBuildPreviewConfigMenu(s).empty());
}

TEST(PreviewConfigMenu, CheckMarksShowTheCurrentValues)
{
    zsConfigMenuState s;
    // Some values are on and others off, so neither a menu that checks everything nor one that
    // checks nothing can pass.
    s.bSpellcheckOn = true;
    s.bShowAll = true;
    s.bPreviewAllStyleSets = false;
    s.bShowMaskedEntries = false;
    s.bPreviewXML = true;
    auto menu = zBuildPreviewConfigMenu(s);
    EXPECT_TRUE(FindID(menu, 26204)->bChecked);
    EXPECT_TRUE(FindID(menu, 26114)->bChecked);
    EXPECT_FALSE(FindID(menu, 26115)->bChecked);
    EXPECT_FALSE(FindID(menu, 26111)->bChecked);
    // Items found by method also carry where the call goes: this one to the controller,
    // TogglePreviewXML below to the section.
    const zsConfigMenuItem* masked = FindMethod(menu, "TogglePreviewMaskedEntries");
    ASSERT_TRUE(masked);
    EXPECT_FALSE(masked->bChecked);
    EXPECT_TRUE(masked->bVariantCall);
    EXPECT_EQ(masked->eTarget, CMT_CONTROLLER);
    EXPECT_TRUE(FindMethod(menu, "TogglePreviewXML")->bChecked);
    EXPECT_EQ(FindMethod(menu, "TogglePreviewXML")->eTarget, CMT_SECTION);
}

TEST(PreviewConfigMenu, AdministrationItemsOnlyWithPrivilegeAndSwitch)
{
    zsConfigMenuState s;
    // One list serves both halves of the test, so the items required to be absent are the same
    // ones required to appear.
    const char* admin[] = {"ToggleBenchmarkInfo", "ToggleDebugInfo", "ToggleRepairDupIDsOnSave",
                           "ToggleAllowAddChildWithNoChildRelation", "ToggleNoUpdateTimestamps", "SuspendEditEvents"};
    auto menu = zBuildPreviewConfigMenu(s);
    for (const char* m : admin)
        EXPECT_EQ(FindMethod(menu, m), nullptr) << m;
    // A single flag in the state governs all six items.
    s.bAdministration = true;
    s.bNoUpdateTimestamps = true;
    menu = zBuildPreviewConfigMenu(s);
    for (const char* m : admin)
        EXPECT_NE(FindMethod(menu, m), nullptr) << m;
    EXPECT_TRUE(FindMethod(menu, "ToggleNoUpdateTimestamps")->bChecked);
    EXPECT_TRUE(FindMethod(menu, "ToggleNoUpdateTimestamps")->bHasState);
}

TEST(PreviewConfigMenu, ColumnsModeAlternates)
{
    auto all = [](int) { return true; };
    auto notOne = [](int id) { return id != 1; };
    // With the second argument true the result alternates between 1 and 2, and 0 leads to 2. With
    // it false, 0 leads to 1, and both 1 and 5 lead back to 0.
    EXPECT_EQ(zToggleColumnsExporterID(2, true, all), 1);
    EXPECT_EQ(zToggleColumnsExporterID(1, true, all), 2);
    EXPECT_EQ(zToggleColumnsExporterID(0, true, all), 2);
    EXPECT_EQ(zToggleColumnsExporterID(0, false, all), 1);
    EXPECT_EQ(zToggleColumnsExporterID(1, false, all), 0);
    EXPECT_EQ(zToggleColumnsExporterID(5, false, all), 0);
    // The toggle would give 1, as in the same call with the other predicate, but 1 is rejected
    // here and the result is 0.
    EXPECT_EQ(zToggleColumnsExporterID(0, false, notOne), 0);  // unknown id falls back to 0
}

}  // namespace
