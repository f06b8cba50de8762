/*
 * Checks how COptions resolves, changes, stores and reloads the fonts of user interface items.
 * Most tests build the same three items, the default first, then the tree and the entry list, and
 * address them by these positions. An empty face or a size of 0 means that the value is taken from
 * the default item. Faces differ between machines, so the tests ask moFontExists where a result
 * depends on an installed font.
 */
#include "Shared/fonts/fontcheck.h"
#include "Shared/options/appoptions.h"

#include "tests/Shared/settings_env.h"

namespace {

using UIConfigTest = SettingsEnvTest;

COptions WithStandardItems(const std::wstring& defaultFont = L"Arial")
{
    COptions o;
    o.AddUIItem(UI_ID_DEFAULT, L"", L"Default", defaultFont, 9);
    o.AddUIItem(UI_ID_SECTIONWINDOW_TREE, L"Section", L"Tree", L"", 9);
    o.AddUIItem(UI_ID_SECTIONWINDOW_ENTRYLIST, L"Section", L"Entry list", L"", 0);
    return o;
}

// A font family installed on this machine, or "" when the test cannot rely on one.
std::wstring SomeInstalledFont()
{
    for (const wchar_t* f : {L"DejaVu Sans", L"Liberation Sans", L"Noto Sans", L"FreeSans"})
        if (moFontExists(f))
            return f;
    return L"";
}

} // namespace

TEST_F(UIConfigTest, EffectiveFontsInherit)
{
    COptions o = WithStandardItems(L"Gentium");
    // A size other than the tree's own 9 makes it visible which items inherit.
    o.m_aUIConfig[0].fSize = 11;
    struct Case {
        const char* name;
        zGUID id;
        const wchar_t* font;
        float size;
    };
    // No item has this id, so the result is a fixed Arial 9 with a null ID and not the default
    // item's Gentium 11.
    const zGUID unknown = zStringToGUID(L"{00000000-0000-0000-0000-000000000099}");
    const Case cases[] = {
        {"default item as it is", UI_ID_DEFAULT, L"Gentium", 11},
        {"tree keeps its size, inherits the face", UI_ID_SECTIONWINDOW_TREE, L"Gentium", 9},
        {"entry list inherits both", UI_ID_SECTIONWINDOW_ENTRYLIST, L"Gentium", 11},
        {"unknown item does not inherit", unknown, L"Arial", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SUIConfigItem item = o.GetUIConfig(c.id);
        EXPECT_EQ(item.sFont, c.font);
        EXPECT_EQ(item.fSize, c.size);
    }
    EXPECT_TRUE(o.GetUIConfig(unknown).ID.IsNull());
    EXPECT_EQ(o.GetUIConfig(UI_ID_SECTIONWINDOW_ENTRYLIST).sName, L"Entry list");
}

TEST_F(UIConfigTest, SetUnknownItemAppendsAQuestionMarkItem)
{
    COptions o = WithStandardItems();
    const zGUID other = zStringToGUID(L"{12345678-1234-1234-1234-123456789ABC}");
    // The tree is changed in place at index 1, while the other id matches no item and is appended
    // at index 3.
    o.SetUIItem(UI_ID_SECTIONWINDOW_TREE, L"X", 14);
    o.SetUIItem(other, L"Y", 12);
    ASSERT_EQ(o.m_aUIConfig.size(), 4u);
    EXPECT_EQ(o.m_aUIConfig[1].sFont, L"X");
    EXPECT_EQ(o.m_aUIConfig[3].sName, L"?");
    EXPECT_EQ(o.m_aUIConfig[3].sCategory, L"?");
}

TEST_F(UIConfigTest, StoredFontsRoundTrip)
{
    const std::wstring installed = SomeInstalledFont();
    COptions o = WithStandardItems();
    // If installed is empty, the tree simply has no face of its own and the comparison after the
    // reload still holds.
    o.SetUIItem(UI_ID_SECTIONWINDOW_TREE, installed, 13.5f);
    o.SetUIItem(UI_ID_SECTIONWINDOW_ENTRYLIST, L"No Such Font Family 4711", 12);
    o.SaveFontSettings();
    Restart();
    // Sizes are stored as text with six decimals and ids as 32 characters, without braces or
    // hyphens.
    EXPECT_EQ(g_pConfig->Read("/UserInterface/Fonts/Entry1Size", wxString()), "13.500000");
    EXPECT_EQ(g_pConfig->Read("/UserInterface/Fonts/Entry0ID", wxString()).length(), 32u);

    COptions back = WithStandardItems();
    back.LoadFontSettings();
    EXPECT_EQ(back.m_aUIConfig[1].sFont, installed);
    EXPECT_EQ(back.m_aUIConfig[1].fSize, 13.5f);
    EXPECT_EQ(back.m_aUIConfig[2].sFont, L"") << "a face that is not installed is forgotten";
    // The size survives although the face was dropped, so the item inherits its face but keeps 12.
    EXPECT_EQ(back.m_aUIConfig[2].fSize, 12);
}

TEST_F(UIConfigTest, DamagedStoredFontEntriesAreSkipped)
{
    zConfigDone();
    // The first id has 8 characters instead of 32; the second has the right length but starts with
    // XYZ, which are not hex digits. The third is the tree's id, so its size goes from 9 to 22.
    // The bad entries must not append items either.
    WriteText(ConfigFile(), "[UserInterface/Fonts]\nEntries=3\n"
                            "Entry0ID=825E9258\nEntry0Size=20\n"
                            "Entry1ID=XYZ58E82F0FFA24387C01A01B61D1181\nEntry1Size=21\n"
                            "Entry2ID=58925E82F0FFA24387C01A01B61D1181\nEntry2Size=22\n");
    zConfigInit(L"Brenlow", L"Zedra");
    COptions o = WithStandardItems();
    o.LoadFontSettings();
    EXPECT_EQ(o.m_aUIConfig.size(), 3u);
    EXPECT_EQ(o.m_aUIConfig[1].fSize, 22) << "the one well-formed entry is applied";
}

TEST_F(UIConfigTest, FullLoadBuildsTheThreeItems)
{
    LoadOptions();
    ASSERT_EQ(g_Options.m_aUIConfig.size(), 3u);
    const SUIConfigItem list = g_Options.GetUIConfig(UI_ID_SECTIONWINDOW_ENTRYLIST);
    EXPECT_EQ(list.fSize, 9);
    EXPECT_EQ(list.sFont, moFontExists(L"Arial Unicode MS") ? L"Arial Unicode MS" : L"Arial");
    // g_Options is shared by the whole test program, so it is reset to keep these items out of
    // later tests.
    g_Options = COptions();
}
