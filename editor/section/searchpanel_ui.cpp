/*
 * Provides the section window's search tab and the searches it starts. The panel's check boxes
 * write straight into the section's search options, while the text and the field restriction are
 * read from the controls when a search begins. DoSearch checks the expression, takes its entries
 * from SearchSource, fills m_SearchResults and has RefreshSearchResultsHTML turn them into a page.
 * DoSearchTag goes over the same source and tags or untags the matches instead. The HTML view is
 * created on first need by GetResultsView, which calls back into RefreshSearchResultsHTML for its
 * first page.
 */
#include "editor/section/searchpanel_ui.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/tipwin.h>
#include <wx/wrapsizer.h>

#include "Shared/controls/textctrl_ui.h"
#include "Shared/dialogs/searchbox_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/fieldlist/fieldlist_ui.h"
#include "Shared/fonts/fontcheck.h"
#include "Shared/htmlview/entryhtml.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/menus/menus_ui.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/filter/searchfilter.h"
#include "quendle/filter/searchshortcut.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"

namespace
{
// The quick-set commands are calculated: 27 entries from 11827 end at 11853, and "Reset settings"
// follows directly as 11854, which makes it index 27. OnShortcut relies on this distance from
// ID_QUICKSET_FIRST.
enum
{
    ID_SEARCH_TEXT = 11819,
    ID_CASE = 11820,
    ID_WHOLE_WORD = 11821,
    ID_REGEX = 11823,
    ID_USE_FILTERS = 11824,
    ID_HELP = 11825,
    ID_QUICKSETS = 11826,
    ID_QUICKSET_FIRST = 11827,
    ID_QUICKSET_RESET = 11854,
    ID_QUICKSET_LAST = 11927,
    ID_SEARCH = 11928,
    ID_SEARCH_ICON = 11929,
    ID_FIELDS = 11930,
    ID_FIELDLIST = 11931,
};

const wchar_t* const kSectionSearch = L"/SectionSearch";

// The position in this array is the shortcut number that OnShortcut passes to zGetSearchShortcut,
// so moving or inserting a text changes what the menu items do.
const char* const kQuicksets[] = {
    "Today", "Yesterday", "Last 2 days", "Last 3 days", "Last 7 days", "Last 10 days", "Last 14 days",
    "Last 30 days", "This month (so far)", "Last two months", "Last three months", "Last month",
    "Empty field", "Non-empty field", "Multi-word field", "Single-word field", "Two-word field",
    "Three-word field", "Four-word field", "Five-word field", "Two or more words", "Three or more words",
    "Starts with 'A'", "Starts with uppercase", "Starts with lowercase", "Ends with fullstop",
    "Ends not with fullstop"};

wxString Caption(const char* key)
{
    // The flags value 3 removes both the & mnemonic marks and any accelerator text after a tab, so
    // captions shared with menus can serve as button and check box labels.
    return wxStripMenuCodes(wxString(zTranslate(key)), 3);
}

bool UseFilters()
{
    // Read from the application's options on each call, so a change made through the check box
    // applies to the next search in any section window. Without a stored value filters are used.
    return zGetOptions()->GetBool(kSectionSearch, L"UseFilters", true);
}

/// The bad-expression report every search path gives (and nothing else).
void ReportBadExpression(wxWindow* parent, const std::wstring& error)
{
    // The error text is passed as an argument and not as the format itself, because a user's
    // expression may contain percent signs.
    const wxString text = wxString::Format("Bad expression: %s", wxString(error));
    moLog(L"%ls", text.ToStdWstring().c_str());
    if (!zApp()->GetNoUserInteraction())
        zMessageBox(text, wxString(zTranslate("MESSAGETITLE_ERROR")), wxOK | wxICON_ERROR, parent);
}

/// A cancellable progress window for long searches; short ones show none.
class CSearchProgress
{
public:
    CSearchProgress(wxWindow* parent, size_t count)
    {
        // The range is one more than the count, so a value up to the count never reaches the
        // maximum, where wxPD_AUTO_HIDE would close the window before the search has ended.
        if (count > 2000 && !zApp()->GetNoUserInteraction())
            m_pDialog = std::make_unique<wxProgressDialog>(
                wxString(zTranslate("SEARCH_SEARCHING")), wxString(zTranslate("SEARCH_SEARCHING")),
                static_cast<int>(count) + 1, parent, wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_AUTO_HIDE);
    }
    bool Update(size_t done, size_t total)
    {
        // Updating the window is slow compared with testing an entry, so just every 200th call
        // gets through, beginning with 0. Without a window the answer is true, which means carry
        // on; false comes from the user's cancel.
        if (!m_pDialog || done % 200 != 0)
            return true;
        return m_pDialog->Update(static_cast<int>(done),
                                 wxString::Format("%s (%d / %d)", wxString(zTranslate("SEARCH_SEARCHING")),
                                                  static_cast<int>(done) + 1, static_cast<int>(total)));
    }

private:
    std::unique_ptr<wxProgressDialog> m_pDialog;
};
} // namespace

