/*
 * Runs the Find and Replace dialog: steps through matches, replaces them singly or all at once,
 * and tags, filters or lists the entries that match. The actions share m_Context (how text is
 * compared), m_Scope (mode, filters, masks and comparison) and m_Position (the current match).
 * ReadSwitches and PrepareScope bring the first two up to date before a search, and an event that
 * makes the match meaningless clears the highlights and resets the position. Closing hides the
 * dialog and SetMode shows it again, so its state lasts until it is destroyed. The frame reaches
 * it through hooks set at start-up.
 */
#include "editor/search/dlgsearchandreplace_ui.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/statline.h>
#include <wx/tipwin.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "Shared/controls/controlmap_ui.h"
#include "Shared/controls/overlay_ui.h"
#include "Shared/controls/overlayable.h"
#include "Shared/editing/editgate.h"
#include "Shared/fieldlist/fieldlist_ui.h"
#include "Shared/options/options.h"
#include "editor/search/compareconfig_ui.h"
#include "editor/section/searchpanel_ui.h"
#include "quendle/filter/searchshortcut.h"
#include "quendle/model/styles.h"
#include "Shared/editing/entryanalysis.h"
#include "Shared/localisation/translate.h"
#include "Shared/stresstest/stresstests.h"
#include "editor/search/dlgsearchandreplacetester_ui.h"
#include "editor/search/positionwatch.h"
#include "editor/search/searchhighlights.h"
#include "editor/search/replaceall.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "Shared/menus/menus_ui.h"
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
#include "quendle/io/io.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/highlight.h"
#include "quendle/model/node.h"
#include "quendle/runtime/interface.h"

namespace
{
const wxString kTitleFind = wxT("Find");
// One id for the F12 accelerator and the menu handler it triggers; it is reserved at run time so
// that it does not clash with fixed ids.
const int kToggleOverlayId = wxWindow::NewControlId();

/// A text field of the dialog as the F12 editor writes into it.
class CComboOverlay : public COverlayableControl
{
public:
    // The field is not owned: it belongs to the dialog, which also holds this adapter.
    explicit CComboOverlay(wxComboBox* field) : m_pField(field) { m_pCallbackWindow = field; }
    // SetValue sends a text event, unlike ChangeValue, so text written from the F12 editor passes
    // through the same handlers as typed text.
    void SetTextFromOverlay(const std::wstring& text) override { m_pField->SetValue(text); }
    std::wstring GetTextForOverlay() const override { return m_pField->GetValue().ToStdWstring(); }

private:
    wxComboBox* m_pField;
};
const wxString kTitleReplace = wxT("Find and replace");
const wchar_t kFindGroup[] = L"/Find";

/// The window showing the entry's section, or null.
CSectionWindow* WindowOf(zcEntry* entry)
{
    CFrameWindow* frame = zGetFrame();
    return frame && entry ? frame->FindSectionWindowForNode(entry) : nullptr;
}

/// The index of the entry's section among the document's sections, or -1.
int SectionIndexOf(zcDocument* doc, zcEntry* entry)
{
    // With the entry, its section or the document missing, n is 0, the loop does not run and -1
    // comes back. Callers may therefore pass a null document and need to use it only for an index
    // of 0 or more.
    zcLanguage* section = entry ? zGetNodeSection(entry) : nullptr;
    const int n = doc && section ? doc->GetNumSections() : 0;
    for (int i = 0; i < n; ++i)
        if (doc->GetSection(static_cast<unsigned>(i)) == section)
            return i;
    return -1;
}
} // namespace

// Builds the controls, restores the last search text and window rectangle, and ends by showing
// itself through SetMode. m_bKeepSettings is set in the initialiser list because ReadSettings
// already depends on it; a dialog made while stress tests run has it false for life, so it neither
// reads nor writes the user's settings.
CDlgSearchAndReplace::CDlgSearchAndReplace(wxWindow* parent, bool replace)
    : wxDialog(parent, wxID_ANY, kTitleFind, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxFRAME_FLOAT_ON_PARENT),
      m_bKeepSettings(!zStressTestsRunning())
{
    ReadSettings();
    // The dialog's own changes: its position watch lets their entry-changed events pass.
    m_Stamps.pSender = this;
    m_pWatch = std::make_unique<zcFindPositionWatch>(m_Position, this, [this] {
        // The window may have gone with its section: only one still listed is asked to repaint.
        if (m_pPositionWindow && zFindWindowIndex(m_pPositionWindow) >= 0)
            m_pPositionWindow->RefreshPreview();
    });
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pNotebook = new wxNotebook(this, ID_NOTEBOOK);
    auto* page = new wxPanel(m_pNotebook, wxID_ANY);
    page->SetName(wxT("FindPage"));
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(page, wxID_ANY, wxT("Find what:")), 0, wxALIGN_CENTER_VERTICAL);
    // wxTE_PROCESS_ENTER is what makes Enter arrive as a text event, which OnTextEnter answers
    // with a find.
    m_pFind = new wxComboBox(page, wxID_ANY, wxString(), wxDefaultPosition, wxSize(320, -1), 0, nullptr,
                             wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
    m_pFind->SetName(wxT("FindWhat"));
    grid->Add(m_pFind, 1, wxEXPAND);
    m_pReplaceLabel = new wxStaticText(page, wxID_ANY, wxT("Replace with:"));
    grid->Add(m_pReplaceLabel, 0, wxALIGN_CENTER_VERTICAL);
    m_pReplaceText = new wxComboBox(page, wxID_ANY, wxString(), wxDefaultPosition, wxSize(320, -1), 0, nullptr,
                                    wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
    m_pReplaceText->SetName(wxT("ReplaceWith"));
    grid->Add(m_pReplaceText, 1, wxEXPAND);
    m_pGrid = grid;
    pageSizer->Add(grid, 0, wxEXPAND | wxALL, 2);

    m_pCase = new wxCheckBox(page, wxID_ANY, wxT("Match case"));
    m_pWholeWord = new wxCheckBox(page, wxID_ANY, wxT("Whole words only"));
    m_pRegEx = new wxCheckBox(page, wxID_ANY, wxT("Regular expression"));
    m_pDiacritics = new wxCheckBox(page, wxID_ANY, wxT("Ignore diacritics"));
    m_pCase->SetName(wxT("MatchCase"));
    m_pWholeWord->SetName(wxT("WholeWord"));
    m_pRegEx->SetName(wxT("RegularExpression"));
    m_pDiacritics->SetName(wxT("IgnoreDiacritics"));
    m_pCase->SetValue(m_Context.bCaseSensitive);
    m_pWholeWord->SetValue(m_Context.bWholeWord);
    m_pRegEx->SetValue(m_Context.bRegEx);
#ifdef ZD_READER
    // Hidden instead of left out, so that ReadSwitches and ApplyQuickset can use the box in each
    // build without testing the pointer.
    m_pRegEx->Hide();
#endif
    for (wxCheckBox* box : {m_pCase, m_pWholeWord, m_pRegEx, m_pDiacritics}) {
        pageSizer->Add(box, 0, wxEXPAND | wxALL, 2);
        box->Bind(wxEVT_CHECKBOX, &CDlgSearchAndReplace::OnSwitch, this);
    }
#ifndef ZD_READER
    pageSizer->Add(new wxStaticLine(page), 0, wxEXPAND | wxALL, 2);
    // The three restriction boxes are made in the full program alone. A reader build has none of
    // them and keeps the initial values of the flags behind them.
    m_pUseFilters = new wxCheckBox(page, ID_USEFILTERS, wxString(zTranslate("GENERIC_USE_FILTERS")));
    m_pFilterMode = new wxCheckBox(
        page, ID_FILTERMODE,
        wxT("Use filter-mode 'elements': Restrict to specific nodes that match the current filter [beta]"));
    m_pUseMasks =
        new wxCheckBox(page, ID_USEMASKS, wxT("Use masks: Restrict to nodes that pass the current style-set mask [beta]"));
    m_pUseFilters->SetName(wxT("UseFilters"));
    m_pFilterMode->SetName(wxT("FilterModeElements"));
    m_pUseMasks->SetName(wxT("UseMasks"));
    m_pUseFilters->SetValue(m_bUseFilters);
    // The box stands for two values of the filter mode: ticked is 2, and OnRestriction writes 0
    // when it is unticked.
    m_pFilterMode->SetValue(m_nFilterMode == 2);
    m_pUseMasks->SetValue(m_bUseMasks);
    pageSizer->Add(m_pUseFilters, 0, wxEXPAND | wxALL, 2);
    pageSizer->Add(m_pFilterMode, 0, wxEXPAND | wxLEFT, 20);
    pageSizer->Add(m_pUseMasks, 0, wxEXPAND | wxALL, 2);
    for (wxCheckBox* box : {m_pUseFilters, m_pFilterMode, m_pUseMasks})
        box->Bind(wxEVT_CHECKBOX, &CDlgSearchAndReplace::OnRestriction, this);
#endif
    // The application's option, set through the controller so that every preview follows.
    pageSizer->Add(new wxStaticLine(page), 0, wxEXPAND | wxALL, 2);
    auto* showHidden =
        new wxCheckBox(page, wxID_ANY, wxT("Show-hidden-fields in Preview Area when iterating search results"));
    showHidden->SetName(wxT("OptionShowAllFieldsDuringFind"));
    showHidden->SetValue(g_bShowAllFieldsDuringFind);
    pageSizer->Add(showHidden, 0, wxEXPAND | wxALL, 2);
    // The controller is asked first; when its answer is not true, the flag is set here, so the
    // option takes effect either way.
    showHidden->Bind(wxEVT_CHECKBOX, [](wxCommandEvent& event) {
        const bool on = event.IsChecked();
        if (!zcInterfaceRegistry::ICallMethodNewInNamedInterface("controller", "SetOptionShowAllFieldsDuringFind",
                                                                  {zcVariant(on)})
                 .GetBool())
            g_bShowAllFieldsDuringFind = on;  // a program without the controller
    });
#ifndef ZD_READER
    // What a replacement stamps on the entries it changes (shown in replace mode).
    m_pStampsLine = new wxStaticLine(page);
    m_pUpdateTimestamps = new wxCheckBox(page, ID_UPDATETIMESTAMPS, wxT("Update timestamps"));
    m_pUpdateModifiedBy = new wxCheckBox(page, ID_UPDATEMODIFIEDBY, wxT("Update 'modified by'"));
    m_pUpdateTimestamps->SetName(wxT("UpdateTimestamps"));
    m_pUpdateModifiedBy->SetName(wxT("UpdateModifiedBy"));
    m_pUpdateTimestamps->SetValue(m_Stamps.bTimestamps);
    m_pUpdateModifiedBy->SetValue(m_Stamps.bModifiedBy);
    pageSizer->Add(m_pStampsLine, 0, wxEXPAND | wxALL, 2);
    for (wxCheckBox* box : {m_pUpdateTimestamps, m_pUpdateModifiedBy}) {
        pageSizer->Add(box, 0, wxEXPAND | wxALL, 2);
        box->Bind(wxEVT_CHECKBOX, &CDlgSearchAndReplace::OnStamps, this);
    }
    // Several texts replaced in one run: one per line (F12 edits the fields on several lines).
    m_pBulkLine = new wxStaticLine(page);
    m_pBulkReplace = new wxCheckBox(page, ID_BULKREPLACE,
                                    wxT("Bulk replace [Beta]; use F12 and multiple-lines for find and replacement "
                                        "text [Normal field search only]"));
    m_pBulkReplace->SetName(wxT("BulkReplace"));
    pageSizer->Add(m_pBulkLine, 0, wxEXPAND | wxALL, 2);
    pageSizer->Add(m_pBulkReplace, 0, wxEXPAND | wxALL, 2);
    // The flag holds just what the box says. It stays set while the box is hidden or disabled, and
    // IsBulk decides whether it counts.
    m_pBulkReplace->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) { m_bBulkReplace = event.IsChecked(); });
