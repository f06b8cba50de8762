/*
 * Keeps a name field, a match list, a language selector and a code display in step. Typing
 * searches the database and fills the list, and an exact hit is passed on to the selector.
 * Selector changes come back through a global event, whose handler refreshes the code and the
 * explanation and, if the panel did not cause the change, the name field. m_bUpdating marks the
 * panel's own changes, so that typed text is not overwritten.
 */
#include "Shared/language/langpanel_ui.h"

#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "Shared/language/langchoices.h"
#include "Shared/language/langselector_ui.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/intl/languagedb.h"
#include "quendle/text/strings.h"

namespace {
// The static event table finds the controls by these ids, so the constructor must create them with
// the same ones.
constexpr int kNameId = 19299, kListId = 19300;
constexpr size_t kMaxMatches = 200;
}  // namespace

wxBEGIN_EVENT_TABLE(CPanelLangSelector, wxPanel)
    EVT_TEXT(kNameId, CPanelLangSelector::lsOnName)
    EVT_LIST_ITEM_ACTIVATED(kListId, CPanelLangSelector::lsOnList)
wxEND_EVENT_TABLE()

CPanelLangSelector::CPanelLangSelector(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE)
{
    wxBusyCursor busy;
    zcDebugInfo scope("ls");
    zcDebugContext context(L"PanelLangSelector");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Enter a language name, or choose from the dropdown below:"), 0,
               wxEXPAND | wxALL, 2);
    m_pNameCtrl = new wxTextCtrl(this, kNameId, "");
    sizer->Add(m_pNameCtrl, 0, wxEXPAND | wxALL, 2);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_pMatchList = new wxListCtrl(this, kListId, wxDefaultPosition, wxSize(150, -1),
                                  wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    m_pMatchList->InsertColumn(0, "", wxLIST_FORMAT_LEFT, 300);
    row->Add(m_pMatchList, 1, wxEXPAND | wxALL, 2);
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_pLangSelector = new CZDLangSelector(this, wxID_ANY, "", true);
    column->Add(m_pLangSelector, 0, wxEXPAND | wxALL, 2);
    column->Add(new wxStaticText(this, wxID_ANY, "Language code"), 0, wxEXPAND | wxALL, 2);
    m_pCodeCtrl = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    m_pCodeCtrl->Disable();
    column->Add(m_pCodeCtrl, 0, wxEXPAND | wxALL, 2);
    m_pInfoText = new wxStaticText(this, wxID_ANY, "");
    column->Add(m_pInfoText, 0, wxEXPAND | wxALL, 2);
    column->AddStretchSpacer();
    row->Add(column, 3, wxEXPAND | wxALL, 2);
    sizer->Add(row, 1, wxEXPAND | wxALL, 2);
    m_pNameCtrl->SetFocus();
    zcLog::LogStr("SetAutoLayout");
    SetAutoLayout(true);
    zcLog::LogStr("SetSizer");
    SetSizer(sizer);
    zcLog::LogStr("SetSizer:Done");
    m_pMatchList->Disable();
    // Added last, when the controls that lsOnEvt uses exist. The handler captures this, so the
    // destructor has to remove it.
    Evt_LangSelector_Changed.AddHandler(this, [this](zcEvent*, void* a, void*) { lsOnEvt(a); });
}

CPanelLangSelector::~CPanelLangSelector() { Evt_LangSelector_Changed.RemoveHandler(this); }

template <class F>
void CPanelLangSelector::Updating(F&& work)
{
    // The flag is not a counter: a nested call would reset it while the outer work still runs.
    m_bUpdating = true;
    work();
    m_bUpdating = false;
}

void CPanelLangSelector::lsOnName(wxCommandEvent& event)
{
    const wxString text = event.GetString();
    // Stored before the selector is touched, because lsOnEvt may run during that call and shows
    // this name when the selector has none.
    m_strName = text;
    if (text.empty())
        Updating([this] { m_pLangSelector->ClearLanguageSelection(); });
    else if (m_bUpdating)
        return;
    std::vector<std::wstring> found;
    zGetLanguageDatabase().SearchLanguageList(text.ToStdWstring(), found);
    m_pMatchList->DeleteAllItems();
    for (size_t i = 0; i < found.size() && i < kMaxMatches; ++i)
        m_pMatchList->InsertItem(static_cast<long>(i), found[i]);
    if (found.empty()) {
        m_pMatchList->Disable();
        return;
    }
    // Only the first hit is compared, ignoring case: "german" accepts "German", but an equal name
    // further down does not count.
    const bool exact = found[0] == text.ToStdWstring() || zStrToUpper(found[0]) == zStrToUpper(text.ToStdWstring());
    if (exact) {
        // Selecting a row does not activate it, so lsOnList is not called.
        m_pMatchList->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                   wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        Updating([&] { m_pLangSelector->SelectByName(found[0]); });
    } else {
        Updating([this] { m_pLangSelector->ClearLanguageSelection(); });
    }
    m_pMatchList->Enable();
}

void CPanelLangSelector::lsOnList(wxListEvent& event)
{
    const wxString name = m_pMatchList->GetItemText(event.GetIndex());
    // Marked as the panel's own change, so the name field keeps the typed text and the list its
    // matches, ready for another choice.
    Updating([&] { m_pLangSelector->SelectByName(name); });
    m_pNameCtrl->SetFocus();
}

void CPanelLangSelector::lsOnEvt(void* sender)
{
    // The event is global, so changes of other selectors arrive here too.
    if (sender != m_pLangSelector)
        return;
    zcLog::LogStr("sellang:getselname");
    if (const wxString name = m_pLangSelector->GetLanguageName(); !name.empty())
        m_strName = name;
    zcLog::LogStr("sellang:getsel");
    m_strCode = m_pLangSelector->GetSelectedLanguageCode();
    // SetValue raises a text event, so lsOnName runs inside this call and fills the list for the
    // new name. During the panel's own changes this is skipped, or a typed "german" would be
    // replaced by the selector's spelling.
    if (m_pNameCtrl->GetValue() != m_strName && !m_bUpdating)
        m_pNameCtrl->SetValue(m_strName);
    m_pCodeCtrl->SetValue(m_strCode);
    moLog(L"sellang:%ls", m_strCode.wc_str());
    const std::wstring info = zLanguagePanelInfo(m_strName.ToStdWstring(), m_strCode.ToStdWstring(),
                                                 zIsRightToLeftLanguage(m_strCode.ToStdWstring()));
    zcLog::LogStr("sellang:setlabel");
    m_pInfoText->SetLabel(info);
}
