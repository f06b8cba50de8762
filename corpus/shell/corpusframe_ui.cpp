/*
 * Builds the main window of the corpus program and routes its commands: the event table sends menu
 * ids to handlers, which act on the notebook's tool panels, the controller, the options or the
 * corpus. The constructor connects signals for searches and for the dirty mark, and the destructor
 * has to undo each of them because their handlers hold the frame's pointer. A 100 ms timer drives
 * the background work: deleting cleared searches, the stress test and the linked-mode poll.
 * Closing first settles unsaved changes, then empties the corpus, stores the window's placement
 * and destroys the frame. Free functions at the end give other code access to the one current
 * frame.
 */
#include "corpus/shell/corpusframe_ui.h"

#include <algorithm>

#include <wx/accel.h>
#include <wx/config.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include <filesystem>

#include "Shared/about/about_ui.h"
#include "Shared/corpus/corpus.h"
#include "Shared/app/fakeidle_ui.h"
#include "Shared/menus/menuimage_ui.h"
#include "Shared/menus/menus_ui.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "corpus/base/convertermode.h"
#include "corpus/base/corpussignals.h"
#include "corpus/base/corpusdocument.h"
#include "corpus/base/tool_ui.h"
#include "corpus/shell/controller.h"
#include "corpus/shell/corpuscommands.h"
#include "corpus/shell/environmentdump.h"
#include "corpus/shell/frametitle.h"
#include "corpus/shell/linkedmode.h"
#include "corpus/shell/tablezoom.h"
#include "corpus/shell/toolbar_ui.h"
#include "corpus/shell/corpusmonkey.h"
#include "corpus/shell/corpustools_ui.h"
#include "platform/configstore.h"
#include "platform/power.h"
#include "platform/shellopen.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/memory.h"
#include "quendle/base/objectlife.h"
#include "quendle/loc/locengine.h"
#include "quendle/text/escape.h"

namespace {

// Set at the start of the constructor and cleared in the destructor, so code called while the
// frame is being built can already reach it, with its menus, toolbar and notebook still missing.
CCorpusFrame* g_pCorpusFrame = nullptr;

wxString Tr(const char* key)
{
    return wxString(g_LocEngine.FindTranslation(key));
}

// The notebook's tab images, in the order the panels refer to them.
const wchar_t* const kTabImages[] = {L"ConfigureCorpus.png", L"SearchBusy.png",  L"SearchPaused.png",
                                     L"SearchDone.png",      L"WordlistBusy.png", L"WordlistDone.png"};

} // namespace

// The ranges depend on the numeric order of the command ids: an id placed between the two ends of
// a range is sent to that range's handler. OnCommand and OnZoom then tell the ids apart again.
wxBEGIN_EVENT_TABLE(CCorpusFrame, wxFrame)
    EVT_MENU(ID_CORPUS_OPEN, CCorpusFrame::OnOpen)
    EVT_MENU(ID_CORPUS_CLOSE, CCorpusFrame::OnClose)
    EVT_MENU(ID_CORPUS_SAVE, CCorpusFrame::OnSave)
    EVT_MENU(ID_CORPUS_SAVEAS, CCorpusFrame::OnSaveAs)
    EVT_MENU(wxID_EXIT, CCorpusFrame::OnQuit)
    EVT_MENU_RANGE(ID_CORPUS_ADD, ID_CORPUS_SELECT_LANG, CCorpusFrame::OnCommand)
    EVT_MENU(ID_CORPUS_SAVE_WORDLIST, CCorpusFrame::OnSaveWordList)
    EVT_MENU_RANGE(ID_CORPUS_SAVE_CHARLIST, ID_CORPUS_EXPORT_NGRAMS5, CCorpusFrame::OnCommand)
    EVT_MENU_RANGE(ID_CORPUS_ZOOM_DEFAULT, ID_CORPUS_ZOOM_OUT, CCorpusFrame::OnZoom)
    EVT_MENU(wxID_PREFERENCES, CCorpusFrame::OnToolsOptions)
    EVT_MENU(ID_CORPUS_SORTING, CCorpusFrame::OnCommand)
    EVT_MENU(ID_CORPUS_CHARACTER, CCorpusFrame::OnToolsCharacter)
    EVT_MENU_RANGE(ID_CORPUS_PLUGIN_FIRST, ID_CORPUS_PLUGIN_LAST, CCorpusFrame::OnToolsPlugin)
    EVT_MENU_RANGE(26023, 26038, CCorpusFrame::OnFileMRU)
    EVT_MENU(ID_CORPUS_WINDOW_CLOSE, CCorpusFrame::OnWindowClose)
    EVT_MENU(ID_CORPUS_ALWAYSONTOP, CCorpusFrame::OnCommand)
    EVT_MENU(ID_CORPUS_WINDOW_CLOSEALLSEARCHES, CCorpusFrame::OnWindowCloseAllSearches)
    EVT_MENU(ID_CORPUS_USERGUIDE, CCorpusFrame::OnHelpUserGuide)
    EVT_MENU(ID_CORPUS_WEBSITE, CCorpusFrame::OnHelpWebsite)
    EVT_MENU(ID_CORPUS_SUPPORT, CCorpusFrame::OnHelpSupport)
    EVT_MENU(ID_CORPUS_UPDATES, CCorpusFrame::OnHelpCheckForUpdates)
    EVT_MENU(wxID_ABOUT, CCorpusFrame::OnHelpAbout)
    EVT_MENU(ID_CORPUS_WORDLIST, CCorpusFrame::OnWordlist)
    EVT_MENU(ID_CORPUS_SPIDER, CCorpusFrame::OnCmdSpider)
    EVT_NOTEBOOK_PAGE_CHANGED(ID_CORPUS_NOTEBOOK, CCorpusFrame::OnPageChanged)
    EVT_MENU_RANGE(ID_CORPUS_TAB_FIRST, ID_CORPUS_TAB_LAST, CCorpusFrame::OnTabCommand)
    EVT_MENU_RANGE(ID_CORPUS_SELECTTAB_FIRST, ID_CORPUS_SELECTTAB_LAST, CCorpusFrame::OnSelectTab)
    EVT_CLOSE(CCorpusFrame::OnCloseWindow)
    EVT_TIMER(ID_CORPUS_TIMER, CCorpusFrame::OnTimer)
    EVT_MENU(ID_CORPUS_STRESS_START, CCorpusFrame::OnCommand)
    EVT_MENU(ID_CORPUS_STRESS_STOP, CCorpusFrame::OnCommand)
    EVT_DROP_FILES(CCorpusFrame::OnDropFiles)