// Enter, the button and the icon all start the same search. The filter box has a handler apart
// from the other three boxes because its value belongs to the application's options and not to the
// section.
wxBEGIN_EVENT_TABLE(CSearch, wxPanel)
    EVT_TEXT_ENTER(ID_SEARCH_TEXT, CSearch::OnTextEnter)
    EVT_BUTTON(ID_SEARCH, CSearch::OnSearchButton)
    EVT_BUTTON(ID_SEARCH_ICON, CSearch::OnSearchButton)
    EVT_CHECKBOX(ID_CASE, CSearch::OnOption)
    EVT_CHECKBOX(ID_WHOLE_WORD, CSearch::OnOption)
    EVT_CHECKBOX(ID_REGEX, CSearch::OnOption)
    EVT_CHECKBOX(ID_USE_FILTERS, CSearch::OnSearchUseFilters)
    EVT_BUTTON(ID_HELP, CSearch::OnHelpTip)
    EVT_BUTTON(ID_QUICKSETS, CSearch::OnShortcuts)
    EVT_MENU_RANGE(ID_QUICKSET_FIRST, ID_QUICKSET_LAST, CSearch::OnShortcut)
    EVT_BUTTON(ID_FIELDS, CSearch::OnFields)
wxEND_EVENT_TABLE()

void FillInSearchQuicksetsMenu(wxMenu* menu, int firstID)
{
    // The limit has to equal the number of texts in kQuicksets. Separators follow index 11 ("Last
    // month"), 13 ("Non-empty field") and 21 ("Three or more words"), which divides dates, empty
    // tests, word counts and the rest.
    for (int i = 0; i < 27; ++i) {
        zAppendMenuItemWithBitmap(menu, firstID + i, kQuicksets[i], wxString(), wxString());
        if (i == 11 || i == 13 || i == 21)
            menu->AppendSeparator();
    }
}

CSearch::CSearch(CSection* section, wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL),
      m_pSection(section)
{
    // m_pSection is already set by the initialiser list; Init needs it for the search options and
    // for the document of the field list.
    zcLog::LogStr("CSearch::CSearch");
    Init();
}

CSearch::~CSearch()
{
    zcLog::LogStr("CSearch::~CSearch");
    DeleteHTMLWindow(&m_pResults);
}

