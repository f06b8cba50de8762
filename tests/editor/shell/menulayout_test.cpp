// The main menu bar as data: per-source items from the I/O registry, composed labels, check marks
// and the menus of the editor and the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "editor/shell/commandids.h"
#include "editor/shell/menulayout.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/loc/locengine.h"
#include "quendle/text/guid.h"

namespace
{
// Registers fake data sources, builds the menu bar as plain data and compares menus, labels,
// identifiers and check marks with expected values, so no window is created. In a typical test Add
// fills the fixture's registry, the test adjusts m_In, Build turns both into a layout, and
// FindMenu or FindItem picks out the part to check. Registration order matters, because a source's
// registry index becomes the offset of its command identifiers. Labels come from the global
// localisation engine, which must be loaded before a layout is built. The sources share a factory
// that returns null, since the tests look at names, tags and flags alone.
zcIO* NoDriver()
{
    return nullptr;
}

/// A catalogue with the texts the tests look at; the engine is emptied again afterwards.
class MenuLayoutTest : public testing::Test
{
protected:
    // Runs before each test body, because labels are composed while the layout is built. A fatal
    // failure here makes the framework skip the body, so no test runs against a half-loaded
    // catalogue. In the texts a tab separates key from text, and the doubled percent sign in the
    // About text has to come out as a single one after formatting.
    void SetUp() override
    {
        ASSERT_TRUE(g_LocEngine.LoadLocStringsFromText(
            "ZDLANG 1\n"
            "MENU_FILE\tFile\n"
            "MENU_FILE_OPEN_FIRST\t&Open %s...\n"
            "MENU_FILE_OPEN\tOpen %s...\n"
            "MENU_FILE_SAVEAS_FIRST\tSave &as %s...\n"
            "MENU_FILE_SAVEAS\tSave as %s...\n"
            "MENU_HELP_ABOUT\tAbout %s (100%%)\n"
            "GENERIC_ALL_SECTIONS\tAll sections\n"
            "GENERIC_CURRENT_SECTION\tCurrent section\n"
            "MENU_EDIT_TAG_ALL\tTag all\n"
            "MENU_EDIT_TAG_RANGE\tTag range\n"
            "MENU_EDIT_TAG_RANGE2\tTags a range\n"
            "MENU_VIEW_STATUSBAR\tStatus bar\n"
            "MENU_VIEW_STATUSBAR2\tShows the status bar\n"
            "French\tFrançais\n",
            true, true));
    }
    // The engine is global, so texts left in it would leak into later tests of the same process.
    void TearDown() override { g_LocEngine.Clear(); }

    /// Registers a driver at the next index.
    void Add(const wchar_t* name, const wchar_t* tag, int flags)
    {
        // The new GUID makes each call a separate source, even when two calls use the same tag, as
        // the merge-only test does.
        zGUID guid;
        // A failed assertion returns from Add but not from the calling test, which then goes on
        // with a source missing and the indices after it shifted.
        ASSERT_TRUE(zCreateGUID(guid));
        ASSERT_TRUE(m_Registry.RegisterIO(guid, flags, tag, name, &NoDriver));
    }

    // Points the inputs at the fixture's registry on every call, so a test that needs another
    // registry has to call zBuildMenuLayout itself. Other changes to m_In stay in force from one
    // call to the next.
    zsMenuLayout Build(zeMenuBuild build = BUILD_EDITOR)
    {
        m_In.pRegistry = &m_Registry;
        return zBuildMenuLayout(m_In, build);
    }

