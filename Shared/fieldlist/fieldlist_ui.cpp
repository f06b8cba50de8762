/*
 * Shows the search fields as a tick list with buttons for all and none. Row i of the check list
 * and m_Items[i] describe the same field, so each handler changes both and then triggers
 * m_EventSelectionChanged. Events of the global DTD group rebuild the list, which ticks every row
 * again and does not trigger that event.
 */
#include "Shared/fieldlist/fieldlist_ui.h"

#include "Shared/localisation/translate.h"

#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/runtime/coreevents.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/sizer.h>

CFieldList::CFieldList(zcDocument* doc, bool listTextNode, bool listElements, wxWindow* parent, wxWindowID id,
                       bool listElementText, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE)
    // Several lists may exist at once: the event's name need not be unique among them.
    , m_EventSelectionChanged(nullptr)
    , m_pDoc(doc)
{
    m_Options.bListTextNode = listTextNode;
    m_Options.bListElements = listElements;
    m_Options.bListElementText = listElementText;
    // The panel is the parent of the list and the buttons, so wxWidgets deletes them with it.
    m_pCheckList = new wxCheckListBox(this, ID_CHECKLIST);
    auto* all = new wxButton(this, ID_ALL, zTranslate("SEARCH_FIELDS_ALL"));
    auto* none = new wxButton(this, ID_NONE, zTranslate("SEARCH_FIELDS_NONE"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Proportion 1 gives the list all spare height, while the buttons with 0 keep their own.
    sizer->Add(m_pCheckList, 1, wxEXPAND);
    sizer->Add(all, 0, wxEXPAND);
    sizer->Add(none, 0, wxEXPAND);
    SetSizer(sizer);
    m_pCheckList->Bind(wxEVT_CHECKLISTBOX, &CFieldList::OnList, this);
    all->Bind(wxEVT_BUTTON, &CFieldList::OnAll, this);
    none->Bind(wxEVT_BUTTON, &CFieldList::OnNone, this);
    // The first fill needs the options and the check list set above; without the list Rebuild
    // returns at once.
    Rebuild();
    g_EvtGroupDTD.AddHandlerAll(this, &CFieldList::OnDTDEvent);
}

CFieldList::~CFieldList()
{
    // The group is global and holds this panel as owner; an entry left behind would make
    // OnDTDEvent rebuild a destroyed panel.
    g_EvtGroupDTD.RemoveHandlerAll(this);
}

// A plain callback without an object of its own: owner is the panel that was registered with
// AddHandlerAll.
void CFieldList::OnDTDEvent(zcEvent* evt, void* owner, void*, void*)
{
    if (g_EvtGroupDTD.IsInGroup(evt))
        static_cast<CFieldList*>(owner)->Rebuild();
}

void CFieldList::Rebuild()
{
    if (!m_pCheckList)
        return;
    std::vector<std::wstring> labels;
    // Without a document the definition is null, and at most the general text row appears. User
    // choices are not carried over, because m_Items is filled anew.
    zBuildFieldListRows(m_pDoc ? m_pDoc->GetDTD() : nullptr, m_Options, zTranslate("TEXTNODE"), m_Items, labels);
    // Freezing holds back repainting while the rows are replaced one by one; each Freeze needs its
    // Thaw.
    m_pCheckList->Freeze();
    m_pCheckList->Clear();
    for (size_t i = 0; i < labels.size(); ++i) {
        m_pCheckList->Append(labels[i]);
        // Appended rows start unticked in the control, whereas new items start ticked, so the two
        // are brought into line here.
        m_pCheckList->Check(static_cast<unsigned>(i), true);
    }
    m_pCheckList->Thaw();
}

void CFieldList::UncheckField(zcElement* element, zcAttribute* attribute)
{
    // A null attribute picks the element's first row. When no row fits, nothing changes and no
    // event is triggered.
    const int row = zFindFieldListRow(m_Items, element, attribute);
    if (row < 0)
        return;
    m_Items[row].m_bChecked = false;
    m_pCheckList->Check(static_cast<unsigned>(row), false);
    m_EventSelectionChanged.Trigger(this, nullptr);
}

void CFieldList::SetAll(bool checked)
{
    for (size_t i = 0; i < m_Items.size(); ++i) {
        m_Items[i].m_bChecked = checked;
        m_pCheckList->Check(static_cast<unsigned>(i), checked);
    }
    // Check called from code sends no wxEVT_CHECKLISTBOX, so listeners are told here, once for the
    // whole change instead of once per row.
    m_EventSelectionChanged.Trigger(this, nullptr);
}

void CFieldList::OnAll(wxCommandEvent&)
{
    SetAll(true);
}

void CFieldList::OnNone(wxCommandEvent&)
{
    SetAll(false);
}

void CFieldList::OnList(wxCommandEvent& event)
{
    moLog("CFieldList::OnList");
    const int row = event.GetInt();
    if (row < 0 || row >= static_cast<int>(m_Items.size()))
        return;
    // The control has already switched the tick. It is copied to m_Items first, because
    // zFieldListRowToTickAlong reads the new state from there.
    m_Items[row].m_bChecked = m_pCheckList->IsChecked(static_cast<unsigned>(row));
    // Ticking an attribute in row 2 whose unticked element is in row 0 gives 0, and that row is
    // ticked too. Unticking the attribute gives -1, so the element keeps its tick.
    const int along = zFieldListRowToTickAlong(m_Items, static_cast<size_t>(row), m_Options.bListElements);
    if (along >= 0) {
        m_Items[along].m_bChecked = true;
        m_pCheckList->Check(static_cast<unsigned>(along), true);
    }
    m_EventSelectionChanged.Trigger(this, nullptr);
}
