/*
 * Shows the document's lists with the items, label sets and labels of the selected one, and turns
 * button clicks into the operations of lists.h. A selection runs downwards: choosing a list
 * refills items and label sets, and choosing a label set refills the labels. Programmatic
 * selection takes the same path, because setting a row's state raises the selection event whose
 * handler stores the index. Changes come back as core events that update or rebuild the rows,
 * often resetting the selection, so handlers note the wanted row before the call and select it
 * afterwards. Init must run before the controls are used.
 */
#include "editor/structure/lists_ui.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include "Shared/dialogs/textinput_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/usagelog/usagelog.h"
#include "Shared/text/clipboard.h"
#include "editor/structure/dtddialog_ui.h"
#include "editor/structure/dtdelements.h"
#include "editor/structure/lists.h"
#include "editor/structure/sortingconfig_ui.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/sort/sortplugin.h"
#include "platform/filedialogs_ui.h"

namespace {

wxString T(const char* key)
{
    return wxString(zTranslate(key));
}

// Records a handler in two places: the usage log gets the name with "func," in front, the ordinary
// log gets it bare.
void LogHandler(const char* name)
{
    zLogUsage((std::string("func,") + name).c_str());
    zcLog::LogStr(name);
}

/// The events the panel follows, in the order it subscribes to them.
zcEvent* const kEvents[] = {&Evt_ListChanged,     &Evt_ListAdded,    &Evt_ListRemoved,     &Evt_LabelSetAdded,
                            &Evt_LabelSetRemoved, &Evt_LabelRemoved, &Evt_ListItemRemoved, &Evt_ListItemRenamed};

// Builds one file dialog filter as description, bar, pattern. With "*.csv" the result is the
// translated text followed by " (*.csv)|*.csv"; callers join several of these with another bar.
wxString Wild(const char* key, const char* pattern)
{
    return T(key) + " (" + pattern + ")|" + pattern;
}

// The controls are single-selection, so the first selected row is the selected row; -1 means there
// is none.
long FirstSelected(wxListCtrl* ctrl)
{
    return ctrl->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

// Finds a row by the ID stored in its item data, since removal events name an ID and not a
// position. Returns -1 when no row carries it.
long RowWithData(wxListCtrl* ctrl, long data)
{
    for (long i = 0; i < ctrl->GetItemCount(); ++i)
        if (static_cast<long>(ctrl->GetItemData(i)) == data)
            return i;
    return -1;
}

// Selects, focuses and scrolls to a row, and ignores one outside the control, so callers may pass
// -1 or a row of an empty control. The state change raises the selection event, which is how the
// stored index and the dependent controls follow.
void Select(wxListCtrl* ctrl, long row)
{
    if (row < 0 || row >= ctrl->GetItemCount())
        return;
    ctrl->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    ctrl->EnsureVisible(row);
}

/// Asks the current working folder back after a save dialog, whatever the user chose.
class CKeepWorkingFolder
{
public:
    // The folder is read when the object is built, so it has to be created before the dialog
    // opens. The destructor puts it back on every way out of the block, an early return after a
    // cancelled dialog included.
    CKeepWorkingFolder() : m_sFolder(wxGetCwd()) {}
    ~CKeepWorkingFolder() { wxSetWorkingDirectory(m_sFolder); }

private:
    wxString m_sFolder;
};

}  // namespace

// Load, save and copy for labels and the two item copies share OnCommand, which tells them apart
// by ID; the other buttons have a handler each. Both activation events lead to the same rename
// code as the rename buttons.
wxBEGIN_EVENT_TABLE(CLists, wxPanel)
    EVT_LIST_ITEM_SELECTED(CLists::ID_LISTS, CLists::OnLists)
    EVT_LIST_ITEM_SELECTED(CLists::ID_ITEMS, CLists::OnItems)
    EVT_LIST_ITEM_ACTIVATED(CLists::ID_ITEMS, CLists::OnActivateI)
    EVT_LIST_ITEM_SELECTED(CLists::ID_LABELSETS, CLists::OnLabelSets)
    EVT_LIST_ITEM_SELECTED(CLists::ID_LABELS, CLists::OnLabels)
    EVT_LIST_ITEM_ACTIVATED(CLists::ID_LABELS, CLists::OnActivateB)
    EVT_BUTTON(CLists::ID_LIST_ADD, CLists::OnAddL)
    EVT_BUTTON(CLists::ID_LIST_RENAME, CLists::OnRenL)
    EVT_BUTTON(CLists::ID_LIST_REMOVE, CLists::OnRemL)
    EVT_BUTTON(CLists::ID_LIST_UP, CLists::OnUpL)
    EVT_BUTTON(CLists::ID_LIST_DOWN, CLists::OnDnL)
    EVT_BUTTON(CLists::ID_ITEM_ADD, CLists::OnAddI)
    EVT_BUTTON(CLists::ID_ITEM_RENAME, CLists::OnRenI)
    EVT_BUTTON(CLists::ID_ITEM_REMOVE, CLists::OnRemI)
    EVT_BUTTON(CLists::ID_ITEM_UP, CLists::OnUpI)
    EVT_BUTTON(CLists::ID_ITEM_DOWN, CLists::OnDnI)
    EVT_BUTTON(CLists::ID_ITEM_LOAD, CLists::OnLoadI)
    EVT_BUTTON(CLists::ID_ITEM_SAVE, CLists::OnSaveI)
    EVT_BUTTON(CLists::ID_ITEM_COPY, CLists::OnCommand)
    EVT_BUTTON(CLists::ID_ITEM_COPY_IDS, CLists::OnCommand)
    EVT_BUTTON(CLists::ID_ITEM_SORT, CLists::OnSortI)
    EVT_BUTTON(CLists::ID_LABELSET_ADD, CLists::OnAddS)
    EVT_BUTTON(CLists::ID_LABELSET_RENAME, CLists::OnRenS)
    EVT_BUTTON(CLists::ID_LABELSET_REMOVE, CLists::OnRemS)
    EVT_BUTTON(CLists::ID_LABEL_RENAME, CLists::OnRenB)
    EVT_BUTTON(CLists::ID_LABEL_LOAD, CLists::OnCommand)
    EVT_BUTTON(CLists::ID_LABEL_SAVE, CLists::OnCommand)
    EVT_BUTTON(CLists::ID_LABEL_COPY, CLists::OnCommand)
wxEND_EVENT_TABLE()

CLists::CLists(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
    // The panel follows events from here on, although its controls are created only in Init;
    // OnEvent ignores what arrives in between.
    for (zcEvent* evt : kEvents)
        evt->AddHandler(this, &CLists::EventCallback);
}

CLists::~CLists()
{
    // Unsubscribes with the same owner and callback as the constructor, in reverse order. A
    // handler left behind would be called with a pointer to a destroyed panel.
    for (auto it = std::rbegin(kEvents); it != std::rend(kEvents); ++it)
        (*it)->RemoveHandler(this, &CLists::EventCallback);
}

// The core calls a plain function, so the panel travels as the owner pointer given to AddHandler
// and is cast back here.
void CLists::EventCallback(zcEvent* evt, void* owner, void* a, void* b)
{
    static_cast<CLists*>(owner)->OnEvent(evt, a, b);
}

// Takes the document and builds the controls, buttons and layout. It is meant to run once per
// panel, since each call would create another set of child windows. A null document leaves m_pDTD
// null, which the selection getters and the filling code treat as having no lists.
void CLists::Init(zcDocument* doc)
{
    m_pDoc = doc;
    m_pDTD = doc ? doc->GetDTD() : nullptr;
    // Read once for the look of the buttons. The right can change while the panel is open, so the
    // handlers that change something ask again through MayChange.
    const bool mayEdit = zMayEditStructure(doc);

    auto makeList = [this](int id) {
        auto* ctrl = new wxListCtrl(this, id, wxDefaultPosition, wxSize(220, 120), wxLC_REPORT | wxLC_SINGLE_SEL);
        ctrl->SetFont(zStructureListFont());
        return ctrl;
    };
    m_pLists = makeList(ID_LISTS);
    m_pLists->InsertColumn(0, T("DTD_LISTS_LISTS_LIST"), wxLIST_FORMAT_LEFT, 120);
    m_pLists->InsertColumn(1, T("DTD_LISTS_LISTS_INTERNAL_ID"), wxLIST_FORMAT_LEFT, 80);
    m_pItems = makeList(ID_ITEMS);
    m_pItems->InsertColumn(0, T("DTD_LISTS_LISTITEMS_ITEM"), wxLIST_FORMAT_LEFT, 120);
    m_pItems->InsertColumn(1, T("DTD_LISTS_LISTITEMS_INTERNAL_ID"), wxLIST_FORMAT_LEFT, 80);
    m_pLabelSets = makeList(ID_LABELSETS);
    m_pLabelSets->InsertColumn(0, T("DTD_LISTS_LABELSETS_LABELSET"), wxLIST_FORMAT_LEFT, 120);
    m_pLabels = makeList(ID_LABELS);
    m_pLabels->InsertColumn(0, T("DTD_LISTS_LABELS_LABEL"), wxLIST_FORMAT_LEFT, 120);
    m_pLabels->InsertColumn(1, T("DTD_LISTS_LISTITEMS_ITEM"), wxLIST_FORMAT_LEFT, 120);

    m_pItemsHeading = new wxStaticText(this, wxID_ANY, T("DTD_LISTS_LISTITEMS"));
    m_pLabelSetsHeading = new wxStaticText(this, wxID_ANY, T("DTD_LISTS_LABELSETS"));
    m_pLabelsHeading = new wxStaticText(this, wxID_ANY, T("DTD_LISTS_LABELS"));

    // Buttons that change the document are disabled where nothing may change.
    auto column = [this, mayEdit](std::initializer_list<std::tuple<int, wxString, bool>> buttons) {
        auto* box = new wxBoxSizer(wxVERTICAL);
        for (const auto& [id, label, changes] : buttons) {
            auto* b = new wxButton(this, id, label);
            // Save and copy pass false for `changes` and stay enabled in a document that may only
            // be read.
            b->Enable(mayEdit || !changes);
            box->Add(b, 0, wxEXPAND | wxBOTTOM, 2);
        }
        return box;
    };
    auto* listButtons = column({{ID_LIST_ADD, T("DTD_LISTS_LISTS_ADD"), true},
                                {ID_LIST_RENAME, T("DTD_LISTS_LISTS_RENAME"), true},
                                {ID_LIST_REMOVE, T("DTD_LISTS_LISTS_REMOVE"), true},
                                {ID_LIST_UP, T("DTD_LISTS_LISTITEMS_MOVE_UP"), true},
                                {ID_LIST_DOWN, T("DTD_LISTS_LISTITEMS_MOVE_DOWN"), true}});
    auto* itemButtons = column({{ID_ITEM_ADD, T("DTD_LISTS_LISTITEMS_ADD"), true},
                                {ID_ITEM_RENAME, T("DTD_LISTS_LISTITEMS_RENAME"), true},
                                {ID_ITEM_REMOVE, T("DTD_LISTS_LISTITEMS_REMOVE"), true},
                                {ID_ITEM_UP, T("DTD_LISTS_LISTITEMS_MOVE_UP"), true},
                                {ID_ITEM_DOWN, T("DTD_LISTS_LISTITEMS_MOVE_DOWN"), true},
                                {ID_ITEM_LOAD, T("DTD_LISTS_LISTITEMS_LOAD"), true},
                                {ID_ITEM_SAVE, T("DTD_LISTS_LISTITEMS_SAVE"), false},
                                {ID_ITEM_COPY, "Copy", false},
                                {ID_ITEM_COPY_IDS, "Copy with IDs", false},
                                {ID_ITEM_SORT, T("DTD_LISTS_LISTITEMS_SORT"), true}});
    auto* setButtons = column({{ID_LABELSET_ADD, T("DTD_LISTS_LABELSETS_ADD"), true},
                               {ID_LABELSET_RENAME, T("DTD_LISTS_LABELSETS_RENAME"), true},
                               {ID_LABELSET_REMOVE, T("DTD_LISTS_LABELSETS_REMOVE"), true}});
    auto* labelButtons = column({{ID_LABEL_RENAME, T("DTD_LISTS_LABELS_RENAME"), true},
                                 {ID_LABEL_LOAD, T("GENERIC_LOAD"), true},
                                 {ID_LABEL_SAVE, T("GENERIC_SAVE"), false},
                                 {ID_LABEL_COPY, "Copy", false}});

    // Four rows of five columns, filled from left to right: control, its buttons, separator,
    // control, its buttons. Rows 0 and 2 hold headings, rows 1 and 3 the controls, so the order of
    // the Add calls is the layout. Only columns 0 and 3 and rows 1 and 3 grow, which gives extra
    // space to the list controls and not to buttons or headings.
    auto* grid = new wxFlexGridSizer(4, 5, 2, 2);
    grid->AddGrowableCol(0);
    grid->AddGrowableCol(3);
    grid->AddGrowableRow(1);
    grid->AddGrowableRow(3);
    auto line = [this] { return new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL); };
    grid->Add(new wxStaticText(this, wxID_ANY, T("DTD_LISTS_LISTS")));
    grid->AddSpacer(0);
    grid->Add(line(), 0, wxEXPAND);
    grid->Add(m_pLabelSetsHeading);
    grid->AddSpacer(0);
    grid->Add(m_pLists, 1, wxEXPAND);
    grid->Add(listButtons);
    grid->Add(line(), 0, wxEXPAND);
    grid->Add(m_pLabelSets, 1, wxEXPAND);
    grid->Add(setButtons);
    grid->Add(m_pItemsHeading);
    grid->AddSpacer(0);
    grid->Add(line(), 0, wxEXPAND);
    grid->Add(m_pLabelsHeading);
    grid->AddSpacer(0);
    grid->Add(m_pItems, 1, wxEXPAND);
    grid->Add(itemButtons);
    grid->Add(line(), 0, wxEXPAND);
    grid->Add(m_pLabels, 1, wxEXPAND);
    grid->Add(labelButtons);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 4);
    SetSizer(top);
    // Comes last because filling writes to all four list controls and the three headings, which
    // must exist by then.
    RefreshListList();
}

