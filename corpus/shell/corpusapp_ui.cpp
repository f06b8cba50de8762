/*
 * Brings the corpus program up, wires its parts together and takes them down again. OnInit runs
 * the start-up steps in a fixed order: names and paths, log and configuration, command line,
 * reports, localisation, options, registries, scripting, then controller, frame and the requests
 * from the command line. The controller and the stress tester reach the windows through callbacks
 * that look at m_pFrame when they are called, since the toolkit may destroy the frame before the
 * application object goes. OnExit releases the services, with the frame and view going before the
 * model.
 */
#include "corpus/shell/corpusapp_ui.h"

#include <wx/config.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/splash.h>

#include <filesystem>

#include "Shared/app/quitwatch_ui.h"
#include "Shared/app/usermessages_ui.h"
#include "Shared/ai/aisettings.h"
#include "Shared/app/windowplacement.h"
#include "Shared/characters/charhelper_ui.h"
#include "Shared/corpus/corpus.h"
#include "Shared/corpus/searchoptions.h"
#include "Shared/dialogs/textinputview_ui.h"
#include "Shared/faultreport/crashhandler.h"
#include "Shared/faultreport/faultreport.h"
#include "Shared/fonts/fontcheck.h"
#include "Shared/http/http.h"
#include "Shared/trust/doctrust.h"
#include "Shared/updatecheck/updatecheck.h"
#include "Shared/updatecheck/updatecheck_ui.h"
#include "Shared/localisation/catalogs.h"
#include "Shared/htmlview/browserkind.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "Shared/text/clipboard_ui.h"
#include "corpus/base/addonsfolder.h"
#include "corpus/base/convertermode.h"
#include "corpus/shell/controller.h"
#include "corpus/shell/corpusfile.h"
#include "corpus/shell/corpusframe_ui.h"
#include "corpus/shell/corpuscommands.h"
#include "corpus/shell/corpusmonkey.h"
#include "Shared/app/fakeidle_ui.h"
#include "Shared/folders/appfolders.h"
#include "corpus/base/corpussignals.h"
#include "corpus/base/tool_ui.h"
#include "corpus/shell/corpusoptions.h"
#include "corpus/webmedia/spider.h"
#include "corpus/shell/corpusreports.h"
#include "corpus/shell/environmentdump.h"
#include "corpus/shell/linkedmode.h"
#include "corpus/shell/linkedstatus.h"
#include "corpus/shell/programpaths.h"
#include "platform/configstore.h"
#include "platform/filedialogs_ui.h"
#include "platform/folders.h"
#include "platform/knownfolders.h"
#include "corpus/base/corpusdocument.h"
#include "platform/progressdialog_ui.h"
#include "platform/shellopen.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/io/ioregistry.h"
#include "quendle/io/pluginregistry.h"
#include "quendle/loc/locengine.h"
#include "quendle/lua/luastate.h"
#include "Shared/app/scriptbindinghook.h"
#include "Shared/editing/scriptruns.h"
#include "Shared/http/http.h"
#include "quendle/runtime/appcontext.h"
#include "corpus/webmedia/panelspider_ui.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"

namespace {
const char* const kVendorName = "Brenlow";
}

CCorpusApp::CCorpusApp() = default;
CCorpusApp::~CCorpusApp() = default;

void CCorpusApp::StartPathsAndLog()
{
    // The executable's own path is preferred; argv[0] serves only when the system gives none, as
    // it may be relative or a bare name.
    std::wstring exe = zGetExecutablePath().wstring();
    if (exe.empty() && argc > 0)
        exe = argv[0].ToStdWstring();
    const zsCorpusPaths paths =
        zResolveCorpusPaths(exe, GetAppName().ToStdWstring(), zGetLocalAppDataFolder().wstring());
    // The globals are filled before anything below reads them: the log file, the logs folder and
    // AppConfig.txt are all found through these paths.
    g_sAppPathFull = paths.sAppPathFull;
    g_sAppPath = paths.sAppPath;
    g_sExecPath = paths.sExecPath;
    g_sDataPath = paths.sDataPath;
    g_sAppDataPath = paths.sAppDataPath;
    g_sLibDataPath = paths.sLibDataPath;
    zInitEventGroups();
    g_sLogFilename = paths.sLogFilename;
    moLogInit(g_sLogFilename);
    zSetLogsFolder(std::filesystem::path(g_sLogFilename).parent_path().wstring());
    zLoadAppConfig(g_sDataPath + L"/AppConfig.txt");
    // Comes last so that the log is open and the configuration has been read when the environment
    // is written out.
    zLogCorpusEnvironment();
}