    // The first Add gets index 0, the next 1, and so on; expected identifiers are written as block
    // start plus this index.
    zcIORegistry m_Registry;
    zsMenuLayoutInputs m_In;
};

// The result points into the layout, so the layout has to outlive it. A menu that is absent gives
// null, which callers here dereference without a test when the menu is expected.
const zsMenuSpec* FindMenu(const zsMenuLayout& layout, zeTopMenu which)
{
    for (const zsMenuSpec& menu : layout.aMenus)
        if (menu.eMenu == which)
            return &menu;
    return nullptr;
}

// Searches depth first, an item before its children, and returns the first match. For an
// identifier that sits in two places, such as an export source in both submenus, this finds the
// earlier one.
const zsMenuItemSpec* FindItem(const std::vector<zsMenuItemSpec>& items, int id)
{
    for (const zsMenuItemSpec& item : items)
    {
        if (item.nID == id)
            return &item;
        if (const zsMenuItemSpec* found = FindItem(item.aChildren, id))
            return found;
    }
    return nullptr;
}

// Goes through the menus in bar order and applies the same search to each, so a null result means
// that no menu or submenu holds the identifier.
const zsMenuItemSpec* FindItem(const zsMenuLayout& layout, int id)
{
    for (const zsMenuSpec& menu : layout.aMenus)
        if (const zsMenuItemSpec* item = FindItem(menu.aItems, id))
            return item;
    return nullptr;
}

// Keeps the bar order, so comparing the result with a list checks the sequence as well as the
// presence of the menus.
std::vector<zeTopMenu> TopMenus(const zsMenuLayout& layout)
{
    std::vector<zeTopMenu> menus;
    for (const zsMenuSpec& menu : layout.aMenus)
        menus.push_back(menu.eMenu);
    return menus;
}

TEST_F(MenuLayoutTest, OpenItemsUseTheRegistryIndexAndOnlyTheFirstHasTheIcon)
{
    // Sources that cannot open files are mixed in on purpose: they take up indices without getting
    // an Open item, which shows that identifiers follow the registry and not the position in the
    // menu.
    Add(L"Exporter", L"E", IOFLAG_EXPORT);
    Add(L"Other", L"O", IOFLAG_SAVEAS);
    Add(L"Native file", L"N", IOFLAG_OPEN | IOFLAG_SAVEAS);
    Add(L"None", L"X", 0);
    Add(L"Null", L"Y", IOFLAG_IMPORT);
    Add(L"Tom & Jerry", L"T", IOFLAG_OPEN);
    const zsMenuLayout layout = Build();

    // The sources with IOFLAG_OPEN were registered third and sixth, so their offsets are 2 and 5.
    EXPECT_EQ(layout.aOpenIDs, (std::vector<int>{ID_IO_OPEN_FIRST + 2, ID_IO_OPEN_FIRST + 5}));
    const zsMenuItemSpec* first = FindItem(layout, ID_IO_OPEN_FIRST + 2);
    const zsMenuItemSpec* later = FindItem(layout, ID_IO_OPEN_FIRST + 5);
    ASSERT_TRUE(first && later);
    // The first item takes its text from the _FIRST key, which carries the mnemonic; later items
    // use the plain key, so the same access key is not repeated for every source.
    EXPECT_EQ(first->sLabel, L"&Open Native file...");
    EXPECT_EQ(first->sIcon, L"OpenDocument.png");
    // A single ampersand would be read as a mnemonic marker, so the one in the source's name is
    // doubled.
    EXPECT_EQ(later->sLabel, L"Open Tom && Jerry...");
    EXPECT_TRUE(later->sIcon.empty());
    // Which item counts as first is decided per block: the source at index 1 leads here, although
    // the one at index 2 leads the Open items.
    EXPECT_EQ(layout.aSaveAsIDs,
              (std::vector<int>{ID_IO_SAVEAS_FIRST + 1, ID_IO_SAVEAS_FIRST + 2}));
    EXPECT_EQ(FindItem(layout, ID_IO_SAVEAS_FIRST + 1)->sLabel, L"Save &as Other...");
    EXPECT_EQ(FindItem(layout, ID_IO_SAVEAS_FIRST + 2)->sLabel, L"Save as Native file...");
}

TEST_F(MenuLayoutTest, ASourceWhoseNameStartsWithTheItemsVerbHasItOnce)
{
    // The server client's registered name is a sentence of its own.
    Add(L"Open document by connecting to zdServer", L"C", IOFLAG_OPEN);
    // Starts with the letters of the verb but not with the verb as a word, so nothing may be cut
    // from it.
    Add(L"Opener files", L"F", IOFLAG_OPEN);
    Add(L"open document again", L"A", IOFLAG_OPEN);
    const zsMenuLayout layout = Build();
    // The text is "&Open %s..." and the name begins with "Open ", so the verb appears once and the
    // mnemonic of the text is kept.
    EXPECT_EQ(FindItem(layout, ID_IO_OPEN_FIRST + 0)->sLabel, L"&Open document by connecting to zdServer...");
    EXPECT_EQ(FindItem(layout, ID_IO_OPEN_FIRST + 1)->sLabel, L"Open Opener files...");
    // The name is matched without regard to case, and the verb's spelling in the result is that of
    // the catalogue text, not of the name.
    EXPECT_EQ(FindItem(layout, ID_IO_OPEN_FIRST + 2)->sLabel, L"Open document again...");
}

TEST_F(MenuLayoutTest, WithoutOpenSourcesNewIsFollowedByTheMultiDocumentItem)
{
    Add(L"Exporter", L"E", IOFLAG_EXPORT);
    const zsMenuLayout layout = Build();
    const auto& items = FindMenu(layout, TOP_FILE)->aItems;
    // Fatal, because the next lines index the vector directly.
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0].nID, ID_FILE_NEW);
    EXPECT_EQ(items[1].nID, ID_FILE_MULTIDOC_SEARCH);
    EXPECT_TRUE(layout.aOpenIDs.empty());
}