// The stored index is resolved anew at each call and no list pointer is kept, so a removed list
// cannot linger here. Null without a definition or a selection.
zcAttrList* CLists::GetSelectedList() const
{
    return m_pDTD && m_nList >= 0 ? m_pDTD->GetAttrList(static_cast<unsigned>(m_nList)) : nullptr;
}

// Depends on the list selection as well: m_nLabelSet counts within the selected list and means
// nothing without it.
zcLabelSet* CLists::GetSelectedLabelSet() const
{
    zcAttrList* list = GetSelectedList();
    return list && m_nLabelSet >= 0 ? list->GetLabelSet(static_cast<unsigned>(m_nLabelSet)) : nullptr;
}

wxString CLists::GetItemsHeading() const
{
    return m_pItemsHeading->GetLabel();
}

wxString CLists::GetLabelSetsHeading() const
{
    return m_pLabelSetsHeading->GetLabel();
}

wxString CLists::GetLabelsHeading() const
{
    return m_pLabelsHeading->GetLabel();
}

// ---- filling -----------------------------------------------------------------------------------

void CLists::RefreshListList()
{
    m_pLists->DeleteAllItems();
    // With the index at -1, the next call empties the item, label set and label controls and
    // clears the names from the headings. If the definition has no lists, the panel simply stays
    // in that state.
    m_nList = -1;
    OnListSelected();
    for (unsigned i = 0; m_pDTD && i < m_pDTD->GetNumLists(); ++i) {
        zcAttrList* list = m_pDTD->GetAttrList(i);
        const long row = m_pLists->InsertItem(static_cast<long>(i), wxString(list->GetName()));
        m_pLists->SetItem(row, 1, wxString::Format("%u", list->GetID()));
    }
    // The selection event of this row sets m_nList and fills the dependent controls. Callers that
    // want another row select it after this method returns.
    Select(m_pLists, 0);
}

