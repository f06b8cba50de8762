#include "editor/search/dlgsearchandreplace_ui.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "Shared/editing/editgate.h"
#include "Shared/editing/entryanalysis.h"
#include "Shared/localisation/translate.h"
#include "Shared/stresstest/stresstests.h"
#include "editor/search/dlgsearchandreplacetester_ui.h"
#include "editor/search/replaceall.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionsearch.h"
#include "platform/progressdialog_ui.h"
#include "Shared/messages/messagebox.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/shell/finddialoghook_ui.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "platform/configstore.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/highlight.h"
#include "quendle/model/node.h"

namespace
{
const wxString kTitleFind = wxT("Find");
const wxString kTitleReplace = wxT("Find and replace");
const wchar_t kMatchColour[] = L"FFE040";
} // namespace

CDlgSearchAndReplace::CDlgSearchAndReplace(wxWindow* parent, bool replace)
    : wxDialog(parent, wxID_ANY, kTitleFind, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxFRAME_FLOAT_ON_PARENT)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, wxT("Find what:")), 0, wxALIGN_CENTER_VERTICAL);
    m_pFind = new wxComboBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(320, -1), 0, nullptr,
                             wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
    m_pFind->SetName(wxT("FindWhat"));
    grid->Add(m_pFind, 1, wxEXPAND);
    m_pReplaceLabel = new wxStaticText(this, wxID_ANY, wxT("Replace with:"));
    grid->Add(m_pReplaceLabel, 0, wxALIGN_CENTER_VERTICAL);
    m_pReplaceText = new wxComboBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(320, -1), 0, nullptr,
                                    wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
    m_pReplaceText->SetName(wxT("ReplaceWith"));
    grid->Add(m_pReplaceText, 1, wxEXPAND);
    m_pGrid = grid;
    top->Add(grid, 0, wxEXPAND | wxALL, 8);

    auto* switches = new wxBoxSizer(wxVERTICAL);
    m_pCase = new wxCheckBox(this, wxID_ANY, wxT("Match case"));
    m_pWholeWord = new wxCheckBox(this, wxID_ANY, wxT("Whole words only"));
    m_pRegEx = new wxCheckBox(this, wxID_ANY, wxT("Regular expression"));
    m_pDiacritics = new wxCheckBox(this, wxID_ANY, wxT("Ignore diacritics"));
    m_pCase->SetName(wxT("MatchCase"));
    m_pWholeWord->SetName(wxT("WholeWord"));
    m_pRegEx->SetName(wxT("RegularExpression"));
    m_pDiacritics->SetName(wxT("IgnoreDiacritics"));
    for (wxCheckBox* box : {m_pCase, m_pWholeWord, m_pRegEx, m_pDiacritics})
        switches->Add(box, 0, wxBOTTOM, 3);
    top->Add(switches, 0, wxLEFT | wxRIGHT, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_pFindNext = new wxButton(this, wxID_ANY, wxT("Find next"));
    m_pReplace = new wxButton(this, wxID_ANY, wxT("Replace"));
    m_pReplaceAll = new wxButton(this, wxID_ANY, wxT("Replace all"));
    auto* close = new wxButton(this, wxID_CLOSE, wxT("Close"));
    buttons->Add(m_pFindNext, 0, wxRIGHT, 5);
    buttons->Add(m_pReplace, 0, wxRIGHT, 5);
    buttons->Add(m_pReplaceAll, 0, wxRIGHT, 5);
    buttons->AddStretchSpacer();
    buttons->Add(close);
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
#ifndef ZD_READER
    // The batch buttons over every entry of the selected section.
    auto* batch = new wxBoxSizer(wxHORIZONTAL);
    auto addBatch = [this, batch](const wxString& label, auto handler, const wxString& name) {
        auto* button = new wxButton(this, wxID_ANY, label);
        button->SetName(name);
        button->Bind(wxEVT_BUTTON, handler);
        batch->Add(button, 0, wxRIGHT, 5);
    };
    addBatch(wxT("Tag all"), [this](wxCommandEvent&) { OnTagAll(true); }, wxT("TagAll"));
    addBatch(wxT("Untag all"), [this](wxCommandEvent&) { OnTagAll(false); }, wxT("UntagAll"));
    addBatch(wxT("Filter +"), [this](wxCommandEvent&) { OnFilter(true); }, wxT("FilterPlus"));
    addBatch(wxT("Filter -"), [this](wxCommandEvent&) { OnFilter(false); }, wxT("FilterMinus"));
    addBatch(wxT("List all matching values"), [this](wxCommandEvent&) { OnListMatches(); }, wxT("ListMatches"));
    top->Add(batch, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
#endif
    SetSizer(top);
    m_pFindNext->SetDefault();
    m_pFindNext->SetName(wxT("FindNext"));
    m_pReplace->SetName(wxT("Replace"));
    m_pReplaceAll->SetName(wxT("ReplaceAll"));

    m_pFindNext->Bind(wxEVT_BUTTON, &CDlgSearchAndReplace::OnFindNextButton, this);
    m_pReplace->Bind(wxEVT_BUTTON, &CDlgSearchAndReplace::OnReplaceButton, this);
    m_pReplaceAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReplaceAll(); });
    close->Bind(wxEVT_BUTTON, &CDlgSearchAndReplace::OnCloseButton, this);
    m_pFind->Bind(wxEVT_TEXT_ENTER, &CDlgSearchAndReplace::OnTextEnter, this);
    m_pReplaceText->Bind(wxEVT_TEXT_ENTER, &CDlgSearchAndReplace::OnTextEnter, this);
    Bind(wxEVT_CLOSE_WINDOW, &CDlgSearchAndReplace::OnClose, this);

    ReadRecent();
    SetMode(replace);
}