#endif
    page->SetSizer(pageSizer);
    m_pNotebook->AddPage(page, zTranslate("GENERIC_FIND"), true);
#ifndef ZD_READER
    m_pFieldList = new CFieldList(g_pDoc, true, false, m_pNotebook, ID_FIELDLIST, true);
    m_pFieldList->SetName(wxT("FieldList"));
    m_pNotebook->AddPage(m_pFieldList, zTranslate("GENERIC_FIELDS"));
    // Taken before the page is added, so the count equals the index the page is about to get: with
    // Find and Fields in place it is 2. Other methods take a negative value to mean that there is
    // no Compare page.
    m_nComparePage = static_cast<int>(m_pNotebook->GetPageCount());
    m_pComparePage = new COperandCompareConfig(m_pNotebook);
    m_pComparePage->SetName(wxT("ComparePage"));
    m_pComparePage->Init(g_pDoc, &m_CompareConfig);
    // An edit does no more than raise a flag. PrepareScope compiles the comparison at the next
    // find, so typing an expression does not compile it at each key.
    m_pComparePage->AddChangeCallback([this] { m_bCompareConfigChanged = true; });
    m_pNotebook->AddPage(m_pComparePage, wxT("Compare"));
    // Bound after the pages are in, so filling the notebook cannot run OnPageChanged and alter the
    // search mode.
    m_pNotebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CDlgSearchAndReplace::OnPageChanged, this);
#endif
    top->Add(m_pNotebook, 1, wxEXPAND);

#ifndef ZD_READER
    auto* modeRow = new wxBoxSizer(wxHORIZONTAL);
    modeRow->Add(new wxStaticText(this, wxID_ANY, wxT("Search mode: ")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    m_pSearchMode = new wxChoice(this, ID_SEARCHMODE);
    m_pSearchMode->SetName(wxT("SearchMode"));
    // The row chosen here is used as the search mode number, so the texts must stay in the order
    // of the modes.
    for (const wxChar* text : {wxT("Default field search"), wxT("Search across entry as XML [Advanced][beta]"),
                               wxT("Search across entry as formatted text [Advanced][beta]"), wxT("Compare")})
        m_pSearchMode->Append(text);
    m_pSearchMode->Bind(wxEVT_CHOICE, &CDlgSearchAndReplace::OnSearchModeChoice, this);
    modeRow->Add(m_pSearchMode, 1, wxALL, 2);
    top->Add(modeRow, 0, wxEXPAND | wxALL, 2);
    top->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 2);

    // The batch buttons over every entry of the selected section.
    auto* batch = new wxBoxSizer(wxHORIZONTAL);
    // The handler is a template parameter because each lambda has a type of its own. The button is
    // returned so that the caller can keep it for its image or for enabling.
    auto addBatch = [this, batch](const wxString& label, auto handler, const wxString& name) {
        auto* button = new wxButton(this, wxID_ANY, label);
        button->SetName(name);
        button->Bind(wxEVT_BUTTON, handler);
        batch->Add(button, 0, wxALL, 2);
        return button;
    };
    wxButton* tag = addBatch(wxT("Tag all"), [this](wxCommandEvent&) { OnTagAll(true); }, wxT("TagAll"));
    wxButton* untag = addBatch(wxT("Untag all"), [this](wxCommandEvent&) { OnTagAll(false); }, wxT("UntagAll"));
    m_pFilterPlus = addBatch(wxT("Filter +"), [this](wxCommandEvent&) { OnFilter(true); }, wxT("FilterPlus"));
    m_pFilterMinus = addBatch(wxT("Filter -"), [this](wxCommandEvent&) { OnFilter(false); }, wxT("FilterMinus"));
    addBatch(wxT("List all matching values"), [this](wxCommandEvent&) { OnListMatches(); }, wxT("ListMatches"));
    top->Add(batch, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
    top->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 2);
#endif

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
#ifndef ZD_READER
    auto* help = new wxButton(this, ID_HELPTIP, wxT("?"), wxDefaultPosition, wxSize(40, -1));
    help->SetName(wxT("HelpTip"));
    auto* quicksets = new wxButton(this, ID_QUICKSETS, wxT("Quick-sets >>"));
    quicksets->SetName(wxT("Quicksets"));
    help->Bind(wxEVT_BUTTON, &CDlgSearchAndReplace::OnHelpTip, this);
    quicksets->Bind(wxEVT_BUTTON, &CDlgSearchAndReplace::OnQuicksets, this);
    // One handler serves the whole range of ids; OnQuickset gets the index of the set by
    // subtracting the first id.
    Bind(wxEVT_MENU, &CDlgSearchAndReplace::OnQuickset, this, ID_QUICKSET_FIRST, ID_QUICKSET_LAST);
    buttons->Add(help, 0, wxALL, 2);
    buttons->Add(quicksets, 0, wxALL, 2);
    buttons->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), 0,
                 wxEXPAND | wxALL, 2);