// Rebuilds everything that depends on m_nList. It ends with the first item and the first label set
// selected, whatever was selected before, so callers that must keep a place restore it themselves.
void CLists::OnListSelected()
{
    m_pItems->DeleteAllItems();
    m_pLabelSets->DeleteAllItems();
    m_pLabels->DeleteAllItems();
    // Cleared before any row is added, because the selections below raise events whose handlers
    // read these indexes.
    m_nItem = m_nLabelSet = m_nLabel = -1;
    zcAttrList* list = GetSelectedList();
    // Precedes the null check so that the headings also drop the old name when no list is
    // selected.
    UpdateHeadings();
    if (!list)
        return;
    for (unsigned i = 0; i < list->GetNumItems(); ++i) {
        const wchar_t* text = list->GetItemText(i);
        const long row = m_pItems->InsertItem(static_cast<long>(i), wxString(text ? text : L""));
        m_pItems->SetItem(row, 1, wxString::Format("%d", list->GetItemID(i)));
        // The row carries the item ID, by which Evt_ListItemRemoved finds it later. Position and
        // ID differ as soon as items are moved or removed.
        m_pItems->SetItemData(row, list->GetItemID(i));
    }
    // Items are selected before the label sets exist. OnItems then finds m_nLabelSet at -1 and
    // leaves the labels alone, and the label set selection below can use m_nItem to choose the
    // matching label.
    Select(m_pItems, 0);
    for (unsigned i = 0; i < list->GetNumLabelSets(); ++i)
        m_pLabelSets->InsertItem(static_cast<long>(i), wxString(list->GetLabelSet(i)->GetName()));
    Select(m_pLabelSets, 0);
}