void CCorpusApp::StartLocalisation()
{
    g_sCatalogFolder = g_sDataPath + L"/Catalogs/";
    // A user catalog folder that is already set is kept. Otherwise it becomes
    // <documents>/<application name>/LocalisationCatalogs, and it stays empty when there is no
    // documents folder.
    if (g_sCatalogFolderUser.empty()) {
        const std::wstring docs = zGetUserDocumentsFolder();
        if (!docs.empty()) {
            g_sCatalogFolderUser = (std::filesystem::path(docs) / GetAppName().ToStdWstring() /
                                    L"LocalisationCatalogs").wstring();
            // With an error code the call does not throw, so a folder that cannot be created does
            // not stop start-up.
            std::error_code ec;
            std::filesystem::create_directories(g_sCatalogFolderUser, ec);
        }
    }
    // Initialisation, then settings, then catalogs; the translated application name can be looked
    // up only after the catalogs are loaded.
    zLocalisationInit();
    zLocalisationLoadSettings();
    zLocalisationLoadCatalogs(g_LocEngine);
    g_sAppName = g_LocEngine.FindTranslation("APPLICATION_NAME");
    // An empty result or the key itself counts as no translation, and the untranslated application
    // name is used instead, so the title never shows APPLICATION_NAME.
    if (g_sAppName.empty() || g_sAppName == L"APPLICATION_NAME")
        g_sAppName = GetAppName().ToStdWstring();
}

void CCorpusApp::ShowSplash()
{
    const wxString path = g_sAppDataPath + L"/Images/Splash.png";
    if (!wxFileExists(path))
        return;
    wxImage::AddHandler(new wxPNGHandler);
    wxBitmap image;
    // The splash window is not stored: with the timeout style the toolkit destroys it by itself
    // after 1000 ms. An image that fails to load just means no splash.
    if (image.LoadFile(path, wxBITMAP_TYPE_PNG))
        new wxSplashScreen(image, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, 1000, nullptr, wxID_ANY,
                           wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER | wxSTAY_ON_TOP);
}

void CCorpusApp::StartReports()
{
    // Captured by value below, because the callbacks outlive this method.
    const std::string appName = GetAppName().ToStdString();
    const bool stress = m_Requests.bStressTestEnable || m_Requests.bStressTestStart;
    zsReportActions actions;
    // Nothing leaves the machine unless the fault-report setting and the usage consent allow it.
    actions.consent = [] { return zMaySendReports(); };
    actions.identity = [appName, stress] {
        // Evaluated for each report, so a run counts as a stress test also when the tester was
        // enabled after start-up and not on the command line.
        return zCorpusReportIdentity(appName, stress || zCorpusMonkey().IsEnabled(),
                                     static_cast<int>(zCorpusMonkey().GetRuns()));
    };
    actions.isGUIThread = [] { return wxIsMainThread(); };
    actions.stressTestsRunning = [] { return zCorpusMonkey().IsRunning(); };
    actions.stopStressTests = [] { zCorpusMonkey().Stop(); };
    // Returns false when there is no application object to queue on, which tells the caller that
    // fn will not run.
    actions.postToGUI = [](std::function<void()> fn) {
        if (!wxTheApp)
            return false;
        wxTheApp->CallAfter(std::move(fn));
        return true;
    };
    actions.sendSoft = [](const std::string& url) {
        if (CURLInit())
            zGetURL(zFromUTF8(url), nullptr, 30);
    };
    actions.openInBrowser = [](const std::string& url) { zShellExecuteW(zFromUTF8(url)); };
    m_pAssertHandler = std::make_unique<zcAssertHandlerApp>(std::move(actions));
    // The registry gets a plain pointer while m_pAssertHandler keeps the ownership, so OnExit must
    // unregister the handler before the object is destroyed.
    zcErrorHandlers::RegisterAssertHandler(m_pAssertHandler.get());
    zInstallCorpusCrashHandler(appName, stress);
    zErrReportSenderStart();
}

