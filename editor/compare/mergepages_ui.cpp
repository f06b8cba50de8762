/*
 * Builds the two pages and turns what the user ticks into the data a merge runs with. The batch
 * page keeps one options object in step with its boxes and hands it to the caller's function once
 * the user has confirmed. The restrictions page ties its rows to attributes and list items by
 * position alone, so rows and the vector behind them are filled together. Its attribute side stays
 * empty until SetOther is called; calling that again starts the restrictions afresh.
 */
#include "editor/compare/mergepages_ui.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "Shared/controls/controlmap_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/fieldlist/fieldlist_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "quendle/base/log.h"
#include "quendle/model/dtd.h"

namespace
{
wxString T(const char* key)
{
    return wxString(zTranslate(key));
}
} // namespace

// ---------------------------------------------------------------- batch merge

CBatchMerge::CBatchMerge(wxWindow* parent, zcDocument* current, std::function<void(const zsBatchOptions&)> onBatch,
                         std::function<void()> onScript)
    : wxPanel(parent, wxID_ANY), m_fnBatch(std::move(onBatch))
{
    SetName("CompareBatchPage");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The ID is also the key in m_mapBoxes, through which OnBox finds the boxes again. Each box
    // starts from m_Options, so screen and options agree before the first click.
    const auto box = [this, sizer](int id, const char* key, bool value) {
        auto* check = new wxCheckBox(this, id, T(key));
        check->SetName(key);
        check->SetValue(value);
        check->Bind(wxEVT_CHECKBOX, &CBatchMerge::OnBox, this);
        m_mapBoxes[id] = check;
        sizer->Add(check, 0, wxEXPAND | wxALL, 2);
    };
    box(ID_SELECTION, "MERGE_SELECTION", m_Options.bSelection);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 4);
    box(ID_ADDALL, "MERGE_ADDALL", m_Options.bAddAll);
    box(ID_REPLACEALWAYS, "MERGE_REPLACEALL_ALWAYS", m_Options.bReplaceAlways);
    box(ID_REPLACEIFNEWER, "MERGE_REPLACEALL", m_Options.bReplaceIfNewer);
    box(ID_MERGEALL, "MERGE_MERGEALL", m_Options.bMergeAll);
    m_pBatch = new wxButton(this, ID_BATCH, T("MERGE_DOBATCHMERGE"));
    m_pBatch->SetName("CompareBatchMerge");
    m_pBatch->Enable(zUserCanEditEntries(current) && zUserCanAddEntries(current));
    m_pBatch->Bind(wxEVT_BUTTON, &CBatchMerge::OnBatch, this);
    sizer->Add(m_pBatch, 0, wxALL, 2);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 4);
    sizer->Add(new wxStaticText(this, wxID_ANY,
                                "Run a script on the open document(s). Lua signature: function "
                                "Compare(DOCLeft,DOCRight) ... end"),
               0, wxALL, 2);
    auto* script = new wxButton(this, ID_SCRIPT, "Script ...");
    script->SetName("CompareScript");
    // The function is captured by copy, as the constructor's parameter is gone by the time the
    // button is clicked.
    script->Bind(wxEVT_BUTTON, [onScript](wxCommandEvent&) {
        if (onScript)
            onScript();
    });
    sizer->Add(script, 0, wxALL, 2);
    zApplyButtonImages({{ID_SCRIPT, L"Code.png"}}, {{ID_SCRIPT, script}});
    SetSizer(sizer);
}

void CBatchMerge::OnBox(wxCommandEvent& event)
{
    // Counts the box from ID_SELECTION: 6199 gives 0, ID_REPLACEIFNEWER (6202) gives 3. The box
    // IDs must stay consecutive and in the order zSetBatchOption numbers the options.
    const int box = event.GetId() - ID_SELECTION;
    zSetBatchOption(m_Options, box, event.IsChecked());
    // The boxes show the options again without further events.
    m_mapBoxes[ID_REPLACEALWAYS]->SetValue(m_Options.bReplaceAlways);
    m_mapBoxes[ID_REPLACEIFNEWER]->SetValue(m_Options.bReplaceIfNewer);
    m_mapBoxes[ID_MERGEALL]->SetValue(m_Options.bMergeAll);
}