// Fills the labels of the selected set. Label k belongs to item k, so the second column shows the
// item text at the same index, or nothing when there is none.
void CLists::RefreshLabelList()
{
    m_pLabels->DeleteAllItems();
    m_nLabel = -1;
    zcAttrList* list = GetSelectedList();
    zcLabelSet* set = GetSelectedLabelSet();
    if (!set)
        return;
    for (unsigned k = 0; k < set->GetNumLabels(); ++k) {
        const long row = m_pLabels->InsertItem(static_cast<long>(k), wxString(set->GetLabelByIndex(static_cast<int>(k))));
        const wchar_t* item = list ? list->GetItemText(k) : nullptr;
        m_pLabels->SetItem(row, 1, wxString(item ? item : L""));
        // The label ID is what Evt_LabelRemoved passes to name the row to delete.
        m_pLabels->SetItemData(row, set->GetLabelIDFromIndex(static_cast<int>(k)));
    }
    // Keeps the label beside the selected item; without a selected item the first label is taken.
    Select(m_pLabels, m_nItem >= 0 ? m_nItem : 0);
}

// Puts the list's name behind the headings: a list "Colour" adds " (Colour)" to both. No selected
// list leaves the bare translated text.
void CLists::UpdateHeadings()
{
    zcAttrList* list = GetSelectedList();
    const wxString suffix = list ? " (" + wxString(list->GetName()) + ")" : wxString();
    m_pItemsHeading->SetLabel(T("DTD_LISTS_LISTITEMS") + suffix);
    m_pLabelSetsHeading->SetLabel(T("DTD_LISTS_LABELSETS") + suffix);
    UpdateHeadingLabels();
}

// Separate from UpdateHeadings because this heading also names the label set and so changes when
// only the set does. List "Colour" with set "Short" gives " (Colour : Short)"; without a set it
// gives " (Colour)".
void CLists::UpdateHeadingLabels()
{
    zcAttrList* list = GetSelectedList();
    wxString text = T("DTD_LISTS_LABELS");
    if (list) {
        text += " (" + wxString(list->GetName());
        if (zcLabelSet* set = GetSelectedLabelSet())
            text += " : " + wxString(set->GetName());
        text += ")";
    }
    m_pLabelsHeading->SetLabel(text);
}

// Selects the row that took the place of a removed one. After row 4 of five rows is removed, four
// remain and min(4, 3) selects row 3; after row 1 is removed, row 1 is the former row 2. An
// emptied control gives -1 and nothing is selected.
void CLists::Reselect(wxListCtrl* ctrl, long row)
{
    row = std::min(row, static_cast<long>(ctrl->GetItemCount()) - 1);
    if (row >= 0)
        Select(ctrl, row);
}

// Brings the controls in line with a change in the core, whether it was made in this panel or
// elsewhere; the sender is not looked at. The handlers below rely on this for rows they do not
// write themselves. What `a` and `b` hold depends on the event: a list or label set pointer, or an
// ID packed into a pointer.
void CLists::OnEvent(zcEvent* evt, void* a, void* b)
{
    if (!m_pLists)
        return;
    if (evt == &Evt_ListAdded) {
        auto* list = static_cast<zcAttrList*>(b);
        const int index = m_pDTD ? m_pDTD->GetListIndex(list) : -1;
        if (index < 0)
            return;
        // The row goes in at the list's own index, since m_nList is used both as row and as index
        // in the definition.
        const long row = m_pLists->InsertItem(index, wxString(list->GetName()));
        m_pLists->SetItem(row, 1, wxString::Format("%u", list->GetID()));
        // A row inserted at or above the selected one pushes it down: with list 2 selected and a
        // new list at 1, the selected list is now number 3.
        if (m_nList >= index)
            ++m_nList;
    } else if (evt == &Evt_ListChanged || evt == &Evt_LabelSetAdded || evt == &Evt_LabelSetRemoved) {
        // A renamed list: its row follows as well.
        if (zcAttrList* list = GetSelectedList())
            m_pLists->SetItemText(m_nList, wxString(list->GetName()));
        // A full refill of the selected list, even when the event concerns another list. The
        // selection falls back to the first item and label set, which is why the handlers for
        // adding, moving and sorting select a row after their call.
        OnListSelected();
    } else if (evt == &Evt_ListRemoved) {
        // Selects the first list again; OnRemL moves the selection to the neighbour of the removed
        // list afterwards.
        RefreshListList();
    } else if (evt == &Evt_LabelRemoved) {
        // Labels of other sets are not on display, so their removal needs no row change.
        if (a != GetSelectedLabelSet())
            return;
        const long row = RowWithData(m_pLabels, static_cast<long>(reinterpret_cast<intptr_t>(b)));
        if (row >= 0)
            m_pLabels->DeleteItem(row);
        // Taken from the control because the deleted row may have been the selected one; then this
        // is -1 until something is selected again.
        m_nLabel = static_cast<int>(FirstSelected(m_pLabels));
    } else if (evt == &Evt_ListItemRemoved) {
        if (a != GetSelectedList())
            return;
        // Looked up by ID among the rows and not in the list, as the event reports an item that
        // has been removed. Only this row goes; the other items keep their rows and data.
        const long row = RowWithData(m_pItems, static_cast<long>(reinterpret_cast<intptr_t>(b)));
        if (row >= 0)
            m_pItems->DeleteItem(row);
        m_nItem = static_cast<int>(FirstSelected(m_pItems));
    } else if (evt == &Evt_ListItemRenamed) {
        auto* list = static_cast<zcAttrList*>(a);
        if (list != GetSelectedList())
            return;
        // The item still exists after a rename, so the list itself can turn the ID into an index.
        // The row count is checked too, in case the control does not hold that row.
        const int index = list->GetIndexFromID(static_cast<int>(reinterpret_cast<intptr_t>(b)));
        if (index >= 0 && index < m_pItems->GetItemCount())
            m_pItems->SetItemText(index, wxString(list->GetItemText(static_cast<unsigned>(index))));
    }
}