TEST_F(MenuLayoutTest, SubmenusAreEnabledAsTheirSourcesAllow)
{
    struct Row
    {
        int flags;
        bool saveCopyEnabled;
        bool importEnabled;
    };
    for (const Row row : {Row{0, false, false}, Row{IOFLAG_SAVEACOPY, true, false},
                          Row{IOFLAG_IMPORT, false, true}})
    {
        // A registry per row keeps the flags of earlier rows out. Build is avoided because it
        // would switch the inputs back to the fixture's registry.
        zcIORegistry registry;
        zGUID guid;
        ASSERT_TRUE(zCreateGUID(guid));
        registry.RegisterIO(guid, row.flags, L"S", L"Source", &NoDriver);
        m_In.pRegistry = &registry;
        const zsMenuLayout layout = zBuildMenuLayout(m_In);
        EXPECT_EQ(FindItem(layout, ID_FILE_SAVEACOPY_MENU)->bEnabled, row.saveCopyEnabled);
        EXPECT_EQ(FindItem(layout, ID_FILE_IMPORT_MENU)->bEnabled, row.importEnabled);
        // Both export submenus are enabled in all three rows, although no row has a source with an
        // export flag.
        EXPECT_TRUE(FindItem(layout, ID_FILE_EXPORT_MENU)->bEnabled);
        EXPECT_TRUE(FindItem(layout, ID_FILE_EXPORTENTRY_MENU)->bEnabled);
    }
}

TEST_F(MenuLayoutTest, ExportItemsRecordTheirSubmenuAndShareTheBlock)
{
    Add(L"Both", L"B", IOFLAG_SAVEACOPY | IOFLAG_EXPORT);
    Add(L"Copy", L"C", IOFLAG_SAVEACOPY);
    Add(L"Entry", L"E", IOFLAG_EXPORTENTRY | IOFLAG_EXPORT);
    const zsMenuLayout layout = Build();
    // The Save a copy items come first and the Export items after them, each group in registry
    // order: sources 0 and 1, then 0 and 2.
    ASSERT_EQ(layout.aExportItems.size(), 4u);
    EXPECT_EQ(layout.aExportItems[0].nID, ID_IO_EXPORT_FIRST + 0);
    EXPECT_TRUE(layout.aExportItems[0].bInSaveCopyMenu);
    EXPECT_EQ(layout.aExportItems[1].nID, ID_IO_EXPORT_FIRST + 1);
    EXPECT_TRUE(layout.aExportItems[1].bInSaveCopyMenu);
    // Same identifier as the first record, so bInSaveCopyMenu is what tells the two apart.
    EXPECT_EQ(layout.aExportItems[2].nID, ID_IO_EXPORT_FIRST + 0);
    EXPECT_FALSE(layout.aExportItems[2].bInSaveCopyMenu);
    EXPECT_EQ(layout.aExportItems[3].nID, ID_IO_EXPORT_FIRST + 2);
    // Entry export has a block of its own, again offset by the registry index, here 2.
    EXPECT_EQ(layout.aExportEntryIDs, (std::vector<int>{ID_IO_EXPORTENTRY_FIRST + 2}));
}