CDlgSearchAndReplace::~CDlgSearchAndReplace()
{
#ifndef ZD_READER
    if (m_pStressTest)
        zStressTests().SubTesters.Pop(m_pStressTest);
#endif
    // The frame destroys the dialog with its document, when the section windows may be gone:
    // the marks go without a preview refresh (closing the dialog refreshed it already).
    g_SearchHighlights.clear();
}

bool CDlgSearchAndReplace::CanReplace() const
{
#ifdef ZD_READER
    return false;
#else
    return zUserCanEditEntries();
#endif
}

void CDlgSearchAndReplace::SetMode(bool replace)
{
    m_bReplace = replace && CanReplace();
    SetTitle(m_bReplace ? kTitleReplace : kTitleFind);
    m_pReplaceLabel->Show(m_bReplace);
    m_pReplaceText->Show(m_bReplace);
    m_pReplace->Show(m_bReplace);
    m_pReplaceAll->Show(m_bReplace);
    Layout();
    GetSizer()->SetSizeHints(this);
    Show();
    Raise();
    m_pFind->SetFocus();
#ifndef ZD_READER
    // While stress tests run, the dialog's own tester takes over from the random actions.
    if (zStressTestsRunning() && (!m_pStressTest || zStressTests().SubTesters.Top() != m_pStressTest)) {
        auto tester = std::make_unique<zcStressTestDlgReplace>(this);
        m_pStressTest = tester.get();
        zStressTests().SubTesters.Push(std::move(tester));
    }
#endif
}

CSectionWindow* CDlgSearchAndReplace::GetSectionWindow() const
{
    CFrameWindow* frame = zGetFrame();
    return frame ? frame->GetSelectedSectionWindow() : nullptr;
}

std::vector<zcEntry*> CDlgSearchAndReplace::GetEntries(CSectionWindow* window) const
{
    std::vector<zcEntry*> entries;
    zcNode* section = window ? window->GetSectionNode() : nullptr;
    if (!section)
        return entries;
    for (zcNode* child : section->GetChildren())
        if (auto* entry = dynamic_cast<zcEntry*>(child))
            entries.push_back(entry);
    return entries;
}

void CDlgSearchAndReplace::ReadSwitches()
{
    m_Context.bCaseSensitive = m_pCase->GetValue();
    m_Context.bWholeWord = m_pWholeWord->GetValue();
    m_Context.bRegEx = m_pRegEx->GetValue();
    m_Context.bIgnoreDiacritics = m_pDiacritics->GetValue();
}

void CDlgSearchAndReplace::ClearHighlights(CSectionWindow* window)
{
    if (g_SearchHighlights.empty())
        return;
    g_SearchHighlights.clear();
    if (window)
        window->RefreshPreview();
}