// Each step relies on those before it, so move one only after checking what it reads. The method
// returns true on each path; a part that fails to start is logged or reported and the program goes
// on without it.
bool CCorpusApp::OnInit()
{
    std::vector<std::wstring> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i].ToStdWstring());

    // The converter is this program started under the converter's name (a link beside it).
    g_bConverterMode = !args.empty() && zIsConverterProgram(args[0]);
    // The mode must be known first: the application name chosen here goes into the resolved paths,
    // the configuration and the report identity.
    const wxString appName = zCorpusAppName(g_bConverterMode);
    SetVendorName(kVendorName);
    SetAppName(appName);
    zApp()->SetAppName(appName.ToStdWstring());
    StartPathsAndLog();

    moLog("args[%d]", static_cast<int>(args.size()));
    zConfigInit(wxString(kVendorName).ToStdWstring(), appName.ToStdWstring());
    bool noUserInteraction = false;
    // The callback sets the application's no-interaction flag during parsing, and the local copy
    // passes the same fact to the user messages started next.
    m_Requests = zParseCorpusCommandLine(args, [&noUserInteraction] {
        noUserInteraction = true;
        zApp()->SetNoUserInteraction(true);
    });
    zStartUserMessages(noUserInteraction);
    // Needs m_Requests, as the stress-test switches become part of the report identity, and so
    // runs after the command line is parsed.
    StartReports();
    StartLocalisation();
    zGetAddOnsFolder(true);

    // The corpus program shows its pages in the toolkit's simple HTML window only.
    zSetHtmlProgram(zHTMLPROGRAM_CORPUS);
    zSelectedBrowserComponent = zHTMLVIEW_SIMPLE;

    // Registered ahead of the other options because the NoSplash setting is read on the next line,
    // long before LoadOptions.
    zRegisterCorpusSplashOption(*zGetOptions());
    // A start with a corpus file on the command line goes straight to the document without a
    // splash.
    if (m_Requests.sCorpusFile.empty() && !zGetOptions()->GetBool(L"/App", L"NoSplash", false))
        ShowSplash();
    zRegisterCorpusOptions(*zGetOptions(), moFontExists(L"Arial Unicode MS"));
    zRegisterCorpusHelpOptions(*zGetOptions());
    zAddOpenAISettingsProperties(zGetOptions());
    zRegisterCorpusSearchProperties();
    CPanelSpider::InitOptions(zGetOptions());
    // The scripts a document carries run only once the user trusts it, as in the editor.
    zInstallDocumentTrust();
    // Runs after the option groups above have been registered, so that their definitions exist
    // when the stored values are loaded.
    LoadOptions();

    zInstallPropertyListRows();
    zInstallTextInputView();
    zInstallClipboardWriter();
    zInstallClipboardReader();
    // The registries must exist before zRegisterCorpusFile, which is handed g_pIORegistry, and
    // before RunScriptsAndTools, which looks tools up among the plugins.
    zIORegistriesInit();
    zPluginsInit();
    zRegisterCorpusFile(g_pIORegistry, g_LocEngine.FindTranslation("DATASOURCE_ZDDATABASEFILE"));
    StartScripting();
    // As in the editor, an unattended run asks no server: the check and its page are for a user.
    if (!zApp()->GetNoUserInteraction()) {
        zcLog::LogStr("<App:CheckNewVersion>");
        zCheckIfNewVersionHelper(zUpdateCheckProductName(kCorpusMajorVersion), zFromUTF8(kCorpusVersion),
                                 zGetUpdateCheckEndpoint());
    }

    // The model comes before the frame, because PlaceAndShowFrame asks the controller for its
    // current corpus. The view callbacks follow in ConnectController, which needs the finished
    // frame.
    m_pController = std::make_unique<CController>();
    zSetCorpusHost(m_pController.get());
    m_pController->InitModel();
    // The frame does not exist yet at this point; the hooks set here therefore test m_pFrame at
    // each call and do not keep its present value.
    InitStressTests();
    PlaceAndShowFrame();
    ConnectController();
    m_pQuitWatch = std::make_unique<CQuitWatch>();

    if (!m_Requests.sLinkedAddress.empty())
        ConnectLinkedMode();
    if (m_pFrame)
        m_pFrame->OpenInitialDocument(m_Requests.sCorpusFile);
    // Scripts and tools run after the initial document has been handed to the frame, and before a
    // requested automatic exit is queued.
    RunScriptsAndTools();

    // Automatic exit wins over a stress-test start when both are requested.
    if (m_Requests.bAutoExit) {
        zcLog::LogStr("<App:AutoExit>");
        // Closed through the normal close path once start-up has returned, so that shutdown
        // releases every service.
        CallAfter([this] {
            if (m_pFrame)
                m_pFrame->Close(true);
        });
    } else if (m_Requests.bStressTestStart && m_pFrame) {
        // The event is queued and not handled here, so the stress run begins from the event loop,
        // after OnInit has returned.
        wxCommandEvent start(wxEVT_MENU, ID_CORPUS_STRESS_START);
        m_pFrame->GetEventHandler()->AddPendingEvent(start);
    }
    return true;
}