TEST_F(MenuLayoutTest, MergeOnlyMapKeepsTheLaterSourceOfATag)
{
    Add(L"First", L"CSV", IOFLAG_IMPORT | IOFLAG_MERGEONLY);
    Add(L"Second", L"CSV", IOFLAG_IMPORT);
    Add(L"Merger", L"TBX", IOFLAG_IMPORT | IOFLAG_MERGEONLY);
    Add(L"Not an importer", L"XYZ", IOFLAG_MERGEONLY);
    const zsMenuLayout layout = Build();
    // The fourth source has the merge-only flag without the import flag, so its tag does not get
    // into the map.
    EXPECT_EQ(layout.mapMergeOnlyImport.size(), 2u);
    // The first CSV source stores true and the second overwrites it with false. The map is keyed
    // by tag, so the order of registration decides.
    EXPECT_FALSE(layout.mapMergeOnlyImport.at(L"CSV"));
    EXPECT_TRUE(layout.mapMergeOnlyImport.at(L"TBX"));
    // Sharing a tag does not merge the menu items: both CSV sources and the TBX one have their
    // own.
    EXPECT_EQ(layout.aImportIDs.size(), 3u);
}

TEST_F(MenuLayoutTest, SourcesBeyondTheBlockGetNoItems)
{
    // Registers three sources more than the block has identifiers; their items would run past
    // ID_IO_OPEN_LAST.
    for (int i = 0; i < ID_IO_BLOCK_SIZE + 3; ++i)
        Add((L"S" + std::to_wstring(i)).c_str(), L"S", IOFLAG_OPEN);
    const zsMenuLayout layout = Build();
    ASSERT_EQ(layout.aOpenIDs.size(), size_t(ID_IO_BLOCK_SIZE));
    EXPECT_EQ(layout.aOpenIDs.back(), ID_IO_OPEN_LAST);
}

TEST_F(MenuLayoutTest, TagItemsCarryTheirSectionPrefixes)
{
    const zsMenuLayout layout = Build();
    EXPECT_EQ(FindItem(layout, ID_EDIT_TAG_ALL)->sLabel, L"[All sections] Tag all");
    EXPECT_EQ(FindItem(layout, ID_EDIT_TAG_RANGE)->sLabel, L"[All sections] Tag range");
    // The current-section variant reuses the tag text with another prefix, and the shortcut
    // follows a tab after the label.
    EXPECT_EQ(FindItem(layout, ID_EDIT_TAG_RANGE_CURRENT)->sLabel,
              L"[Current section] Tag range\tCtrl+Shift+Enter");
    // The help text comes from the key ending in 2 and has neither prefix nor shortcut.
    EXPECT_EQ(FindItem(layout, ID_EDIT_TAG_RANGE_CURRENT)->sHelp, L"Tags a range");
    EXPECT_EQ(FindItem(layout, ID_VIEW_STATUSBAR)->sHelp, L"Shows the status bar");
}

TEST_F(MenuLayoutTest, AboutIsFormattedWithTheApplicationNameOnly)
{
    // The name contains format specifiers to show that it is inserted as data: a second formatting
    // pass over the finished label would try to expand them.
    m_In.sAppName = L"Zed %d %s";
    const zsMenuLayout layout = Build();
    EXPECT_EQ(FindItem(layout, ID_HELP_ABOUT)->sLabel, L"About Zed %d %s (100%)");
}

TEST_F(MenuLayoutTest, CheckMarksComeFromTheInputs)
{
    m_In.bStatusBarShown = false;
    m_In.bTabbedView = true;
    m_In.bHighlightDuplicates = true;
    m_In.bEnableRAYT = true;
    const zsMenuLayout layout = Build();
    EXPECT_FALSE(FindItem(layout, ID_VIEW_STATUSBAR)->bChecked);
    EXPECT_TRUE(FindItem(layout, ID_WINDOW_TABBED)->bChecked);
    EXPECT_TRUE(FindItem(layout, ID_FORMAT_HIGHLIGHT_DUPLICATES)->bChecked);
    // Left at its default while the neighbouring highlight option is switched on, so a mark taken
    // from the wrong input would show.
    EXPECT_FALSE(FindItem(layout, ID_FORMAT_HIGHLIGHT_UNDEFINED_EX)->bChecked);
    EXPECT_TRUE(FindItem(layout, ID_TOOLS_RAYT)->bChecked);
    EXPECT_EQ(FindItem(layout, ID_TOOLS_WORD_INTEGRATION)->sCheckedIcon, L"MicrosoftWordOn.png");
}

