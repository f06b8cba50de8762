/*
 * Lets the user choose languages and per-term fields in a dialog and runs the termbase set-up with
 * them. The panel works directly on the caller's zsTermbaseSetup: list row i stands for
 * m_aLanguages[i] and check box i for m_aFields[i], so each handler has to change the control and
 * the vector together. TermbaseAddAdditionalLanguages owns that set-up and passes it on only after
 * OK. A static object registers this function as the languages dialog.
 */
#include "editor/settings/termbasesetup_ui.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "Shared/dialogs/textinput_ui.h"
#include "Shared/fonts/uiconfig.h"
#include "Shared/language/langpanel_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "Shared/sourceview/widgetdialog_ui.h"
#include "editor/settings/termbasesetup.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"

namespace
{
// Without a configured face or size the toolkit's normal font is used, and if even that is null,
// an unset wxFont.
wxFont ListFont()
{
    const SUIConfigItem item = g_Options.GetUIConfig(UI_ID_DEFAULT);
    if (item.sFont.empty() || item.fSize <= 0)
        return wxNORMAL_FONT ? *wxNORMAL_FONT : wxFont();
    return wxFont(wxFontInfo(static_cast<double>(item.fSize)).FaceName(item.sFont).Family(wxFONTFAMILY_DEFAULT));
}
} // namespace