wxEND_EVENT_TABLE()

CCorpusFrame::CCorpusFrame(const wxString& title, CCorpus* corpus, CController* controller)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(1024, 720), wxDEFAULT_FRAME_STYLE),
      m_pCorpus(corpus), m_pController(controller)
{
    // The order of the steps matters. The recent list is loaded before CreateMenus fills its
    // submenu from it, and the tool plugins are registered before the menus are built. The
    // notebook is created and passed to CToolManager before DoNew adds the first panel. Corpus and
    // controller are plain pointers that the frame does not delete; the corpus must outlive the
    // frame, since the destructor still uses it.
    moLog("CCorpusFrame::CCorpusFrame");
    g_pCorpusFrame = this;
    zInitTabOptions();
    m_MRU.Load(g_pConfig);
    UpdateTitle();
    zRegisterToolPlugins();
    CreateMenus();
    CreateStatusBar();
    m_pToolbar = new CToolbar(this, m_pCorpus);
    SetToolBar(m_pToolbar);
    m_pToolbar->InitToolbar();

    m_pNotebook = new wxNotebook(this, ID_CORPUS_NOTEBOOK, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* images = new wxImageList(16, 16, true);
    for (const wchar_t* name : kTabImages) {
        wxBitmap b = zLoadNamedImage(name, 16);
        // An image that cannot be loaded is replaced by a 16 by 16 bitmap. Leaving it out would
        // move the later images down by one, and the panels would show the wrong ones.
        images->Add(b.IsOk() ? b : wxBitmap(16, 16));
    }
    // AssignImageList hands the list over to the notebook, which deletes it; the frame must not.
    m_pNotebook->AssignImageList(images);
    // These events go to the notebook window, not to the frame, and mouse events do not travel up
    // to parents, so the handlers are bound on the notebook itself.
    m_pNotebook->Bind(wxEVT_LEFT_DOWN, &CCorpusFrame::OnNotebookLeftDown, this);
    m_pNotebook->Bind(wxEVT_LEFT_DCLICK, &CCorpusFrame::OnNotebookDoubleClick, this);
    m_pNotebook->Bind(wxEVT_CONTEXT_MENU, &CCorpusFrame::OnNotebookRightClick, this);
    m_hSearchRemoved = m_pCorpus->m_SigSearchRemoved.Connect([this](int id) { OnClearSearch(id); });
    // The id of the search travels back through `answer`, since the signal is used without a
    // return value. A sender that does not need the id passes null.
    m_hDoSearch = g_sigDoSearch.Connect([this](std::wstring text, int* answer) {
        const int id = DoSearch(text);
        if (answer)
            *answer = id;
    });
    CToolManager::SetNotebook(m_pNotebook);
    DoNew();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pNotebook, 1, wxEXPAND | wxALL, 0);
    SetSizer(sizer);

    // Alt+F1 to Alt+F10 send the tab selection commands in order: Alt+F3 is i = 2, which gives
    // ID_CORPUS_SELECTTAB_FIRST + 2, and OnSelectTab selects the page with index 2, the third tab.
    wxAcceleratorEntry keys[10];
    for (int i = 0; i < 10; ++i)
        keys[i].Set(wxACCEL_ALT, WXK_F1 + i, ID_CORPUS_SELECTTAB_FIRST + i);
    SetAcceleratorTable(wxAcceleratorTable(10, keys));
    DragAcceptFiles(true);

    // Keeps the title in step with the document's dirty mark. The signal's value is ignored
    // because UpdateTitle reads the mark from the document itself.
    m_hDirty = zGetCorpusDocument()->sigDirtyChanged.Connect([this](bool) { UpdateTitle(); });
    m_Timer.SetOwner(this, ID_CORPUS_TIMER);
    m_Timer.Start(100);
}