#endif
    m_pFindNext = new wxButton(this, wxID_ANY, wxT("Find next"));
    // Both replace buttons are made in each build and mode, and SetMode shows or hides them. This
    // lets OnSearchModeChanged enable them without a test.
    m_pReplace = new wxButton(this, wxID_ANY, wxT("Replace"));
    m_pReplaceAll = new wxButton(this, wxID_ANY, wxT("Replace all"));
    auto* close = new wxButton(this, wxID_CLOSE, wxT("Close"));
    buttons->Add(m_pFindNext, 0, wxALL, 2);
    buttons->Add(m_pReplace, 0, wxALL, 2);
    buttons->Add(m_pReplaceAll, 0, wxALL, 2);
    buttons->Add(close, 0, wxALL, 2);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
    SetSizer(top);
    m_pFindNext->SetDefault();
    m_pFindNext->SetName(wxT("FindNext"));
    m_pReplace->SetName(wxT("Replace"));
    m_pReplaceAll->SetName(wxT("ReplaceAll"));
#ifndef ZD_READER
    // The image names and the buttons are matched by window id, so a button needs an entry in both
    // maps.
    zApplyButtonImages({{tag->GetId(), L"Tag.png"},
                        {untag->GetId(), L"ClearTags.png"},
                        {m_pFilterPlus->GetId(), L"Filter.png"},
                        {m_pFilterMinus->GetId(), L"Filter.png"},
                        {m_pFindNext->GetId(), L"FindNext.png"}},
                       {{tag->GetId(), tag},
                        {untag->GetId(), untag},
                        {m_pFilterPlus->GetId(), m_pFilterPlus},
                        {m_pFilterMinus->GetId(), m_pFilterMinus},
                        {m_pFindNext->GetId(), m_pFindNext}});
#else
    zApplyButtonImages({{m_pFindNext->GetId(), L"FindNext.png"}}, {{m_pFindNext->GetId(), m_pFindNext}});
#endif

    m_pFindNext->Bind(wxEVT_BUTTON, &CDlgSearchAndReplace::OnFindNextButton, this);
    m_pReplace->Bind(wxEVT_BUTTON, &CDlgSearchAndReplace::OnReplaceButton, this);
    m_pReplaceAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReplaceAll(); });
    close->Bind(wxEVT_BUTTON, &CDlgSearchAndReplace::OnCloseButton, this);
    m_pFind->Bind(wxEVT_TEXT_ENTER, &CDlgSearchAndReplace::OnTextEnter, this);
    m_pFind->Bind(wxEVT_TEXT, &CDlgSearchAndReplace::OnFindText, this);
    m_pReplaceText->Bind(wxEVT_TEXT_ENTER, &CDlgSearchAndReplace::OnTextEnter, this);
    m_pReplaceText->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        event.Skip();
        zOverlayFieldChanged(m_pReplaceText, m_pReplaceText->GetValue());
    });
    m_pFindOverlay = std::make_unique<CComboOverlay>(m_pFind);
    m_pReplaceOverlay = std::make_unique<CComboOverlay>(m_pReplaceText);
    // An accelerator turns the key into a menu event for the dialog, so F12 works whichever
    // control has the focus.
    wxAcceleratorEntry f12(wxACCEL_NORMAL, WXK_F12, kToggleOverlayId);
    SetAcceleratorTable(wxAcceleratorTable(1, &f12));
    Bind(wxEVT_MENU, &CDlgSearchAndReplace::OnToggleOverlay, this, kToggleOverlayId);
    Bind(wxEVT_CLOSE_WINDOW, &CDlgSearchAndReplace::OnClose, this);

    ReadRecent();
    // Offers the latest search with its text selected, so typing replaces it. m_bSettingText tells
    // OnFindText that the change is not the user's.
    if (!m_aRecent.empty()) {
        m_bSettingText = true;
        m_pFind->ChangeValue(m_aRecent.front());
        m_pFind->SelectAll();
        m_bSettingText = false;
    }
    // The rectangle it had when it was last closed, else 460 x 400 on the frame.
    int x = 0, y = 0, w = 0, h = 0;
    // The configuration object is shared and its current path is part of its state, so the path is
    // put back once the rectangle is read.
    if (wxConfigBase* config = Config()) {
        const wxString path = config->GetPath();
        config->SetPath(wxT("/Find/WindowSize"));
        zReadWindowPosition(parent, config, x, y, w, h, 460, 400);
        config->SetPath(path);
        SetSize(x, y, w, h);
    } else if (!m_bKeepSettings) {
        zReadWindowPosition(parent, nullptr, x, y, w, h, 460, 400);
        SetSize(x, y, w, h);
    }
#ifndef ZD_READER
    // The choice is set before OnSearchModeChanged enables the buttons and shows or hides the XML
    // view for the mode that was read from the settings.
    UpdateSearchModeChoice();
    OnSearchModeChanged();
    // ChangeSelection sends no page event. With one, OnPageChanged would store Compare itself as
    // the mode to return to, and leaving the page could no longer bring another mode back.
    if (m_nSearchMode == SEARCHMODE_COMPARE && m_nComparePage >= 0)
        m_pNotebook->ChangeSelection(static_cast<size_t>(m_nComparePage));
#endif
    // Comes last because it measures the finished sizer, shows the window and puts the focus in
    // the find field.
    SetMode(replace);
}

zcOptions* CDlgSearchAndReplace::Settings() const
{
    // The single gate to the stored options. Callers test for null, so one flag keeps a dialog
    // made under stress tests away from the user's settings.
    return m_bKeepSettings ? zGetOptions() : nullptr;
}

wxConfigBase* CDlgSearchAndReplace::Config() const
{
    return m_bKeepSettings ? g_pConfig : nullptr;
}

void CDlgSearchAndReplace::ReadSettings()
{
    zcOptions* options = Settings();
    // Without options the members keep their initial values.
    if (!options)
        return;
    m_Context.bWholeWord = options->GetBool(kFindGroup, L"WholeWordOnly", false);
    m_Context.bCaseSensitive = options->GetBool(kFindGroup, L"CaseSensitive", false);
    m_Context.bRegEx = options->GetBool(kFindGroup, L"RegularExpression", false);
#ifndef ZD_READER
    m_bUseFilters = options->GetBool(kFindGroup, L"UseFilters", false);
    m_bUseMasks = options->GetBool(kFindGroup, L"UseMasks", false);
    // A stored number may lie outside the known modes, so it is clamped before anything uses it to
    // pick a row or a branch.
    m_nSearchMode = zClampSearchMode(options->GetInt(kFindGroup, L"SearchMode", 0));
    m_nFilterMode = zClampFilterMode(options->GetInt(kFindGroup, L"FilterMode", 0));
    m_Stamps.bTimestamps = options->GetBool(kFindGroup, L"UpdateTimestamps", true);
    m_Stamps.bModifiedBy = options->GetBool(kFindGroup, L"UpdateModifiedBy", true);
#endif
}

void CDlgSearchAndReplace::OnStamps(wxCommandEvent& event)
{
    // m_Stamps takes the value even when nothing is saved, so the box works for this session in
    // either case.
    const bool on = event.IsChecked();
    const bool timestamps = event.GetId() == ID_UPDATETIMESTAMPS;
    (timestamps ? m_Stamps.bTimestamps : m_Stamps.bModifiedBy) = on;
    if (zcOptions* options = Settings())
        options->SetBool(kFindGroup, timestamps ? L"UpdateTimestamps" : L"UpdateModifiedBy", on);
}