void CSearch::Init()
{
    // The controls are made in tab order, which for wxWidgets is the order of creation, while the
    // sizers further down decide the places on screen.
    m_pSearchBox = new CSearchBox(this, ID_SEARCH_TEXT, ID_SEARCH_ICON);
    // The box lays its children out itself and has no size of its own: one text line high.
    const int boxHeight = m_pSearchBox->m_pText->GetBestSize().y + 4;
    m_pSearchBox->SetMinSize(wxSize(80, boxHeight));
    m_pSearchBox->SetMaxSize(wxSize(-1, boxHeight));
    m_pSearchButton = new wxButton(this, ID_SEARCH, Caption("SEARCH_SEARCH"));
    m_pFieldsButton = new wxButton(this, ID_FIELDS, "Fie&ld restriction <");
    m_pCase = new wxCheckBox(this, ID_CASE, Caption("SEARCH_CASE_SENSITIVE"));
    m_pWholeWord = new wxCheckBox(this, ID_WHOLE_WORD, Caption("SEARCH_WHOLE_WORD_ONLY"));
    m_pRegEx = new wxCheckBox(this, ID_REGEX, Caption("SEARCH_REGULAR_EXPRESSION"));
    m_pUseFilters = new wxCheckBox(this, ID_USE_FILTERS, Caption("GENERIC_USE_FILTERS"));
    auto* help = new wxButton(this, ID_HELP, "?", wxDefaultPosition, wxSize(30, -1));
    auto* quick = new wxButton(this, ID_QUICKSETS, "Quick-sets >>");
    // The three search options come from the section and the filter setting from the application,
    // hence the two separate steps.
    UpdateFromOptions();
    m_pUseFilters->SetValue(UseFilters());

    m_pResultsPanel = new wxPanel(this, wxID_ANY);
    // The field list exists from the start although it is hidden, because GetFields reads its rows
    // whether or not the user has opened it.
    m_pFieldList = new CFieldList(m_pSection->GetDocument(), true, false, m_pResultsPanel, ID_FIELDLIST, true);
    m_pFieldList->Hide();

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_pSearchBox, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    top->Add(m_pSearchButton, 0, wxRIGHT, 2);
    top->Add(m_pFieldsButton, 0);
    // The options wrap onto further rows when the panel is narrow.
    auto* options = new wxWrapSizer(wxHORIZONTAL);
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_pCase, m_pRegEx, m_pWholeWord, m_pUseFilters})
        options->Add(w, 0, wxRIGHT | wxBOTTOM, 6);
    options->Add(quick, 0, wxRIGHT, 2);
    options->Add(help, 0);
    // The results view takes the first place once a search makes it (GetResultsView).
    auto* results = new wxBoxSizer(wxHORIZONTAL);
    // The weight 7 here works with the 9 given to the results view: both shown, the list takes
    // 7/16 of the width and the view 9/16. A hidden list takes no room, so the view then fills the
    // panel.
    results->Add(m_pFieldList, 7, wxEXPAND);
    m_pResultsPanel->SetSizer(results);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(top, 0, wxEXPAND | wxALL, 2);
    sizer->Add(options, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2);
    sizer->Add(m_pResultsPanel, 1, wxEXPAND);
    SetSizer(sizer);
}

CHtmlProvider* CSearch::GetResultsView()
{
    // If creation fails, m_pResults stays null and the next call tries again; callers have to
    // expect null.
    if (m_pResults)
        return m_pResults;
    zcLog::LogStr("<CreateF3Window>");
    // Pending events are held back while the HTML window is made, so none is handled with
    // m_pResults not yet set. The matching resume call must be reached on every way out.
    if (wxTheApp)
        wxTheApp->SuspendProcessingOfPendingEvents();
    m_pResults = CreateHTMLWindow(m_pResultsPanel, m_pSection,
                                  [](void* owner, const wchar_t* url) {
                                      // The owner comes back as a plain pointer and is the
                                      // m_pSection passed as the last argument, so the cast must
                                      // name that same type.
                                      auto* s = static_cast<CSection*>(owner);
                                      return s && url && s->SectionLinkClick(url);
                                  },
                                  m_pSection);
    if (wxTheApp)
        wxTheApp->ResumeProcessingOfPendingEvents();
    zcLog::LogStr("</CreateF3Window>");
    if (m_pResults) {
        m_pResultsPanel->GetSizer()->Insert(0, m_pResults->GetWindow(), 9, wxEXPAND);
        m_pResultsPanel->Layout();
        // RefreshSearchResultsHTML calls GetResultsView again. That ends at once because
        // m_pResults is already set, so this call must stay after the assignment.
        m_pSection->RefreshSearchResultsHTML();  // the page of the results so far
    }
    return m_pResults;
}

void CSearch::UpdateFromOptions()
{
    // Runs from the options to the boxes; OnOption goes the other way. SetValue on a check box
    // sends no event, so the two do not set each other off.
    const zsSectionSearchOptions& o = m_pSection->GetSearchOptions();
    if (m_pCase)
        m_pCase->SetValue(o.bCaseSensitive);
    if (m_pWholeWord)
        m_pWholeWord->SetValue(o.bWholeWord);
    if (m_pRegEx)
        m_pRegEx->SetValue(o.bRegEx);
}

wxString CSearch::GetSearchText() const
{
    return m_pSearchBox && m_pSearchBox->m_pText ? m_pSearchBox->m_pText->GetValue() : wxString();
}

void CSearch::SetSearchText(const wxString& text)
{
    if (m_pSearchBox && m_pSearchBox->m_pText)
        m_pSearchBox->m_pText->ChangeValue(text);
}