// The three signals belong to objects that live on after the frame, and their handlers captured
// `this`; a connection left in place would call into a destroyed frame. The timer is stopped and
// CToolManager loses its notebook pointer for the same reason.
CCorpusFrame::~CCorpusFrame()
{
    zNotifyObjectDestroyed(this);  // a script's value of the frame dies with it
    g_pCorpusFrame = nullptr;
    m_Timer.Stop();
    wxASSERT(m_pCorpus != nullptr);
    g_sigDoSearch.Disconnect(m_hDoSearch);
    m_pCorpus->m_SigSearchRemoved.Disconnect(m_hSearchRemoved);
    zGetCorpusDocument()->sigDirtyChanged.Disconnect(m_hDirty);
    CToolManager::SetNotebook(nullptr);
    if (m_pController)
        m_pController->CloseCharacterTool();
    if (m_pAbout)
        m_pAbout->Destroy();
    zUnregisterToolPlugins();
}

// Creates all menus once and hands them to the menu bar, which then owns them; the menu members
// only point to them. Commands left out in converter mode are not created at all, apart from
// sorting, which is shown disabled.
void CCorpusFrame::CreateMenus()
{
    // Returns the new menu item so that a caller can go on with it, as the sorting entry does to
    // disable itself.
    auto item = [](wxMenu* menu, int id, const wxString& label, const wxString& help, const wxString& image,
                   wxItemKind kind = wxITEM_NORMAL) {
        return zAppendMenuItemWithBitmap(menu, id, label, help, image, kind);
    };
    m_pFileMenu = new wxMenu;
    item(m_pFileMenu, ID_CORPUS_OPEN, Tr("MENU_FILE_OPEN"), Tr("MENU_FILE_OPEN2"), "OpenDocument.png");
    m_pRecentMenu = new wxMenu;
    m_pFileMenu->Append(ID_CORPUS_RECENT, Tr("MENU_FILE_RECENT"), m_pRecentMenu);
    // Needs the submenu that was just created: UpdateMenuFromMRU returns without doing anything
    // while m_pRecentMenu is null.
    UpdateMenuFromMRU();
    m_pFileMenu->AppendSeparator();
    item(m_pFileMenu, ID_CORPUS_CLOSE, Tr("MENU_FILE_CLOSE"), Tr("MENU_FILE_CLOSE2"), "");
    item(m_pFileMenu, ID_CORPUS_SAVE, Tr("MENU_FILE_SAVE"), Tr("MENU_FILE_SAVE2"), "Save.png");
    item(m_pFileMenu, ID_CORPUS_SAVEAS, Tr("MENU_FILE_SAVEAS"), Tr("MENU_FILE_SAVEAS2"), "");
    m_pFileMenu->AppendSeparator();
    item(m_pFileMenu, ID_CORPUS_ADD, Tr("MENU_FILE_ADD"), Tr("MENU_FILE_ADD2"), "Add.png");
    item(m_pFileMenu, ID_CORPUS_ADD_MULTI, Tr("MENU_FILE_ADD_MULTI"), Tr("MENU_FILE_ADD_MULTI2"), "AddMulti.png");
    item(m_pFileMenu, ID_CORPUS_ADD_CLIPBOARD, Tr("CORPUS_ADD_TEXT_FROM_CLIPBOARD"),
         Tr("CORPUS_ADD_TEXT_FROM_CLIPBOARD2"), "Clipboard.png");
    item(m_pFileMenu, ID_CORPUS_REMOVE, Tr("MENU_FILE_REMOVE"), Tr("MENU_FILE_REMOVE2"), "");
    item(m_pFileMenu, ID_CORPUS_REMOVEALL, Tr("MENU_FILE_REMOVEALL"), Tr("MENU_FILE_REMOVEALL2"), "");
    m_pFileMenu->AppendSeparator();
    item(m_pFileMenu, ID_CORPUS_SELECTALL, Tr("GENERIC_SELECTALL"), Tr("GENERIC_SELECTALL"), "");
    item(m_pFileMenu, ID_CORPUS_DETECT_LANGENC, "Auto-detect Language/Encoding", "Auto-detect Language/Encoding", "");
    item(m_pFileMenu, ID_CORPUS_SELECT_LANGENC, "Select Language/Encoding", "Select Language/Encoding", "");
    item(m_pFileMenu, ID_CORPUS_SELECT_LANG, "Select Language", "Select Language", "");
    m_pFileMenu->AppendSeparator();
    item(m_pFileMenu, ID_CORPUS_SAVE_WORDLIST, Tr("MENU_FILE_SAVE_WORDLIST"), Tr("MENU_FILE_SAVE_WORDLIST2"), "");
    item(m_pFileMenu, ID_CORPUS_SAVE_CHARLIST, Tr("MENU_FILE_SAVE_CHARLIST"), Tr("MENU_FILE_SAVE_CHARLIST2"), "");
    item(m_pFileMenu, ID_CORPUS_EXPORT_BIGRAMS, Tr("Export character bigrams"),
         Tr("Generate and save character bigrams"), "");
    // The ids are computed from the first one, so those of the four word N-gram commands must be
    // consecutive: n = 2 gives ID_CORPUS_EXPORT_NGRAMS2 and n = 5 gives that id plus 3. The last
    // one must not lie beyond ID_CORPUS_EXPORT_NGRAMS5, where the range in the event table ends.
    for (int n = 2; n <= 5; ++n)
        item(m_pFileMenu, ID_CORPUS_EXPORT_NGRAMS2 + n - 2,
             Tr(("Export word N-grams: " + std::to_string(n)).c_str()), Tr("Generate and save word N-grams"), "");
    m_pFileMenu->AppendSeparator();
    item(m_pFileMenu, wxID_EXIT, Tr("MENU_FILE_EXIT"), Tr("MENU_FILE_EXIT2"), "Exit.png");

    m_pViewMenu = new wxMenu;
    item(m_pViewMenu, ID_CORPUS_ZOOM_DEFAULT, Tr("MENU_VIEW_ZOOMDEFAULT"), Tr("MENU_VIEW_ZOOMDEFAULT2"), "Zoom.png");
    item(m_pViewMenu, ID_CORPUS_ZOOM_IN, Tr("MENU_VIEW_ZOOMIN"), Tr("MENU_VIEW_ZOOMIN2"), "ZoomIn.png");
    item(m_pViewMenu, ID_CORPUS_ZOOM_OUT, Tr("MENU_VIEW_ZOOMOUT"), Tr("MENU_VIEW_ZOOMOUT2"), "ZoomOut.png");

    // Converter mode and the stress-test switch are read once, here.
    const bool converter = g_bConverterMode;
    // Has an effect only outside converter mode, because the stress-test entries are added inside
    // the block for the other modes. A change of either switch after this point does not alter the
    // menus.
    const bool stress = zCorpusMonkey().IsEnabled();
    m_pToolsMenu = new wxMenu;
    item(m_pToolsMenu, ID_CORPUS_SORTING, Tr("MENU_TOOLS_SORTING"), Tr("MENU_TOOLS_SORTING2"), "Sort.png")
        ->Enable(!converter);
    m_pToolsMenu->AppendSeparator();
    item(m_pToolsMenu, ID_CORPUS_CHARACTER, Tr("MENU_TOOLS_CHARACTER"), Tr("MENU_TOOLS_CHARACTER2"),
         "Character.png");
    if (!converter) {
        m_pToolsMenu->AppendSeparator();
        item(m_pToolsMenu, ID_CORPUS_WORDLIST, "Wordlist", "Wordlist", "");
        item(m_pToolsMenu, ID_CORPUS_SPIDER, "Web Crawler", "Web Crawler", "");
        if (stress) {
            m_pToolsMenu->AppendSeparator();
            item(m_pToolsMenu, ID_CORPUS_STRESS_START, "Start million-monkey stress-tests\tCtrl+Alt+Shift+F1",
                 "Start million-monkey stress-tests", "");
            item(m_pToolsMenu, ID_CORPUS_STRESS_STOP, "Stop million-monkey stress-tests\tCtrl+Alt+Shift+F2",
                 "Stop million-monkey stress-tests", "");
        }
    }
    m_pToolsMenu->AppendSeparator();
    item(m_pToolsMenu, wxID_PREFERENCES, Tr("MENU_TOOLS_OPTIONS"), Tr("MENU_TOOLS_OPTIONS2"), "Options.png");

    m_pWindowMenu = new wxMenu;
    item(m_pWindowMenu, ID_CORPUS_WINDOW_CLOSE, Tr("MENU_WINDOW_CLOSE"), Tr("MENU_WINDOW_CLOSE2"), "");
    item(m_pWindowMenu, ID_CORPUS_WINDOW_CLOSEALLSEARCHES, Tr("MENU_WINDOW_CLOSEALLSEARCHES"),
         Tr("MENU_WINDOW_CLOSEALLSEARCHES2"), "");
    m_pWindowMenu->AppendSeparator();
    item(m_pWindowMenu, ID_CORPUS_ALWAYSONTOP, Tr("MENU_WINDOW_ALWAYSONTOP"), Tr("MENU_WINDOW_ALWAYSONTOP2"), "",
         wxITEM_CHECK);

    m_pHelpMenu = new wxMenu;
    if (!converter) {
        item(m_pHelpMenu, ID_CORPUS_USERGUIDE, Tr("MENU_HELP_USERGUIDE"), Tr("MENU_HELP_USERGUIDE2"), "Help.png");
        m_pHelpMenu->AppendSeparator();
    }
    item(m_pHelpMenu, ID_CORPUS_WEBSITE, Tr("MENU_HELP_WEBSITE"), Tr("MENU_HELP_WEBSITE2"), "Website.png");
    item(m_pHelpMenu, ID_CORPUS_SUPPORT, Tr("MENU_HELP_SUPPORT"), Tr("MENU_HELP_SUPPORT2"), "");
    m_pHelpMenu->AppendSeparator();
    item(m_pHelpMenu, ID_CORPUS_UPDATES, Tr("MENU_HELP_UPDATES"), Tr("MENU_HELP_UPDATES2"), "");
    m_pHelpMenu->AppendSeparator();
    wxString about = Tr("MENU_HELP_ABOUT");
    // The translated text carries a "%s" for the program's name. It is replaced as plain text, not
    // used as a format string, so other percent signs in a translation do no harm.
    about.Replace("%s", wxString(g_sAppName));
    item(m_pHelpMenu, wxID_ABOUT, about, Tr("MENU_HELP_ABOUT2"), "");

    auto* bar = new wxMenuBar;
    bar->Append(m_pFileMenu, Tr("MENU_FILE"));
    bar->Append(m_pViewMenu, Tr("MENU_VIEW"));
    bar->Append(m_pToolsMenu, Tr("MENU_TOOLS"));
    bar->Append(m_pWindowMenu, Tr("MENU_WINDOW"));
    bar->Append(m_pHelpMenu, Tr("MENU_HELP"));
    SetMenuBar(bar);
    UpdateToolsPluginsMenu();
}