void CDlgSearchAndReplace::ShowFound(CSectionWindow* window, const std::vector<zcEntry*>& entries)
{
    zsHighlight mark(m_Position.pNode, m_Position.pAttr, m_Position.nPos, m_Position.nLen);
    mark.style.SetColourB(kMatchColour);
    mark.SetBorder(1, L"B08000", BORDER_SOLID);
    g_SearchHighlights.assign(1, mark);
    zcEntry* entry = entries[static_cast<size_t>(m_Position.nEntry)];
    if (window->GetSelectedEntry() != entry)
        window->SetSelectedEntry(entry, true);
    window->RefreshPreview();
    // Selecting the entry may bring the frame forward; the dialog stays where the user works.
    Raise();
}

void CDlgSearchAndReplace::DoFind()
{
    zLogUsage("ui,CDlgSearchAndReplace::DoFind");
    const std::wstring text = m_pFind->GetValue().ToStdWstring();
    CSectionWindow* window = GetSectionWindow();
    if (!window || text.empty())
        return;
    RememberSearch(text);
    ReadSwitches();
    const std::vector<zcEntry*> entries = GetEntries(window);
    if (window != m_pPositionWindow || !m_Position.HasMatch() ||
        m_Position.nEntry >= static_cast<int>(entries.size()) ||
        entries[static_cast<size_t>(m_Position.nEntry)] != window->GetSelectedEntry()) {
        // Start at the selected entry (the user may have moved since the last match).
        const auto it = std::find(entries.begin(), entries.end(), window->GetSelectedEntry());
        m_Position.StartAtEntry(it == entries.end() ? 0 : static_cast<int>(it - entries.begin()));
        m_pPositionWindow = window;
    }
    moLog(L"Find: \"%ls\" from entry %d of %d (%ls)", text.c_str(), m_Position.nEntry,
          static_cast<int>(entries.size()), m_Position.HasMatch() ? L"after the match" : L"from its top");
    zsFindOutcome outcome;
    {
        zcDocumentReadLock lock(window->GetDocument());
        outcome = zFindNext(entries, text, m_Context, m_Position);
    }
    if (outcome.eResult == zeFindResult::Found) {
        ShowFound(window, entries);
        if (outcome.bWrapped)
            moLog(L"Find: continued from the first entry");
        return;
    }
    ClearHighlights(window);
    if (outcome.eResult == zeFindResult::Error)
        zMessageBox(wxString(L"The search could not run: ") + outcome.sError, GetTitle(), wxOK | wxICON_ERROR, this);
    else
        zMessageBox(wxString(L"\"") + text + L"\" was not found.", GetTitle(), wxOK | wxICON_INFORMATION, this);
}

void CDlgSearchAndReplace::OnReplace()
{
    zLogUsage("ui,CDlgSearchAndReplace::OnReplace");
    if (!m_bReplace || !CanReplace())
        return;
    CSectionWindow* window = GetSectionWindow();
    const std::wstring text = m_pFind->GetValue().ToStdWstring();
    if (!window || text.empty())
        return;
    const std::vector<zcEntry*> entries = GetEntries(window);
    if (window != m_pPositionWindow || !m_Position.HasMatch()) {
        DoFind();
        return;
    }
    ReadSwitches();
    std::wstring error;
    const zeReplaceResult result = ReplaceOne(window->GetDocument(), entries, text,
                                              m_pReplaceText->GetValue().ToStdWstring(), m_Context, m_Position, error);
    switch (result) {
    case zeReplaceResult::Replaced:
        window->RefreshPreview();
        DoFind();
        return;
    case zeReplaceResult::NoMatch:
        DoFind();
        return;
    case zeReplaceResult::Refused:
        ClearHighlights(window);
        zMessageBox(wxT("The entry could not be checked out, so it was not changed."), GetTitle(),
                    wxOK | wxICON_WARNING, this);
        return;
    case zeReplaceResult::Failed:
        zMessageBox(wxString(L"The replacement could not be made: ") + error, GetTitle(), wxOK | wxICON_ERROR,
                    this);
        return;
    }
}

