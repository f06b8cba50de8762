/*
 * Edits the face and size of each interface item in g_OptionsCopy, which must be filled before the
 * page is created. Selecting a list row leads through m_aRows to an item index, and the two
 * choices then show that item. A change in either choice is written straight back to the item and
 * raises g_bOptionsFontsChanged, which decides whether new fonts are announced on OK.
 */
#include "editor/settings/optionsfonts_ui.h"

#include "Shared/fonts/fontcheck.h"
#include "Shared/localisation/translate.h"
#include "editor/settings/optionsedit.h"
#include "quendle/base/log.h"

#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
const wchar_t* const kFontsNote =
    L"Please note that this dialog only configures fonts for the application user interface (e.g. Tree View, "
    L"edit area etc.). To select fonts for the appearance of fields in your document (e.g. Preview Area and "
    L"exported output), please use the Styles system, via the 'Format/Styles' menu option.";
} // namespace

COptionsFonts::COptionsFonts(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
    moLog("COptionsFonts::Init");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_pList = new wxListCtrl(this, ID_ITEMS, wxDefaultPosition, wxSize(120, 120), wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pList->InsertColumn(0, zTranslate("USERINTERFACE_ITEM"), wxLIST_FORMAT_LEFT, 300);
    // The list is drawn in the live default font from g_Options, not the one being edited, so it
    // does not follow changes made on the page. The cast drops a fraction: 9.5 becomes 9.
    const SUIConfigItem defaultItem = g_Options.GetUIConfig(UI_ID_DEFAULT);
    m_pList->SetFont(wxFont(static_cast<int>(defaultItem.fSize), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                            wxFONTWEIGHT_NORMAL, false, defaultItem.sFont));
    row->Add(m_pList, 1, wxEXPAND | wxALL, 5);

    auto* side = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, zTranslate("USERINTERFACE_FONTPROPERTIES"));
    auto* grid = new wxFlexGridSizer(2, 2, 5, 10);
    grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, zTranslate("USERINTERFACE_FONT")));
    grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, zTranslate("USERINTERFACE_FONTSIZE")));
    wxArrayString faces;
    // The empty first entry means that no face is set. It shifts the installed faces by one:
    // g_FontFaces[0] is entry 1.
    faces.Add(wxString());
    for (const std::wstring& face : g_FontFaces)
        faces.Add(face);
    m_pFace = new wxChoice(box->GetStaticBox(), ID_FACE, wxDefaultPosition, wxDefaultSize, faces);
    wxArrayString sizes;
    for (const std::wstring& size : zFontSizeEntries())
        sizes.Add(size);
    m_pSize = new wxChoice(box->GetStaticBox(), ID_SIZE, wxDefaultPosition, wxDefaultSize, sizes);
    // Both choices stay disabled until a row with a valid item is selected.
    m_pFace->Disable();
    m_pSize->Disable();
    grid->Add(m_pFace, 1, wxEXPAND);
    grid->Add(m_pSize, 0);
    grid->AddGrowableCol(0, 1);
    box->Add(grid, 0, wxEXPAND | wxALL, 5);
    side->Add(box, 0, wxEXPAND | wxALL, 5);
    auto* note = new wxTextCtrl(this, wxID_ANY, kFontsNote, wxDefaultPosition, wxSize(-1, 90),
                                wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
    note->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
    side->Add(note, 0, wxEXPAND | wxALL, 5);
    row->Add(side, 1, wxEXPAND);
    SetSizer(row);

    Bind(wxEVT_LIST_ITEM_SELECTED, &COptionsFonts::OnListSelected, this, ID_ITEMS);
    Bind(wxEVT_CHOICE, &COptionsFonts::OnFont, this, ID_FACE);
    Bind(wxEVT_CHOICE, &COptionsFonts::OnFontSize, this, ID_SIZE);
    FillFontList();
}