// Gathers the state afresh on each call and leaves the wording to zCorpusFrameTitle, so callers
// only have to call it after something shown in the title changed. It uses neither menus nor
// notebook, which lets the constructor call it early.
void CCorpusFrame::UpdateTitle()
{
    zsCorpusTitleState s;
    s.sAppName = g_LocEngine.FindTranslation("APPLICATION_NAME");
    // A lookup that yields nothing or the key itself counts as a missing translation; the built-in
    // program name is used then.
    if (s.sAppName.empty() || s.sAppName == L"APPLICATION_NAME")
        s.sAppName = g_sAppName;
    s.sFilename = m_sFilename;
    s.bDirty = zGetCorpusDocument()->IsDirty();
    const zcLinkedModeClient* link = zGetLinkedModeClient();
    s.bLinked = link && link->IsConnected();
    if (zCorpusMonkey().IsRunning())
        s.sStressStatus = zCorpusMonkey().GetStatusText();
    SetTitle(zCorpusFrameTitle(s));
}

// Close(true) sends a close event that cannot be vetoed, so OnCloseWindow takes its autosave
// branch and asks nothing. The result is true in every case.
bool CCorpusFrame::CloseApplication()
{
    moLog("CCorpusFrame::CloseApplication");
    Close(true);
    return true;
}

