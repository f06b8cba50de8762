/*
 * Builds the format panel's controls and carries choices between them and the section. The
 * constructor makes no controls; Build makes them once, and the refill methods need them to exist.
 * Handlers write into the settings that EditFormatSettings returns and then call
 * OnFormatSettingsChanged so the section follows. Selecting a row in the lists control fills the
 * label sets control, with m_nSelectedList linking the two. Sorting takes another path: the chosen
 * text goes to CSection::OnSortBy, which parses it back into an attribute.
 */
#include "editor/section/formatpanel_ui.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "Shared/editing/editgate.h"
#include "Shared/htmlview/entryhtml.h"
#include "Shared/localisation/translate.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/utf.h"

namespace
{
enum
{
    ID_LISTS = 11932,
    ID_LABELSETS = 11933,
    ID_SORTBY = 11934,
    ID_REFLABELSET = 11935,
    ID_ENTITIES = 11936,
    ID_FREQUENCY = 11937,
    ID_REFERENCES = 11938,
    ID_TILDES = 11939,
    ID_TIMESTAMPS = 11940,
    ID_USERNAMES = 11941,
};

// Must not contain "::", because CSection::OnSortBy takes a text without that separator as a
// request for no sort attribute.
const wchar_t* const kClearSortBy = L"- [clear sort-by]";
} // namespace

wxBEGIN_EVENT_TABLE(CFormat, wxPanel)
    EVT_CHOICE(ID_REFLABELSET, CFormat::OnFormatReferenceLabelSet)
    EVT_LIST_ITEM_SELECTED(ID_LISTS, CFormat::OnFormatLists)
    EVT_LIST_ITEM_SELECTED(ID_LABELSETS, CFormat::OnFormatLabelSets)
    EVT_CHECKBOX(ID_ENTITIES, CFormat::OnFormatEntities)
    EVT_CHECKBOX(ID_FREQUENCY, CFormat::OnFormatFrequency)
    EVT_CHECKBOX(ID_REFERENCES, CFormat::OnFormatReferences)
    EVT_CHECKBOX(ID_TILDES, CFormat::OnFormatExpandTildes)
    EVT_CHECKBOX(ID_TIMESTAMPS, CFormat::OnFormatTimestamps)
    EVT_CHECKBOX(ID_USERNAMES, CFormat::OnFormatUsernames)
    EVT_CHOICE(ID_SORTBY, CFormat::OnSortBy)
wxEND_EVENT_TABLE()

CFormat::CFormat(CSection* section, wxWindow* parent)
    : wxPanel(parent, wxID_ANY),
      m_pSection(section)
{
    // The preview renders with the reference label set before the panel is ever shown.
    if (zsFormatSettings* f = m_pSection->EditFormatSettings()) {
        zcDocument* doc = m_pSection->GetDocument();
        zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
        const int count = dtd ? dtd->GetNumRefLabelSets() : 0;
        // An index outside 0 to count - 1 becomes 0, which is also the value kept when the
        // document has no reference label sets.
        if (f->nReferenceLabelSet < 0 || f->nReferenceLabelSet >= count)
            f->nReferenceLabelSet = 0;
    }
}