void CCorpusApp::PlaceAndShowFrame()
{
    zsWindowPlacement placement;
    // Without a configuration, or without the key, the window opens maximised.
    bool maximized = true;
    if (g_pConfig) {
        long v = 0;
        g_pConfig->Read("/Window/maximized", &maximized, true);
        // Each value is read on its own, so a missing key leaves just that field at the default of
        // zsWindowPlacement.
        if (g_pConfig->Read("/Window/x", &v))
            placement.x = static_cast<int>(v);
        if (g_pConfig->Read("/Window/y", &v))
            placement.y = static_cast<int>(v);
        if (g_pConfig->Read("/Window/width", &v))
            placement.width = static_cast<int>(v);
        if (g_pConfig->Read("/Window/height", &v))
            placement.height = static_cast<int>(v);
    }
    moLog("Window settings: %s (%d %d, %d %d)", maximized ? "Maximized" : "Not maximized", placement.x,
          placement.y, placement.width, placement.height);
    const wxRect work = wxGetClientDisplayRect();
    // The stored placement may come from another or larger screen; it is fitted to the present
    // work area before use.
    placement = zFitWindowPlacement(placement, work.GetWidth(), work.GetHeight());

    // The document gets the corpus before the frame is built, so code in the frame's constructor
    // that asks the document already finds it.
    zGetCorpusDocument()->SetCorpus(m_pController->GetCurrentCorpus());
    m_pFrame = new CCorpusFrame(g_sAppName, m_pController->GetCurrentCorpus(), m_pController.get());
    m_pFrame->SetSize(placement.x, placement.y, placement.width, placement.height);
    // Destroy events of child windows also travel up to the frame, hence the comparison. Clearing
    // the pointer here is what makes the m_pFrame tests elsewhere in this class work.
    m_pFrame->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
        if (e.GetWindow() == m_pFrame)
            m_pFrame = nullptr;
        e.Skip();
    });
    SetTopWindow(m_pFrame);
    m_pFrame->Show();
    // The normal size is set first, so leaving the maximised state returns the window to the
    // stored placement.
    if (maximized)
        m_pFrame->Maximize();
}