// Menu labels mark their shortcut letter with "&", which would show up as a stray character in the
// message.
void CCorpusFrame::NotAvailable(const wxString& command)
{
    wxString label = command;
    label.Replace("&", "");
    zMessageBox(label + ": not available in this version.", wxString(), wxOK | wxICON_INFORMATION, this);
}

// Finds the command's label in the menu bar by its id. An id with no menu item is named by its
// number, for example "Command 412".
void CCorpusFrame::OnNotAvailable(wxCommandEvent& event)
{
    wxMenuItem* item = GetMenuBar() ? GetMenuBar()->FindItem(event.GetId()) : nullptr;
    NotAvailable(item ? item->GetItemLabelText() : wxString::Format("Command %d", event.GetId()));
}

// Distributes the commands that have no handler of their own. The first two branches compare id
// ranges and so depend on the order of the ids, as the event table does. Panel commands are sent
// out as a signal with the unchanged id; the frame does not know whether a panel acted on it.
void CCorpusFrame::OnCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id >= ID_CORPUS_ADD && id <= ID_CORPUS_SELECT_LANG) {
        // These act on the configuration panel's texts, the first tab.
        if (id >= ID_CORPUS_SELECTALL && m_pNotebook->GetPageCount() > 0)
            m_pNotebook->SetSelection(0);
        g_sigToolCommand.Emit(id);
    } else if (id >= ID_CORPUS_SAVE_CHARLIST && id <= ID_CORPUS_EXPORT_NGRAMS5) {
        // The controller counts its commands from ID_CORPUS_OPEN: an id 30 above it arrives as 30.
        // Moving ID_CORPUS_OPEN relative to the other ids therefore changes which command the
        // controller is given.
        if (m_pController)
            m_pController->DoCommand(unsigned(id - ID_CORPUS_OPEN));
        else
            OnNotAvailable(event);
    } else if (id == ID_CORPUS_SORTING) {
        // The configuration panel opens the sorting dialog (nothing in converter mode).
        g_sigToolCommand.Emit(id);
    } else if (id == ID_CORPUS_ALWAYSONTOP) {
        moLog("AlwaysOnTop");
        // Exclusive or flips just the stay-on-top bit and keeps the other style flags. The check
        // mark is then set from the resulting style, so it is also right when the command was
        // posted by zPostMenuCommand and no menu click had toggled it.
        SetWindowStyleFlag(GetWindowStyleFlag() ^ wxSTAY_ON_TOP);
        GetMenuBar()->Check(ID_CORPUS_ALWAYSONTOP, (GetWindowStyleFlag() & wxSTAY_ON_TOP) != 0);
    } else if (id == ID_CORPUS_STRESS_START) {
        // Both do nothing while the stress tests are not enabled.
        if (zCorpusMonkey().Start())
            UpdateTitle();
    } else if (id == ID_CORPUS_STRESS_STOP) {
        // The title is refreshed after stopping because UpdateTitle adds the stress status only
        // while the test runs; otherwise the last status would remain there.
        zCorpusMonkey().Stop();
        UpdateTitle();
    }
}