// Only the pointer to the set-up is kept, so the set-up has to outlive the panel; the caller
// declares it before the dialog for that reason.
CPanelLanguages::CPanelLanguages(zsTermbaseSetup* setup, wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), m_pSetup(setup)
{
    zcDebugInfo scope("PanelLanguages");
    m_pLanguages = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(190, 200), wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pLanguages->SetFont(ListFont());
    m_pLanguages->InsertColumn(0, "Languages", wxLIST_FORMAT_LEFT, 115);
    m_pLanguages->InsertColumn(1, "", wxLIST_FORMAT_LEFT, 60);
    for (size_t i = 0; i < m_pSetup->m_aLanguages.size(); ++i) {
        // InsertItem creates the row with its first column only; SetRow then fills in the code,
        // and needs the row to exist.
        m_pLanguages->InsertItem(long(i), m_pSetup->m_aLanguages[i].m_sName);
        SetRow(long(i));
    }
    m_pLanguages->Bind(wxEVT_LIST_ITEM_SELECTED, &CPanelLanguages::OnLanguagesItemSelected, this);
    m_pLanguages->Bind(wxEVT_LIST_ITEM_DESELECTED, &CPanelLanguages::OnLanguagesItemDeselected, this);

    m_pFields = new wxCheckListBox(this, wxID_ANY, wxDefaultPosition, wxSize(180, 200));
    for (const zsTermField& field : m_pSetup->m_aFields) {
        const int line = m_pFields->Append(field.m_sName);
        m_pFields->Check(unsigned(line), field.m_bEnabled);
    }
    m_pFields->Bind(wxEVT_CHECKLISTBOX, &CPanelLanguages::OnFields, this);
    m_Controls.Add(L"list_fields", m_pFields);

    auto* add = new wxButton(this, wxID_ANY, "Add language");
    m_pDel = new wxButton(this, wxID_ANY, "Remove language");
    m_pMoveU = new wxButton(this, wxID_ANY, "Move up");
    m_pMoveD = new wxButton(this, wxID_ANY, "Move down");
    // These three act on a selected row and nothing is selected yet; EnableButtons switches them
    // on later.
    for (wxButton* b : {m_pDel, m_pMoveU, m_pMoveD})
        b->Enable(false);
    add->Bind(wxEVT_BUTTON, &CPanelLanguages::basicOnAdd, this);
    m_pDel->Bind(wxEVT_BUTTON, &CPanelLanguages::OnDel, this);
    m_pMoveU->Bind(wxEVT_BUTTON, &CPanelLanguages::OnMoveU, this);
    m_pMoveD->Bind(wxEVT_BUTTON, &CPanelLanguages::OnMoveD, this);
    m_Controls.Add(L"add", add);
    m_Controls.Add(L"remove", m_pDel);
    m_Controls.Add(L"move_up", m_pMoveU);
    m_Controls.Add(L"move_down", m_pMoveD);
    zApplyButtonImages({{add->GetId(), L"NewEntry.png"},
                        {m_pDel->GetId(), L"Dustbin.png"},
                        {m_pMoveU->GetId(), L"Up.png"},
                        {m_pMoveD->GetId(), L"Down.png"}},
                       {{add->GetId(), add}, {m_pDel->GetId(), m_pDel}, {m_pMoveU->GetId(), m_pMoveU},
                        {m_pMoveD->GetId(), m_pMoveD}});

    auto* outer = new wxBoxSizer(wxVERTICAL);
    // Two rows of three cells, filled from left to right. The empty text takes the cell above the
    // buttons, without which "Per-term fields:" would slide into the middle column.
    auto* grid = new wxFlexGridSizer(2, 3, 2, 2);
    grid->AddGrowableRow(1);
    for (int c = 0; c < 3; ++c)
        grid->AddGrowableCol(c);
    grid->Add(new wxStaticText(this, wxID_ANY, "Languages:"), 0, wxEXPAND | wxALL, 1);
    grid->Add(new wxStaticText(this, wxID_ANY, ""), 0, wxEXPAND | wxALL, 1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Per-term fields:"), 0, wxEXPAND | wxALL, 1);
    grid->Add(m_pLanguages, 1, wxEXPAND | wxALL, 1);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    for (wxButton* b : {add, m_pDel, m_pMoveU, m_pMoveD})
        buttons->Add(b, 0, wxEXPAND | wxALL, 1);
    grid->Add(buttons, 0, wxEXPAND | wxALL, 1);
    grid->Add(m_pFields, 1, wxEXPAND | wxALL, 1);
    outer->Add(grid, 1, wxEXPAND);
    SetSizer(outer);
    zApplyControlTooltipsByName(m_Controls, {{L"list_fields", L"The fields selected in this list will be available for "
                                                              L"each term within an entry (as opposed to belonging to "
                                                              L"the entry itself)"}});
}

// Appends to `out` without clearing it, so callers pass an empty vector. Rows come in ascending
// order, which OnDel depends on.
void CPanelLanguages::GetSelectedLanguages(std::vector<int>& out) const
{
    for (long row = 0; row < m_pLanguages->GetItemCount(); ++row)
        if (m_pLanguages->GetItemState(row, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED)
            out.push_back(int(row));
}

void CPanelLanguages::SetRow(long row)
{
    const zsTermLanguage& language = m_pSetup->m_aLanguages[size_t(row)];
    m_pLanguages->SetItem(row, 0, language.m_sName);
    m_pLanguages->SetItem(row, 1, language.m_sCode);
}

void CPanelLanguages::basicOnAdd(wxCommandEvent&)
{
    CWidgetDialog chooser(this, wxID_ANY, "Select language", wxDefaultPosition, wxSize(590, 440),
                          wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* selector = new CPanelLangSelector(&chooser);
    chooser.AddPanel(selector);
    // The chooser is still alive after it closes, so the selector's strings can be read below.
    if (chooser.ShowModal() == wxID_CANCEL)
        return;
    const std::wstring name = selector->m_strName.ToStdWstring();
    const std::wstring code = selector->m_strCode.ToStdWstring();
    if (name.empty())
        return;
    // Only the same name with the same code is a duplicate. The same name with another code is
    // accepted here, but the set-up then skips the second one, as its element name is taken.
    for (const zsTermLanguage& language : m_pSetup->m_aLanguages)
        if (language.m_sName == name && language.m_sCode == code)
            return;
    m_pSetup->m_aLanguages.push_back({name, code});
    const long row = long(m_pSetup->m_aLanguages.size() - 1);
    m_pLanguages->InsertItem(row, name);
    SetRow(row);
    m_pLanguages->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    if (wxWindow* top = wxGetTopLevelParent(this))
        top->Layout();
}

void CPanelLanguages::OnDel(wxCommandEvent&)
{
    std::vector<int> rows;
    GetSelectedLanguages(rows);
    // Goes from the last row to the first, because a removal shifts later rows up: with rows 1 and
    // 3, removing 1 first would turn 3 into 2.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        m_pLanguages->DeleteItem(*it);
        m_pSetup->m_aLanguages.erase(m_pSetup->m_aLanguages.begin() + *it);
    }
    // The removed row was the selected one, so there is nothing left for these buttons to act on.
    for (wxButton* b : {m_pDel, m_pMoveU, m_pMoveD})
        b->Enable(false);
}

// Swaps the row with its neighbour, -1 for up and +1 for down. Without exactly one selected row,
// or past either end of the list, nothing happens.
void CPanelLanguages::Move(int by)
{
    std::vector<int> rows;
    GetSelectedLanguages(rows);
    if (rows.size() != 1)
        return;
    const int row = rows.front(), other = row + by;
    if (other < 0 || other >= m_pLanguages->GetItemCount())
        return;
    std::swap(m_pSetup->m_aLanguages[size_t(row)], m_pSetup->m_aLanguages[size_t(other)]);
    SetRow(row);
    SetRow(other);
    // The selection follows the language, so pressing the button again moves the same one further.
    m_pLanguages->SetItemState(row, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pLanguages->SetItemState(other, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // Changing the selection can run the deselection handler, which disables the buttons, so their
    // state is worked out again at the end.
    EnableButtons();
}

void CPanelLanguages::OnMoveU(wxCommandEvent&)
{
    Move(-1);
}

void CPanelLanguages::OnMoveD(wxCommandEvent&)
{
    Move(+1);
}

void CPanelLanguages::EnableButtons()
{
    std::vector<int> rows;
    GetSelectedLanguages(rows);
    const bool one = rows.size() == 1;
    m_pDel->Enable(one);
    // With three rows, row 0 can only go down, row 2 only up and row 1 both ways. Testing `one`
    // first keeps front() from being called on an empty vector.
    m_pMoveU->Enable(one && rows.front() >= 1);
    m_pMoveD->Enable(one && rows.front() < m_pLanguages->GetItemCount() - 1);
}

void CPanelLanguages::OnLanguagesItemSelected(wxListEvent&)
{
    moLog("CPanelLanguages::OnLanguagesItemSelected");
    EnableButtons();
}

void CPanelLanguages::OnLanguagesItemDeselected(wxListEvent&)
{
    moLog("CPanelLanguages::OnLanguagesItemDeselected");
    for (wxButton* b : {m_pDel, m_pMoveU, m_pMoveD})
        b->Enable(false);
}

void CPanelLanguages::OnFields(wxCommandEvent& event)
{
    const int line = event.GetInt();
    moLog("CPanelLanguages::OnFields: %d", line);
    // The tick goes straight into the set-up, so nothing has to be collected from the list when
    // the dialog closes.
    if (line >= 0 && size_t(line) < m_pSetup->m_aFields.size())
        m_pSetup->m_aFields[size_t(line)].m_bEnabled = m_pFields->IsChecked(unsigned(line));
}

void TermbaseAddAdditionalLanguages(zcDocument* doc)
{
    moLog("TermbaseAddAdditionalLanguages");
    if (!doc)
        return;
    // Made anew on each call: the dialog opens with the default fields and no languages, and
    // Cancel discards the choices.
    zsTermbaseSetup setup;
    CDlgGeneric dialog(wxGetActiveWindow(), "Add new languages to existing termbase");
    auto* panel = new CPanelLanguages(&setup, &dialog);
    dialog.Init(panel);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The inner block removes the busy cursor and the progress window before a message box can
    // appear.
    zsTermbaseSetupResult result;
    {
        wxBusyCursor busy;
        zcProgressDialog progress(wxGetActiveWindow(), L"Add new languages to existing termbase", L"", 0);
        result = SetupTermbaseLanguages(doc, setup, &progress);
    }
    // Success is silent, since Done carries no message.
    if (!result.sMessage.empty())
        zMessageBox(result.sMessage, zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, wxGetActiveWindow());
}

namespace
{
struct CRegisterTermbaseLanguages
{
    // Runs while static objects are being initialised. The pointer it sets starts as a constant
    // null, so a later initialisation in the other file can't overwrite it.
    CRegisterTermbaseLanguages() { zSetTermbaseLanguagesDialog(&TermbaseAddAdditionalLanguages); }
} s_RegisterTermbaseLanguages;
} // namespace

/// Named by the editor's link so that this file, and with it the registration, is taken in.
extern "C" const bool zd_termbase_languages_registered = true;
