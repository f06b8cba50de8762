/*
 * Works out which menu and toolbar commands are enabled or checked, and returns the answer as
 * records of place, identifier and value. zReadMenuStateInputs first copies what matters about the
 * document, its I/O object, the windows and the options into one plain input struct; the functions
 * that build the states read only that struct and the identifier lists passed in. The full
 * document update also contains the window and entry updates, while the privilege update repeats
 * only a part of it through shared helpers. The reader build gets a reduced set or none. When a
 * state is queried, the later of two matching records wins.
 */
#include "editor/shell/menustate.h"

#include "Shared/editing/editgate.h"
#include "Shared/options/options.h"
#include "editor/shell/commandids.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/document.h"

namespace
{
// Scans to the end instead of stopping at the first match, so a later record overrides an earlier
// one. A null place matches every place. With records (edit, 7, on) and (toolbar, 7, off), asking
// for 7 in the edit menu gives on, asking with a null place gives off, and asking for 8 gives an
// empty optional.
std::optional<bool> LastOf(const std::vector<zsMenuState>& states, const zeMenuPlace* place,
                           int id)
{
    std::optional<bool> result;
    for (const zsMenuState& state : states)
        if (state.nID == id && (!place || state.ePlace == *place))
            result = state.bOn;
    return result;
}

void EnableAll(zcMenuStates& states, zeMenuPlace place, std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        states.Enable(place, id, on);
}

// Both ends are included: 10 to 12 records 10, 11 and 12, and a first above last records nothing.
// The callers therefore depend on the numeric order of the command identifiers; an identifier
// renumbered into or out of such a range changes its state here.
void EnableRange(zcMenuStates& states, zeMenuPlace place, int first, int last, bool on)
{
    for (int id = first; id <= last; ++id)
        states.Enable(place, id, on);
}

/// The document lock needs both structure and user-management rights and a source that can
/// lock; the same test serves the document and the privilege updates.
bool LockEnabled(const zsMenuStateInputs& in)
{
    return in.bOpen && in.bP200 && in.bP100 && in.bLockable;
}

/// Export items: those of Save a copy follow the document, those of Export also need the export
/// right. Returns how many Export items there are.
int AddExportStates(zcMenuStates& states, const zsMenuStateInputs& in,
                    const std::vector<zsExportItem>& exportItems, bool saveCopyToo)
{
    int exportCount = 0;
    for (const zsExportItem& item : exportItems)
    {
        if (item.bInSaveCopyMenu)
        {
            // These items depend only on an open document, so an update for changed rights passes
            // false and leaves them without a record. They are never counted, whichever way the
            // flag is set: one of these plus two Export items returns 2.
            if (saveCopyToo)
                states.Enable(PLACE_SAVECOPY, item.nID, in.bOpen);
        }
        else
        {
            states.Enable(PLACE_EXPORT, item.nID, in.bOpen && in.bExport);
            ++exportCount;
        }
    }
    return exportCount;
}

// The submenu is disabled when it would have no items, even if the user may export. exportCount
// must be the result of AddExportStates for the same item list.
void AddExportSubmenuState(zcMenuStates& states, const zsMenuStateInputs& in, int exportCount)
{
    states.Enable(PLACE_FILE, ID_FILE_EXPORT_MENU, in.bOpen && exportCount > 0 && in.bExport);
}

// Shared by the document and the privilege updates, so that both apply the same conditions to
// these items.
void AddStructureRightStates(zcMenuStates& states, const zsMenuStateInputs& in)
{
    const bool p100 = in.bOpen && in.bP100;
    EnableAll(states, PLACE_DATABASE, {ID_DICT_DTD, ID_DICT_REFTYPES}, p100);
    // The check mark shows the state of the lock, not the right to change it: a locked document is
    // checked even when the next line disables the item for this user.
    states.Check(PLACE_DATABASE, ID_DICT_LOCK, in.bHasIO && in.bDocLocked);
    states.Enable(PLACE_DATABASE, ID_DICT_LOCK, LockEnabled(in));
    states.Enable(PLACE_DATABASE, ID_DICT_USERMANAGEMENT, in.bOpen && in.bP200);
}
}  // namespace