// Computes the new size from the stored one and writes it back to the options; no table is touched
// here. The default size serves as the fallback for the stored value, and an id that is neither
// default nor zoom in counts as zoom out.
void CCorpusFrame::OnZoom(wxCommandEvent& event)
{
    zcOptions* options = zGetOptions();
    const double current = options->GetDouble(L"/UserInterface/TableDefault", L"FontSize", kTableFontSizeDefault);
    const zeTableZoom step = event.GetId() == ID_CORPUS_ZOOM_DEFAULT ? zeTableZoom::Default
                             : event.GetId() == ID_CORPUS_ZOOM_IN    ? zeTableZoom::In
                                                                     : zeTableZoom::Out;
    options->SetDouble(L"/UserInterface/TableDefault", L"FontSize", zTableZoomStep(step, current));
}

void CCorpusFrame::OnToolsCharacter(wxCommandEvent& event)
{
    if (m_pController)
        m_pController->OpenCharacterTool(L"");
    else
        OnNotAvailable(event);
}

// A command for a tab that does not exist is ignored: with three pages, Alt+F9 gives index 8 and
// nothing happens.
void CCorpusFrame::OnSelectTab(wxCommandEvent& event)
{
    const size_t index = size_t(event.GetId() - ID_CORPUS_SELECTTAB_FIRST);
    if (index < m_pNotebook->GetPageCount())
        m_pNotebook->SetSelection(index);
}

// The selection can be -1 when no page is selected, so it is checked before it is converted to an
// unsigned index. Pages that are not tools are passed over. Skip lets wxWidgets go on with its own
// handling of the event.
void CCorpusFrame::OnPageChanged(wxBookCtrlEvent& event)
{
    const int page = event.GetSelection();
    if (page >= 0 && size_t(page) < m_pNotebook->GetPageCount())
        if (auto* tool = dynamic_cast<CTool*>(m_pNotebook->GetPage(size_t(page))))
            tool->Activate();
    event.Skip();
}