bool CDlgSearchAndReplace::CollectMatches(CSectionWindow* window, const std::wstring& text,
                                          std::vector<zcEntry*>& matching, std::vector<zcEntry*>& failed)
{
    RememberSearch(text);
    ReadSwitches();
    ClearHighlights(window);
    m_Position.Reset();
    std::wstring error;
    bool collected = false;
    {
        zcProgressDialog progress(this, GetTitle().ToStdWstring(), L"Searching...",
                                  wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE);
        collected = zCollectMatchingEntries(GetEntries(window), text, m_Context, matching, failed, &progress, error);
    }
    if (!collected) {
        // A Cancel while searching changes nothing and needs no word.
        if (!error.empty())
            zMessageBox(wxString(L"The search could not run: ") + error, GetTitle(), wxOK | wxICON_ERROR, this);
        return false;
    }
    if (!failed.empty())
        zMessageBox(wxString::Format(wxT("The search gave up on %d entries, which are left out: "),
                                     static_cast<int>(failed.size())) +
                        error,
                    GetTitle(), wxOK | wxICON_WARNING, this);
    if (matching.empty()) {
        zMessageBox(zTranslateWith("SEARCHANDREPLACE_NO_OCCURRENCES", text), GetTitle(), wxOK | wxICON_INFORMATION,
                    this);
        return false;
    }
    return true;
}

