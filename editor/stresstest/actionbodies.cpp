/*
 * Sorts stress test action ids into groups by a single switch, so that a caller can learn from an
 * id alone which kind of body the action belongs to. It keeps no state and runs no action itself.
 */
#include "editor/stresstest/actionbodies.h"

#include "Shared/stresstest/actions.h"

// Takes a plain int, so any value may be passed: an id without a case label comes back as None and
// not as an error.
zeMonkeyBody zMonkeyActionBody(int id)
{
    using B = zeMonkeyBody;
    // Labels sharing a return form one group, and a second label for the same id would not
    // compile, so moving an action means taking it out of its old group.
    switch (id) {
    case SA_NEXTWINDOW:
    case SA_TOGGLE_TABBEDVIEW:
    case SA_SAVE:
    case SA_CLOSE:
    case SA_QUEUE_SCRIPTED:
    case SA_CLOSE_APPLICATION:
    case SA_MENUCOMMAND:
    case SA_CLOSEOPENDIALOGS:
    case SA_FRAME_MAXIMIZE:
    case SA_FRAME_UNMAXIMIZE:
    case SA_FRAME_MINIMIZE:
    case SA_FRAME_UNMINIMIZE:
    case SA_TREEVIEW_TOGGLE:
    case SA_FAKE_IDLE:
    case SA_SORT_FUZZTEST:
    case SA_SAVEAS_REOPEN:
        return B::Run;
    case SA_LOADALL:
    case SA_SELECTENTRY:
    // The SA_SECTION_ ids belong here, but SA_SECTIONCMD returns Links: the name prefix does not
    // decide the group.
    case SA_SECTION_SELECTENTRY:
    case SA_SECTION_QUICKSEARCH:
    case SA_SECTION_MRU:
    case SA_SECTION_BILINGUALREFS:
    case SA_SECTION_DELETE_MULTI:
    case SA_SELECT_FIRST_ENTRY:
    case SA_SELECT_LAST_ENTRY:
    case SA_NEWENTRY:
    case SA_NEWENTRY_COMPLEX:
    case SA_DELETEENTRY:
    case SA_TOGGLEINCOMPLETE:
    case SA_CREATEXREF:
    case SA_ADDREFSENSE:
    case SA_DELETE_REFERENCED_ENTRY:
    case SA_DELETE_REFERENCED_NODE:
    case SA_NEWTE:
    case SA_NEWDEF:
    case SA_SETATTR:
    case SA_F1ATTR:
    case SA_F2ATTR:
    case SA_TRIM_LONG_LEMMASIGNS:
    case SA_SELECTSUBELEMENT:
    case SA_DELETESUBELEMENT:
    case SA_TREEVIEW_RIGHTCLICK:
    case SA_TREEVIEW_DRAGANDDROP:
    case SA_NODE_EDITMENU:
    case SA_STYLES:
    case SA_SET_ZERO_ID:
    case SA_F1_XML:
    case SA_ADD_TEXT_NODE:
        return B::Entries;
    case SA_FILTER_CLEAR_CONDITIONS:
    case SA_FILTER_TICK_CONDITIONS_I:
    case SA_FILTER_TICK_CONDITIONS_E:
    case SA_FILTER_INCLUDE:
    case SA_FILTER_EXCLUDE:
    case SA_FILTER_UNAPPLY:
    case SA_FILTER_GOTO:
    case SA_FILTER_TAG:
    case SA_FILTER_UNTAG:
    case SA_FILTER_TOGGLE_AUTOCHECK:
    case SA_F3_SEARCH:
    // Sorting by SA_SORTBY counts as Filters, while SA_SORT_FUZZTEST returns Run.
    case SA_SORTBY:
    case SA_SORTBY_CLEAR:
    case SA_INDEXBY:
        return B::Filters;
    case SA_DLGFIND:
    case SA_DLGREPLACE:
    case SA_DLGREPLACE_ATTACHONLY:
    case SA_EXPORTXML:
    case SA_EXPORTHTML:
    case SA_EXPORTRTF:
    case SA_EXPORT_TEXT:
    case SA_EXPORT_INDEX:
    case SA_EXPORT_LEMMASIGNS:
        return B::Dialogs;
    case SA_SECTIONCMD:
    case SA_PREVIEWCLICK:
    case SA_CHANGEOPTION:
        return B::Links;
    case SA_USERS:
    case SA_USERS_CHECKOUT:
        return B::Users;
    case SA_F6_TOGGLE_AUTOSEARCH:
        return B::Corpus;
    // A new action left out of the cases above ends here silently, since a switch over an int with
    // a default gives no warning about an unhandled id.
    default:
        return B::None;
    }
}