void CCorpusApp::ConnectController()
{
    zsControllerWindows windows;
    windows.notAvailable = [](const std::wstring& command) {
        zMessageBox(command + L": not available in this version.");
    };
    // Yields 0 once the frame is gone; zCharacterToolSize turns a width of 0 into its minimum, 260
    // by 220.
    windows.frameWidth = [this] { return m_pFrame ? m_pFrame->GetSize().GetWidth() : 0; };
    windows.showCharacterTool = [this](int width, int height, const std::wstring& characters) {
        if (!m_pFrame)
            return;
        // At most one character tool is tracked: an existing one is destroyed and replaced, so
        // that the new one starts with the requested characters and size.
        if (m_pCharacterTool)
            m_pCharacterTool->Destroy();
        m_pCharacterTool = new CDlgCharacterHelper(m_pFrame, -1, -1, width, height, characters);
        m_pCharacterTool->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
            // Compares with the current tool, so a late destroy event of a replaced window does
            // not clear the pointer to its successor.
            if (e.GetWindow() == m_pCharacterTool)
                m_pCharacterTool = nullptr;
            e.Skip();
        });
        m_pCharacterTool->Show();
    };
    windows.openWordlist = [this](const std::vector<CText*>* texts) {
        if (m_pFrame)
            m_pFrame->OpenWordlistTool(texts);
    };
    windows.busy = [](bool on) {
        // Busy cursor calls nest and must be paired; the wxIsBusy test lets an extra "off" pass
        // without ending a cursor that was never begun.
        if (on)
            wxBeginBusyCursor();
        else if (wxIsBusy())
            wxEndBusyCursor();
    };
    windows.closeCharacterTool = [this] {
        if (m_pCharacterTool)
            m_pCharacterTool->Destroy();
        m_pCharacterTool = nullptr;
    };
    // Captures nothing, so the callbacks below can each hold their own copy after this method has
    // returned.
    auto tr = [](const char* key) { return std::wstring(g_LocEngine.FindTranslation(key)); };
    windows.chooseOutputFile = [this, tr](const std::wstring& name) {
        const std::wstring filter =
            tr("FILETYPE_TEXT") + L" (*.txt)|*.txt|" + tr("FILETYPE_ALL") + L" (*.*)|*.*";
        return zDlgFileSave(filter, L"", name, tr("DLG_FILE_SELECTOUTPUTFILE"), m_pFrame);
    };
    windows.makeProgress = [this, tr]() -> std::unique_ptr<zcProgress> {
        return std::make_unique<zcProgressDialog>(m_pFrame, tr("GENERIC_PLEASEWAIT"), std::wstring(126, L' '), 0);
    };
    windows.openFile = [](const std::wstring& path) { zShellExecuteW(path); };
    windows.saveFailed = [this, tr](const std::wstring& path) {
        zMessageBox(tr("FILE_COULD_NOT_SAVE") + L"\n\n" + path, tr("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, m_pFrame);
    };
    // False when the frame is already gone or when it refuses to close, so the caller must not
    // take the call itself as proof that the program is ending.
    windows.closeApplication = [this] { return m_pFrame && m_pFrame->CloseApplication(); };
    m_pController->InitView(std::move(windows));
    // The frame may refuse a close (unsaved changes): the view goes with the window itself.
    m_pFrame->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
        if (e.GetWindow() == m_pFrame && m_pController)
            m_pController->DoneView();
        e.Skip();
    });
}

void CCorpusApp::ConnectLinkedMode()
{
    zcDebugInfo scope("LinkedModeConnectToServer");
    zsLinkedAddress address;
    std::wstring error;
    // An address that cannot be parsed ends here, before the status check, and no linked-mode
    // client is installed.
    if (!zParseLinkedAddress(m_Requests.sLinkedAddress, address, error)) {
        moLogError(L"Linked mode refused: %ls", error.c_str());
        zMessageBox(error);
        return;
    }
    std::string reply;
    const zeLinkedStatus status = zCheckLinkedStatus(address, m_Requests.sLinkedToken, reply);
    moLog("SERVER_STATUS:%s", reply.c_str());
    // The one connection: later calls go only to this checked address, with the same token.
    auto client = std::make_unique<zcLinkedModeClient>(address, m_Requests.sLinkedToken);
    // The client is installed whatever the outcome, marked as connected or not, so users of it
    // must look at that state and not just at its presence.
    client->SetConnected(status == zeLinkedStatus::Connected);
    zSetLinkedModeClient(std::move(client));
    // Only this answer sets m_bLinked and refreshes the title; other statuses fall through to the
    // message at the end.
    if (status == zeLinkedStatus::Connected) {
        m_bLinked = true;
        moLog(L"Linked mode: connected to %ls:%d", address.sHost.c_str(), address.nPort);
        if (m_pFrame)
            m_pFrame->UpdateTitle();
        return;
    }
    // Every failed check is said once: a user who asked for linked mode is not left without it
    // and without a word.
    zMessageBox("Sorry, there was a problem establishing linked-mode with server. Try again later.");
}