void CDlgSearchAndReplace::OnReplaceAll()
{
    zLogUsage("ui,CDlgSearchAndReplace::OnReplaceAll");
    if (!m_bReplace || !CanReplace())
        return;
    CSectionWindow* window = GetSectionWindow();
    const std::wstring text = m_pFind->GetValue().ToStdWstring();
    if (!window || text.empty())
        return;
    std::vector<zcEntry*> matching, failed;
    if (!CollectMatches(window, text, matching, failed))
        return;
    const std::wstring question = matching.size() == 1
                                      ? zTranslate("SEARCHANDREPLACE_CONFIRM1")
                                      : zTranslateWith("SEARCHANDREPLACE_CONFIRM", std::to_wstring(matching.size()));
    if (zMessageBox(question, GetTitle(), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES)
        return;
    zsReplaceAllCounts counts;
    {
        zcProgressDialog progress(this, GetTitle().ToStdWstring(), L"Replacing...",
                                  wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE);
        counts = zReplaceAll(window->GetDocument(), matching, text, m_pReplaceText->GetValue().ToStdWstring(),
                             m_Context, &progress);
    }
    moLog(L"Replace all: %ls", zDescribeReplaceAll(counts).c_str());
    window->RefreshPreview();
    zMessageBox(zDescribeReplaceAll(counts), GetTitle(), wxOK | wxICON_INFORMATION, this);
}

void CDlgSearchAndReplace::OnTagAll(bool tag)
{
    zLogUsage(tag ? "ui,CDlgSearchAndReplace::OnTagAll" : "ui,CDlgSearchAndReplace::OnUntagAll");
    auto* section = dynamic_cast<CSection*>(GetSectionWindow());
    const std::wstring text = m_pFind->GetValue().ToStdWstring();
    if (!section || text.empty())
        return;
    std::vector<zcEntry*> matching, failed;
    if (!CollectMatches(section, text, matching, failed))
        return;
    int changed = 0;
    for (zcEntry* entry : matching)
        changed += tag ? section->Tag(entry) : section->Untag(entry);
    section->RequestTagRefresh(true);
    moLog("Find: %d of %d matching entries %s", changed, static_cast<int>(matching.size()),
          tag ? "tagged" : "untagged");
}

void CDlgSearchAndReplace::OnFilter(bool reveal)
{
    zLogUsage(reveal ? "ui,CDlgSearchAndReplace::OnFilterPlus" : "ui,CDlgSearchAndReplace::OnFilterMinus");
    auto* section = dynamic_cast<CSection*>(GetSectionWindow());
    const std::wstring text = m_pFind->GetValue().ToStdWstring();
    if (!section || text.empty())
        return;
    RememberSearch(text);
    ReadSwitches();
    ClearHighlights(section);
    m_Position.Reset();
    // The section's filter searches with its own options: the dialog's switches and fields.
    zsSectionSearchOptions options;
    options.bCaseSensitive = m_Context.bCaseSensitive;
    options.bWholeWord = m_Context.bWholeWord;
    options.bRegEx = m_Context.bRegEx;
    options.bSearchLists = m_Context.bSearchLists;
    zsSearchFields fields;
    fields.excludedAttributes = m_Context.excludedAttributes;
    fields.bTextNodes = m_Context.bTextNodes;
    fields.textElements = m_Context.textElements;
    section->ApplySearchFilter(text, options, fields, reveal);
}

void CDlgSearchAndReplace::OnListMatches()
{
    zLogUsage("ui,CDlgSearchAndReplace::OnListMatches");
    CSectionWindow* window = GetSectionWindow();
    const std::wstring text = m_pFind->GetValue().ToStdWstring();
    if (!window || text.empty())
        return;
    RememberSearch(text);
    ReadSwitches();
    // The stress tester presses the button too: it gets the file, never a desktop viewer.
    const bool open = !zStressTestsRunning();
    const std::wstring path = genAndShowSearchMatches(window->GetDocument(), text, m_Context, false, open);
    if (!open && !path.empty())
        wxRemoveFile(path);
}

void CDlgSearchAndReplace::RememberSearch(const std::wstring& text)
{
    auto it = std::find(m_aRecent.begin(), m_aRecent.end(), text);
    if (it == m_aRecent.begin() && it != m_aRecent.end())
        return;
    // The drop-down list follows item by item: the field keeps what is typed in it.
    if (it != m_aRecent.end()) {
        m_pFind->Delete(static_cast<unsigned>(it - m_aRecent.begin()));
        m_aRecent.erase(it);
    }
    m_aRecent.insert(m_aRecent.begin(), text);
    m_pFind->Insert(text, 0);
    while (m_aRecent.size() > static_cast<size_t>(kMaxRecent)) {
        m_aRecent.pop_back();
        m_pFind->Delete(static_cast<unsigned>(m_aRecent.size()));
    }
    WriteRecent();
}

void CDlgSearchAndReplace::ReadRecent()
{
    m_aRecent.clear();
    wxConfigBase* config = g_pConfig;
    if (!config)
        return;
    for (int i = 1; i <= kMaxRecent; ++i) {
        wxString value;
        if (!config->Read(wxString::Format(wxT("/Find/Recent%d"), i), &value) || value.empty())
            break;
        m_aRecent.push_back(value.ToStdWstring());
        m_pFind->Append(value);
    }
}

void CDlgSearchAndReplace::WriteRecent() const
{
    wxConfigBase* config = g_pConfig;
    if (!config)
        return;
    for (int i = 1; i <= kMaxRecent; ++i) {
        const wxString key = wxString::Format(wxT("/Find/Recent%d"), i);
        if (i <= static_cast<int>(m_aRecent.size()))
            config->Write(key, wxString(m_aRecent[static_cast<size_t>(i - 1)]));
        else
            config->DeleteEntry(key);
    }
    config->Flush();
}

void CDlgSearchAndReplace::OnFindNextButton(wxCommandEvent&)
{
    DoFind();
}

void CDlgSearchAndReplace::OnReplaceButton(wxCommandEvent&)
{
    OnReplace();
}

void CDlgSearchAndReplace::OnTextEnter(wxCommandEvent&)
{
    DoFind();
}

void CDlgSearchAndReplace::OnCloseButton(wxCommandEvent&)
{
    Close();
}

void CDlgSearchAndReplace::OnClose(wxCloseEvent&)
{
    // The frame keeps the dialog until the document goes; closing hides it and its marks.
    ClearHighlights(GetSectionWindow());
    m_Position.Reset();
#ifndef ZD_READER
    if (m_pStressTest)
        zStressTests().SubTesters.Pop(m_pStressTest);
    m_pStressTest = nullptr;
#endif
    Hide();
}

namespace
{
wxWindow* CreateFindDialog(wxWindow* parent, bool replace)
{
    return new CDlgSearchAndReplace(parent, replace);
}

void ShowFindDialogMode(wxWindow* dialog, bool replace)
{
    if (auto* find = dynamic_cast<CDlgSearchAndReplace*>(dialog))
        find->SetMode(replace);
}

struct CRegisterFindDialog
{
    CRegisterFindDialog()
    {
        zsFindDialogHooks hooks;
        hooks.pfnCreate = &CreateFindDialog;
        hooks.pfnShowMode = &ShowFindDialogMode;
        zSetFindDialogHooks(hooks);
    }
} s_RegisterFindDialog;
} // namespace

/// Named by the programs' link so that this file, and with it the registration, is taken in.
extern "C" const bool zd_search_dialog_registered = true;
