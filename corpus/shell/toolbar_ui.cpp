/*
 * Builds the corpus frame's toolbar and carries input from its controls to searches and options.
 * Typed text goes to zRequestSearch; the sample control writes to the options store, and a change
 * callback brings store changes back into the control. A timer drives the word search: while it is
 * switched on, a tick fetches a word through CMSWord, hands it to m_AutoSearch and shows what
 * comes back. InitToolbar has to run first, as the constructor creates no controls and starts no
 * timer.
 */
#include "corpus/shell/toolbar_ui.h"

#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/srchctrl.h>

#include "Shared/corpus/corpus.h"
#include "Shared/localisation/translate.h"
#include "Shared/menus/menuimage_ui.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "corpus/base/convertermode.h"
#include "corpus/base/corpussignals.h"
#include "corpus/shell/searchtabs.h"
#include "platform/msword.h"
#include "quendle/base/log.h"

namespace {

const wchar_t* const kSearchPath = L"/Corpus/Search";
const wchar_t* const kSampleKey = L"SampleEveryNthResult";

// Menu texts double as tool help, so the mnemonic "&" and the accelerator after the tab are
// stripped.
wxString ShortHelp(const char* key)
{
    return wxStripMenuCodes(zTranslate(key), wxStrip_All);
}

} // namespace

wxBEGIN_EVENT_TABLE(CToolbar, wxToolBar)
    EVT_TEXT_ENTER(CToolbar::ID_SEARCHBOX, CToolbar::OnTextEnterSearch)
    EVT_SEARCH(CToolbar::ID_SEARCHBOX, CToolbar::OnTextEnterSearch)
    EVT_SPINCTRL(CToolbar::ID_SAMPLE, CToolbar::OnSample)
    EVT_MENU(CToolbar::ID_WORDSEARCH, CToolbar::OnWordCommand)
    EVT_TIMER(CToolbar::ID_TIMER, CToolbar::OnTimer)
wxEND_EVENT_TABLE()

CToolbar::CToolbar(wxWindow* parent, CCorpus* corpus)
    : wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT | wxTB_DOCKABLE | wxBORDER_NONE),
      m_pCorpus(corpus),
      m_AutoSearch([this](int id) { if (m_pCorpus) m_pCorpus->ClearSearch(id); },
                   [](const std::wstring& text) { return zRequestSearch(text); })
{
}

// Stops the tick and takes back both registrations, whose lambdas hold this and could otherwise
// run on a destroyed toolbar. The listener is still null if InitToolbar never ran.
CToolbar::~CToolbar()
{
    m_Timer.Stop();
    if (m_pOptionListener)
        zGetOptions()->RemoveChangeCallback(m_pOptionListener.get());
    g_sigWindowDeleted.Disconnect(m_hWindowDeleted);
}

// A stored 0 reads as 1, the lowest value the sample control accepts.
int CToolbar::StoredSample()
{
    const int n = zGetOptions()->GetInt(kSearchPath, kSampleKey, 1);
    return n == 0 ? 1 : n;
}

