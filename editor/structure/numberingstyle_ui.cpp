/*
 * Lets the user build an ordered list of numbering levels by picking schemes from a second list.
 * The constructor copies the attribute style's levels into m_aLevels, and the handlers change that
 * vector and the visible rows together, so row i of the level list is always m_aLevels[i]. In the
 * scheme list the row number is itself the scheme value stored in eStyle. m_nSelectedLevel and
 * m_nSelectedScheme hold the chosen rows, with -1 for none, and UpdateControls derives from them
 * which controls are enabled.
 */
#include "editor/structure/numberingstyle_ui.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "Shared/localisation/translate.h"
#include "editor/structure/dtddialog_ui.h"
#include "editor/structure/styleedit.h"
#include "quendle/model/dtd.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"

namespace {
wxString T(const char* key)
{
    return wxString(zTranslate(key));
}

// Turns a null name into an empty string, so the heading can be built when the element or
// attribute is missing.
wxString NameOf(const wchar_t* name)
{
    return wxString(name ? name : L"");
}
}  // namespace

wxBEGIN_EVENT_TABLE(CDlgNumberingStyle, wxDialog)
    EVT_LIST_ITEM_SELECTED(CDlgNumberingStyle::ID_LEVELS, CDlgNumberingStyle::OnListLevels)
    EVT_LIST_ITEM_SELECTED(CDlgNumberingStyle::ID_SCHEMES, CDlgNumberingStyle::OnListSchemes)
    EVT_BUTTON(CDlgNumberingStyle::ID_ADD, CDlgNumberingStyle::OnAdd)
    EVT_BUTTON(CDlgNumberingStyle::ID_REPLACE, CDlgNumberingStyle::OnReplace)
    EVT_BUTTON(CDlgNumberingStyle::ID_REMOVE, CDlgNumberingStyle::OnRemove)
    EVT_CHECKBOX(CDlgNumberingStyle::ID_ALWAYS, CDlgNumberingStyle::OnCheckAlways)
    EVT_CHECKBOX(CDlgNumberingStyle::ID_BREADTH, CDlgNumberingStyle::OnCheckBreadth)
    EVT_CHECKBOX(CDlgNumberingStyle::ID_DEPTH, CDlgNumberingStyle::OnCheckDepth)
wxEND_EVENT_TABLE()