void CCorpusFrame::OnHelpUserGuide(wxCommandEvent&)
{
    const std::wstring guide = g_sAppPath + L"/Documentation/zdCorpus User Guide.pdf";
    std::error_code ec;
    // The `ec` overload reports a file system error as false instead of throwing, so an unreadable
    // folder ends in the same message as a missing guide. The viewer is started only if the file
    // was found.
    if (!std::filesystem::is_regular_file(guide, ec) || !zShellExecuteW(guide))
        zMessageBox("The user guide could not be opened: it is not installed beside the program, or no document "
                    "viewer could be started.",
                    Tr("MESSAGETITLE_WARNING"), wxOK | wxICON_WARNING, this);
}

namespace {
// The address comes from the "/Help" options under `key`, with `fallback` as the default. An
// address that is refused and one that cannot be started give the same message, which shows the
// address so that a wrong setting can be recognised.
void OpenHelpAddress(wxWindow* parent, const wchar_t* key, const wchar_t* fallback)
{
    const std::wstring url = zGetOptions()->GetString(L"/Help", key, fallback);
    // Only web addresses leave the program; the setting could name anything.
    if (!zIsWebAddress(url) || !zShellExecuteW(url))
        zMessageBox(wxString::Format("The address \"%s\" could not be opened.", wxString(url)), wxString(),
                    wxOK | wxICON_WARNING, parent);
}
} // namespace

void CCorpusFrame::OnHelpWebsite(wxCommandEvent&)
{
    OpenHelpAddress(this, L"WebsiteURL", L"https://zedra.example/corpus/");
}

void CCorpusFrame::OnHelpSupport(wxCommandEvent&)
{
    OpenHelpAddress(this, L"SupportURL", L"https://zedra.example/support/");
}

// Without a controller there is nothing to open the page with, and the user gets the same message
// as for a failed start.
void CCorpusFrame::OnHelpCheckForUpdates(wxCommandEvent&)
{
    if (!m_pController || !m_pController->CheckForUpdatesInBrowser())
        zMessageBox("The update page could not be opened in the web browser.", wxString(), wxOK | wxICON_WARNING, this);
}

// Shows the dialog without blocking the window. One that is still open is destroyed and replaced,
// so at most one is tracked in m_pAbout.
void CCorpusFrame::OnHelpAbout(wxCommandEvent&)
{
    if (m_pAbout)
        m_pAbout->Destroy();
    zsAboutPageInfo info;
    info.sAppName = g_sAppName;
    info.sVersion = kCorpusVersion;
    // Pointer size tells how the program was built: 8 bytes means a 64-bit build, 4 bytes gives
    // false, even on a 64-bit system.
    info.b64Bit = sizeof(void*) == 8;
    info.bEditor = false;
    info.sCopyright = g_LocEngine.FindTranslation("ABOUT_COPYRIGHT");
    info.sMakerSiteURL = zGetOptions()->GetString(L"/Help", L"WebsiteURL", L"https://zedra.example/corpus/");
    info.sDevelopmentLabel = g_LocEngine.FindTranslation("ABOUT_SOFTWARE_DEVELOPMENT");
    info.sAdvisorLabel = g_LocEngine.FindTranslation("ABOUT_ADVISOR");
    info.sAcknowledgementsLabel = g_LocEngine.FindTranslation("ABOUT_ACKNOWLEDGEMENTS");
    // Date and time are those at which this source file was compiled; a build that recompiles only
    // other files leaves them unchanged.
    info.sBuildDate = __DATE__;
    info.sBuildTime = __TIME__;
    info.nToolkitVersion[0] = wxMAJOR_VERSION;
    info.nToolkitVersion[1] = wxMINOR_VERSION;
    info.nToolkitVersion[2] = wxRELEASE_NUMBER;
    m_pAbout = new CDlgAbout(this, 720, 500, info);
    m_pAbout->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
        // Destroy events of child controls travel up to the dialog, and the event of a replaced
        // dialog can arrive after m_pAbout already points to the new one. Only the end of the
        // current dialog itself may clear the pointer.
        if (e.GetWindow() == m_pAbout)
            m_pAbout = nullptr;
        e.Skip();
    });
    m_pAbout->Show();
}

void CCorpusFrame::OnQuit(wxCommandEvent&)
{
    // File > Exit is the user's own close: unsaved changes are asked about.
    moLog("CCorpusFrame::OnQuit");
    Close(false);
}