// ---- selection ---------------------------------------------------------------------------------

void CLists::OnLists(wxListEvent& event)
{
    m_nList = static_cast<int>(event.GetIndex());
    OnListSelected();
}

void CLists::OnItems(wxListEvent& event)
{
    m_nItem = static_cast<int>(event.GetIndex());
    // Item n and label n belong together, so the same row is selected in both controls. Without a
    // label set there are no labels to select. OnLabels does not select an item in return, so the
    // two cannot trigger each other endlessly.
    if (m_nItem >= 0 && m_nLabelSet >= 0)
        Select(m_pLabels, m_nItem);
}

void CLists::OnLabelSets(wxListEvent& event)
{
    m_nLabelSet = static_cast<int>(event.GetIndex());
    m_pLabels->DeleteAllItems();
    // Updated here and not in RefreshLabelList, since the heading names the set now selected.
    UpdateHeadingLabels();
    if (m_nLabelSet >= 0)
        RefreshLabelList();
}

void CLists::OnLabels(wxListEvent& event)
{
    m_nLabel = static_cast<int>(event.GetIndex());
}

void CLists::OnActivateI(wxListEvent& event)
{
    // Taken from the event so that the rename applies to the activated row, whatever was selected
    // before.
    m_nItem = static_cast<int>(event.GetIndex());
    DoRenameI();
}

void CLists::OnActivateB(wxListEvent& event)
{
    m_nLabel = static_cast<int>(event.GetIndex());
    DoRenameB();
}

// ---- refusals ----------------------------------------------------------------------------------