void CSearch::OnSelected()
{
    // Opening the tab is the usual moment at which the HTML view is created; making it here spares
    // section windows whose search is not used.
    GetResultsView();
    if (m_pSearchBox && m_pSearchBox->m_pText) {
        m_pSearchBox->m_pText->SetFocus();
        m_pSearchBox->m_pText->SelectAll();
    }
}

zsSearchFields CSearch::GetFields() const
{
    // The rows count even while the list is hidden, so a restriction stays in force after the user
    // closes it. Without a list the default fields are used.
    return m_pFieldList ? zFieldsFromFieldRows(m_pFieldList->m_Items) : zsSearchFields();
}

void CSearch::OnTextEnter(wxCommandEvent&)
{
    zcLog::LogStr("CSearch::OnTextEnter");
    m_pSection->DoSearch(GetSearchText().ToStdWstring(), false);
}

void CSearch::OnSearchButton(wxCommandEvent&)
{
    zcLog::LogStr("CSearch::OnSearchButton");
    m_pSection->DoSearch(GetSearchText().ToStdWstring(), false);
}

void CSearch::OnOption(wxCommandEvent& event)
{
    zsSectionSearchOptions& o = m_pSection->GetSearchOptions();
    const bool on = event.IsChecked();
    // The new value is stored at once but no search is started; it takes effect with the next one.
    if (event.GetId() == ID_CASE)
        o.bCaseSensitive = on;
    else if (event.GetId() == ID_WHOLE_WORD)
        o.bWholeWord = on;
    else if (event.GetId() == ID_REGEX)
        o.bRegEx = on;
}

void CSearch::OnSearchUseFilters(wxCommandEvent& event)
{
    zGetOptions()->SetBool(kSectionSearch, L"UseFilters", event.IsChecked());
}

wxString zRegexQuickHelpText()
{
    return "Regular Expression Quick-help:\n\n"
           "^   Beginning of field\n"
           "$   End of field\n"
           ".   Single-character wildcard, e.g. 'gr.y'\n"
           "?   Zero or one of preceding character(s) ('optional'), e.g. 'loo?se'\n"
           "+   One or more of preceding character(s), e.g. 'lo+se'\n"
           "*   Zero or more of preceding character(s), e.g. 'loo*se'\n"
           "(string){n}   Match string n times, e.g. 'lo{2}se'\n"
           "[...]   Character group, or character range, e.g. '[a-z0-9]'\n"
           "[^...]   Inverse ('not') character group\n"
           "\\   'Escape' following regular expression special character, e.g. '\\.'\n\n"
           "\\w+   Word (/ word count)\n\n"
           "^$   Empty field";
}

void CSearch::OnHelpTip(wxCommandEvent&)
{
    // The tip window closes and destroys itself on a click or when it loses the focus, so no
    // pointer to it is kept.
    new wxTipWindow(this, zRegexQuickHelpText(), 500);
}

void CSearch::OnShortcuts(wxCommandEvent&)
{
    if (!m_pSearchBox)
        return;
    // The menu may live on the stack because PopupMenu returns after the menu has closed.
    // wxID_CANCEL lies outside the quick-set range, so choosing it reaches no handler here.
    wxMenu menu;
    FillInSearchQuicksetsMenu(&menu, ID_QUICKSET_FIRST);
    menu.AppendSeparator();
    menu.Append(ID_QUICKSET_RESET, "Reset settings");
    menu.AppendSeparator();
    menu.Append(wxID_CANCEL, "Cancel");
    PopupMenu(&menu);
}

void CSearch::OnShortcut(wxCommandEvent& event)
{
    if (!m_pSearchBox)
        return;
    // The marker text tells a shortcut that leaves the box alone from one that empties it, which
    // an empty string could not.
    std::wstring text = zSEARCH_SHORTCUT_LEAVE_UNCHANGED;
    int regex = 0, whole = 0, matchCase = 0;
    zGetSearchShortcut(event.GetId() - ID_QUICKSET_FIRST, text, regex, whole, matchCase);
    if (text != zSEARCH_SHORTCUT_LEAVE_UNCHANGED)
        SetSearchText(text);
    zsSectionSearchOptions& o = m_pSection->GetSearchOptions();
    // Each switch has three states: 0 leaves the option as it is, a positive number turns it on
    // and a negative one turns it off. The function fills in text and options but starts no
    // search.
    if (regex)
        o.bRegEx = regex > 0;
    if (whole)
        o.bWholeWord = whole > 0;
    if (matchCase)
        o.bCaseSensitive = matchCase > 0;
    UpdateFromOptions();
}