CDlgNumberingStyle::CDlgNumberingStyle(zcDocument*, wxWindow* parent, zcElement* elem, zcAttribute* attr,
                                       zcStyles* set)
    : wxDialog(parent, wxID_ANY, T("NUMBERING_TITLE"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    // Without a style set, or without a style for this element and attribute, m_aLevels stays
    // empty and the dialog opens with no levels.
    if (const zcStyleAttribute* style = set ? set->FindAttributeStyle(elem, attr) : nullptr)
        m_aLevels = style->aAutoNumber;
    // GetFromWindow gives wxNOT_FOUND when the parent is on no display; display 0 is used then, as
    // wxNOT_FOUND is no valid display index.
    const wxRect screen = wxDisplay(wxDisplay::GetFromWindow(parent) == wxNOT_FOUND ? 0u
                                    : static_cast<unsigned>(wxDisplay::GetFromWindow(parent)))
                              .GetClientArea();
    // Five sixths of the usable screen area, but at least 640 by 440. A client area of 1920 by
    // 1040 gives 1600 by 866, while a width of 700 would give 583 and is raised to 640.
    const wxSize size(std::max(screen.width * 5 / 6, 640), std::max(screen.height * 5 / 6, 440));
    SetSize(size);

    auto* heading = new wxStaticText(this, wxID_ANY,
                                     T("NUMBERING_ATTRIBUTE") + ": " + NameOf(elem ? elem->GetName() : nullptr) +
                                         "::" + NameOf(attr ? attr->GetName() : nullptr));
    wxFont font = heading->GetFont();
    font.SetPointSize(11);
    font.MakeBold();
    heading->SetFont(font);
    m_pLevels = new wxListCtrl(this, ID_LEVELS, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pLevels->InsertColumn(0, T("NUMBERING_DEPTH"), wxLIST_FORMAT_LEFT, 50);
    // The column takes a quarter of the dialog width up to a limit of 200: a 1600 wide dialog gets
    // 200, a 640 wide one gets 160.
    m_pLevels->InsertColumn(1, T("NUMBERING_STYLE"), wxLIST_FORMAT_LEFT, size.GetWidth() / 2 > 400 ? 200 : size.GetWidth() / 4);
    m_pSchemes = new wxListCtrl(this, ID_SCHEMES, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pSchemes->InsertColumn(0, T("NUMBERING_SCHEMES"), wxLIST_FORMAT_LEFT, 225);
    m_pSchemes->InsertColumn(1, T("NUMBERING_SCHEMES_DESCRIPTION"), wxLIST_FORMAT_LEFT, 225);
    m_pSchemes->InsertColumn(2, T("NUMBERING_SCHEMES_SAMPLE"), wxLIST_FORMAT_LEFT, 150);
    m_pLevels->SetFont(zStructureListFont());
    m_pSchemes->SetFont(zStructureListFont());
    m_pAdd = new wxButton(this, ID_ADD, T("NUMBERING_ADD"));
    m_pReplace = new wxButton(this, ID_REPLACE, T("NUMBERING_REPLACE"));
    m_pRemove = new wxButton(this, ID_REMOVE, T("NUMBERING_REMOVE"));
    m_pShow = new wxStaticText(this, ID_SHOW, T("NUMBERING_SHOW"));
    m_pAlways = new wxCheckBox(this, ID_ALWAYS, T("NUMBERING_SHOW_ALWAYS"));
    m_pBreadth = new wxCheckBox(this, ID_BREADTH, T("NUMBERING_SHOW_TWO_OR_MORE"));
    m_pDepth = new wxCheckBox(this, ID_DEPTH, T("NUMBERING_SHOW_TWO_OR_MORE_DEEP"));
    auto* help = new wxTextCtrl(this, wxID_ANY, T("NUMBERING_HELP"), wxDefaultPosition, wxSize(-1, 80),
                                wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
    help->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));

    auto* leftColumn = new wxBoxSizer(wxVERTICAL);
    leftColumn->Add(m_pLevels, 1, wxEXPAND | wxBOTTOM, 4);
    leftColumn->Add(m_pShow, 0, wxBOTTOM, 2);
    leftColumn->Add(m_pAlways, 0, wxBOTTOM, 2);
    leftColumn->Add(m_pBreadth, 0, wxBOTTOM, 2);
    leftColumn->Add(m_pDepth, 0);
    auto* middle = new wxBoxSizer(wxVERTICAL);
    middle->Add(m_pAdd, 0, wxEXPAND | wxBOTTOM, 3);
    middle->Add(m_pReplace, 0, wxEXPAND | wxBOTTOM, 3);
    middle->Add(m_pRemove, 0, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(leftColumn, 1, wxEXPAND | wxALL, 4);
    row->Add(middle, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    row->Add(m_pSchemes, 2, wxEXPAND | wxALL, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // The standard OK and Cancel IDs are handled by wxDialog itself, which closes the dialog and
    // returns the ID, so the event table has no entries for them.
    auto* ok = new wxButton(this, wxID_OK, T("DIALOG_OK"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, T("DIALOG_CANCEL")), 0, wxALL, 4);
    auto* page = new wxBoxSizer(wxVERTICAL);
    page->Add(heading, 0, wxALL, 6);
    page->Add(new wxStaticLine(this), 0, wxEXPAND);
    page->Add(row, 1, wxEXPAND);
    page->Add(new wxStaticLine(this), 0, wxEXPAND);
    page->Add(help, 0, wxEXPAND | wxALL, 4);
    page->Add(new wxStaticLine(this), 0, wxEXPAND);
    page->Add(buttons, 0, wxALIGN_CENTER);
    SetSizer(page);
    Layout();
    CentreOnScreen();

    // Rows are inserted in scheme order from 0, which is what allows OnAdd and OnReplace to store
    // a row number as the scheme. Sorting or filtering this list would break that.
    for (int scheme = 0; scheme < AUTONUMBER_MAX; ++scheme) {
        m_pSchemes->InsertItem(scheme, wxString(zGetAutoNumberSchemeName(scheme)));
        m_pSchemes->SetItem(scheme, 1, wxString(zNumberingSchemeDescription(scheme)));
        m_pSchemes->SetItem(scheme, 2, wxString(zNumberingSample(scheme)));
    }
    for (size_t i = 0; i < m_aLevels.size(); ++i)
        InsertLevelRow(static_cast<int>(i));
    UpdateControls();
    m_pSchemes->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // The index is set here directly, so the starting state does not depend on the selection event
    // being delivered during construction. The first level below is handled the same way, together
    // with its check boxes.
    m_nSelectedScheme = 0;
    if (!m_aLevels.empty()) {
        m_pLevels->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_nSelectedLevel = 0;
        m_pAlways->SetValue(m_aLevels[0].bAlways);
        m_pBreadth->SetValue(m_aLevels[0].bBreadth);
        m_pDepth->SetValue(m_aLevels[0].bDepth);
    }
    // Runs again now that the starting selections are known. With no levels, only Add is enabled,
    // and Replace, Remove and the show conditions stay disabled.
    UpdateControls();
}

// The entry must already be in m_aLevels, because the scheme name is read from it. Depth is
// displayed counting from 1, so row 0 shows as 1.
void CDlgNumberingStyle::InsertLevelRow(int row)
{
    m_pLevels->InsertItem(row, wxString::Format("%d", row + 1));
    m_pLevels->SetItem(row, 1, wxString(zGetAutoNumberSchemeName(m_aLevels[static_cast<size_t>(row)].eStyle)));
}

// Add needs only a scheme, Replace needs a scheme and a level, and the rest need a level. Call
// this after either selected index changes.
void CDlgNumberingStyle::UpdateControls()
{
    m_pAdd->Enable(m_nSelectedScheme >= 0);
    m_pReplace->Enable(m_nSelectedScheme >= 0 && m_nSelectedLevel >= 0);
    const bool level = m_nSelectedLevel >= 0;
    // The element type is spelled out because the pointers have different classes, and a bare
    // braced list could not deduce a common one.
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_pRemove, m_pShow, m_pAlways, m_pBreadth, m_pDepth})
        w->Enable(level);
}

void CDlgNumberingStyle::OnListLevels(wxListEvent& event)
{
    m_nSelectedLevel = static_cast<int>(event.GetIndex());
    UpdateControls();
    // The row is checked against the vector, not the control, since the vector is what gets
    // indexed below.
    if (m_nSelectedLevel < 0 || m_nSelectedLevel >= static_cast<int>(m_aLevels.size()))
        return;
    const zcAutoNumber& level = m_aLevels[static_cast<size_t>(m_nSelectedLevel)];
    // Setting a check box from code raises no check box event, so loading a level does not write
    // back into it.
    m_pAlways->SetValue(level.bAlways);
    m_pBreadth->SetValue(level.bBreadth);
    m_pDepth->SetValue(level.bDepth);
}

void CDlgNumberingStyle::OnListSchemes(wxListEvent& event)
{
    m_nSelectedScheme = static_cast<int>(event.GetIndex());
    UpdateControls();
}

// Appends the new level as the deepest one, whichever level is selected, and selects its row. The
// selection event then loads its conditions into the check boxes.
void CDlgNumberingStyle::OnAdd(wxCommandEvent&)
{
    if (m_nSelectedScheme < 0)
        return;
    zcAutoNumber level;
    level.eStyle = m_nSelectedScheme;
    level.bAlways = true;
    level.bBreadth = false;
    level.bDepth = false;
    // The vector grows before the row is inserted, because InsertLevelRow reads the entry. With
    // two levels present, the new one gets index 2 and is shown as depth 3.
    m_aLevels.push_back(level);
    const int row = static_cast<int>(m_aLevels.size()) - 1;
    InsertLevelRow(row);
    m_pLevels->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                            wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

void CDlgNumberingStyle::OnReplace(wxCommandEvent&)
{
    if (m_nSelectedLevel < 0 || m_nSelectedScheme < 0 || m_nSelectedLevel >= static_cast<int>(m_aLevels.size()))
        return;
    // Only the scheme changes; the level keeps its three show conditions.
    m_aLevels[static_cast<size_t>(m_nSelectedLevel)].eStyle = m_nSelectedScheme;
    m_pLevels->SetItem(m_nSelectedLevel, 1, wxString(zGetAutoNumberSchemeName(m_nSelectedScheme)));
}

void CDlgNumberingStyle::OnRemove(wxCommandEvent&)
{
    if (m_nSelectedLevel < 0 || m_nSelectedLevel >= static_cast<int>(m_aLevels.size()))
        return;
    // Depth is just the position in the vector, so the levels below the removed one each move up
    // by one.
    m_aLevels.erase(m_aLevels.begin() + m_nSelectedLevel);
    m_pLevels->DeleteItem(m_nSelectedLevel);
    m_nSelectedLevel = -1;
    // The depth column is text written at insertion, so it has to be renumbered: removing the
    // second of three levels leaves 1 and 3, which become 1 and 2.
    for (int i = 0; i < m_pLevels->GetItemCount(); ++i)
        m_pLevels->SetItem(i, 0, wxString::Format("%d", i + 1));
    // No level is selected now, so this disables Replace, Remove and the show conditions until
    // another row is picked.
    UpdateControls();
}

// Like the two handlers after it, writes the tick straight into the selected level of the copy,
// and does nothing when no valid level is selected.
void CDlgNumberingStyle::OnCheckAlways(wxCommandEvent& event)
{
    if (m_nSelectedLevel >= 0 && m_nSelectedLevel < static_cast<int>(m_aLevels.size()))
        m_aLevels[static_cast<size_t>(m_nSelectedLevel)].bAlways = event.IsChecked();
}

void CDlgNumberingStyle::OnCheckBreadth(wxCommandEvent& event)
{
    if (m_nSelectedLevel >= 0 && m_nSelectedLevel < static_cast<int>(m_aLevels.size()))
        m_aLevels[static_cast<size_t>(m_nSelectedLevel)].bBreadth = event.IsChecked();
}

void CDlgNumberingStyle::OnCheckDepth(wxCommandEvent& event)
{
    if (m_nSelectedLevel >= 0 && m_nSelectedLevel < static_cast<int>(m_aLevels.size()))
        m_aLevels[static_cast<size_t>(m_nSelectedLevel)].bDepth = event.IsChecked();
}