void CFormat::Build()
{
    // IsBuilt looks at m_pSortBy, so a second call leaves the existing controls alone.
    if (IsBuilt())
        return;
    zcDebugInfo scope("CFormat::Build");
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto* sortRow = new wxBoxSizer(wxHORIZONTAL);
    sortRow->Add(new wxStaticText(this, wxID_ANY, wxString(zTranslate("GENERIC_SORTBY"))), 1, wxALIGN_CENTER_VERTICAL);
    m_pSortBy = new wxChoice(this, ID_SORTBY);
    sortRow->Add(m_pSortBy, 3, wxEXPAND);
    sizer->Add(sortRow, 0, wxEXPAND | wxALL, 2);

    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, wxString(zTranslate("FORMAT_LABELSET_ALTERNATIVES")));
    m_pLists = new wxListCtrl(box->GetStaticBox(), ID_LISTS, wxDefaultPosition, wxDefaultSize,
                              wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pLists->AppendColumn(wxString(zTranslate("FORMAT_LABELSET_LISTS")), wxLIST_FORMAT_LEFT, 150);
    m_pLabelSets = new wxListCtrl(box->GetStaticBox(), ID_LABELSETS, wxDefaultPosition, wxDefaultSize,
                                  wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pLabelSets->AppendColumn(wxString(zTranslate("FORMAT_LABELSET_SETS")), wxLIST_FORMAT_LEFT, 150);
    box->Add(m_pLists, 1, wxEXPAND | wxALL, 2);
    box->Add(m_pLabelSets, 1, wxEXPAND | wxALL, 2);
    sizer->Add(box, 1, wxEXPAND | wxALL, 2);

    auto* refRow = new wxFlexGridSizer(2, 4, 4);
    refRow->AddGrowableCol(1, 1);
    refRow->Add(new wxStaticText(this, wxID_ANY, wxString(zTranslate("FORMAT_LABELSET_REFERENCES"))), 0,
                wxALIGN_CENTER_VERTICAL);
    m_pReferenceLabelSet = new wxChoice(this, ID_REFLABELSET);
    refRow->Add(m_pReferenceLabelSet, 1, wxEXPAND);
    sizer->Add(refRow, 0, wxEXPAND | wxALL, 2);

    // Without section settings the check boxes show the values of a default-constructed
    // zsFormatSettings, which lives until the end of this method.
    const zsFormatSettings* f = m_pSection->EditFormatSettings();
    const zsFormatSettings defaults;
    if (!f)
        f = &defaults;
    auto check = [this](int id, const char* key, bool value) {
        auto* c = new wxCheckBox(this, id, wxString(zTranslate(key)));
        c->SetValue(value);
        return c;
    };
    m_pReferences = check(ID_REFERENCES, "FORMAT_SHOW_REFERENCES", m_pSection->GetShowReferences());
    m_pFrequency = check(ID_FREQUENCY, "FORMAT_SHOW_FREQUENCY", f->bFrequency);
    m_pEntities = check(ID_ENTITIES, "FORMAT_EXPAND_ENTITIES", f->bEntities);
    m_pTimestamps = check(ID_TIMESTAMPS, "FORMAT_SHOW_TIMESTAMPS", f->bTimestamps);
    m_pTildes = check(ID_TILDES, "FORMAT_EXPAND_TILDES", f->bExpandTildes);
    m_pUsernames = check(ID_USERNAMES, "FORMAT_SHOW_USERNAMES", f->bUsernames);
    auto* grid = new wxFlexGridSizer(2, 2, 8);
    grid->AddGrowableCol(0, 1);
    grid->AddGrowableCol(1, 1);
    grid->Add(m_pReferences);
    grid->Add(m_pFrequency);
    grid->Add(m_pEntities);
    grid->Add(m_pTimestamps);
    grid->Add(m_pTildes);
    grid->Add(m_pUsernames);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 2);
    SetSizer(sizer);

    // The fills come after the controls are made: RebuildLists selects a row, and the selection
    // event leads to OnFormatLists, which uses m_pLabelSets.
    RefreshSortBy();
    RebuildLists();
    RebuildReferenceLabelSets(f->nReferenceLabelSet < 0 ? 0 : f->nReferenceLabelSet);
}

void CFormat::RefreshSortBy()
{
    if (!m_pSortBy)
        return;
    m_pSortBy->Clear();
    // Row 0 lets the user drop the sort attribute again; it is there even when the document has no
    // structure definition.
    m_pSortBy->Append(kClearSortBy);
    zcDocument* doc = m_pSection->GetDocument();
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!dtd)
        return;
    for (unsigned e = 0; e < dtd->GetNumElements(); ++e) {
        zcElement* element = dtd->GetElement(e);
        // Attributes of the elements with IDs 1 and 2 are not offered for sorting.
        if (!element || element->GetID() == 1 || element->GetID() == 2)
            continue;
        // The text "element::attribute" is all that the choice stores, and CSection::OnSortBy
        // splits it at the first "::", so both places must keep the same format.
        for (unsigned a = 0; a < element->GetNumAttributes(); ++a)
            if (zcAttribute* attribute = element->GetAttribute(a))
                m_pSortBy->Append(wxString(element->GetName()) + "::" + wxString(attribute->GetName()));
    }
}