// An empty result means that nothing was recorded for this item, which is different from a
// recorded false; callers must tell the two apart.
std::optional<bool> zcMenuStates::IsEnabled(zeMenuPlace place, int id) const
{
    return LastOf(m_aEnable, &place, id);
}

std::optional<bool> zcMenuStates::IsChecked(zeMenuPlace place, int id) const
{
    return LastOf(m_aCheck, &place, id);
}

// Ignores the place, so for an identifier used in several places the last record of them all
// decides.
std::optional<bool> zcMenuStates::IsEnabled(int id) const
{
    return LastOf(m_aEnable, nullptr, id);
}

zcMenuStates zEntryMenuStates(const zsMenuStateInputs& in, zeMenuBuild build)
{
    zcMenuStates states;
    // Tested again here although zReadMenuStateInputs already combines the two, so inputs filled
    // in by other means follow the same rule.
    const bool entry = in.bSectionWindow && in.bEntry;
    if (build == BUILD_EDITOR)
    {
        const bool add = in.bOpen && in.bAdd;
        const bool edit = in.bOpen && in.bEdit;
        const bool del = in.bOpen && in.bDelete;
        states.Enable(PLACE_ENTRY, ID_ENTRY_NEW, in.bSectionWindow && add);
        states.Enable(PLACE_ENTRY, ID_ENTRY_DUPLICATE, entry && edit && add);
        states.Enable(PLACE_ENTRY, ID_ENTRY_DELETE, entry && del);
        // Works on tagged entries, so unlike the single delete above it needs neither a section
        // window nor a selected entry.
        states.Enable(PLACE_ENTRY, ID_ENTRY_DELETE_TAGGED, del);
        states.Enable(PLACE_EDIT, ID_EDIT_RESTORE, entry && edit && in.bHasIO && in.bCanRestore);
        EnableAll(states, PLACE_ENTRY, {ID_ENTRY_NEW_TE, ID_ENTRY_NEW_DEFINITION}, entry && edit);
        states.Enable(PLACE_ENTRY, ID_ENTRY_REVERSE, entry && edit && add);
        states.Enable(PLACE_ENTRY, ID_ENTRY_TOGGLE_INCOMPLETE, entry && edit);
    }
    EnableAll(states, PLACE_ENTRY, {ID_ENTRY_WEBSEARCH, ID_ENTRY_IMAGESEARCH}, entry);
    return states;
}

zcMenuStates zWindowMenuStates(const zsMenuStateInputs& in)
{
    zcMenuStates states;
    // Both need a second window to act on, while the expanded command below is enabled from one
    // window on.
    EnableAll(states, PLACE_WINDOW, {ID_WINDOW_NEXT, ID_WINDOW_SWOP}, in.nWindows > 1);
    states.Enable(PLACE_WINDOW, ID_WINDOW_EXPANDED, in.nWindows >= 1);
    return states;
}

