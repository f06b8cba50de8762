/*
 * Shows which fields may play the chosen special type and passes each tick on to the document.
 * Choosing a section or a type stores its index and rebuilds the check list. Rows of the type list
 * and the check list are indexes into m_vTypes and m_vFields, so a list and its vector have to be
 * filled together and in the same order. Changes to the DTD's elements or attributes rebuild the
 * check list too, through handlers attached for the page's whole life. Init must run before the
 * page shows anything.
 */
#include "editor/structure/specialtypes_ui.h"

#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menuitem.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "editor/structure/dtdelements.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/runtime/coreevents.h"

namespace {

wxString T(const char* key)
{
    return wxString(zTranslate(key));
}

// The constructor and the destructor both walk this array, so an event added here is attached and
// detached alike. A handler left attached would be called with a destroyed page as its owner.
constexpr zcEvent* kDTDEvents[] = {&Evt_ElementAttributesChanged, &Evt_ElementAttributeDeleted,
                                   &Evt_ElementAttributeRenamed,  &Evt_ElementAdded,
                                   &Evt_ElementRenamed,           &Evt_ElementDeleted,
                                   &Evt_ElementsReordered};

}  // namespace

wxBEGIN_EVENT_TABLE(CSpecial, wxPanel)
    EVT_CHOICE(CSpecial::ID_LANGUAGE, CSpecial::OnLanguage)
    EVT_LIST_ITEM_SELECTED(CSpecial::ID_TYPES, CSpecial::OnListTypes)
    EVT_CHECKLISTBOX(CSpecial::ID_FIELDS, CSpecial::OnFields)
wxEND_EVENT_TABLE()

CSpecial::CSpecial(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
    for (zcEvent* evt : kDTDEvents)
        evt->AddHandler(this, &CSpecial::OnDTDEvent);
}

CSpecial::~CSpecial()
{
    for (zcEvent* evt : kDTDEvents)
        evt->RemoveHandler(this, &CSpecial::OnDTDEvent);
}