void CCorpusApp::InitStressTests()
{
    zsCorpusMonkeyHooks hooks;
    // Asks the document each time, so the tester follows a change of corpus.
    hooks.corpus = [] { return zGetCorpusDocument()->GetCorpus(); };
    hooks.postMenuCommand = [this](int id) {
        if (m_pFrame) {
            // Menu commands go through the frame's event queue, and so take the same route as a
            // user's choice but run later, when events are handled.
            wxCommandEvent event(wxEVT_MENU, id);
            m_pFrame->GetEventHandler()->AddPendingEvent(event);
        }
    };
    hooks.pumpEvents = [this](int ms) {
        // Passes a function and not the pointer, since the frame can be destroyed while the
        // messages are being pumped.
        zFakeIdleProcessMessageLoopFor([this]() -> wxWindow* { return m_pFrame; }, static_cast<unsigned>(ms));
    };
    hooks.search = [](const std::wstring& query) { zRequestSearch(query); };
    hooks.openWordlist = [this](const std::vector<CText*>* texts) {
        // The tester never meets the message that there is nothing to count.
        CCorpus* corpus = zGetCorpusDocument()->GetCorpus();
        // A null list is passed on to the tool, while a list that is present but empty is dropped,
        // as is a call with an empty corpus.
        if (m_pFrame && corpus && corpus->GetNumTexts() > 0 && (!texts || !texts->empty()))
            m_pFrame->OpenWordlistTool(texts);
    };
    hooks.closeWordlists = [this] {
        // Runs from the last panel to the first, because closing one shifts those behind it. With
        // three panels i takes the values 2, 1 and 0; without a frame the count is 0 and nothing
        // runs.
        for (size_t i = m_pFrame ? m_pFrame->GetNumPanels() : 0; i-- > 0;)
            if (CTool* tool = m_pFrame->GetPanel(i); tool && tool->GetTypeName() == L"CPanelWordlist")
                m_pFrame->ClosePanel(tool);
    };
    // The crawler tabs drop the tester's downloads at once: a tab's own timer may come late
    // while many tabs are open (their ticks run one at a time).
    hooks.runEnded = [this] {
        for (size_t i = m_pFrame ? m_pFrame->GetNumPanels() : 0; i-- > 0;)
            if (auto* tab = dynamic_cast<CPanelSpider*>(m_pFrame->GetPanel(i)); tab && tab->GetSpider())
                tab->GetSpider()->DropTesterDownloads();
    };
    zCorpusMonkey().SetHooks(std::move(hooks));
    // Every file the tester writes lies in its own folder below the documents folder; the
    // template folders are a setting (none: the add-from-template actions do nothing).
    const std::wstring docs = GetDefaultAppDocumentsFolder();
    // Without a documents folder the tester's folder stays empty too, and is not made relative to
    // the working directory.
    const std::wstring own = docs.empty() ? std::wstring()
                                          : (std::filesystem::path(docs) / kCorpusMonkeyFolderName).wstring();
    zCorpusMonkey().SetFolders(own, zGetOptions()->GetString(L"/StressTest", L"CorpusTemplateFolder", L""));
    const std::wstring config =
        zStressTestConfigPath(m_Requests.sStressTestConfig, zGetUserConfigFolder().wstring());
    // The tester is allowed when running from the source tree or when either stress-test switch
    // was given.
    zCorpusMonkey().Init(config, zIsRunningFromSourceTree() || m_Requests.bStressTestStart ||
                                     m_Requests.bStressTestEnable);
}

void CCorpusApp::StartScripting()
{
    zcDebugInfo scope("OnInitOurLuaAPI");
    // Installed before the script state is set up and the registrar runs, so the network is in
    // place behind zcFetch from the first script.
    zInstallFetchHandler();
    // An existing state is reused and m_bLuaStarted then stays false; OnExit tests g_pLua as well
    // and closes the state in both cases.
    if (!g_pLua)
        m_bLuaStarted = zLuaInit();
    // A missing engine is not fatal: the program continues, but the script package is not
    // registered.
    if (!g_pLua) {
        moLogError("OnInit: the script engine did not start; scripts cannot run");
        return;
    }
    zRunScriptBindingRegistrar();
}