zcMenuStates zDocumentMenuStates(const zsMenuStateInputs& in, const std::vector<int>& saveAsIDs,
                                 const std::vector<zsExportItem>& exportItems, zeMenuBuild build)
{
    zcMenuStates states;
    const bool open = in.bOpen;
    // Adds both lists at the end in their existing order, so appended records take precedence over
    // earlier ones for the same place and identifier.
    auto append = [&states](const zcMenuStates& more) {
        states.m_aEnable.insert(states.m_aEnable.end(), more.m_aEnable.begin(),
                                more.m_aEnable.end());
        states.m_aCheck.insert(states.m_aCheck.end(), more.m_aCheck.begin(), more.m_aCheck.end());
    };

    if (build == BUILD_READER)
    {
        // The reader returns from this branch, so saveAsIDs and exportItems have no effect in that
        // build.
        states.Enable(PLACE_FILE, ID_FILE_CLOSE, open);
        states.Enable(PLACE_FORMAT, ID_FORMAT_PREVIEWALLSTYLESETS, open);
        states.Enable(PLACE_FORMAT, ID_FORMAT_STYLESET, open && in.nStyleSets > 1);
        append(zWindowMenuStates(in));
        append(zEntryMenuStates(in, build));
        return states;
    }

    // File
    EnableAll(states, PLACE_FILE, {ID_FILE_CLOSE, ID_FILE_SAVE}, open);
    for (int id : saveAsIDs)
        states.Enable(PLACE_FILE, id, open);
    const int exportCount = AddExportStates(states, in, exportItems, true);
    states.Enable(PLACE_FILE, ID_FILE_SAVEACOPY_MENU, open);
    AddExportSubmenuState(states, in, exportCount);
    EnableAll(states, PLACE_FILE, {ID_FILE_BACKUP, ID_FILE_COMPARE, ID_FILE_COMPARE_TEXT}, open);

    // Edit
    EnableRange(states, PLACE_EDIT, ID_EDIT_REPLACE, ID_EDIT_TAGS_FILTER, open);
    // Enabled only from two sections on; with a single section the whole range is off even though
    // the document is open.
    EnableRange(states, PLACE_EDIT, ID_EDIT_TAG_ALL_CURRENT, ID_EDIT_TAGS_FILTER_CURRENT,
                open && in.nSections > 1);
    EnableAll(states, PLACE_EDIT, {ID_EDIT_NEXT_TAGGED, ID_EDIT_VIEW_TAGGED}, open);

    // View
    EnableAll(states, PLACE_VIEW,
              {ID_VIEW_LINKEDVIEW, ID_VIEW_LINKEDVIEW_TE, ID_VIEW_XMLVIEW, ID_VIEW_TOGGLETREEVIEW,
               ID_VIEW_TREEVIEW},
              open);

    // Dictionary
    states.Enable(PLACE_DATABASE, ID_DICT_PROPERTIES, open);
    AddStructureRightStates(states, in);
    // ID_TOOLS_WORDCOUNT is recorded here and again under PLACE_TOOLS below, because each place
    // needs its own record.
    EnableAll(states, PLACE_DATABASE,
              {ID_DICT_SORTING, ID_DICT_SAVEDTD, ID_DICT_ELEMENTSTATISTICS, ID_DICT_FULLSTATISTICS,
               ID_DICT_RULER, ID_DICT_RULERSAVE, ID_TOOLS_WORDCOUNT, ID_DICT_USERSTATISTICS,
               ID_DICT_ERRORCHECK},
              open);
    states.Enable(PLACE_DATABASE, ID_DICT_FULLREVERSAL,
                  open && in.nSections >= 2 && in.bEdit && in.bAdd);

    // Format
    EnableAll(states, PLACE_FORMAT, {ID_FORMAT_STYLES, ID_FORMAT_LOADCOLOURSCHEME},
              open && in.bP100);
    states.Enable(PLACE_FORMAT, ID_FORMAT_SAVECOLOURSCHEME, open);
    EnableRange(states, PLACE_HIGHLIGHT, ID_FORMAT_HIGHLIGHT_UNDEFINED_TES,
                ID_FORMAT_HIGHLIGHT_DUPLICATES, open);
    EnableAll(states, PLACE_FORMAT, {ID_FORMAT_HIGHLIGHTSELECTED, ID_FORMAT_PREVIEWALLSTYLESETS},
              open);
    states.Enable(PLACE_FORMAT, ID_FORMAT_STYLESET, open && in.nStyleSets > 1);

    // Tools
    EnableAll(states, PLACE_TOOLS, {ID_TOOLS_ADMIN, ID_TOOLS_WORDCOUNT, ID_TOOLS_WORDCOUNT_TAGGED},
              open);

    append(zWindowMenuStates(in));
    append(zEntryMenuStates(in, build));
    return states;
}

// Covers the lock, structure, export and style items. Items left out have no record in the result,
// so a query for them is empty rather than false.
zcMenuStates zPrivilegeMenuStates(const zsMenuStateInputs& in,
                                  const std::vector<zsExportItem>& exportItems, zeMenuBuild build)
{
    zcMenuStates states;
    if (build == BUILD_READER)
        return states;
    AddStructureRightStates(states, in);
    const int exportCount = AddExportStates(states, in, exportItems, false);
    AddExportSubmenuState(states, in, exportCount);
    EnableAll(states, PLACE_FORMAT, {ID_FORMAT_STYLES, ID_FORMAT_LOADCOLOURSCHEME},
              in.bOpen && in.bP100);
    return states;
}