void CFormat::RebuildLists()
{
    m_pLists->DeleteAllItems();
    // Until a row is selected again, GetSelectedList returns null and the label set handlers
    // change nothing.
    m_nSelectedList = -1;
    zcDocument* doc = m_pSection->GetDocument();
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!dtd)
        return;
    // The row number equals the list's index in the structure definition; GetSelectedList uses it
    // directly, so the control must not be sorted or filtered on its own.
    for (unsigned i = 0; i < dtd->GetNumLists(); ++i)
        m_pLists->InsertItem(static_cast<long>(i), wxString(dtd->GetAttrList(i)->GetName()));
    // The selection event makes OnFormatLists fill the label sets for the first list.
    if (m_pLists->GetItemCount() > 0)
        m_pLists->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

void CFormat::RebuildReferenceLabelSets(int index)
{
    zsFormatSettings* f = m_pSection->EditFormatSettings();
    zcDocument* doc = m_pSection->GetDocument();
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    m_pReferenceLabelSet->Clear();
    const int count = dtd ? dtd->GetNumRefLabelSets() : 0;
    for (int i = 0; i < count; ++i)
        m_pReferenceLabelSet->Append(wxString(dtd->GetRefLabelSet(i)->GetName()));
    if (!f)
        return;
    // With three sets, index 2 is stored as it is, while -1 or 5 is stored and then set to 0 by
    // the range check below. With -2 the stored index stays, but it passes the same check.
    if (index >= -1)
        f->nReferenceLabelSet = index;
    if (f->nReferenceLabelSet < 0 || f->nReferenceLabelSet >= count)
        f->nReferenceLabelSet = 0;
    // Setting the selection from code raises no choice event, so the section is not notified from
    // here; a caller that needs a refresh must ask for it.
    if (count > 0)
        m_pReferenceLabelSet->SetSelection(f->nReferenceLabelSet);
}

void CFormat::UpdateFromSettings()
{
    // Call this after Build, since the check box pointers are null before. SetValue sends no check
    // box event, so the handlers do not run and nothing is written back.
    if (const zsFormatSettings* f = m_pSection->EditFormatSettings()) {
        m_pTimestamps->SetValue(f->bTimestamps);
        m_pUsernames->SetValue(f->bUsernames);
    }
}

zcAttrList* CFormat::GetSelectedList() const
{
    zcDocument* doc = m_pSection->GetDocument();
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    return dtd && m_nSelectedList >= 0 ? dtd->GetAttrList(static_cast<unsigned>(m_nSelectedList)) : nullptr;
}