CDlgSearchAndReplace::~CDlgSearchAndReplace()
{
#ifndef ZD_READER
    // The tester was made with a pointer to this dialog, so it has to leave the stack before the
    // dialog is gone.
    if (m_pStressTest)
        zStressTests().SubTesters.Pop(m_pStressTest);
#endif
    // The frame destroys the dialog with its document, when the section windows may be gone:
    // the marks go without a preview refresh (closing the dialog refreshed it already).
    m_pWatch.reset();
    m_pBackgroundLock.reset();
    g_SearchHighlights.clear();
    zOverlayFieldDestroyed(m_pFind);
    zOverlayFieldDestroyed(m_pReplaceText);
}

void CDlgSearchAndReplace::OnToggleOverlay(wxCommandEvent&)
{
    // The focus may be on an inner window of the combo box, so its parent is tested too. Any other
    // focus, or none, means the find field.
    wxWindow* focus = wxWindow::FindFocus();
    const bool replace =
        m_bReplace && focus && (focus == m_pReplaceText || focus->GetParent() == m_pReplaceText);
    wxComboBox* field = replace ? m_pReplaceText : m_pFind;
    zToggleOverlay(replace ? m_pReplaceOverlay.get() : m_pFindOverlay.get(), field, field->GetValue());
}

bool CDlgSearchAndReplace::IsBulk() const
{
    // The tick alone is not enough, since it survives a switch to find mode or to another search
    // mode where bulk pairs have no meaning.
    return m_bReplace && m_bBulkReplace && m_nSearchMode == SEARCHMODE_FIELDS;
}

bool CDlgSearchAndReplace::RefusedForBulk()
{
    // True tells the caller to stop, and the user has been told why by then. DoFind and OnReplace
    // ask this because they handle one match at a time, and a bulk text of several lines is a list
    // of texts, not one.
    if (!IsBulk())
        return false;
    zMessageBox(wxT("Bulk replace works with Replace all: each line of the text to find is replaced by the same "
                    "line of the replacement. Untick it to find or replace one occurrence at a time."),
                GetTitle(), wxOK | wxICON_INFORMATION, this);
    return true;
}

bool CDlgSearchAndReplace::CanReplace() const
{
#ifdef ZD_READER
    return false;
#else
    return zUserCanEditEntries();
#endif
}