TEST_F(MenuLayoutTest, WebLayoutEngineChecksTheStoredKindOnly)
{
    // Kind 7 matches none of the three engines and must leave all of them unchecked instead of
    // falling back to one.
    const struct
    {
        int kind;
        bool wx, ie, web;
    } rows[] = {{0, true, false, false}, {1, false, true, false}, {2, false, false, true},
                {7, false, false, false}};
    for (const auto& row : rows)
    {
        m_In.nHtmlProviderKind = row.kind;
        const zsMenuLayout layout = Build();
        EXPECT_EQ(FindItem(layout, ID_VIEW_HTMLPROVIDER_WX)->bChecked, row.wx) << row.kind;
        EXPECT_EQ(FindItem(layout, ID_VIEW_HTMLPROVIDER_IE)->bChecked, row.ie) << row.kind;
        EXPECT_EQ(FindItem(layout, ID_VIEW_HTMLPROVIDER_WEBVIEW)->bChecked, row.web) << row.kind;
    }
}

TEST_F(MenuLayoutTest, AutomaticUpdateItemOnlyWhenTheSettingIsOn)
{
    // The item is left out, not disabled. The layout is a temporary, so the pointer may be
    // compared with null here but not kept.
    EXPECT_EQ(FindItem(Build(), ID_HELP_AUTOUPDATE), nullptr);
    m_In.bAutoUpdate = true;
    EXPECT_NE(FindItem(Build(), ID_HELP_AUTOUPDATE), nullptr);
}

TEST_F(MenuLayoutTest, WindowCommandItemsNeedTheirInterfaceButTheSeparatorStays)
{
    auto kinds = [](const zsMenuLayout& layout) {
        std::vector<zeMenuItemKind> out;
        for (const zsMenuItemSpec& item : FindMenu(layout, TOP_WINDOW)->aItems)
            out.push_back(item.eKind);
        return out;
    };
    const auto without = kinds(Build());
    m_In.bWindowCommands = true;
    const auto with = kinds(Build());
    EXPECT_EQ(with.size(), without.size() + 2);
    // The two command items go in at positions 2 and 3; without them position 2 is already the
    // separator.
    EXPECT_EQ(with[2], MITEM_COMMAND_NODE);
    EXPECT_EQ(with[3], MITEM_COMMAND_NODE);
    EXPECT_EQ(without[2], MITEM_SEPARATOR);
}

TEST_F(MenuLayoutTest, ToolsMenuLeavesNineEntriesBeforeThePluginItems)
{
    const zsMenuLayout layout = Build();
    const auto& items = FindMenu(layout, TOP_TOOLS)->aItems;
    // Positions are checked as well as identifiers, so an entry added or removed ahead of position
    // 9 makes this test fail.
    ASSERT_GT(items.size(), 9u);
    EXPECT_EQ(items[0].nID, ID_TOOLS_OPTIONS);
    EXPECT_EQ(items[7].nID, ID_TOOLS_ADMIN);
    EXPECT_EQ(items[8].eKind, MITEM_SEPARATOR);
    EXPECT_EQ(items[9].nID, ID_TOOLS_WORD_INTEGRATION);
}

TEST_F(MenuLayoutTest, EditorAndReaderMenuBars)
{
    EXPECT_EQ(TopMenus(Build()),
              (std::vector<zeTopMenu>{TOP_FILE, TOP_EDIT, TOP_VIEW, TOP_ENTRY, TOP_DATABASE,
                                      TOP_FORMAT, TOP_TOOLS, TOP_WINDOW, TOP_HELP}));
    // One catalogue leaves nothing to choose, so the Language menu appears only from two on.
    m_In.aCatalogs = {L"English"};
    EXPECT_EQ(TopMenus(Build(BUILD_READER)),
              (std::vector<zeTopMenu>{TOP_FILE, TOP_EDIT, TOP_VIEW, TOP_ENTRY, TOP_FORMAT,
                                      TOP_TOOLS, TOP_WINDOW, TOP_HELP}));
    m_In.aCatalogs = {L"English", L"French"};
    EXPECT_EQ(TopMenus(Build(BUILD_READER)),
              (std::vector<zeTopMenu>{TOP_FILE, TOP_EDIT, TOP_VIEW, TOP_ENTRY, TOP_FORMAT,
                                      TOP_TOOLS, TOP_WINDOW, TOP_LANGUAGE, TOP_HELP}));
    // The reader's Tools menu holds the options only.
    const zsMenuLayout reader = Build(BUILD_READER);
    ASSERT_EQ(FindMenu(reader, TOP_TOOLS)->aItems.size(), 1u);
    EXPECT_EQ(FindMenu(reader, TOP_TOOLS)->aItems[0].nID, ID_TOOLS_OPTIONS);
}