bool CLists::MayChange()
{
    // Called before any question, so that the user does not type or confirm something that would
    // be refused. The operations in lists.h check again. Some callers also use it after a refusal
    // just to show the message, and ignore the result.
    if (zMayEditStructure(m_pDoc))
        return true;
    moLog("CLists: change refused");
    zMessageBox(T("STRUCTURE_NO_PRIVILEGE"), T("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
    return false;
}

void CLists::SayRefused(const zsListChange& change)
{
    // Only a missing right and a refused check-out are explained to the user; NoSuchThing passes
    // without a message.
    if (change.eRefusal == zeListRefusal::NotAllowed)
        MayChange();
    else if (change.eRefusal == zeListRefusal::CheckedOut)
        zMessageBox(T("DTD_LISTS_REFUSED_CHECKED_OUT"), T("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
}

// ---- lists -------------------------------------------------------------------------------------

void CLists::OnAddL(wxCommandEvent&)
{
    if (!MayChange())
        return;
    std::wstring name;
    if (!moGetTextFromUser(name, T("DTD_LISTS_LISTS_NAME"), T("DTD_LISTS_LISTS_NAME_TITLE"), wxString(), nullptr))
        return;
    // Null means refused although the first check passed, so MayChange runs again to say why.
    if (!zDTDAddList(m_pDoc, name)) {
        MayChange();
        return;
    }
    // Evt_ListAdded has already inserted the row during the call, and a new list goes to the end,
    // so it is the last row.
    Select(m_pLists, m_pLists->GetItemCount() - 1);
}

void CLists::OnRenL(wxCommandEvent&)
{
    zcAttrList* list = GetSelectedList();
    if (!list)
        return;
    LogHandler("CLists::OnRenL");
    moLog(L"CLists::OnRenL(%ls)", list->GetName());
    if (!MayChange())
        return;
    std::wstring name;
    if (!moGetTextFromUser(name, T("DTD_LISTS_LISTS_RENAME_MSG"), T("DTD_LISTS_LISTS_RENAME_TITLE"),
                           wxString(list->GetName()), this))
        return;
    if (!zDTDRenameList(m_pDoc, list, name))
        return;
    // The row and headings are written here directly, using the new name from the dialog.
    m_pLists->SetItemText(m_nList, wxString(name));
    UpdateHeadings();
}

void CLists::OnRemL(wxCommandEvent&)
{
    zcAttrList* list = GetSelectedList();
    if (!list)
        return;
    LogHandler("CLists::OnRemL");
    moLog(L"CLists::OnRemL(%ls)", list->GetName());
    if (!MayChange())
        return;
    wxString question = T("DTD_LISTS_LISTS_REMOVE_CONFIRM") + "\n[" + wxString(list->GetName()) + "]";
    // The attribute types that use the list are named in the question, because removal turns them
    // into text attributes and resets their values.
    const std::vector<std::wstring> users = zListUsers(m_pDoc, list);
    if (!users.empty()) {
        question += "\n\n" + T("DTD_LISTS_LISTS_REMOVE_USERS");
        for (const std::wstring& user : users)
            question += "\n" + wxString(user);
    }
    if (zMessageBox(question, T("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES)
        return;
    // Saved before the removal, because Evt_ListRemoved rebuilds the rows and leaves the first
    // list selected. The list pointer is not used after the call.
    const int row = m_nList;
    const zsListChange change = zDTDRemoveList(m_pDoc, list);
    if (!change.Done()) {
        SayRefused(change);
        return;
    }
    UpdateHeadings();
    Reselect(m_pLists, row);
}

void CLists::OnUpL(wxCommandEvent&)
{
    if (m_nList <= 0 || !GetSelectedList())
        return;
    LogHandler("CLists::OnUpL");
    if (!MayChange())
        return;
    // The result is the list's new index, or -1 when refused; the list already at the top was
    // turned away above.
    const int to = zDTDMoveList(m_pDoc, m_nList, true, this);
    if (to < 0)
        return;
    // Evt_ListOrderChanged is not among the followed events, so the panel rebuilds its rows
    // itself. That selects the first list, and the moved one is selected afterwards.
    RefreshListList();
    Select(m_pLists, to);
}

void CLists::OnDnL(wxCommandEvent&)
{
    // The last list cannot move down: with three lists, index 2 is not below 3 - 1 and the handler
    // returns. The count is cast to int before the subtraction, so no lists give -1 and not a huge
    // unsigned number.
    if (m_nList < 0 || !m_pDTD || m_nList >= static_cast<int>(m_pDTD->GetNumLists()) - 1)
        return;
    LogHandler("CLists::OnDnL");
    if (!MayChange())
        return;
    const int to = zDTDMoveList(m_pDoc, m_nList, false, this);
    if (to < 0)
        return;
    RefreshListList();
    Select(m_pLists, to);
}

// ---- items -------------------------------------------------------------------------------------

void CLists::OnAddI(wxCommandEvent&)
{
    zcAttrList* list = GetSelectedList();
    if (!list)
        return;
    LogHandler("CLists::OnAddI");
    if (!MayChange())
        return;
    const wxString message = wxString(zTranslateWith("DTD_LISTS_LISTITEMS_NAME", list->GetName())) +
                             " (To add multiple items, use F12 popup and specify one item per line.)";
    std::wstring text;
    if (!moGetTextFromUser(text, message, T("DTD_LISTS_LISTITEMS_NAME_TITLE"), wxString(), nullptr))
        return;
    // New items go directly below the selected one: with item 2 selected they start at index 3.
    // Without a selection they go to the end.
    const int at = m_nItem >= 0 ? m_nItem + 1 : static_cast<int>(list->GetNumItems());
    const int first = zListAddItems(m_pDoc, list, at, text);
    // Several lines of text make several items, and the first of them is selected. A negative
    // result, for a refusal or text without content, leaves the selection alone.
    if (first >= 0)
        Select(m_pItems, first);
}

void CLists::OnRenI(wxCommandEvent&)
{
    DoRenameI();
}

// Shared by the button and by activating a row. The index is checked against the list itself and
// not the control, since the list is what gets changed. No row is written here:
// Evt_ListItemRenamed does that.
void CLists::DoRenameI()
{
    zcAttrList* list = GetSelectedList();
    if (!list || m_nItem < 0 || static_cast<unsigned>(m_nItem) >= list->GetNumItems())
        return;
    LogHandler("CLists::DoRenameI");
    if (!MayChange())
        return;
    const wchar_t* text = list->GetItemText(static_cast<unsigned>(m_nItem));
    std::wstring name;
    if (!moGetTextFromUser(name, T("DTD_LISTS_LISTITEMS_RENAME_MSG"), T("DTD_LISTS_LISTITEMS_RENAME_TITLE"),
                           wxString(text ? text : L""), this))
        return;
    zListRenameItem(m_pDoc, list, m_nItem, name);
}

void CLists::OnRemI(wxCommandEvent&)
{
    zcAttrList* list = GetSelectedList();
    if (!list || m_nItem < 0 || static_cast<unsigned>(m_nItem) >= list->GetNumItems())
        return;
    LogHandler("CLists::OnRemI");
    if (!MayChange())
        return;
    wxString question = T("DTD_LISTS_LISTITEMS_REMOVE_CONFIRM");
    {
        // The search goes through the entries and may take time. The inner block ends before the
        // question, so the user answers it with the normal cursor; a second busy cursor covers the
        // removal.
        wxBusyCursor busy;
        const size_t users = zEntriesUsingListItem(m_pDoc, list, list->GetItemID(static_cast<unsigned>(m_nItem))).size();
        if (users > 0)
            question += "\n\n" + wxString(zTranslateWith("DTD_LISTS_LISTITEMS_REMOVE_USED", std::to_wstring(users)));
    }
    if (zMessageBox(question, T("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES)
        return;
    wxBusyCursor busy;
    // Evt_ListItemRemoved sets m_nItem from what is left selected, so the position is kept here
    // for Reselect.
    const int row = m_nItem;
    const zsListChange change = zListRemoveItem(m_pDoc, list, row);
    if (!change.Done()) {
        SayRefused(change);
        return;
    }
    Reselect(m_pItems, row);
}

void CLists::OnUpI(wxCommandEvent&)
{
    MoveItem(true);
}

void CLists::OnDnI(wxCommandEvent&)
{
    MoveItem(false);
}

// Moves the selected item one place and keeps it selected. The first item cannot go up nor the
// last one down.
void CLists::MoveItem(bool up)
{
    zcAttrList* list = GetSelectedList();
    if (!list || m_nItem < 0 || (up && m_nItem == 0) ||
        (!up && m_nItem >= static_cast<int>(list->GetNumItems()) - 1))
        return;
    LogHandler(up ? "CLists::OnUpI" : "CLists::OnDnI");
    if (!MayChange())
        return;
    // Worked out before the call, because Evt_ListChanged refills the items during it and resets
    // m_nItem to the first row.
    const int to = up ? m_nItem - 1 : m_nItem + 1;
    wxBusyCursor busy;
    const zsListChange change = zListMoveItem(m_pDoc, list, m_nItem, up, this);
    if (!change.Done()) {
        SayRefused(change);
        return;
    }
    Select(m_pItems, to);
}

void CLists::OnSortI(wxCommandEvent&)
{
    zcAttrList* list = GetSelectedList();
    if (!list || list->GetNumItems() == 0)
        return;
    LogHandler("CLists::OnSortI");
    if (!MayChange())
        return;
    CDlgSelectSortMethod chooser(m_pDoc, this, CDlgSelectSortMethod::kModeMethods, -1,
                                 zTranslate("DTD_LISTS_LISTITEMS_SORT_SELECT_HELP").c_str());
    if (chooser.ShowModal() != wxID_OK || chooser.GetChoice() < 0)
        return;
    // A method without a comparison stops here. Passed on as null it would not fail but sort by
    // code points, which is not what the user picked.
    zcSortMethod* method = m_pDoc->GetSortMethod(static_cast<unsigned>(chooser.GetChoice()));
    if (!method || !method->GetSort())
        return;
    zsListChange change;
    {
        // Holds back repainting while the rows are rebuilt. The block ends before a refusal is
        // reported, so the message box appears over a panel that paints normally.
        wxWindowUpdateLocker frozen(this);
        wxBusyCursor busy;
        change = zListSortItems(m_pDoc, list, method->GetSort(), this);
    }
    if (!change.Done()) {
        SayRefused(change);
        return;
    }
    Select(m_pItems, 0);
}

// ---- label sets and labels ---------------------------------------------------------------------

void CLists::OnAddS(wxCommandEvent&)
{
    zcAttrList* list = GetSelectedList();
    if (!list)
        return;
    LogHandler("CLists::OnAddS");
    if (!MayChange())
        return;
    std::wstring name;
    if (!moGetTextFromUser(name, T("DTD_LISTS_LABELSETS_NAME"), T("DTD_LISTS_LABELSETS_NAME_TITLE"), wxString(),
                           nullptr))
        return;
    if (zListAddLabelSet(m_pDoc, list, name)) {
        // A new set is the last row once Evt_LabelSetAdded has refilled the control. Selecting it
        // raises OnLabelSets, which shows its labels.
        const long last = m_pLabelSets->GetItemCount() - 1;
        if (last >= 0)
            m_pLabelSets->SetItemState(last, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
}

void CLists::OnRenS(wxCommandEvent&)
{
    zcLabelSet* set = GetSelectedLabelSet();
    if (!set)
        return;
    LogHandler("CLists::OnRenS");
    if (!MayChange())
        return;
    std::wstring name;
    if (!moGetTextFromUser(name, T("DTD_LISTS_LABELSETS_RENAME_MSG"), T("DTD_LISTS_LABELSETS_RENAME_TITLE"),
                           wxString(set->GetName()), this))
        return;
    if (!zListRenameLabelSet(m_pDoc, GetSelectedList(), m_nLabelSet, name))
        return;
    m_pLabelSets->SetItemText(m_nLabelSet, wxString(name));
    // Only the labels heading contains the set's name, so the other headings need no update.
    UpdateHeadingLabels();
}

void CLists::OnRemS(wxCommandEvent&)
{
    if (!GetSelectedLabelSet())
        return;
    LogHandler("CLists::OnRemS");
    if (!MayChange())
        return;
    if (zMessageBox(T("DTD_LISTS_LABELSETS_REMOVE_CONFIRM"), T("MESSAGETITLE_CONFIRM"),
                    wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES)
        return;
    // Kept because Evt_LabelSetRemoved refills the label sets and selects the first one.
    const int row = m_nLabelSet;
    if (zListRemoveLabelSet(m_pDoc, GetSelectedList(), row))
        Reselect(m_pLabelSets, row);
}

void CLists::OnRenB(wxCommandEvent&)
{
    LogHandler("CLists::OnRenB");
    DoRenameB();
}

// Changes the label in the selected set alone; the item's text and its labels in other sets stay
// as they are.
void CLists::DoRenameB()
{
    LogHandler("CLists::DoRenameB");
    zcLabelSet* set = GetSelectedLabelSet();
    if (!set || m_nLabel < 0 || static_cast<unsigned>(m_nLabel) >= set->GetNumLabels())
        return;
    if (!MayChange())
        return;
    const wxString current(set->GetLabelByIndex(m_nLabel));
    std::wstring text;
    if (!moGetTextFromUser(text, wxString(zTranslateWith("DTD_LISTS_LABELS_RENAME_MSG", current.ToStdWstring())),
                           T("DTD_LISTS_LABELS_RENAME_TITLE"), current, this))
        return;
    // None of the followed events reports a renamed label, so the row is written here, and only
    // when the change was made.
    if (zListRenameLabel(m_pDoc, set, m_nLabel, text))
        m_pLabels->SetItemText(m_nLabel, wxString(text));
}

// Writes only to the ordinary log; the methods it calls make the usage log entries.
void CLists::OnCommand(wxCommandEvent& event)
{
    zcLog::LogStr("CLists::OnCommand");
    switch (event.GetId()) {
    case ID_ITEM_COPY:
        DoCopyI(false);
        break;
    case ID_ITEM_COPY_IDS:
        DoCopyI(true);
        break;
    case ID_LABEL_LOAD:
        DoLoadB();
        break;
    case ID_LABEL_SAVE:
        DoSaveB();
        break;
    case ID_LABEL_COPY:
        DoCopyB();
        break;
    default:
        break;
    }
}

// Copying changes nothing in the document and therefore does not ask MayChange. With `withIDs`
// each line holds the text, a tab and the item ID.
void CLists::DoCopyI(bool withIDs)
{
    LogHandler("CLists::DoCopyI");
    if (zcAttrList* list = GetSelectedList())
        zCopyTextToClipboard(zListItemsText(list, withIDs));
}

void CLists::DoCopyB()
{
    LogHandler("CLists::DoCopyB");
    if (zcLabelSet* set = GetSelectedLabelSet())
        zCopyTextToClipboard(zLabelSetText(set));
}

// ---- files -------------------------------------------------------------------------------------

void CLists::OnLoadI(wxCommandEvent&)
{
    zcAttrList* list = GetSelectedList();
    if (!list)
        return;
    LogHandler("CLists::OnLoadI");
    if (!MayChange())
        return;
    const std::wstring path = zDlgFileOpen(
        (Wild("FILETYPE_TEXT", "*.txt") + "|" + Wild("FILETYPE_CSV", "*.csv") + "|" + Wild("FILETYPE_ALL", "*.*"))
            .ToStdWstring(),
        {}, {}, {}, true, this);
    if (path.empty())
        return;
    wxBusyCursor busy;
    const zsListFileResult result = zLoadItemsFile(m_pDoc, list, path);
    // The refusal is tested before bOpened: a refused load never reads the file, so bOpened is
    // false then too and the user would be told of a file error.
    if (result.eRefusal != zeListRefusal::None) {
        MayChange();
        return;
    }
    if (!result.bOpened) {
        zMessageBox(T("DTD_LISTS_FILE_NOT_OPENED"), T("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
        return;
    }
    // Selects the item of the last line used, new or updated. A file with no usable line leaves
    // -1, which Select ignores.
    Select(m_pItems, result.nLastIndex);
}

void CLists::OnSaveI(wxCommandEvent&)
{
    zcAttrList* list = GetSelectedList();
    if (!list)
        return;
    LogHandler("CLists::OnSaveI");
    wxString path;
    {
        // The dialog may change the process's working folder. The block ends before the file is
        // written, so the former folder is back by then.
        CKeepWorkingFolder keep;
        path = zDlgFileSave(
            (Wild("FILETYPE_CSV", "*.csv") + "|" + Wild("FILETYPE_TEXT", "*.txt") + "|" + Wild("FILETYPE_ALL", "*.*"))
                .ToStdWstring(),
            {}, (wxString(list->GetName()) + ".csv").ToStdWstring(), T("DLG_FILE_SELECTOUTPUTFILE").ToStdWstring(), this);
        if (path.empty())
            return;
    }
    // The items file has comma-separated, escaped fields whatever extension is chosen, so saving
    // as ".txt" changes the name and not the content.
    if (!zSaveItemsFile(list, path.ToStdWstring()).bOpened)
        zMessageBox(T("FILE_COULD_NOT_SAVE"), T("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
}

void CLists::DoLoadB()
{
    LogHandler("CLists::DoLoadB");
    zcLabelSet* set = GetSelectedLabelSet();
    if (!set || !MayChange())
        return;
    const std::wstring path = zDlgFileOpen(
        (Wild("FILETYPE_TEXT", "*.txt") + "|" + Wild("FILETYPE_CSV", "*.csv") + "|" + Wild("FILETYPE_ALL", "*.*"))
            .ToStdWstring(),
        {}, {}, {}, true, this);
    if (path.empty())
        return;
    // The extension decides how lines are read: exactly "csv" means one escaped field per line,
    // anything else plain text. Line k sets label k, so the file must follow the order of the
    // items.
    const zsListFileResult result = zLoadLabelsFile(m_pDoc, set, path);
    if (result.eRefusal != zeListRefusal::None) {
        MayChange();
        return;
    }
    if (!result.bOpened) {
        zMessageBox(T("DTD_LISTS_FILE_NOT_OPENED"), T("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
        return;
    }
    // Changed labels are shown by refilling the control here. A file that matches the present
    // labels leaves rows and selection untouched.
    if (result.nChanged)
        RefreshLabelList();
}

void CLists::DoSaveB()
{
    LogHandler("CLists::DoSaveB");
    zcLabelSet* set = GetSelectedLabelSet();
    if (!set)
        return;
    wxString path;
    {
        CKeepWorkingFolder keep;
        // A set without a name would suggest a file called just ".txt", so "Labels" stands in and
        // the suggestion becomes "Labels.txt".
        const wxString name = *set->GetName() ? wxString(set->GetName()) : wxString("Labels");
        path = zDlgFileSave(
            (Wild("FILETYPE_TEXT", "*.txt") + "|" + Wild("FILETYPE_CSV", "*.csv") + "|" + Wild("FILETYPE_ALL", "*.*"))
                .ToStdWstring(),
            {}, (name + ".txt").ToStdWstring(), T("DLG_FILE_SELECTOUTPUTFILE").ToStdWstring(), this);
        if (path.empty())
            return;
    }
    // Here the chosen extension does affect the content: "csv" writes escaped fields, any other
    // the labels as they stand.
    if (!zSaveLabelsFile(set, path.ToStdWstring()).bOpened)
        zMessageBox(T("FILE_COULD_NOT_SAVE"), T("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
}