void CBatchMerge::OnBatch(wxCommandEvent&)
{
    zcLog::LogStr("CBatchMerge::OnBatchMerge");
    // No is the default button, so a stray Enter starts nothing; closing the question without a
    // Yes leaves too.
    if (zMessageBox(T("MERGE_BATCH_AREYOUSURE"), T("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                    this) != wxYES)
        return;
    if (m_fnBatch)
        m_fnBatch(m_Options);
}

// ---------------------------------------------------------------- restrictions

CRestrict::CRestrict(wxWindow* parent, zcDocument* current) : wxPanel(parent, wxID_ANY)
{
    SetName("CompareRestrictPage");
    // The field rows belong to the current document, known here already; the attribute rows belong
    // to the other one and have to wait for SetOther.
    m_pFields = new CFieldList(current, false, true, this, ID_FIELDS);
    m_pFields->SetName("CompareMergeFields");
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(this, wxID_ANY,
                                "Add/replace sub-elements during merge only if the following selected list attribute "
                                "values are set on a sub-element in the other database:",
                                wxDefaultPosition, wxSize(-1, 60)),
               0, wxEXPAND | wxALL, 2);
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    m_pListAttr = new wxListCtrl(this, ID_LISTATTR, wxDefaultPosition, wxDefaultSize,
                                 wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    m_pListAttr->SetName("CompareRestrictAttributes");
    m_pListAttr->AppendColumn(wxString(), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
    m_pValues = new wxCheckListBox(this, ID_VALUES);
    m_pValues->SetName("CompareRestrictValues");
    lists->Add(m_pListAttr, 1, wxEXPAND | wxALL, 2);
    lists->Add(m_pValues, 1, wxEXPAND | wxALL, 2);
    right->Add(lists, 1, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_pFields, 1, wxEXPAND | wxALL, 2);
    sizer->Add(right, 1, wxEXPAND | wxALL, 2);
    SetSizer(sizer);
    m_pListAttr->Bind(wxEVT_LIST_ITEM_SELECTED, &CRestrict::OnListAttr, this);
    m_pValues->Bind(wxEVT_CHECKLISTBOX, &CRestrict::OnCheckListValue, this);
}

// Drops the rows, the selection and the restrictions of the previous document before reading the
// new one, so no restriction outlives the attribute list it was made from.
void CRestrict::SetOther(zcDocument* other)
{
    m_pListAttr->DeleteAllItems();
    m_pValues->Clear();
    m_aRestrictions.clear();
    m_nSelected = -1;
    m_apListAttributes = zMergeRestrictionAttributes(other);
    // Row i shows m_apListAttributes[i], and the handlers use the row number as the index into
    // that vector; sorting the control's rows would break this.
    for (zcAttribute* attr : m_apListAttributes)
        m_pListAttr->InsertItem(m_pListAttr->GetItemCount(),
                                wxString::Format("%s::%s", attr->GetOwnerElement()->GetName(), attr->GetName()));
    m_pListAttr->SetColumnWidth(0, wxLIST_AUTOSIZE);
    if (!m_apListAttributes.empty())
        m_pListAttr->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                  wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // Fills the values without relying on the selection above to send its event; if it does, the
    // second call only rebuilds the same rows.
    ShowValues(m_apListAttributes.empty() ? -1 : 0);
}

void CRestrict::OnListAttr(wxListEvent& event)
{
    moLog("CMP: CRestrict::OnListAttr(%ld)", event.GetIndex());
    ShowValues(event.GetIndex());
}

// An index outside the vector, such as -1, is still stored: the value box stays empty and
// OnCheckListValue returns early.
void CRestrict::ShowValues(long index)
{
    m_nSelected = index;
    m_pValues->Clear();
    if (index < 0 || index >= static_cast<long>(m_apListAttributes.size()))
        return;
    const zcAttrList* list = m_apListAttributes[static_cast<size_t>(index)]->GetList();
    for (unsigned i = 0; list && i < list->GetNumItems(); ++i)
        m_pValues->Append(wxString(list->GetItemText(i)));
}

void CRestrict::OnCheckListValue(wxCommandEvent& event)
{
    if (m_nSelected < 0 || m_nSelected >= static_cast<long>(m_apListAttributes.size()))
        return;
    zcAttribute* attr = m_apListAttributes[static_cast<size_t>(m_nSelected)];
    const int item = event.GetInt();
    if (!attr->GetList() || item < 0 || item >= static_cast<int>(attr->GetList()->GetNumItems()))
        return;
    // The row number equals the item's position in the list, and is turned into the item's ID for
    // the restriction. The event comes after the box has toggled, so IsChecked gives the new
    // state.
    zSetMergeRestriction(m_aRestrictions, attr, attr->GetList()->GetItemID(static_cast<unsigned>(item)),
                         m_pValues->IsChecked(static_cast<unsigned>(item)));
}

// Reads the ticks as they are at the time of the call. A null attribute in a result stands for the
// element type itself; rows of other kinds, or without an element, are skipped even when unticked.
std::vector<zcCloneContext::zcField> CRestrict::GetIgnoredFields() const
{
    std::vector<zcCloneContext::zcField> out;
    for (const zsFieldListItem& item : m_pFields->m_Items)
        if (!item.m_bChecked && item.m_pElement &&
            (item.m_nType == zsFieldListItem::ELEMENT || item.m_nType == zsFieldListItem::ATTRIBUTE))
            out.push_back({item.m_pElement, item.m_nType == zsFieldListItem::ATTRIBUTE ? item.m_pAttribute : nullptr});
    return out;
}