void CCorpusApp::RunScriptsAndTools()
{
    moLog("<App:LuaArgs:%d>", static_cast<int>(m_Requests.aLuaScripts.size()));
    for (const std::wstring& script : m_Requests.aLuaScripts) {
        zcDebugInfo scope("LuaArg");
        moLogN(L"ArgLuaExec:%ls{", script.c_str());
        // Unattended: a failure is a visible warning with the script's name and line.
        zsScriptRun run;
        run.sName = script;
        run.bInteractive = false;
        std::wstring error;
        // A failing script is logged and the loop goes on, so later scripts and the tools still
        // run.
        if (zRunScriptFile(run, script, error) != zLUA_OK)
            moLog(L"Lua error: %ls", error.c_str());
        zcLog::LogStr("}");
    }
    moLog("<App:ArgRunTool:%d>", static_cast<int>(m_Requests.aTools.size()));
    for (const std::wstring& tool : m_Requests.aTools) {
        zcDebugInfo scope("ArgRunTool");
        moLogN(L"ArgRunTool:%ls{", tool.c_str());
        // Runs the first plugin that is of the tool kind, bears exactly this name and has a
        // procedure, then stops. An unknown name, or no registry, runs nothing and leaves an empty
        // pair of braces in the log.
        for (int i = 0; g_pPluginRegistry && i < g_pPluginRegistry->GetNumPlugins(); ++i) {
            zsPlugin p;
            if (g_pPluginRegistry->GetPlugin(i, p) && p.nKind == zPLUGIN_KIND_TOOL && p.sName == tool && p.pfnProc) {
                g_pPluginRegistry->InvokePlugin(p);
                break;
            }
        }
        zcLog::LogStr("}");
    }
}

int CCorpusApp::OnExit()
{
    // The ordered shutdown; each step says its name first, so a hang or crash here is placed.
    zcDebugInfo scope("~App");
    zcLog::LogStr("~App");
    zcLog::LogStr("~App: Cleanup");
    m_pQuitWatch.reset();
    // The tester's hooks act on the frame and the corpus, so it is stopped before either is taken
    // down.
    zCorpusMonkey().Stop();
    if (m_pController) {
        zcDebugInfo cleanup("App_Cleanup");
        // A main window still open here (the event loop ended without closing it, as when an
        // error escaped it) goes before the corpus it shows: left to the toolkit's clean-up, it
        // went after and locked the freed corpus's signal (the program hung instead of ending).
        if (CCorpusFrame* frame = zGetFrame()) {
            zcLog::LogStr("~App: the main window was left open");
            // The first call only marks the window for deletion; the second deletes it at once,
            // since no event loop is left to do so.
            ScheduleForDestruction(frame);
            DeletePendingObjects();
        }
        // The frame's destroy handler may have called this already, so DoneView has to accept a
        // second call.
        m_pController->DoneView();
        // The document lets go of the corpus before DoneModel, so it is not left pointing at a
        // model that is being taken down.
        zGetCorpusDocument()->SetCorpus(nullptr);
        m_pController->DoneModel();
        zSetCorpusHost(nullptr);
        m_pController.reset();
    }
    zSetLinkedModeClient(nullptr);
    zcLog::LogStr("~App: ErrorReportSender");
    zErrReportSenderDone();
    zcLog::LogStr("~App: NewVersion");
    zCheckIfNewVersionDone();
    zcLog::LogStr("~App: SaveOptions");
    // Has to precede zConfigDone, while the configuration can still be written.
    SaveOptions();
    zcLog::LogStr("~App: UnregisterIO");
    // The corpus file type registered at start-up is removed while its registry still exists; the
    // registries go in the next step.
    if (g_pIORegistry)
        g_pIORegistry->Unregister(zZedraFileGUID());
    zIORegistriesDone();
    zPluginsDone();
    // The state start-up made for the script package.
    if (m_bLuaStarted || g_pLua)
        zLuaDone();
    zStopUserMessages();
    zcLog::LogStr("~App: Converters");
    zcLog::LogStr("~App: LanguageDB");
    zcLog::LogStr("~App: Font");
    zcLog::LogStr("~App: Unicode");
    zcLog::LogStr("~App: Unihan");
    zcLog::LogStr("~App: Loc");
    zLocalisationDone();
    zcLog::LogStr("~App: Config");
    zConfigDone();
    zcLog::LogStr("~App: CURL");
    if (zIsCURLInitialized())
        CURLDone();
    // Must happen while the object is alive: m_pAssertHandler deletes it later, with the
    // application object, and the registry would keep a dangling pointer.
    if (m_pAssertHandler)
        zcErrorHandlers::UnregisterAssertHandler(m_pAssertHandler.get());
    // Stays installed until nearly the end, so that a crash in the steps above is still caught.
    zRemoveCrashHandler();
    zcLog::LogStr("~App: Done!");
    return wxApp::OnExit();
}
