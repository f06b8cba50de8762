// Enable and check states of the frame's menus and main toolbar over the states of the editor.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "editor/shell/commandids.h"
#include "editor/shell/menustate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"

namespace
{
// Feeds plain input structures to the functions that compute menu and toolbar states and checks
// the answers per place and command identifier. The inputs come from small builders for typical
// situations, which tests then vary one flag at a time, and the last test reads them from real
// documents. An answer has three outcomes: enabled, disabled, or not set at all, and several tests
// depend on telling the last two apart. The place is part of the key because one identifier can
// sit in two menus with different states.
zsMenuStateInputs NoDocument()
{
    return {};
}

/// An open document whose user may do everything, one section, one style set, no data source.
zsMenuStateInputs AllRights(int sections = 1)
{
    // Selection, data source and lock flags stay at their defaults, so a test that needs them has
    // to set them itself.
    zsMenuStateInputs in;
    in.bOpen = true;
    in.bP100 = in.bP200 = in.bExport = in.bAdd = in.bEdit = in.bDelete = in.bEditDTD = true;
    in.nSections = sections;
    in.nStyleSets = 1;
    // One window per section, so the section count passed in also decides whether the items for
    // switching windows are enabled.
    in.nWindows = sections;
    return in;
}

/// Two sections, an entry selected, a lockable data source that holds the lock and can restore.
zsMenuStateInputs BusyMultiUser()
{
    // Starts from every right, so an item that is disabled for these inputs is not disabled for
    // lack of a privilege.
    zsMenuStateInputs in = AllRights(2);
    // A single style set leaves nothing to switch to; the second one enables the Style set item.
    in.nStyleSets = 2;
    in.bSectionWindow = in.bEntry = true;
    in.bHasIO = in.bLockable = in.bDocLocked = in.bCanRestore = true;
    return in;
}

/// A user who may only read and save a copy, with an entry selected.
zsMenuStateInputs ReadOnlyUser()
{
    // Starts from the defaults and not from AllRights, so every privilege stays off, including any
    // that may be added to the structure later.
    zsMenuStateInputs in;
    in.bOpen = true;
    in.nSections = 2;
    in.nStyleSets = 1;
    in.nWindows = 2;
    in.bSectionWindow = in.bEntry = true;
    // The source could be locked and restored, which means that the refusals expected for this
    // user come from the missing rights.
    in.bHasIO = in.bLockable = in.bCanRestore = true;
    return in;
}

/// A translation memory: the privileges pass but entries cannot be added, edited or deleted.
zsMenuStateInputs TranslationMemory()
{
    zsMenuStateInputs in = AllRights(1);
    // Cleared after AllRights has set them; the structure, user management and export rights
    // remain, which separates this case from the read-only user.
    in.bAdd = in.bEdit = in.bDelete = false;
    in.bSectionWindow = in.bEntry = true;
    in.bHasIO = in.bCanRestore = true;
    return in;
}

// The offsets 0 and 3 leave a gap, as sources without a Save as item do, so states have to follow
// the listed identifiers and not a contiguous range.
const std::vector<int> kSaveAs = {ID_IO_SAVEAS_FIRST + 0, ID_IO_SAVEAS_FIRST + 3};
/// Source 1 in Save a copy only, source 4 in Export only, source 6 in both.
const std::vector<zsExportItem> kExports = {{ID_IO_EXPORT_FIRST + 1, true},
                                            {ID_IO_EXPORT_FIRST + 6, true},
                                            {ID_IO_EXPORT_FIRST + 4, false},
                                            {ID_IO_EXPORT_FIRST + 6, false}};

// One expected state. The place is needed since source 6 is in two submenus and can be enabled in
// one while disabled in the other.
struct Expect
{
    zeMenuPlace place;
    int id;
    bool enabled;
};

// One situation with a selection of items to check; items that are not listed are not verified.
struct StateCase
{
    // Also becomes the test's name, so names must still differ after every character other than a
    // letter or digit has turned into an underscore.
    const char* name;
    zsMenuStateInputs in;
    std::vector<Expect> expects;
};

// Holds no state; it exists to hand one StateCase at a time to the test below.
class DocumentStates : public testing::TestWithParam<StateCase>
{
};

TEST_P(DocumentStates, ItemsFollowTheDocumentAndTheUser)
{
    const StateCase& c = GetParam();
    const zcMenuStates states = zDocumentMenuStates(c.in, kSaveAs, kExports);
    for (const Expect& e : c.expects)
    {
        // The answer is optional, and the fatal check has to come before it is dereferenced. It
        // also reports an item that was forgotten as "not set" instead of taking it for a disabled
        // one.
        const auto enabled = states.IsEnabled(e.place, e.id);
        ASSERT_TRUE(enabled.has_value()) << c.name << ": item " << e.id << " not set";
        EXPECT_EQ(*enabled, e.enabled) << c.name << ": item " << e.id;
    }
}

// Neighbouring cases differ in ways that isolate a rule. Going from one section to two, with a
// section window selected, turns on the current-section tag items and the full reversal. The
// read-only user has the same section count but loses the reversal for want of rights, and sees
// source 6 enabled under Save a copy but disabled under Export. The translation memory keeps the
// web and image searches, which change nothing, while the items that add, edit or delete entries
// are off.
INSTANTIATE_TEST_SUITE_P(
    MenuStates, DocumentStates,
    testing::Values(
        StateCase{"no document",
                  NoDocument(),
                  {{PLACE_FILE, ID_FILE_CLOSE, false},
                   {PLACE_FILE, ID_FILE_SAVE, false},
                   {PLACE_FILE, ID_IO_SAVEAS_FIRST + 3, false},
                   {PLACE_SAVECOPY, ID_IO_EXPORT_FIRST + 1, false},
                   {PLACE_EXPORT, ID_IO_EXPORT_FIRST + 4, false},
                   {PLACE_FILE, ID_FILE_SAVEACOPY_MENU, false},
                   {PLACE_FILE, ID_FILE_EXPORT_MENU, false},
                   {PLACE_EDIT, ID_EDIT_REPLACE, false},
                   {PLACE_EDIT, ID_EDIT_TAGS_FILTER, false},
                   {PLACE_DATABASE, ID_DICT_PROPERTIES, false},
                   {PLACE_DATABASE, ID_DICT_LOCK, false},
                   {PLACE_FORMAT, ID_FORMAT_STYLES, false},
                   {PLACE_HIGHLIGHT, ID_FORMAT_HIGHLIGHT_DUPLICATES, false},
                   {PLACE_TOOLS, ID_TOOLS_WORDCOUNT, false},
                   {PLACE_WINDOW, ID_WINDOW_EXPANDED, false},
                   {PLACE_ENTRY, ID_ENTRY_NEW, false},
                   {PLACE_ENTRY, ID_ENTRY_WEBSEARCH, false}}},
        StateCase{"one section, every right, no selection",
                  AllRights(1),
                  {{PLACE_FILE, ID_FILE_SAVE, true},
                   {PLACE_FILE, ID_IO_SAVEAS_FIRST + 0, true},
                   {PLACE_FILE, ID_FILE_EXPORT_MENU, true},
                   {PLACE_EDIT, ID_EDIT_TAG_ALL, true},
                   {PLACE_EDIT, ID_EDIT_TAGS_FILTER, true},
                   {PLACE_EDIT, ID_EDIT_TAG_ALL_CURRENT, false},
                   {PLACE_EDIT, ID_EDIT_TAGS_FILTER_CURRENT, false},
                   {PLACE_DATABASE, ID_DICT_DTD, true},
                   {PLACE_DATABASE, ID_DICT_USERMANAGEMENT, true},
                   {PLACE_DATABASE, ID_DICT_LOCK, false},  // no lockable source
                   {PLACE_DATABASE, ID_DICT_FULLREVERSAL, false},
                   {PLACE_FORMAT, ID_FORMAT_STYLESET, false},
                   {PLACE_WINDOW, ID_WINDOW_NEXT, false},
                   {PLACE_WINDOW, ID_WINDOW_EXPANDED, true},
                   {PLACE_ENTRY, ID_ENTRY_NEW, false},  // no section window selected
                   {PLACE_ENTRY, ID_ENTRY_DELETE_TAGGED, true},
                   {PLACE_EDIT, ID_EDIT_RESTORE, false}}},
        StateCase{"two sections, entry selected, locked multi-user source",
                  BusyMultiUser(),
                  {{PLACE_EDIT, ID_EDIT_TAG_ALL_CURRENT, true},
                   {PLACE_DATABASE, ID_DICT_FULLREVERSAL, true},
                   {PLACE_DATABASE, ID_DICT_LOCK, true},
                   {PLACE_FORMAT, ID_FORMAT_STYLESET, true},
                   {PLACE_WINDOW, ID_WINDOW_NEXT, true},
                   {PLACE_WINDOW, ID_WINDOW_SWOP, true},
                   {PLACE_ENTRY, ID_ENTRY_NEW, true},
                   {PLACE_ENTRY, ID_ENTRY_DUPLICATE, true},
                   {PLACE_ENTRY, ID_ENTRY_REVERSE, true},
                   {PLACE_EDIT, ID_EDIT_RESTORE, true}}},
        StateCase{"read-only user",
                  ReadOnlyUser(),
                  {{PLACE_FILE, ID_FILE_SAVE, true},
                   {PLACE_SAVECOPY, ID_IO_EXPORT_FIRST + 1, true},
                   {PLACE_SAVECOPY, ID_IO_EXPORT_FIRST + 6, true},
                   {PLACE_EXPORT, ID_IO_EXPORT_FIRST + 4, false},
                   {PLACE_EXPORT, ID_IO_EXPORT_FIRST + 6, false},
                   {PLACE_FILE, ID_FILE_EXPORT_MENU, false},
                   {PLACE_DATABASE, ID_DICT_DTD, false},
                   {PLACE_DATABASE, ID_DICT_LOCK, false},
                   {PLACE_DATABASE, ID_DICT_USERMANAGEMENT, false},
                   {PLACE_DATABASE, ID_DICT_FULLREVERSAL, false},
                   {PLACE_DATABASE, ID_DICT_ERRORCHECK, true},
                   {PLACE_FORMAT, ID_FORMAT_STYLES, false},
                   {PLACE_FORMAT, ID_FORMAT_LOADCOLOURSCHEME, false},
                   {PLACE_FORMAT, ID_FORMAT_SAVECOLOURSCHEME, true},
                   {PLACE_ENTRY, ID_ENTRY_NEW, false},
                   {PLACE_ENTRY, ID_ENTRY_DELETE, false},
                   {PLACE_ENTRY, ID_ENTRY_WEBSEARCH, true},
                   {PLACE_EDIT, ID_EDIT_RESTORE, false}}},
        StateCase{"translation memory with an entry selected",
                  TranslationMemory(),
                  {{PLACE_ENTRY, ID_ENTRY_NEW, false},
                   {PLACE_ENTRY, ID_ENTRY_DUPLICATE, false},
                   {PLACE_ENTRY, ID_ENTRY_DELETE, false},
                   {PLACE_ENTRY, ID_ENTRY_DELETE_TAGGED, false},
                   {PLACE_EDIT, ID_EDIT_RESTORE, false},
                   {PLACE_ENTRY, ID_ENTRY_NEW_TE, false},
                   {PLACE_ENTRY, ID_ENTRY_NEW_DEFINITION, false},
                   {PLACE_ENTRY, ID_ENTRY_REVERSE, false},
                   {PLACE_ENTRY, ID_ENTRY_TOGGLE_INCOMPLETE, false},
                   {PLACE_ENTRY, ID_ENTRY_WEBSEARCH, true},
                   {PLACE_ENTRY, ID_ENTRY_IMAGESEARCH, true}}}),
    [](const testing::TestParamInfo<StateCase>& info) {
        // The test framework accepts only letters, digits and underscores in parameter names, so
        // "no document" becomes "no_document".
        std::string name;
        // The cast matters because std::isalnum is undefined for negative values, which a plain
        // char may have.
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(MenuStates, LockCheckMarkFollowsTheDataSourceEvenWhenDisabled)
{
    zsMenuStateInputs in = ReadOnlyUser();
    // A read-only user on a source that is already locked: the mark reports the lock, while the
    // enable state reports what the user may do.
    in.bDocLocked = true;
    const zcMenuStates states = zDocumentMenuStates(in, {}, {});
    EXPECT_EQ(states.IsChecked(PLACE_DATABASE, ID_DICT_LOCK), true);
    EXPECT_EQ(states.IsEnabled(PLACE_DATABASE, ID_DICT_LOCK), false);
    // Without a document the mark is cleared explicitly. An empty optional does not equal false,
    // so leaving it unset would fail here.
    EXPECT_EQ(zDocumentMenuStates(NoDocument(), {}, {}).IsChecked(PLACE_DATABASE, ID_DICT_LOCK),
              false);
}

TEST(MenuStates, LockNeedsTheUserManagementRightInEveryUpdate)
{
    // A user who may change the structure but not manage users, on a lockable source.
    zsMenuStateInputs in = AllRights(1);
    // The one right taken away; everything else that locking needs is present.
    in.bP200 = false;
    in.bHasIO = in.bLockable = true;
    EXPECT_EQ(zDocumentMenuStates(in, {}, {}).IsEnabled(PLACE_DATABASE, ID_DICT_LOCK), false);
    // Computed by a separate function, which has to apply the same rule. Otherwise a privilege
    // update could enable an item that the document update had disabled.
    const zcMenuStates privilege = zPrivilegeMenuStates(in, {});
    EXPECT_EQ(privilege.IsEnabled(PLACE_DATABASE, ID_DICT_LOCK), false);
    EXPECT_EQ(privilege.IsEnabled(PLACE_DATABASE, ID_DICT_USERMANAGEMENT), false);
    // Shows that losing user management does not spread to the structure right.
    EXPECT_EQ(privilege.IsEnabled(PLACE_DATABASE, ID_DICT_DTD), true);
}

TEST(MenuStates, ExportSubmenuNeedsAnExportItemAndTheRight)
{
    const zsMenuStateInputs in = AllRights(1);
    // An item with the Save a copy mark does not count for the Export submenu, so the submenu
    // stays disabled even with every right.
    const std::vector<zsExportItem> saveCopyOnly = {{ID_IO_EXPORT_FIRST + 1, true}};
    EXPECT_EQ(zDocumentMenuStates(in, {}, saveCopyOnly).IsEnabled(PLACE_FILE, ID_FILE_EXPORT_MENU),
              false);
    EXPECT_EQ(zDocumentMenuStates(in, {}, {}).IsEnabled(PLACE_FILE, ID_FILE_EXPORT_MENU), false);
    EXPECT_EQ(zDocumentMenuStates(in, {}, kExports).IsEnabled(PLACE_FILE, ID_FILE_EXPORT_MENU),
              true);
    // The items are all there this time and the right is missing, which disables the submenu and
    // the items in it.
    zsMenuStateInputs noExport = in;
    noExport.bExport = false;
    const zcMenuStates privilege = zPrivilegeMenuStates(noExport, kExports);
    EXPECT_EQ(privilege.IsEnabled(PLACE_FILE, ID_FILE_EXPORT_MENU), false);
    EXPECT_EQ(privilege.IsEnabled(PLACE_EXPORT, ID_IO_EXPORT_FIRST + 4), false);
    // The privilege update leaves Save a copy alone.
    EXPECT_FALSE(privilege.IsEnabled(PLACE_SAVECOPY, ID_IO_EXPORT_FIRST + 1).has_value());
}

TEST(MenuStates, WindowItemsFollowTheWindowCount)
{
    const struct
    {
        // No window disables everything, one is enough for the expanded view, and moving between
        // windows or swapping them takes two.
        int windows;
        bool next;
        bool expanded;
    } rows[] = {{0, false, false}, {1, false, true}, {2, true, true}, {5, true, true}};
    for (const auto& row : rows)
    {
        // No document is marked as open, so the results depend on the window count alone.
        zsMenuStateInputs in;
        in.nWindows = row.windows;
        const zcMenuStates states = zWindowMenuStates(in);
        EXPECT_EQ(states.IsEnabled(PLACE_WINDOW, ID_WINDOW_NEXT), row.next) << row.windows;
        EXPECT_EQ(states.IsEnabled(PLACE_WINDOW, ID_WINDOW_SWOP), row.next) << row.windows;
        EXPECT_EQ(states.IsEnabled(PLACE_WINDOW, ID_WINDOW_EXPANDED), row.expanded)
            << row.windows;
    }
}

TEST(MenuStates, ReaderSetsOnlyItsOwnItems)
{
    // These inputs enable the lock and new-entry items in the editor, so their absence below is
    // due to the reader build.
    zsMenuStateInputs in = BusyMultiUser();
    const zcMenuStates states = zDocumentMenuStates(in, kSaveAs, kExports, BUILD_READER);
    EXPECT_EQ(states.IsEnabled(PLACE_FILE, ID_FILE_CLOSE), true);
    EXPECT_EQ(states.IsEnabled(PLACE_FORMAT, ID_FORMAT_STYLESET), true);
    EXPECT_EQ(states.IsEnabled(PLACE_ENTRY, ID_ENTRY_WEBSEARCH), true);
    // Asks by identifier without naming a place. The result must be unset and not false, since the
    // reader's menus have no such item to update.
    EXPECT_FALSE(states.IsEnabled(ID_FILE_SAVE).has_value());
    EXPECT_FALSE(states.IsEnabled(ID_DICT_LOCK).has_value());
    EXPECT_FALSE(states.IsEnabled(ID_ENTRY_NEW).has_value());
    // The reader gets no enable states at all from the privilege and toolbar updates.
    EXPECT_TRUE(zPrivilegeMenuStates(in, kExports, BUILD_READER).m_aEnable.empty());
    EXPECT_TRUE(zMainToolbarStates(in, BUILD_READER).m_aEnable.empty());
}

TEST(MainToolbarStates, ToolsFollowTheDocumentAndTheOptions)
{
    // No document is open, but the whitespace option is on: the option's tool has to work and show
    // its mark regardless of a document.
    zsMenuStateInputs none;
    none.bShowWhitespace = true;
    const zcMenuStates closed = zMainToolbarStates(none);
    EXPECT_EQ(closed.IsEnabled(PLACE_TOOLBAR, ID_FILE_SAVE), false);
    EXPECT_EQ(closed.IsEnabled(PLACE_TOOLBAR, ID_EDIT_BOLD), false);
    EXPECT_EQ(closed.IsEnabled(PLACE_TOOLBAR, ID_FORMAT_SHOWWHITESPACE), true);
    EXPECT_EQ(closed.IsChecked(PLACE_TOOLBAR, ID_FORMAT_SHOWWHITESPACE), true);
    // Comparing with false also requires the mark to be set, because an unset one would not be
    // equal.
    EXPECT_EQ(closed.IsChecked(PLACE_TOOLBAR, ID_TOOLS_WORD_INTEGRATION), false);

    const zcMenuStates readOnly = zMainToolbarStates(ReadOnlyUser());
    // Saving stays available to a user without rights, as in the File menu, while the tools that
    // change entries or styles are disabled.
    EXPECT_EQ(readOnly.IsEnabled(PLACE_TOOLBAR, ID_FILE_SAVE), true);
    EXPECT_EQ(readOnly.IsEnabled(PLACE_TOOLBAR, ID_EDIT_REPLACE), false);
    EXPECT_EQ(readOnly.IsEnabled(PLACE_TOOLBAR, ID_ENTRY_NEW), false);
    EXPECT_EQ(readOnly.IsEnabled(PLACE_TOOLBAR, ID_FORMAT_STYLES), false);
    // With two sections the Reverse tool exists and is disabled for lack of rights; with one
    // section, checked at the end, it gets no state at all.
    EXPECT_EQ(readOnly.IsEnabled(PLACE_TOOLBAR, ID_ENTRY_REVERSE), false);

    zsMenuStateInputs busy = BusyMultiUser();
    EXPECT_EQ(zMainToolbarStates(busy).IsEnabled(PLACE_TOOLBAR, ID_REFRESH_FROM_SOURCE), false);
    // The only input that changes between the two checks, so refreshing depends on the source's
    // support for it and not merely on having a source.
    busy.bSupportsIOUpdate = true;
    EXPECT_EQ(zMainToolbarStates(busy).IsEnabled(PLACE_TOOLBAR, ID_REFRESH_FROM_SOURCE), true);
    EXPECT_EQ(zMainToolbarStates(busy).IsEnabled(PLACE_TOOLBAR, ID_ENTRY_REVERSE), true);
    // With one section there is no Reverse tool to set.
    EXPECT_FALSE(zMainToolbarStates(AllRights(1)).IsEnabled(ID_ENTRY_REVERSE).has_value());
}

TEST(MenuStateInputs, ReadFromADocument)
{
    // A real document with a structure and a two-language dictionary but no user management, to
    // check the values that the other tests fill in by hand.
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    doc->CreateDefaultZedraDTD();
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->Create(L"Test", L"English", 0, L"French", 0, L"", L"tests");

    const zsMenuStateInputs in = zReadMenuStateInputs(doc.get(), nullptr, 2, true, true);
    EXPECT_TRUE(in.bOpen);
    // Without user management every privilege test passes.
    EXPECT_TRUE(in.bP100 && in.bP200 && in.bExport && in.bAdd && in.bEdit && in.bDelete);
    EXPECT_EQ(in.nSections, 2);
    EXPECT_FALSE(in.bHasIO);
    EXPECT_TRUE(in.bEntry);

    // A null document is valid input and yields no rights. The entry flag is passed as true but
    // must come back false, because the section window flag before it is false.
    const zsMenuStateInputs none = zReadMenuStateInputs(nullptr, nullptr, 0, false, true);
    EXPECT_FALSE(none.bOpen);
    EXPECT_FALSE(none.bP100 || none.bAdd);
    EXPECT_FALSE(none.bEntry);  // no entry without a section window

    auto tmx = std::make_unique<zcDocument>();
    tmx->CreateDoc(L"TMX");
    // Gives the combination that TranslationMemory builds by hand: the privilege test passes, yet
    // adding, editing and deleting are off because of the kind of document.
    const zsMenuStateInputs memory = zReadMenuStateInputs(tmx.get(), nullptr, 1, true, true);
    EXPECT_TRUE(memory.bP100);
    EXPECT_FALSE(memory.bAdd || memory.bEdit || memory.bDelete);
}
}  // namespace