zcMenuStates zMainToolbarStates(const zsMenuStateInputs& in, zeMenuBuild build)
{
    zcMenuStates states;
    if (build == BUILD_READER)
        return states;
    const bool open = in.bOpen;
    EnableAll(states, PLACE_TOOLBAR,
              {ID_FILE_SAVE, ID_EDIT_RESTORE, ID_EDIT_TAG, ID_EDIT_TAGS_CLEAR,
               ID_EDIT_PASTE_CORPUS_EXAMPLES, ID_EDIT_BOLD, ID_EDIT_ITALICS, ID_EDIT_UNDERLINE},
              open);
    states.Enable(PLACE_TOOLBAR, ID_EDIT_REPLACE, open && in.bEdit);
    states.Enable(PLACE_TOOLBAR, ID_REFRESH_FROM_SOURCE, open && in.bHasIO && in.bSupportsIOUpdate);
    states.Enable(PLACE_TOOLBAR, ID_ENTRY_NEW, open && in.bAdd);
    states.Enable(PLACE_TOOLBAR, ID_ENTRY_DELETE, open && in.bDelete);
    // Follows bEditDTD, whereas the Format menu item with the same identifier follows bP100. The
    // place in the record keeps the two states apart.
    states.Enable(PLACE_TOOLBAR, ID_FORMAT_STYLES, open && in.bEditDTD);
    states.Enable(PLACE_TOOLBAR, ID_FORMAT_SHOWWHITESPACE, true);
    // The button gets a record only with exactly two sections; with one or three, a query for it
    // comes back empty, not false.
    if (open && in.nSections == 2)
        states.Enable(PLACE_TOOLBAR, ID_ENTRY_REVERSE, in.bAdd && in.bEdit);
    // The two check marks come from the options and are recorded even with no document open.
    states.Check(PLACE_TOOLBAR, ID_TOOLS_WORD_INTEGRATION, in.bWordIntegration);
    states.Check(PLACE_TOOLBAR, ID_FORMAT_SHOWWHITESPACE, in.bShowWhitespace);
    return states;
}

// Either pointer may be null, independently of the other; the fields that depend on it then keep
// their initial values. The result is a snapshot, so it must be read again after rights, sections,
// the lock or options change.
zsMenuStateInputs zReadMenuStateInputs(zcDocument* doc, zcIO* io, int windows,
                                       bool sectionWindow, bool entrySelected)
{
    zsMenuStateInputs in;
    in.bOpen = doc != nullptr;
    if (doc)
    {
        in.bP100 = zUserHasPrivilege(100, doc);
        in.bP200 = zUserHasPrivilege(200, doc);
        in.bExport = zUserCanExport(doc);
        in.bAdd = zUserCanAddEntries(doc);
        in.bEdit = zUserCanEditEntries(doc);
        in.bDelete = zUserCanDeleteEntries(doc);
        in.bEditDTD = zUserCanEditDTD(doc);
        in.nSections = doc->GetNumSections();
        in.nStyleSets = static_cast<int>(doc->GetNumStyleSets());
    }
    if (io)
    {
        in.bHasIO = true;
        // Only a network source counts as lockable, so LockEnabled is false for any other source
        // whatever rights the user has.
        in.bLockable = zIsNetworkIO(io);
        in.bDocLocked = io->CheckDocLock();
        in.bCanRestore = io->CanRestore();
        in.bSupportsIOUpdate = io->SupportsIOUpdate();
    }
    in.nWindows = windows;
    in.bSectionWindow = sectionWindow;
    in.bEntry = sectionWindow && entrySelected;
    if (const zcOptions* options = zGetOptions())
    {
        in.bShowWhitespace = options->GetBool(L"/Preview", L"ShowWhitespace", false);
        in.bWordIntegration =
            options->GetBool(L"/MSWordIntegration", L"EnableWordIntegration", false);
    }
    return in;
}