// Rebuilds m_aRows and the list together, so that a list row number is also an index into m_aRows.
void COptionsFonts::FillFontList()
{
    m_pList->DeleteAllItems();
    m_aRows = zBuildFontListRows(g_OptionsCopy.m_aUIConfig);
    for (size_t i = 0; i < m_aRows.size(); ++i) {
        const long row = m_pList->InsertItem(static_cast<long>(i), m_aRows[i].sText);
        m_pList->SetItemData(row, m_aRows[i].nItem);
    }
    // Deleting the rows also dropped the list's selection, so the remembered one is cleared and
    // the choices are disabled. On the constructor's call nothing is selected yet and this is
    // skipped.
    if (m_nSelectedRow >= 0) {
        m_nSelectedRow = -1;
        m_nSelectedItem = -1;
        ShowSelectedItem();
    }
}

// Recomputes m_nSelectedItem from m_nSelectedRow, the only input. A row outside m_aRows, or one
// whose nItem is not an index into m_aUIConfig, counts as no item and leaves both choices
// disabled.
void COptionsFonts::ShowSelectedItem()
{
    m_nSelectedItem = -1;
    if (m_nSelectedRow >= 0 && static_cast<size_t>(m_nSelectedRow) < m_aRows.size())
        m_nSelectedItem = m_aRows[static_cast<size_t>(m_nSelectedRow)].nItem;
    const bool item = m_nSelectedItem >= 0 && static_cast<size_t>(m_nSelectedItem) < g_OptionsCopy.m_aUIConfig.size();
    m_pFace->Enable(item);
    m_pSize->Enable(item);
    if (!item) {
        // SetSelection sends no wxEVT_CHOICE, so showing an item neither writes to the copy nor
        // raises the changed flag.
        m_pFace->SetSelection(0);
        m_pSize->SetSelection(0);
        return;
    }
    const SUIConfigItem& config = g_OptionsCopy.m_aUIConfig[static_cast<size_t>(m_nSelectedItem)];
    // A face that is not installed, or a size the choice lacks, shows no entry rather than the
    // previous row's.
    m_pFace->SetSelection(zFontFaceEntryIndex(config.sFont, g_FontFaces));
    m_pSize->SetSelection(zFontSizeEntryIndex(config.fSize));
}

void COptionsFonts::OnListSelected(wxListEvent& event)
{
    m_nSelectedRow = event.GetIndex();
    ShowSelectedItem();
}

void COptionsFonts::OnFont(wxCommandEvent&)
{
    // Checked again before indexing, because m_nSelectedItem is -1 whenever no item is shown.
    if (m_nSelectedItem < 0 || static_cast<size_t>(m_nSelectedItem) >= g_OptionsCopy.m_aUIConfig.size())
        return;
    // Entry 0 and wxNOT_FOUND (-1) both store an empty face; from entry 1 on the entry's text is
    // the face name.
    const int entry = m_pFace->GetSelection();
    g_OptionsCopy.m_aUIConfig[static_cast<size_t>(m_nSelectedItem)].sFont =
        entry > 0 ? m_pFace->GetString(static_cast<unsigned>(entry)).ToStdWstring() : std::wstring();
    g_bOptionsFontsChanged = true;
}

void COptionsFonts::OnFontSize(wxCommandEvent&)
{
    if (m_nSelectedItem < 0 || static_cast<size_t>(m_nSelectedItem) >= g_OptionsCopy.m_aUIConfig.size())
        return;
    // As with the face, an entry of 0 or below means no size of its own and is stored as 0. The
    // flag is raised without comparing old and new values.
    const int entry = m_pSize->GetSelection();
    g_OptionsCopy.m_aUIConfig[static_cast<size_t>(m_nSelectedItem)].fSize =
        entry > 0 ? zFontSizeOfEntry(m_pSize->GetString(static_cast<unsigned>(entry)).ToStdWstring()) : 0.0f;
    g_bOptionsFontsChanged = true;
}