void CSpecial::Init(zcDocument* doc)
{
    m_pDoc = doc;
    m_pDTD = doc ? doc->GetDTD() : nullptr;
    m_bMayEdit = zMayEditStructure(doc);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* help = new wxTextCtrl(this, wxID_ANY, T("SPECIALTYPES_HELP"), wxDefaultPosition, wxSize(-1, 50),
                                wxTE_READONLY | wxTE_MULTILINE | wxTE_WORDWRAP | wxBORDER_STATIC);
    help->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
    sizer->Add(help, 0, wxEXPAND | wxALL, 5);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    auto* languageRow = new wxBoxSizer(wxHORIZONTAL);
    languageRow->Add(new wxStaticText(this, wxID_ANY, T("SPECIALTYPES_SELECT_LANGUAGE")), 0,
                     wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_pLanguage = new wxChoice(this, ID_LANGUAGE);
    for (const std::wstring& text : zSpecialTypeSectionTexts(doc))
        m_pLanguage->Append(wxString(text));
    languageRow->Add(m_pLanguage, 0, wxALL, 5);
    sizer->Add(languageRow, 0);
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    m_pTypes = new wxListCtrl(this, ID_TYPES, wxDefaultPosition, wxSize(220, -1), wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pTypes->AppendColumn(T("SPECIALTYPES_TITLE"), wxLIST_FORMAT_LEFT, 200);
    m_pFields = new wxCheckListBox(this, ID_FIELDS);
    m_pFields->Enable(m_bMayEdit);
    lists->Add(m_pTypes, 0, wxEXPAND | wxALL, 5);
    lists->Add(m_pFields, 1, wxEXPAND | wxALL, 5);
    sizer->Add(lists, 1, wxEXPAND);
    SetSizer(sizer);
    Layout();

    if (m_pLanguage->GetCount() > 0)
        m_pLanguage->SetSelection(0);
    // The section index and m_vTypes have to be set before the first row is selected below.
    // wxListCtrl reports that selection as an event, and OnListTypes then fills the check list
    // from both.
    m_nLanguage = 0;
    m_vTypes = zSpecialTypeRows(doc);
    for (size_t i = 0; i < m_vTypes.size(); ++i) {
        // A catalogue text may carry a menu mnemonic; the list shows the plain caption.
        const long row = m_pTypes->InsertItem(static_cast<long>(i), wxStripMenuCodes(wxString(m_vTypes[i].sCaption)));
        m_pTypes->SetItemData(row, m_vTypes[i].nType);
    }
    if (!m_vTypes.empty())
        m_pTypes->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

// m_nType is a row of the type list, not a type number: row 1 gives SPECIAL_FREQ. No row, or one
// past the end, gives SPECIAL_UNDEFINED, for which the check list stays empty.
int CSpecial::SelectedType() const
{
    return m_nType >= 0 && m_nType < static_cast<int>(m_vTypes.size()) ? m_vTypes[static_cast<size_t>(m_nType)].nType
                                                                        : SPECIAL_UNDEFINED;
}

void CSpecial::RebuildFieldList()
{
    // The DTD handlers are attached in the constructor, so an event can arrive before Init has
    // made the list.
    if (!m_pFields)
        return;
    const int type = SelectedType();
    m_vFields = type == SPECIAL_UNDEFINED ? std::vector<zsSpecialField>() : zSpecialTypeFields(m_pDTD, type);
    m_pFields->Freeze();
    m_pFields->Clear();
    for (const zsSpecialField& field : m_vFields) {
        const int row = m_pFields->Append(wxString(field.sLabel));
        // Checking a row from code raises no check list event, so filling the list does not come
        // back through OnFields.
        if (zIsSpecialFieldSelected(m_pDoc, m_nLanguage, type, field.pElement, field.pAttribute))
            m_pFields->Check(static_cast<unsigned>(row));
    }
    m_pFields->Thaw();
}

void CSpecial::OnLanguage(wxCommandEvent& event)
{
    // With nothing chosen the index is negative. The old rows then stay, and OnFields ignores
    // their ticks until a section is chosen.
    m_nLanguage = event.GetSelection();
    if (m_nLanguage >= 0)
        RebuildFieldList();
}

void CSpecial::OnListTypes(wxListEvent& event)
{
    m_nType = static_cast<int>(event.GetIndex());
    RebuildFieldList();
}

void CSpecial::OnFields(wxCommandEvent& event)
{
    const int row = event.GetInt();
    moLog("CSpecial::OnFields: %d", row);
    if (m_nLanguage < 0 || row < 0 || row >= static_cast<int>(m_vFields.size()))
        return;
    // A copy, because a rebuild during the call below would replace the contents of m_vFields.
    const zsSpecialField field = m_vFields[static_cast<size_t>(row)];
    const bool on = m_pFields->IsChecked(static_cast<unsigned>(row));
    const int type = SelectedType();
    // The box has already flipped when the event arrives, so a refused change has to be flipped
    // back by hand. The message is kept for the missing structure right; other refusals, such as a
    // section that does not exist, just undo the tick.
    if (!zSetSpecialField(m_pDoc, m_nLanguage, type, field.pElement, field.pAttribute, on, this)) {
        m_pFields->Check(static_cast<unsigned>(row), !on);
        if (!zMayEditStructure(m_pDoc))
            zMessageBox(T("STRUCTURE_NO_PRIVILEGE"), T("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    // Frequency holds one field: the list shows where its single tick went.
    if (type == SPECIAL_FREQ)
        RebuildFieldList();
}

void CSpecial::OnDTDEvent(zcEvent*, void* owner, void*, void*)
{
    // The event's details are not needed. The whole list is built afresh, since the element and
    // attribute pointers in m_vFields may no longer be valid after a deletion.
    static_cast<CSpecial*>(owner)->RebuildFieldList();
}