TEST_F(MenuLayoutTest, ReaderLanguageMenuChecksTheCurrentCatalogue)
{
    m_In.aCatalogs = {L"English", L"French", L"german"};
    const struct
    {
        // An empty name selects the first catalogue. The comparison is case-sensitive, so "German"
        // does not match "german" and no item is checked.
        const wchar_t* current;
        int checked;  // index of the checked item
    } rows[] = {{L"", 0}, {L"French", 1}, {L"German", -1}};
    for (const auto& row : rows)
    {
        m_In.sCurrentCatalog = row.current;
        const zsMenuLayout layout = Build(BUILD_READER);
        const auto& items = FindMenu(layout, TOP_LANGUAGE)->aItems;
        ASSERT_EQ(items.size(), 3u);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(items[size_t(i)].nID, ID_LANGUAGE_FIRST + i);
            EXPECT_EQ(items[size_t(i)].eKind, MITEM_RADIO);
            EXPECT_EQ(items[size_t(i)].bChecked, i == row.checked) << i;
        }
        // The catalogue's name serves as the key for its label, and the loaded text for "French"
        // is the translated name.
        EXPECT_EQ(items[1].sLabel, L"Français");
    }
}

TEST_F(MenuLayoutTest, ReaderHasNoEditorOnlyCommands)
{
    // The source can save, export and import too, so a missing Save as item is due to the reader
    // build and not to the source.
    Add(L"Native file", L"N", IOFLAG_OPEN | IOFLAG_SAVEAS | IOFLAG_EXPORT | IOFLAG_IMPORT);
    const std::vector<int> ids = zLayoutCommandIDs(Build(BUILD_READER));
    const std::set<int> set(ids.begin(), ids.end());
    for (int id : {int(ID_FILE_NEW), int(ID_FILE_SAVE), int(ID_IO_SAVEAS_FIRST),
                   int(ID_DICT_PROPERTIES), int(ID_TOOLS_CHARACTER),
                   int(ID_ENTRY_NEW), int(ID_HELP_USERGUIDE)})
        EXPECT_EQ(set.count(id), 0u) << id;
    // The reader imports files as new documents (CEDICT): its File menu has the Import submenu.
    for (int id : {int(ID_IO_OPEN_FIRST), int(ID_FILE_CLOSE), int(ID_FILE_EXIT), int(ID_EDIT_FIND),
                   int(ID_FILE_IMPORT_MENU), int(ID_IO_IMPORT_FIRST),
                   int(ID_VIEW_FANOUTS), int(ID_ENTRY_WEBSEARCH), int(ID_FORMAT_STYLESET),
                   int(ID_WINDOW_ALWAYSONTOP), int(ID_HELP_WEBSITE), int(ID_HELP_ABOUT),
                   int(ID_TOOLS_OPTIONS)})
        EXPECT_EQ(set.count(id), 1u) << id;
}

TEST_F(MenuLayoutTest, EveryFixedIdentifierIsUniqueExceptTheSharedItems)
{
    Add(L"Native file", L"N", IOFLAG_OPEN | IOFLAG_SAVEAS | IOFLAG_SAVEACOPY | IOFLAG_EXPORT);
    std::vector<int> ids = zLayoutCommandIDs(Build());
    // Sorting puts equal identifiers next to each other. One that occurs three times would be
    // listed twice, so an unexpected third use shows up as well.
    std::sort(ids.begin(), ids.end());
    std::vector<int> repeated;
    for (size_t i = 1; i < ids.size(); ++i)
        if (ids[i] == ids[i - 1])
            repeated.push_back(ids[i]);
    // The word count sits in two menus, the expanded view too, and a source in both Save a copy
    // and Export shares its identifier.
    EXPECT_EQ(repeated, (std::vector<int>{ID_TOOLS_WORDCOUNT, ID_WINDOW_EXPANDED,
                                          ID_IO_EXPORT_FIRST}));
}

TEST(MenuLabels, AmpersandsAreDoubled)
{
    // Ampersands that are already doubled are doubled again, two becoming four, so a label must be
    // escaped exactly once.
    EXPECT_EQ(zEscapeMenuAmpersands(L"A&B && C"), L"A&&B &&&& C");
    EXPECT_EQ(zEscapeMenuAmpersands(L""), L"");
}
}  // namespace