void CToolbar::InitToolbar()
{
    SetMargins(1, 1);
    SetToolPacking(0);
    SetToolSeparation(0);
    // The signal's argument is ignored: focus goes to the search box whichever window it reports.
    m_hWindowDeleted = g_sigWindowDeleted.Connect([this](int) {
        if (m_pSearch)
            m_pSearch->SetFocus();
    });

    zcOptions* options = zGetOptions();
    options->AddProperty(zTYPE_INTEGER, L"/SearchBox", L"Width", L"250",
                         L"Search box width [pixels]. Restart of application required.");
    options->AddProperty(zTYPE_INTEGER, L"/SearchBox", L"Height", L"-1",
                         L"Search box height [pixels], -1 for 'automatic'. Restart of application required.");
    // The defaults 250 and -1 give a search box of 200, a word box of 125 and automatic height.
    // The sizes are read just this once, hence the restart the descriptions ask for.
    const zsSearchBoxSize size =
        zSearchBoxSizes(options->GetInt(L"/SearchBox", L"Width", 250), options->GetInt(L"/SearchBox", L"Height", -1));
    const bool converter = g_bConverterMode;

    m_pSearch = new wxSearchCtrl(this, ID_SEARCHBOX, wxEmptyString, wxDefaultPosition,
                                 wxSize(size.searchWidth, size.height), wxTE_PROCESS_ENTER | wxTE_NOHIDESEL);
    m_pSearch->ShowCancelButton(true);
    AddControl(m_pSearch, "Search");
    m_Controls.Add(L"search", m_pSearch);
    m_mapTooltips[L"search"] = L"Enter search expression. Use .* for wildcard. Use . for single-character wildcard. "
                               L"Use # to launch multiple searches.";
    AddSeparator();

    auto tool = [this](int id, const wxString& label, const wxString& help, const wchar_t* image,
                       wxItemKind kind = wxITEM_NORMAL) {
        // An image that fails to load is replaced by an empty bitmap of the same size, so the tool
        // is still added.
        wxBitmap bitmap = zLoadNamedImage(image, 32, wxART_TOOLBAR);
        if (!bitmap.IsOk())
            bitmap = wxBitmap(32, 32);
        AddTool(id, label, bitmap, wxNullBitmap, kind, help, wxEmptyString);
    };
    if (!converter)
        tool(26042, "Sorting", ShortHelp("MENU_TOOLS_SORTING"), L"Sort.png");
    tool(wxID_PREFERENCES, ShortHelp("MENU_TOOLS_OPTIONS"), ShortHelp("MENU_TOOLS_OPTIONS"), L"Options.png");
    AddSeparator();
    tool(26043, "Character info", ShortHelp("MENU_TOOLS_CHARACTER"), L"Character.png");
    if (!converter) {
        AddSeparator();
        tool(26079, "User Guide", ShortHelp("MENU_HELP_USERGUIDE"), L"Help.png");
    }
    AddSeparator();
    tool(26039, "Default zoom", ShortHelp("MENU_VIEW_ZOOMDEFAULT"), L"Zoom.png");
    tool(26040, "Zoom in", ShortHelp("MENU_VIEW_ZOOMIN"), L"ZoomIn.png");
    tool(26041, "Zoom out", ShortHelp("MENU_VIEW_ZOOMOUT"), L"ZoomOut.png");
    if (!converter) {
        AddSeparator();
        // Wraps at the ends, so stepping up from 10000 leads to 1. In converter mode m_pSample
        // stays null, which is why OnSample and the option listener test it.
        m_pSample = new wxSpinCtrl(this, ID_SAMPLE, wxEmptyString, wxDefaultPosition, wxSize(60, -1),
                                   wxSP_ARROW_KEYS | wxSP_WRAP, 1, 10000, StoredSample());
        AddControl(m_pSample, "Sample");
        m_Controls.Add(L"sample", m_pSample);
        m_mapTooltips[L"sample"] = L"Show only every Nth result";
        AddSeparator();
        tool(26084, "Wordlist", "Wordlist", L"WordList.png");
        tool(26085, "Web Crawler", "Web Crawler", L"WebCrawler.png");
        m_pWord = std::make_unique<CMSWord>(
            options->GetString(L"/MSWordIntegration", L"OfficeConnection", ZD_OFFICE_CONNECTION_DEFAULT));
        m_pWord->Init();
        AddSeparator();
        tool(ID_WORDSEARCH, "Auto Word search", "Toggle automatic search of current word in Microsoft Word",
             L"MicrosoftWord.png", wxITEM_CHECK);
        auto* wordBox = new wxSearchCtrl(this, ID_WORDBOX, wxEmptyString, wxDefaultPosition,
                                         wxSize(size.wordWidth, size.height), wxTE_NOHIDESEL);
        wordBox->ShowCancelButton(false);
        // Matches m_bWordSearch, which starts false; OnWordCommand switches the two together.
        wordBox->Disable();
        AddControl(wordBox, "word_search");
        m_Controls.Add(L"word_search", wordBox);
        m_mapTooltips[L"word_search"] = L"Search term filled in from Word";
    }
    m_pSearch->SetFocus();
    // Has to follow the last AddTool and AddControl, since wxToolBar lays out added tools only
    // when realized.
    Realize();

    // Keeps the control in step when the option is changed elsewhere. SetValue raises no spin
    // event, so this does not loop back into OnSample. The pointer is kept because the destructor
    // needs the same one to unregister.
    m_pOptionListener = std::make_shared<std::function<void(const zcProperty&, const std::wstring&)>>(
        [this](const zcProperty& property, const std::wstring&) {
            // The store keeps group paths without their leading "/".
            if (L"/" + property.GetPath() == kSearchPath && property.GetName() == kSampleKey && m_pSample)
                m_pSample->SetValue(StoredSample());
        });
    options->AddChangeCallback(m_pOptionListener);
    zApplyControlTooltipsByName(m_Controls, m_mapTooltips);
    m_Timer.SetOwner(this, ID_TIMER);
    m_Timer.Start(500);
}