// Switches between Find and Find and replace, and is also the way to open the dialog again after
// closing. A request for replace without the right to edit entries gives plain find. Calling it on
// an open dialog is fine: the background lock and the stress tester are each taken again only if
// they are not held.
void CDlgSearchAndReplace::SetMode(bool replace)
{
    m_bReplace = replace && CanReplace();
    SetTitle(m_bReplace ? kTitleReplace : kTitleFind);
    m_pReplaceLabel->Show(m_bReplace);
    m_pReplaceText->Show(m_bReplace);
    m_pReplace->Show(m_bReplace);
    m_pReplaceAll->Show(m_bReplace);
    // The pointers have different classes, so they are cast to wxWindow to fit one list. Null
    // ones, as in a reader build, are passed over.
    for (wxWindow* stamps : {static_cast<wxWindow*>(m_pStampsLine), static_cast<wxWindow*>(m_pUpdateTimestamps),
                             static_cast<wxWindow*>(m_pUpdateModifiedBy), m_pBulkLine,
                             static_cast<wxWindow*>(m_pBulkReplace)})
        if (stamps)
            stamps->Show(m_bReplace);
    // It keeps the size it was given, but never below what its controls need (a smaller one
    // would lay buttons over each other).
    // The find page lays out the boxes just shown or hidden (the notebook keeps its size).
    m_pFind->GetParent()->Layout();
    // Computed after the controls are shown or hidden, since a sizer leaves hidden ones out and
    // replace mode needs more room. If the least size is 500 x 380, a dialog of 460 x 400 becomes
    // 500 x 400: each side grows on its own and neither shrinks.
    const wxSize least = GetSizer()->ComputeFittingWindowSize(this);
    SetMinSize(least);
    const wxSize size = GetSize();
    if (size.x < least.x || size.y < least.y)
        SetSize(wxSize(std::max(size.x, least.x), std::max(size.y, least.y)));
    Layout();
    // Held from opening to closing. The test keeps a switch of mode on an open dialog from making
    // a second lock.
    if (!m_pBackgroundLock)
        m_pBackgroundLock = std::make_unique<zcBackgroundProcessingLocker>();
    Show();
#ifndef ZD_READER
    // Opened again in XML mode: the XML view closing took away comes back.
    ShowXMLView(m_nSearchMode == SEARCHMODE_XML);
#endif
    Raise();
    m_pFind->SetFocus();
#ifndef ZD_READER
    // While stress tests run, the dialog's own tester takes over from the random actions.
    if (zStressTestsRunning() && (!m_pStressTest || zStressTests().SubTesters.Top() != m_pStressTest)) {
        // The stack owns the tester after the move, so the plain pointer is taken first. It serves
        // to recognise the tester later, both here and when it is popped.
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
    if (!window)
        return {};
    // m_Position.nEntry is an index into this list, so a list built later fits the position only
    // while the entries are the same. DoFind checks that before it goes on from a match.
    return zSearchedEntries(window->GetDocument(), window->GetSectionNode());
}

bool CDlgSearchAndReplace::LoadEntries(CSectionWindow* window)
{
    // The result has three cases: negative is a failure and is reported, 0 is a cancel and stays
    // silent, and 1 alone lets the search go on.
    const int loaded = zLoadEntriesForSearch(window ? window->GetDocument() : nullptr);
    if (loaded < 0)
        zMessageBox(wxT("The entries not read yet from the data source could not be read, so the search did not run."),
                    GetTitle(), wxOK | wxICON_ERROR, this);
    return loaded == 1;  // 0: the user cancelled the reading
}

void CDlgSearchAndReplace::ReadSwitches()
{
    // The boxes are read here and not in their events, so m_Context is current only after this
    // call. It has to run before anything that searches with m_Context.
    m_Context.bCaseSensitive = m_pCase->GetValue();
    m_Context.bWholeWord = m_pWholeWord->GetValue();
    m_Context.bRegEx = m_pRegEx->GetValue();
    m_Context.bIgnoreDiacritics = m_pDiacritics->GetValue();
    // The fields ticked on the Fields page.
    if (m_pFieldList) {
        // A reader build has no field list, so the field restrictions keep their initial values
        // there.
        const zsSearchFields fields = zFieldsFromFieldRows(m_pFieldList->m_Items);
        m_Context.excludedAttributes = fields.excludedAttributes;
        m_Context.bTextNodes = fields.bTextNodes;
        m_Context.textElements = fields.textElements;
    }
}

// Collects what limits the search besides the text. `window` must not be null. Two of the
// functions stored in m_Scope hold the window and the document as plain pointers, so the scope is
// good just for the search that follows and DoFind prepares it afresh each time.
void CDlgSearchAndReplace::PrepareScope(CSectionWindow* window)
{
    m_Scope.eMode = static_cast<zeSearchMode>(m_nSearchMode);
    // Each entry as the window of its own section formats it.
    m_Scope.formattedText = [window](zcEntry* entry) {
        CSectionWindow* own = WindowOf(entry);
        // An entry whose section has no window of its own is formatted by the window the search
        // started from.
        return (own ? own : window)->GetEntryAsText(entry);
    };
    m_Scope.bUseFilters = m_bUseFilters;
    m_Scope.nFilterMode = m_nFilterMode;
    m_Scope.bUseMasks = m_bUseMasks;
    zcDocument* doc = window->GetDocument();
    const int section = window->GetSectionIndex();
    m_Scope.pFilter = doc && section >= 0 ? doc->GetCurrentFilter(static_cast<unsigned>(section)) : nullptr;
    // The walk crosses sections, so the filter is looked up for each entry by its section. An
    // entry whose section is not found gets the starting section's filter, copied into the lambda.
    // With a null document the index is -1, so `doc` is not touched.
    m_Scope.sectionFilter = [doc, fallback = m_Scope.pFilter](zcEntry* entry) -> zcFilter* {
        const int index = SectionIndexOf(doc, entry);
        return index >= 0 ? doc->GetCurrentFilter(static_cast<unsigned>(index)) : fallback;
    };
    m_Scope.pStyles = doc ? doc->GetCurrentStyles() : nullptr;
    m_CompareConfig.collate = zSectionCollation(dynamic_cast<zcLanguage*>(window->GetSectionNode()));
    // Compiled when an edit has been made since the last time; repeated finds with the same
    // comparison skip it.
    if (m_bCompareConfigChanged) {
        m_CompareConfig.CompileConfig();
        m_bCompareConfigChanged = false;
    }
    m_Scope.pCompare = &m_CompareConfig;
}

void CDlgSearchAndReplace::OnSwitch(wxCommandEvent& event)
{
    // The switches are kept at once; the position stays where it is.
    zcOptions* options = Settings();
    if (!options)
        return;
    // Saving is all this does. The search picks the boxes up through ReadSwitches the next time it
    // runs.
    const bool on = event.IsChecked();
    if (event.GetEventObject() == m_pCase)
        options->SetBool(kFindGroup, L"CaseSensitive", on);
    else if (event.GetEventObject() == m_pWholeWord)
        options->SetBool(kFindGroup, L"WholeWordOnly", on);
    else if (event.GetEventObject() == m_pRegEx)
        options->SetBool(kFindGroup, L"RegularExpression", on);
}

void CDlgSearchAndReplace::OnRestriction(wxCommandEvent& event)
{
    zcOptions* options = Settings();
    const bool on = event.IsChecked();
    switch (event.GetId()) {
    case ID_USEFILTERS:
        m_bUseFilters = on;
        if (options)
            options->SetBool(kFindGroup, L"UseFilters", on);
        m_nFilterMode = zClampFilterMode(m_nFilterMode);
        break;
    case ID_FILTERMODE:
        m_nFilterMode = on ? 2 : 0;
        if (options)
            options->SetInt(kFindGroup, L"FilterMode", m_nFilterMode);
        // Keeping to the filter's nodes needs the filter.
        if (m_nFilterMode != 0 && !m_bUseFilters) {
            // Setting a check box from code sends no event, so the flag, the box and the stored
            // option are each brought into line by hand.
            m_bUseFilters = true;
            m_pUseFilters->SetValue(true);
            if (options)
                options->SetBool(kFindGroup, L"UseFilters", true);
        }
        break;
    case ID_USEMASKS:
        m_bUseMasks = on;
        if (options)
            options->SetBool(kFindGroup, L"UseMasks", on);
        break;
    default:
        break;
    }
}

void CDlgSearchAndReplace::OnSearchModeChoice(wxCommandEvent& event)
{
    zLogUsage("ui,CDlgSearchAndReplace::OnSearchMode");
    // Row and mode share their numbers; clamping also covers the -1 of an empty selection.
    const int mode = zClampSearchMode(event.GetSelection());
    m_nSearchMode = mode;
    if (zcOptions* options = Settings())
        options->SetInt(kFindGroup, L"SearchMode", mode);
    // The Compare page comes forward without counting as a page change.
    if (mode == SEARCHMODE_COMPARE && m_nComparePage >= 0)
        m_pNotebook->ChangeSelection(static_cast<size_t>(m_nComparePage));
    OnSearchModeChanged();
}

// Ties the Compare page to the Compare mode. Opening the page remembers the mode in force and
// leaving it puts that mode back: from XML mode, opening Compare stores XML and switches to
// Compare, and going on to Fields returns to XML. A move between the other pages leaves the mode
// alone and just saves it.
void CDlgSearchAndReplace::OnPageChanged(wxBookCtrlEvent& event)
{
    event.Skip();
    // Page events travel up from child windows, so one sent by a book control inside a page could
    // arrive here; it is told apart by its sender.
    if (m_nComparePage < 0 || event.GetEventObject() != m_pNotebook)
        return;
    if (event.GetSelection() == m_nComparePage) {
        m_nSearchModeBeforeCompare = m_nSearchMode;
        SetSearchMode(SEARCHMODE_COMPARE);
    } else if (event.GetOldSelection() == m_nComparePage) {
        SetSearchMode(m_nSearchModeBeforeCompare);
    } else if (zcOptions* options = Settings()) {
        options->SetInt(kFindGroup, L"SearchMode", m_nSearchMode);
    }
}

// Used when the mode changes other than through the choice, which then has to be brought up to
// date as well. OnSearchModeChanged comes last because it reads the new m_nSearchMode.
void CDlgSearchAndReplace::SetSearchMode(int mode)
{
    m_nSearchMode = zClampSearchMode(mode);
    if (zcOptions* options = Settings())
        options->SetInt(kFindGroup, L"SearchMode", m_nSearchMode);
    UpdateSearchModeChoice();
    OnSearchModeChanged();
}

void CDlgSearchAndReplace::UpdateSearchModeChoice()
{
    if (!m_pSearchMode)
        return;
    // While the Compare page is in front the choice shows Compare whatever the mode says, and a
    // mode beyond Compare shows as Compare too.
    const bool comparePage = m_nComparePage >= 0 && m_pNotebook->GetSelection() == m_nComparePage;
    m_pSearchMode->SetSelection(comparePage || m_nSearchMode > SEARCHMODE_COMPARE ? SEARCHMODE_COMPARE
                                                                                  : m_nSearchMode);
}

void CDlgSearchAndReplace::OnSearchModeChanged()
{
    const int mode = m_nSearchMode;
    // The filter buttons are off in Compare mode, and in field search when it is already
    // restricted to the filter's elements. With filters on and filter mode 2 they are off for
    // fields but stay on for XML.
    const bool filterButtons =
        mode != SEARCHMODE_COMPARE && !(mode == SEARCHMODE_FIELDS && m_bUseFilters && m_nFilterMode == 2);
    if (m_pFilterPlus)
        m_pFilterPlus->Enable(filterButtons);
    if (m_pFilterMinus)
        m_pFilterMinus->Enable(filterButtons);
    // Matches the refusals in OnReplace and OnReplaceAll: formatted text and Compare can be
    // searched but not replaced.
    const bool replace = mode == SEARCHMODE_FIELDS || mode == SEARCHMODE_XML;
    m_pReplace->Enable(replace);
    m_pReplaceAll->Enable(replace);
    if (m_pBulkReplace)
        m_pBulkReplace->Enable(mode == SEARCHMODE_FIELDS);
    // A match of the old mode means nothing in the new one.
    if (!g_SearchHighlights.empty() || m_Position.HasEntryMatch()) {
        // The marks show in the window where the match was found, which need not be the one
        // selected now.
        ClearHighlights(m_pPositionWindow ? m_pPositionWindow.get() : GetSectionWindow());
        m_Position.Reset();
    }
    ShowXMLView(mode == SEARCHMODE_XML);
}

// The frame's command can only flip the view, so the present state is compared first; without that
// test, asking for an open view would close it. The event is processed before the call returns, so
// the view has changed by the time the dialog is raised. The test on IsShown matters for the call
// made while the dialog is still being built.
void CDlgSearchAndReplace::ShowXMLView(bool on)
{
    auto* section = dynamic_cast<CSection*>(GetSectionWindow());
    CFrameWindow* frame = zGetFrame();
    if (!section || !frame || section->PreviewXMLViewShown() == on)
        return;
    // The frame's Toggle XML view command flips it (and its menu tick).
    wxCommandEvent toggle(wxEVT_MENU, ID_VIEW_XMLVIEW);
    toggle.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(toggle);
    // The preview's refresh may bring the frame forward; the dialog stays where the user works.
    if (IsShown())
        Raise();
}

void CDlgSearchAndReplace::OnQuicksets(wxCommandEvent&)
{
    wxMenu menu;
    FillInSearchQuicksetsMenu(&menu, ID_QUICKSET_FIRST);
    menu.AppendSeparator();
    zAppendMenuItemWithBitmap(&menu, ID_QUICKSET_RESET, wxT("Reset settings"), wxString(), wxString());
    menu.AppendSeparator();
    zAppendMenuItemWithBitmap(&menu, wxID_CANCEL, wxT("Cancel"), wxString(), wxString());
    PopupMenu(&menu);
}

void CDlgSearchAndReplace::OnQuickset(wxCommandEvent& event)
{
    // The ids run on from ID_QUICKSET_FIRST, so the difference is the index within the sets.
    ApplyQuickset(event.GetId() - ID_QUICKSET_FIRST);
}

// Applies one quick-set. Each switch comes as a number: above 0 ticks the box, below 0 unticks it
// and 0 leaves it. With regex 1, whole -1 and cased 0, the regular expression box is ticked, whole
// words unticked and match case kept as the user had it.
void CDlgSearchAndReplace::ApplyQuickset(int index)
{
    // Starts as the marker for "leave the text", so the field changes only if the set supplies a
    // text.
    std::wstring text = zSEARCH_SHORTCUT_LEAVE_UNCHANGED;
    int regex = 0, whole = 0, cased = 0;
    zGetSearchShortcut(index, text, regex, whole, cased);
    if (text != zSEARCH_SHORTCUT_LEAVE_UNCHANGED)
        m_pFind->SetValue(text);  // with its text event: the position starts again
    zcOptions* options = Settings();
    const std::pair<int, std::pair<wxCheckBox*, const wchar_t*>> switches[] = {
        {regex, {m_pRegEx, L"RegularExpression"}},
        {whole, {m_pWholeWord, L"WholeWordOnly"}},
        {cased, {m_pCase, L"CaseSensitive"}}};
    for (const auto& [value, box] : switches) {
        if (value == 0)
            continue;
        // SetValue sends no check box event, so OnSwitch does not run and the option is saved
        // right here.
        box.first->SetValue(value > 0);
        if (options)
            options->SetBool(kFindGroup, box.second, value > 0);
    }
    ReadSwitches();
}

void CDlgSearchAndReplace::OnHelpTip(wxCommandEvent&)
{
    // A tip window destroys itself when it is dismissed, so nothing keeps the pointer. 500 is its
    // greatest width in pixels.
    new wxTipWindow(this, zRegexQuickHelpText(), 500);
}

void CDlgSearchAndReplace::OnFindText(wxCommandEvent& event)
{
    event.Skip();
    // Runs ahead of the m_bSettingText test, so an open F12 editor is told of changes made by the
    // program as well as by the user.
    zOverlayFieldChanged(m_pFind, m_pFind->GetValue());
    if (m_bSettingText)
        return;
    // Another text: the next Find starts again from the selected entry.
    if (m_Position.HasEntryMatch() || !g_SearchHighlights.empty()) {
        ClearHighlights(m_pPositionWindow);
        m_Position.Reset();
    }
}

void CDlgSearchAndReplace::ClearHighlights(CSectionWindow* window)
{
    // With nothing marked there is nothing to repaint, which spares a preview refresh. Otherwise
    // the marks go before the refresh, so the new drawing is free of them.
    if (g_SearchHighlights.empty())
        return;
    g_SearchHighlights.clear();
    // The window of an earlier find may have gone with its document.
    if (window && zFindWindowIndex(window) >= 0)
        window->RefreshPreview();
}

// Shows the match that m_Position describes, with its entry selected. It needs a position whose
// nEntry is a valid index into `entries`, as after a successful zFindNext. It returns the window
// that now holds the match, which differs from `window` when the walk went on into another
// section, and DoFind keeps it as the place of the match.
CSectionWindow* CDlgSearchAndReplace::ShowFound(CSectionWindow* window, const std::vector<zcEntry*>& entries,
                                                const std::vector<zsSearchResult>& matches)
{
    g_SearchHighlights.clear();
    // The match and the entry's further matches are marked; a whole entry matched (XML,
    // formatted text) is selected with nothing marked.
    if (m_Position.HasMatch())
        g_SearchHighlights = zFindHighlights(matches);
    zcEntry* entry = entries[static_cast<size_t>(m_Position.nEntry)];
    // The match may lie in another section: its window comes forward (its tab selected).
    if (CSectionWindow* own = WindowOf(entry); own && own != window) {
        // The highlights are shared by all windows and now belong to the new match, so the window
        // being left is repainted to lose the old marks.
        window->RefreshPreview();
        if (CFrameWindow* frame = zGetFrame())
            frame->SetSelectedTabBySectionWindow(own);
        own->OnZDSetFocus();
        window = own;
    }
    // A further match in the same entry needs no new selection; the refresh below is enough to
    // show the marks.
    if (window->GetSelectedEntry() != entry)
        window->SetSelectedEntry(entry, true);
    window->RefreshPreview();
    // Selecting the entry may bring the frame forward; the dialog stays where the user works.
    Raise();
    return window;
}

// Finds the next match and shows it. The order counts: entries still to be read must be loaded
// before the list is built, and the switches and scope must be current before zFindNext uses them.
// Clearing m_bMatchReplaced lets the next press of Replace act on the match found here.
void CDlgSearchAndReplace::DoFind()
{
    zLogUsage("ui,CDlgSearchAndReplace::DoFind");
    const std::wstring text = m_pFind->GetValue().ToStdWstring();
    CSectionWindow* window = GetSectionWindow();
    const bool compare = m_nSearchMode == SEARCHMODE_COMPARE;
    m_bMatchReplaced = false;
    // Compare mode works without a text. RefusedForBulk stands last because it shows a message,
    // which should appear just when the find would otherwise run.
    if (!window || (text.empty() && !compare) || RefusedForBulk())
        return;
    if (!text.empty())
        RememberSearch(text);
    if (!LoadEntries(window))
        return;
    ReadSwitches();
    PrepareScope(window);
    // Every section's entries in order: the walk goes on into the next section and wraps.
    const std::vector<zcEntry*> entries = GetEntries(window);
    // The old position is kept if it belongs to this window, matched an entry, still lies within
    // the list and names the entry that is selected. After a match in entry 12, a click on entry
    // 40 makes the search start at 40. The range test comes before the list is indexed.
    if (window != m_pPositionWindow || !m_Position.HasEntryMatch() ||
        m_Position.nEntry >= static_cast<int>(entries.size()) ||
        entries[static_cast<size_t>(m_Position.nEntry)] != window->GetSelectedEntry()) {
        // Start at the selected entry (the user may have moved since the last match); in a
        // section without a selection, at its first entry.
        auto it = std::find(entries.begin(), entries.end(), window->GetSelectedEntry());
        if (it == entries.end() || !window->GetSelectedEntry())
            it = std::find_if(entries.begin(), entries.end(),
                              [&](zcEntry* e) { return e->GetParent() == window->GetSectionNode(); });
        // With no selected entry and none in the window's own section, the search begins at the
        // first entry of the list.
        m_Position.StartAtEntry(it == entries.end() ? 0 : static_cast<int>(it - entries.begin()));
        m_pPositionWindow = window;
    }
    moLog(L"Find: \"%ls\" in mode %d from entry %d of %d (%ls)", text.c_str(), m_nSearchMode, m_Position.nEntry,
          static_cast<int>(entries.size()),
          m_Position.HasMatch() ? L"after the match" : (m_Position.bWholeEntry ? L"after it" : L"from its top"));
    zsFindOutcome outcome;
    {
        // The lock covers the search alone. It is released before the match is shown or a message
        // box opens, so the document is not held while the user reads.
        zcDocumentReadLock lock(window->GetDocument());
        outcome = zFindNext(entries, text, m_Context, m_Scope, m_Position);
    }
    if (outcome.eResult == zeFindResult::Found) {
        m_pPositionWindow = ShowFound(window, entries, outcome.aMatches);
        if (outcome.bWrapped)
            moLog(L"Find: continued from the first entry");
        return;
    }
    // Nothing to show, so the marks of the previous match go before one of the three messages
    // explains why.
    ClearHighlights(window);
    if (outcome.eResult == zeFindResult::Error)
        zMessageBox(wxString(L"The search could not run: ") + outcome.sError, GetTitle(), wxOK | wxICON_ERROR, this);
    else if (compare)
        zMessageBox(wxT("No entry holds the comparison."), GetTitle(), wxOK | wxICON_INFORMATION, this);
    else
        zMessageBox(wxString(L"\"") + text + L"\" was not found.", GetTitle(), wxOK | wxICON_INFORMATION, this);
}

// Replaces the current match, or finds one when there is none to replace. From a fresh start the
// first press finds, the second replaces and sets m_bMatchReplaced, and the third goes to DoFind,
// which clears that flag and moves on to the next match.
void CDlgSearchAndReplace::OnReplace()
{
    zLogUsage("ui,CDlgSearchAndReplace::OnReplace");
    if (!m_bReplace || !CanReplace())
        return;
    CSectionWindow* window = GetSectionWindow();
    const std::wstring text = m_pFind->GetValue().ToStdWstring();
    if (!window || text.empty())
        return;
    if (RefusedForBulk())
        return;
    const std::vector<zcEntry*> entries = GetEntries(window);
    // Replace alternates with finding: after a replacement the next press finds the next match,
    // which shows before it is replaced.
    if (window != m_pPositionWindow || !m_Position.HasMatch() || m_bMatchReplaced) {
        DoFind();
        return;
    }
    if (m_nSearchMode == SEARCHMODE_FORMATTED || m_nSearchMode == SEARCHMODE_COMPARE) {
        zMessageBox(wxT("Sorry, this is not presently supported ('replace' does not work with 'compare' or "
                        "'formatted-text' search)"),
                    GetTitle(), wxOK | wxICON_WARNING, this);
        return;
    }
    ReadSwitches();
    std::wstring error;
    // Kept because ReplaceOne sets the position's length to that of the replacement. For a match
    // of 5 characters replaced by 8, the difference of 3 is passed to zMarkReplacement below.
    const int matchedLength = m_Position.nLen;
    const zeReplaceResult result = ReplaceOne(window->GetDocument(), entries, text,
                                              m_pReplaceText->GetValue().ToStdWstring(), m_Context, m_Position, error,
                                              m_Stamps);
    switch (result) {
    case zeReplaceResult::Replaced:
        // The replacement shows marked as replaced (and the next match of the field, when there
        // is one, as next); the position covers it, so the next Find continues after it. The
        // entry's windows rebuilt on its change event.
        if (!g_SearchHighlights.empty() && g_SearchHighlights[0].IsOn(m_Position.pNode, m_Position.pAttr))
            zMarkReplacement(g_SearchHighlights, m_Position.nLen - matchedLength);
        m_bMatchReplaced = true;
        if (m_pPositionWindow)
            m_pPositionWindow->RefreshPreview();
        Raise();
        return;
    // The match no longer holds, for instance because a switch was changed since it was found, so
    // the search goes on to the next one.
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

// Gathers the matching entries for Replace all and Tag all. True means that there is at least one
// match and the caller may go on; for the other outcomes the user has been told, except after a
// cancel, which is silent. The position is reset, so the next Find starts at the selected entry.
// `gaveUp` may be null and receives the reason when some entries could not be searched.
bool CDlgSearchAndReplace::CollectMatches(CSectionWindow* window, const std::wstring& text,
                                          std::vector<zcEntry*>& matching, std::vector<zcEntry*>& failed,
                                          const zsReplaceAllWork& work, std::wstring* gaveUp)
{
    RememberSearch(text);
    if (!LoadEntries(window))
        return false;
    ReadSwitches();
    ClearHighlights(window);
    m_Position.Reset();
    std::wstring error;
    bool collected = false;
    {
        // Kept in a block of its own so that the progress dialog is gone before any of the message
        // boxes below opens.
        zcProgressDialog progress(this, GetTitle().ToStdWstring(), L"Searching...",
                                  wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE);
        collected =
            zCollectMatchingEntries(GetEntries(window), text, m_Context, matching, failed, &progress, error, work);
    }
    if (!collected) {
        // A Cancel while searching changes nothing and needs no word.
        if (!error.empty())
            zMessageBox(wxString(L"The search could not run: ") + error, GetTitle(), wxOK | wxICON_ERROR, this);
        return false;
    }
    // A search that finished can still carry an error text, namely the reason for the entries it
    // gave up on. It is passed on only if there are such entries.
    if (gaveUp)
        *gaveUp = failed.empty() ? std::wstring() : error;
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

// Replaces throughout the matching entries in stages: collect, ask, warn if changes must be saved
// on the way, replace, report. No entry is changed until the questions are answered with Yes. The
// same `work` goes to the collecting and the replacing step, so both follow the same mode and the
// same bulk pairs.
void CDlgSearchAndReplace::OnReplaceAll()
{
    zLogUsage("ui,CDlgSearchAndReplace::OnReplaceAll");
    if (!m_bReplace || !CanReplace())
        return;
    CSectionWindow* window = GetSectionWindow();
    const std::wstring text = m_pFind->GetValue().ToStdWstring();
    if (!window || text.empty())
        return;
    // Field by field (with bulk pairs when ticked) or over the entries' XML as Find searches it.
    if (m_nSearchMode != SEARCHMODE_FIELDS && m_nSearchMode != SEARCHMODE_XML) {
        if (CFrameWindow* frame = zGetFrame())
            frame->SayNotAvailable(wxT("Replace all in the formatted-text and Compare searches"));
        return;
    }
    // CollectMatches reads the switches as well, but the bulk pairs are prepared before it runs
    // and already need them.
    ReadSwitches();
    zsReplaceAllWork work;
    work.eMode = static_cast<zeSearchMode>(m_nSearchMode);
    zcBulkReplace bulk;
    if (IsBulk()) {
        std::wstring error;
        if (!bulk.Prepare(text, m_pReplaceText->GetValue().ToStdWstring(), m_Context, error)) {
            zMessageBox(error, GetTitle(), wxOK | wxICON_ERROR, this);
            return;
        }
        // `work` just points at the local pairs, so `bulk` is declared outside the block and lives
        // until the replacing is done.
        work.pBulk = &bulk;
    }
    std::vector<zcEntry*> matching, failed;
    std::wstring gaveUp;
    if (!CollectMatches(window, text, matching, failed, work, &gaveUp))
        return;
    zcIO* io = zApp()->GetCurrentIO();
    // The current IO may serve another document. Saving part way through it would not save this
    // one, so it is dropped.
    if (io && io->GetDoc() != window->GetDocument())
        io = nullptr;
    const int matched = static_cast<int>(matching.size());
    const int interval = zReplaceAllSaveInterval(io);
    // The stress tester answers for itself when it chose to go ahead; the question is logged.
    auto yes = [this](const wxString& question, long style) {
        if (!m_bStressTestConfirms || !m_pStressTest)
            return zMessageBox(question, GetTitle(), style, this) == wxYES;
        moLog(L"%ls", zMessageBoxLogLine(question, style).ToStdWstring().c_str());
        moLog("Replace all: the stress tester answers Yes");
        return true;
    };
    if (!yes(zReplaceAllQuestion(matched, interval), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION)) {
        moLog(L"User abandoned replace at 'are you sure' prompt.");
        return;
    }
    // The second question is put just when the count and the interval mean saving on the way,
    // because those saves cannot be undone.
    if (zReplaceAllSavesPartWay(matched, interval) &&
        !yes(wxT("Warning - Due to the number of entries involved it will be necessary to save the changes as "
                 "they are made.\nThis means the changes will not be reversible even if replace is cancelled "
                 "halfway through.\nPlease ensure you have an adequate backup before proceeding."),
             wxYES_NO | wxNO_DEFAULT | wxICON_WARNING)) {
        moLog(L"User abandoned replace at 'irreversible changes for large' data prompt.");
        return;
    }
    zsReplaceAllCounts counts;
    {
        zcProgressDialog progress(this, GetTitle().ToStdWstring(), L"Replacing...",
                                  wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE);
        // The IO is handed over only with a positive interval; with null the replacement has
        // nothing to save through.
        counts = zReplaceAll(window->GetDocument(), matching, text, m_pReplaceText->GetValue().ToStdWstring(),
                             m_Context, &progress, m_Stamps, interval > 0 ? io : nullptr, work);
    }
    // The entries the search gave up on were left as they were: the summary counts them.
    zCountGivenUp(counts, failed, gaveUp);
    moLog(L"Replace all: %ls", zDescribeReplaceAll(counts).c_str());
    window->RefreshPreview();
    zMessageBox(zDescribeReplaceAll(counts), GetTitle(), wxOK | (counts.bSaveFailed ? wxICON_ERROR : wxICON_INFORMATION),
                this);
}

// Tags or untags the matching entries through their section windows. It shares CollectMatches with
// Replace all but passes neither work nor a place for the reason, so the default search work
// applies.
void CDlgSearchAndReplace::OnTagAll(bool tag)
{
    zLogUsage(tag ? "ui,CDlgSearchAndReplace::OnTagAll" : "ui,CDlgSearchAndReplace::OnUntagAll");
    CSectionWindow* window = GetSectionWindow();
    const std::wstring text = m_pFind->GetValue().ToStdWstring();
    if (!window || text.empty())
        return;
    std::vector<zcEntry*> matching, failed;
    if (!CollectMatches(window, text, matching, failed))
        return;
    // Each entry in the window of its own section; a section without a window is passed over.
    int changed = 0;
    // Holds each section once, so the refresh is asked for after the loop and once for each
    // section: 500 matches in two sections cause two refreshes, not 500.
    std::vector<CSection*> touched;
    for (zcEntry* entry : matching) {
        auto* section = dynamic_cast<CSection*>(WindowOf(entry));
        if (!section)
            continue;
        // The results are added up, and the log line sets this sum against the number of matching
        // entries.
        changed += tag ? section->Tag(entry) : section->Untag(entry);
        if (std::find(touched.begin(), touched.end(), section) == touched.end())
            touched.push_back(section);
    }
    for (CSection* section : touched)
        section->RequestTagRefresh(true);
    moLog("Find: %d of %d matching entries %s", changed, static_cast<int>(matching.size()),
          tag ? "tagged" : "untagged");
}

// Hands the search to the sections as a filter instead of collecting entries here. The text and
// the dialog's switches are passed on, and `reveal` carries which of the two buttons was pressed.
void CDlgSearchAndReplace::OnFilter(bool reveal)
{
    zLogUsage(reveal ? "ui,CDlgSearchAndReplace::OnFilterPlus" : "ui,CDlgSearchAndReplace::OnFilterMinus");
    CSectionWindow* window = GetSectionWindow();
    const std::wstring text = m_pFind->GetValue().ToStdWstring();
    if (!window || text.empty())
        return;
    RememberSearch(text);
    ReadSwitches();
    // The filter changes which entries are shown, so the marks and the position of an earlier find
    // are dropped first.
    ClearHighlights(window);
    m_Position.Reset();
    // The section's filter searches with its own options: the dialog's switches and fields.
    zsSectionSearchOptions options;
    // The sections use option types of their own, so the values are copied one by one. A switch
    // added to m_Context has no effect on the filter until it is copied here too.
    options.bCaseSensitive = m_Context.bCaseSensitive;
    options.bWholeWord = m_Context.bWholeWord;
    options.bRegEx = m_Context.bRegEx;
    options.bSearchLists = m_Context.bSearchLists;
    zsSearchFields fields;
    fields.excludedAttributes = m_Context.excludedAttributes;
    fields.bTextNodes = m_Context.bTextNodes;
    fields.textElements = m_Context.textElements;
    // Every section with a window gets the filter.
    for (unsigned i = 0; i < zGetNumWindows(); ++i)
        if (auto* section = dynamic_cast<CSection*>(zGetWindow(i)); section && section->GetSectionNode())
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
    // The list is drawn from the document, so entries still waiting in the data source are read
    // first; a cancel or failure ends the command.
    if (!LoadEntries(window))
        return;
    ReadSwitches();
    // The stress tester presses the button too: it gets the file, never a desktop viewer.
    const bool open = !zStressTestsRunning();
    const std::wstring path = genAndShowSearchMatches(window->GetDocument(), text, m_Context, false, open);
    // Under stress tests nobody looks at the file, so it is removed at once. An empty path means
    // that there is nothing to remove.
    if (!open && !path.empty())
        wxRemoveFile(path);
}

// Moves the text to the front of the recent searches and keeps the drop-down list in the same
// order. With a, b, c held, searching for c deletes item 2 and inserts c at 0, giving c, a, b. The
// two lists must change together, because an index found in one is used in the other.
void CDlgSearchAndReplace::RememberSearch(const std::wstring& text)
{
    auto it = std::find(m_aRecent.begin(), m_aRecent.end(), text);
    // In an empty list begin and end are equal, so the second test keeps the first search from
    // being taken for one that is already at the front.
    if (it == m_aRecent.begin() && it != m_aRecent.end())
        return;
    // The drop-down list follows item by item: the field keeps what is typed in it.
    m_bSettingText = true;
    if (it != m_aRecent.end()) {
        // The index is worked out before the erase, which makes the iterator invalid.
        m_pFind->Delete(static_cast<unsigned>(it - m_aRecent.begin()));
        m_aRecent.erase(it);
    }
    m_aRecent.insert(m_aRecent.begin(), text);
    m_pFind->Insert(text, 0);
    // After pop_back the new size is the index of the item just dropped, so the drop-down loses
    // the same one: with four texts and a limit of three, the size becomes 3 and item 3 goes.
    while (m_aRecent.size() > static_cast<size_t>(kMaxRecent)) {
        m_aRecent.pop_back();
        m_pFind->Delete(static_cast<unsigned>(m_aRecent.size()));
    }
    m_bSettingText = false;
    WriteRecent();
}

void CDlgSearchAndReplace::ReadRecent()
{
    m_aRecent.clear();
    // A dialog that keeps no settings starts with an empty list and adds searches in memory alone.
    wxConfigBase* config = Config();
    if (!config)
        return;
    // Empty keys leave no gap.
    for (int i = 0; i < kMaxRecent; ++i) {
        wxString value;
        // A missing or empty key is skipped, so values under Recent0 and Recent2 become items 0
        // and 1. Both lists are filled in step, as RememberSearch needs them.
        if (!config->Read(wxString::Format(wxT("/Find/Recent%d"), i), &value) || value.empty())
            continue;
        m_aRecent.push_back(value.ToStdWstring());
        m_pFind->Append(value);
    }
}

void CDlgSearchAndReplace::WriteRecent() const
{
    wxConfigBase* config = Config();
    if (!config)
        return;
    // All the keys are written, those past the end of the list as empty, so that old values do not
    // come back at the next start.
    for (int i = 0; i < kMaxRecent; ++i) {
        const bool held = i < static_cast<int>(m_aRecent.size());
        config->Write(wxString::Format(wxT("/Find/Recent%d"), i),
                      held ? wxString(m_aRecent[static_cast<size_t>(i)]) : wxString());
    }
    // Writes the file now and not when the configuration object is destroyed, so the searches
    // survive if the program ends abnormally.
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
    // Both fields lead here: Enter in the replacement field finds as well and does not replace
    // anything.
    DoFind();
}

void CDlgSearchAndReplace::OnCloseButton(wxCommandEvent&)
{
    // Goes through the close event, so the button and the window's own close box share the
    // clean-up in OnClose.
    Close();
}

// Leaves the dialog alive, since the event is neither skipped nor answered with Destroy. It undoes
// what SetMode set up (XML view, background lock, stress tester) and keeps the search mode, from
// which SetMode brings the XML view back.
void CDlgSearchAndReplace::OnClose(wxCloseEvent&)
{
    // The frame keeps the dialog until the document goes; closing hides it and its marks.
    if (m_nSearchMode == SEARCHMODE_XML)
        ShowXMLView(false);
    if (wxConfigBase* config = Config()) {
        const wxString path = config->GetPath();
        config->SetPath(wxT("/Find/WindowSize"));
        zWriteWindowPosition(config, this);
        config->SetPath(path);
    }
    WriteRecent();
    ClearHighlights(GetSectionWindow());
    m_Position.Reset();
#ifndef ZD_READER
    if (m_pStressTest)
        zStressTests().SubTesters.Pop(m_pStressTest);
    // Set to null so that the destructor does not pop the tester a second time and the next
    // SetMode pushes a new one.
    m_pStressTest = nullptr;
#endif
    // Releases the lock taken in SetMode; a hidden dialog should not go on holding up background
    // work.
    m_pBackgroundLock.reset();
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
    // The hook hands over a plain window. One that is null or of another class fails the cast and
    // is left alone.
    if (auto* find = dynamic_cast<CDlgSearchAndReplace*>(dialog))
        find->SetMode(replace);
}

// Its constructor runs while static objects are set up and stores the two functions, so the shell
// can open the dialog through pointers without knowing its class.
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