void CFormat::OnFormatLists(wxListEvent& event)
{
    // Set before GetSelectedList is called below, because that method reads the index from this
    // member.
    m_nSelectedList = static_cast<int>(event.GetIndex());
    m_pLabelSets->DeleteAllItems();
    m_nSelectedLabelSet = -1;
    zcAttrList* list = GetSelectedList();
    const zsFormatSettings* f = m_pSection->EditFormatSettings();
    if (!list || !f)
        return;
    // Row 0 stands for no alternative label set, which moves label set i to row i + 1.
    m_pLabelSets->InsertItem(0, wxString(zTranslate("FORMAT_LABELSET_DONT_USE_ALTERNATIVES")));
    for (unsigned i = 0; i < list->GetNumLabelSets(); ++i)
        m_pLabelSets->InsertItem(static_cast<long>(i) + 1, wxString(list->GetLabelSet(i)->GetName()));
    const auto found = f->mapLabelSets.find(static_cast<unsigned>(list->GetID()));
    // A list without a stored choice counts as -1 and gives row 0; a stored 2 gives row 3. A
    // stored index beyond the present label sets selects no row.
    const long row = (found == f->mapLabelSets.end() ? -1 : found->second) + 1;
    if (row >= 0 && row < m_pLabelSets->GetItemCount())
        m_pLabelSets->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void CFormat::OnFormatLabelSets(wxListEvent& event)
{
    m_nSelectedLabelSet = static_cast<int>(event.GetIndex());
    // Undoes the shift made by the extra first row: row 0 becomes -1, row 3 becomes label set 2.
    const int value = m_nSelectedLabelSet < 0 ? -1 : m_nSelectedLabelSet - 1;
    zcAttrList* list = GetSelectedList();
    zsFormatSettings* f = m_pSection->EditFormatSettings();
    if (!list || !f)
        return;
    const unsigned id = static_cast<unsigned>(list->GetID());
    const auto found = f->mapLabelSets.find(id);
    // OnFormatLists also selects a row from code, which raises this event. When the map already
    // holds that value, the return here keeps a mere change of list from making the section
    // refresh.
    if (found != f->mapLabelSets.end() && found->second == value)
        return;
    f->mapLabelSets[id] = value;
    m_pSection->OnFormatSettingsChanged(false);
}

void CFormat::OnFormatReferenceLabelSet(wxCommandEvent&)
{
    if (zsFormatSettings* f = m_pSection->EditFormatSettings()) {
        f->nReferenceLabelSet = m_pReferenceLabelSet->GetSelection();
        m_pSection->OnFormatSettingsChanged(false);
    }
}

// The pointer to member lets one method serve the switches that are plain bools of
// zsFormatSettings. The tildes flag is handed on to the section; OnFormatExpandTildes is the one
// handler that passes true.
void CFormat::SetSwitch(bool zsFormatSettings::*member, bool on, bool tildes)
{
    zsFormatSettings* f = m_pSection->EditFormatSettings();
    if (!f)
        return;
    f->*member = on;
    m_pSection->OnFormatSettingsChanged(tildes);
}

void CFormat::OnFormatEntities(wxCommandEvent& event)
{
    SetSwitch(&zsFormatSettings::bEntities, event.IsChecked(), false);
}

void CFormat::OnFormatFrequency(wxCommandEvent& event)
{
    SetSwitch(&zsFormatSettings::bFrequency, event.IsChecked(), false);
}

void CFormat::OnFormatReferences(wxCommandEvent& event)
{
    // This switch is kept by the section itself and not in zsFormatSettings, so it cannot go
    // through SetSwitch.
    m_pSection->SetShowReferences(event.IsChecked());
    m_pSection->OnFormatSettingsChanged(false);
}

void CFormat::OnFormatExpandTildes(wxCommandEvent& event)
{
    SetSwitch(&zsFormatSettings::bExpandTildes, event.IsChecked(), true);
}

void CFormat::OnFormatTimestamps(wxCommandEvent& event)
{
    SetSwitch(&zsFormatSettings::bTimestamps, event.IsChecked(), false);
}

void CFormat::OnFormatUsernames(wxCommandEvent& event)
{
    SetSwitch(&zsFormatSettings::bUsernames, event.IsChecked(), false);
}

void CFormat::OnSortBy(wxCommandEvent& event)
{
    moLog(L"OnSortBy:%ls", event.GetString().ToStdWstring().c_str());
    m_pSection->OnSortBy(event.GetString().ToStdWstring());
}

void CSection::OnSortBy(const std::wstring& field)
{
    zcDebugInfo scope("OnSortBy");
    wxBusyCursor busy;
    // Sorting needs the entries loaded; when the load request gives zero or less, the current sort
    // order stays as it was.
    if (zRequestLoadAll(nullptr, true, nullptr, nullptr) <= 0)
        return;
    zcAttribute* attribute = nullptr;
    const size_t sep = field.find(L"::");
    zcDTD* dtd = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    // For "Sense::Number" sep is 5, so the element name is the first five characters and the
    // attribute name starts at 7.
    if (sep != std::wstring::npos && dtd) {
        if (zcElement* element = dtd->FindElementByName(field.substr(0, sep).c_str()))
            attribute = element->FindAttributeByName(field.substr(sep + 2).c_str());
    }
    // A null attribute clears the sort. It comes from the clear row, and also from a name that the
    // structure definition does not have.
    m_pEntries->SetSortByAttr(attribute);
    RefreshEverything();
}