void CSearch::OnFields(wxCommandEvent&)
{
    if (!m_pSearchBox)
        return;
    m_bFieldListShown = !m_bFieldListShown;
    m_pFieldList->Show(m_bFieldListShown);
    m_pFieldsButton->SetLabel(m_bFieldListShown ? "Fie&ld restriction >" : "Fie&ld restriction <");
    // Showing or hiding a window does not move its neighbours, so the results panel has to be laid
    // out again.
    m_pResultsPanel->Layout();
}

// ---- the section window's search --------------------------------------------------------------

namespace
{
zsSearchSource SearchSource(CSection* section, zcLanguage* language)
{
    zsSearchSource source;
    // With filters on, the search sees the entries of the section's list model; otherwise it sees
    // the whole section. DoSearch and DoSearchTag share this choice, so both work on the same
    // entries under the same setting.
    if (UseFilters()) {
        zcSectionEntries* entries = section->GetEntries();
        source.nCount = entries->GetModel().GetCount();
        // The function holds a bare pointer to the list object, so the source must not outlive the
        // section window; the callers keep it as a local variable.
        source.entryAt = [entries](size_t i) { return entries->GetModel().GetEntry(static_cast<long>(i)); };
    } else {
        // A negative count is raised to 0, because converted to size_t it would become a huge
        // number.
        source.nCount = static_cast<size_t>(std::max(0, language->GetNumEntries()));
        source.entryAt = [language](size_t i) { return language->GetEntry(static_cast<int>(i)); };
    }
    return source;
}
} // namespace

void CSection::SearchFor(const std::wstring& text)
{
    if (!m_pSearchPanel)
        return;
    // The tab is selected first, which brings the panel forward before its text is replaced.
    // DoSearch gets the text directly and does not read it back from the box.
    SetSelectedTab(m_pSearchPanel, true);
    m_pSearchPanel->SetSearchText(text);
    DoSearch(text, false);
}

void CSection::DoSearch(const std::wstring& text, bool breakdown)
{
    zcDebugInfo scope("DoSearch");
#ifdef ZD_READER
    moLog(L"DoSearch: %ls", text.c_str());
    (void)breakdown;
#else
    if (!m_bLanguageSection || zIsTMXOrXLIFFOrXMLDocument(m_pDoc) || text.empty())
        return;
    moLog(L"DoSearch: %ls", text.c_str());
    auto* language = static_cast<zcLanguage*>(m_pLanguage);
    // A result of 0 or less from loading ends the search, since a partly loaded section would give
    // incomplete matches.
    if (!m_pSearchPanel || zRequestLoadAll(language, true, nullptr, nullptr) <= 0)
        return;
    std::wstring error;
    // Tested before anything is changed, so a bad expression leaves the earlier results and the
    // page position as they were.
    if (!zCheckSearchExpression(text, m_SearchOptions, error)) {
        // The options stay as the user set them; nothing is searched.
        ReportBadExpression(this, error);
        return;
    }
    // A new search starts on the first page; a start kept from a longer result list could lie
    // beyond the end of the new one.
    nMatchesStart = 0;
    zsSearchSource source = SearchSource(this, language);
    moLog("DoSearch: %d entries", static_cast<int>(source.nCount));
    CSearchProgress progress(this, source.nCount);
    // The function refers to the local progress object, which must therefore be declared before
    // the search and live until it returns.
    source.progress = [&progress](size_t done, size_t total) { return progress.Update(done, total); };
    const zeSectionSearchOutcome outcome = zRunSectionSearch(text, m_SearchOptions, m_pSearchPanel->GetFields(),
                                                             breakdown, m_pDoc->GetDTD(), source, m_SearchResults, error);
    if (outcome == SECTIONSEARCH_BAD_EXPRESSION)
        ReportBadExpression(this, error);
    // A search that did not finish does not rebuild the page.
    if (outcome == SECTIONSEARCH_DONE)
        RefreshSearchResultsHTML();
#endif
}