// Unsaved changes have to be dealt with before DoClose, which empties the corpus. A veto returns
// before anything was changed, so the window simply stays open. In the branch that cannot be
// refused, a failed autosave is logged and closing goes on.
void CCorpusFrame::OnCloseWindow(wxCloseEvent& event)
{
    // A close that cannot be refused (session end, CloseApplication) never asks: a dirty corpus
    // goes to its autosave file first.
    if (!event.CanVeto()) {
        if (zGetCorpusDocument()->IsDirty() && !WriteAutosave())
            moLogError("OnCloseWindow: the unsaved corpus could not be kept in its autosave file");
    } else if (!TakeCareOfDirtyDocument()) {
        moLog("OnCloseWindow: Cancelled");
        event.Veto();
        return;
    }
    // False keeps the file name in the configuration, so the next start can open the same corpus
    // again.
    DoClose(false);
    m_MRU.Save(g_pConfig);
    if (g_pConfig) {
        // The short keys below are relative to this path. It is set back to the root afterwards
        // because g_pConfig is shared and keeps its current path between calls.
        g_pConfig->SetPath("/Window");
        // A maximized window's rectangle is not written, so the position and size last stored for
        // the normal window remain available.
        if (!IsMaximized()) {
            const wxRect r = GetRect();
            g_pConfig->Write("x", r.x);
            g_pConfig->Write("y", r.y);
            g_pConfig->Write("width", r.width);
            g_pConfig->Write("height", r.height);
        }
        g_pConfig->Write("maximized", IsMaximized() ? 1 : 0);
        g_pConfig->SetPath("/");
        g_pConfig->Flush();
    }
    // Handling the close event does not remove the window by itself. Destroy does, and for a
    // top-level window it waits until pending events are done, so this handler can still return
    // normally.
    Destroy();
}

// Runs on the user interface thread about every 100 ms, so whatever it calls delays the window.
// m_fLongestTickMs keeps the longest run so far, including the time spent in the linked-mode poll.
void CCorpusFrame::OnTimer(wxTimerEvent&)
{
    const auto start = std::chrono::steady_clock::now();
    // Cleared searches are deleted once their workers ended.
    const size_t cleared = m_pCorpus->GetNumCancelledSearches();
    m_pCorpus->ProcessIdle();
    // A count that fell during ProcessIdle means searches were really deleted. With 3 before and 1
    // after, the flag is set but memory is not released yet; that happens once, in the tick that
    // finds the count at 0, instead of after each single search.
    if (m_pCorpus->GetNumCancelledSearches() < cleared)
        m_bReleaseMemory = true;
    if (m_bReleaseMemory && m_pCorpus->GetNumCancelledSearches() == 0) {
        m_bReleaseMemory = false;
        zReleaseFreedMemory();
    }
    zcPowerStatus power;
    // If the power status cannot be read, the timer period stays as it was last set.
    if (power.CheckSystemPowerStatus())
        zcTimers::SetTimerPeriod(power.IsOnBattery() ? 0 : 1);
    zCorpusMonkey().TimerTick();
    // Refreshes the title on each tick because the stress status in it changes while the test
    // runs, with no signal to announce it.
    if (g_bShowDebugInfo || zCorpusMonkey().IsRunning())
        UpdateTitle();
    PollLinkedMode();
    m_fLongestTickMs = std::max(
        m_fLongestTickMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
}

// Called on each timer tick but lets a poll through only once kLinkedPollMs have passed since the
// last one began, so the real interval is rounded up to the next tick. Without a connected link it
// returns at once.
void CCorpusFrame::PollLinkedMode()
{
    zcLinkedModeClient* link = zGetLinkedModeClient();
    if (!link || !link->IsConnected() || m_bPolling)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_LastPoll < std::chrono::milliseconds(kLinkedPollMs))
        return;
    m_LastPoll = now;
    // A search the poll starts, or the lost link's warning, may run an event loop of its own.
    m_bPolling = true;
    const bool kept = link->Poll();
    m_bPolling = false;
    // A lost link changes what UpdateTitle shows, since it asks the client whether it is still
    // connected.
    if (!kept)
        UpdateTitle();
}

// Null before the frame is constructed and after it is destroyed, so callers have to check the
// result.
CCorpusFrame* zGetFrame()
{
    return g_pCorpusFrame;
}

// Queues the command instead of running it: the handler is called later from the event loop,
// through the same event table as a menu click. The caller cannot see a result, and without a
// frame the command is dropped.
void zPostMenuCommand(int id)
{
    if (CCorpusFrame* frame = zGetFrame()) {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->GetEventHandler()->AddPendingEvent(event);
    }
}

void zFakeIdleProcessMessageLoop(unsigned milliseconds)
{
    zcDebugInfo scope("zFakeIdleProcessMessageLoop");
    // Passes a function that looks the frame up, not a pointer to it: messages handled in the
    // meantime may destroy the frame, and a later lookup then gives null instead of a dangling
    // pointer.
    zFakeIdleProcessMessageLoopFor([]() -> wxWindow* { return zGetFrame(); }, milliseconds);
}