// Handles both Enter and the control's search button. The text is passed on whole, with any "#"
// still in it.
void CToolbar::OnTextEnterSearch(wxCommandEvent& event)
{
    if (!m_pSearch)
        return;
    const std::wstring text = event.GetString().ToStdWstring();
    moLog(L"CToolbar::OnTextEnterSearch: %ls", text.c_str());
    zRequestSearch(text);
    // The next typing replaces the expression.
    m_pSearch->SelectAll();
    m_pSearch->SetFocus();
}

// Writes the option that StoredSample reads, under the same rule that 0 counts as 1.
void CToolbar::OnSample(wxSpinEvent& event)
{
    if (!m_pSample)
        return;
    const int v = event.GetPosition();
    zGetOptions()->SetInt(kSearchPath, kSampleKey, v == 0 ? 1 : v);
}

// Flips the flag only; the timer runs on either way and WordSearchTick tests the flag.
void CToolbar::OnWordCommand(wxCommandEvent& event)
{
    if (event.GetId() != ID_WORDSEARCH)
        return;
    m_bWordSearch = !m_bWordSearch;
    if (wxWindow* box = m_Controls.Find(L"word_search"))
        box->Enable(m_bWordSearch);
}

// A failed fetch ends the tick before m_AutoSearch sees a word, so a brief failure is not taken
// for an empty word.
void CToolbar::WordSearchTick()
{
    if (!m_bWordSearch || !m_pWord)
        return;
    std::wstring word;
    zeOfficeOutcome outcome{};
    if (!m_pWord->FetchCurrentWordText(word, &outcome)) {
        // Said once; the tool stays on so that a Writer started later is followed.
        const bool noWriter = !m_pWord->IsInitialised() || outcome == zOFFICE_NOBRIDGE ||
                              outcome == zOFFICE_NOOFFICE || outcome == zOFFICE_NODOCUMENT ||
                              outcome == zOFFICE_BADPIPE;
        // The flag is set before the box opens: the box runs its own event loop, in which the
        // timer can fire again and would open a second one.
        if (!m_bToldNoWriter && noWriter) {
            m_bToldNoWriter = true;
            zMessageBox("Searching the word at the cursor is not available: no running LibreOffice Writer was found",
                        wxString(), wxOK | wxICON_INFORMATION, GetParent());
        }
        return;
    }
    const auto shown = m_AutoSearch.Tick(word);
    // Without a returned value the box keeps the text it shows.
    if (shown)
        if (auto* box = dynamic_cast<wxSearchCtrl*>(m_Controls.Find(L"word_search")))
            box->SetValue(*shown);
}

void CToolbar::OnTimer(wxTimerEvent&)
{
    WordSearchTick();
}