void CSection::DoSearchTag(bool tag)
{
    zcLog::LogStr("CSection::DoSearchTag");
#ifndef ZD_READER
    if (!m_bLanguageSection || zIsTMXOrXLIFFOrXMLDocument(m_pDoc) || !m_pSearchPanel)
        return;
    auto* language = static_cast<zcLanguage*>(m_pLanguage);
    if (zRequestLoadAll(language, true, nullptr, nullptr) <= 0)
        return;
    // The text is taken from the box further down and not from the last search, so what gets
    // tagged can differ from the results on display.
    zsSearchSource source = SearchSource(this, language);
    if (source.nCount == 0)
        return;
    moLog("DoSearchTag: Searching %d entries", static_cast<int>(source.nCount));
    CSearchProgress progress(this, source.nCount);
    source.progress = [&progress](size_t done, size_t total) { return progress.Update(done, total); };
    int matched = 0;
    std::wstring error;
    const zeSectionSearchOutcome outcome = zForEachSearchMatch(
        m_pSearchPanel->GetSearchText().ToStdWstring(), m_SearchOptions, m_pSearchPanel->GetFields(), false, source,
        [&](zcEntry* entry, std::vector<zsSearchResult>&) {
            // Tags change while the search is still running, so entries handled before a cancel
            // keep their new state.
            ++matched;
            if (tag)
                Tag(entry);
            else
                Untag(entry);
        },
        error);
    if (outcome == SECTIONSEARCH_BAD_EXPRESSION)
        ReportBadExpression(this, error);
    // Depends on the matches and not on the outcome, so a cancelled run also shows the tags it has
    // already changed. The results page is rebuilt because it marks tagged entries.
    if (matched > 0) {
        RefreshPreview();
        m_bRefreshListRows = true;
        RefreshSearchResultsHTML();
    }
#else
    (void)tag;
#endif
}

void CSection::ApplySearchFilter(const std::wstring& text, const zsSectionSearchOptions& options,
                                 const zsSearchFields& fields, bool reveal)
{
    if (!m_bLanguageSection)
        return;
    std::wstring error;
    if (!zCheckSearchExpression(text, options, error)) {
        ReportBadExpression(this, error);
        return;
    }
    auto filter = std::make_unique<zcFilterSearchSection>();
    // To reveal means to keep the matches; otherwise the filter is inverted and hides them.
    filter->m_bInverted = !reveal;
    filter->m_sText = text;
    filter->m_bCaseSensitive = options.bCaseSensitive;
    filter->m_bWholeWord = options.bWholeWord;
    filter->m_bSearchLists = options.bSearchLists;
    filter->m_bRegEx = options.bRegEx;
    filter->m_ExcludedAttributes = fields.excludedAttributes;
    filter->m_bTextNodes = fields.bTextNodes;
    filter->m_TextElements = fields.textElements;
    // Takes no arguments, so the members above have to be filled in first.
    filter->ApplySearchSettings();
    // Ownership passes to the section here, and the local pointer must not be used afterwards.
    AddTemporaryUserFilter(std::move(filter));
}

void CSection::RefreshSearchResultsHTML()
{
    zcDebugInfo scope("CSection::RefreshSearchResultsHTML");
#ifndef ZD_READER
    // On the first call GetResultsView creates the view and runs this function once inside itself;
    // the inner call finds the view in place, so the recursion stops there.
    if (!m_pSearchPanel || !m_pSearchPanel->GetResultsView())
        return;
    wxBusyCursor busy;
    zcOptions* options = zGetOptions();
    // The stored number, 200 by default, can be edited to anything, so it is clamped before it
    // sets the page size.
    const int perPage = zClampResultsPerPage(options->GetInt(kSectionSearch, L"ResultsPerPage", 200));
    moLog("SearchDisplayMax %d", perPage);
    zsResultsPageInput input;
    input.pHits = &m_SearchResults;
    input.nStart = nMatchesStart;
    input.nPerPage = perPage;
    // The page is told of a filter just when one is set and searches respect it; with "use
    // filters" off the results come from the whole section.
    input.bFilterOn = UseFilters() && GetCurrentFilter() != nullptr;
    input.pLanguage = m_bLanguageSection ? static_cast<zcLanguage*>(m_pLanguage) : nullptr;
    // Tags are asked for while the page is built, which is why DoSearchTag can refresh the page
    // without searching again.
    input.isTagged = [this](zcEntry* entry) { return IsTagged(entry); };
    input.pFormat = EditFormatSettings();
    input.bArialUnicode = moFontExists(L"Arial Unicode MS");
    input.sDataFolder = g_sDataPath;
    m_sResultsPage = zBuildSearchResultsPage(input);
    m_pSearchPanel->GetResultsView()->SetPage8(m_sResultsPage);
#endif
}
