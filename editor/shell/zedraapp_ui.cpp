/*
 * Takes the program from the first step of start-up to the last clean-up. OnInit binds named
 * phases to a nested Startup object and lets a runner work through the phase list of the editor or
 * the reader. Phases hand results on through Startup's fields, the application object and global
 * paths, so their order matters. Afterwards the application deals with idle work, script shortcuts
 * and the end of the frame; OnRun picks the exit status, and OnExit and the destructor take the
 * services down. An unattended run follows the same path and then closes its own frame.
 */
#include "editor/shell/zedraapp_ui.h"
#include "Shared/dialogs/textinputview_ui.h"
#include "Shared/properties/propertiespanel_ui.h"

#include <algorithm>

#include "Shared/ai/aicontroller_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/editing/scriptruns.h"
#include "Shared/htmlview/browserkind.h"
#include "Shared/htmlview/webview/htmlwebkit_ui.h"

#include <wx/busyinfo.h>
#include <wx/config.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/snglinst.h>
#include <wx/splash.h>
#include <wx/stdpaths.h>

#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "Shared/app/quitwatch_ui.h"
#include "Shared/folders/appfolders.h"
#include "Shared/faultreport/crashhandler.h"
#include "Shared/faultreport/faultreport.h"
#include "Shared/fonts/fontcheck.h"
#include "Shared/fonts/usefonts.h"
#include "Shared/http/http.h"
#include "Shared/localisation/catalogs.h"
#include "Shared/messages/messagebox_ui.h"
#include "Shared/app/usermessages_ui.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "Shared/plugins/plugins.h"
#include "Shared/rayt/rayt.h"
#include "Shared/sorts/luasort.h"
#include "Shared/sorts/localesortconfig_ui.h"
#include "Shared/sorts/luasortscript_ui.h"
#include "Shared/sorts/welshsort.h"
#include "Shared/updatecheck/updatecheck.h"
#include "Shared/updatecheck/updatecheck_ui.h"
#include "Shared/usagelog/consent_ui.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/database/datasource.h"
#include "editor/database/odbc.h"
#include "editor/database/odbcprompt_ui.h"
#include "editor/database/doclock_ui.h"
#include "editor/formats/xpressiveimporter_ui.h"
#include "editor/server/clientio_ui.h"
#include "editor/control/namedinterfaces.h"
#include "editor/server/serverrpc.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/server/serverstart.h"
#include "editor/server/useraccounts_ui.h"
#include "quendle/server/servermanager.h"
#include "editor/formats/tbximporter_ui.h"
#include "editor/formats/csvexport_ui.h"
#include "editor/formats/cedictimporter_ui.h"
#include "editor/formats/csvimporter_ui.h"
#include "editor/formats/xmlexportdialogs_ui.h"
#include "editor/formats/xmlimporter_ui.h"
#include "editor/control/controller.h"
#include "editor/control/controllerwindows_ui.h"
#include "editor/shell/commandline.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/doctrust.h"
#include "editor/shell/registration.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/keyshortcuts.h"
#include "Shared/app/scriptbindinghook.h"
#include "editor/shell/placeholders.h"
#include "Shared/corpus/converters.h"
#include "Shared/corpus/searchoptions.h"
#include "Shared/stresstest/stresstests.h"
#include "Shared/spelling/checkermanager.h"
#include "editor/shell/powermode.h"
#include "editor/shell/programinfo.h"
#include "Shared/faultreport/reports.h"
#include "editor/shell/startupphases.h"
#include "editor/shell/stresstesthook.h"
#include "editor/control/userprefs.h"
#include "platform/configstore.h"
#include "platform/folders.h"
#include "platform/knownfolders.h"
#include "platform/power.h"
#include "platform/shellopen.h"
#include "quendle/base/assert.h"
#include "quendle/base/datetime.h"
#include "quendle/base/debug.h"
#include "quendle/base/environment.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/memory.h"
#include "quendle/base/thread.h"
#include "quendle/intl/languagedb.h"
#include "quendle/intl/unicodedb.h"
#include "quendle/io/ioregistry.h"
#include "quendle/io/pluginregistry.h"
#include "quendle/loc/locengine.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/sort/sortwindows.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"
#include "quendle/text/guid.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

// Created by the CommandLine phase. Until then the pointer to it is null, which is why OnRun tests
// it before reading a request.
struct ZedraApp::Requests
{
    zsStartupRequests cmd;
};

wxBEGIN_EVENT_TABLE(ZedraApp, wxApp)
    EVT_IDLE(ZedraApp::OnIdle)
wxEND_EVENT_TABLE()

namespace {

/// The database prompt, offering an SQLite file beside the open document's file.
bool SelectDataSource_ODBC(std::wstring& datasource)
{
    std::wstring documentPath, title;
    // The path is filled only when the open document is a Zedra file. For any other source it
    // stays empty and is passed on that way, next to the default documents folder.
    if (zcIO* io = zApp() ? zApp()->GetCurrentIO() : nullptr)
        if (io->GetDatasourceType() == zZedraFileGUID())
            documentPath = io->GetDatasource();
    if (g_pDoc && g_pDoc->GetDictionary() && g_pDoc->GetDictionary()->GetDatabaseName())
        title = g_pDoc->GetDictionary()->GetDatabaseName();
    return zAskODBCDatasource(wxTheApp ? wxTheApp->GetTopWindow() : nullptr,
                              zDefaultSQLiteFile(documentPath, GetDefaultAppDocumentsFolder(), title), datasource);
}

std::wstring PathJoin(const std::wstring& a, const std::wstring& b)
{
    // The / operator of std::filesystem drops the first part when the second is absolute: "/a"
    // with "b" gives "/a/b", but "/a" with "/b" gives "/b". The second part must therefore be
    // relative.
    return (fs::path(a) / fs::path(b)).wstring();
}

bool FolderExists(const std::wstring& p)
{
    std::error_code ec;
    // The error_code form does not throw for a failed look-up; a path that cannot be examined
    // counts as no folder.
    return fs::is_directory(p, ec);
}

void MakeFolder(const std::wstring& p)
{
    std::error_code ec;
    // Creates missing parent folders too. A failure is dropped here, so a caller that depends on
    // the folder has to test it afterwards, as Paths does for the log folder.
    fs::create_directories(p, ec);
}

zsReportFields ReportIdentity()
{
    zsReportFields f;
    f.sApp = zGetReportBuildName(zIsReader(), zGetProgramMajorVersion(), zIsRunningFromSourceTree(),
                                 zStressTestSystemEnabled(), zStressTestStartCount());
    f.sVersion = zGetProgramVersion();
    // The date is the moment of this call, so each report that asks for its identity gets its own
    // time.
    const zcDateTime now = zcDateTime::Now();
    f.sDate = zToUTF8(now.FormatISODate() + L" " + now.FormatISOTime());
    f.sOS = zToUTF8(zGetOSName(zGetOSVersion()));
    f.sBuildDate = std::string(zGetBuildDate()) + " " + zGetBuildTime();
    return f;
}

// The fixed part of this run's crash report, written by the fatal-signal handler as it is.
std::string CrashReportText(const std::wstring& guidText)
{
    // Built in full at start-up because a signal handler cannot safely allocate or format. That is
    // also why the date taken here is labelled as the start of the run and not as the time of a
    // crash.
    const zsReportFields f = ReportIdentity();
    std::string text = "Kind: Exception\n";
    text += "GUID: " + zToUTF8(guidText) + "\n";
    text += "Application: " + f.sApp + "\n";
    text += "Version: " + f.sVersion + "\n";
    text += "System: " + f.sOS + "\n";
    text += "Build date: " + f.sBuildDate + "\n";
    text += "Started: " + f.sDate + "\n";
    text += "Process: " + std::to_string(::getpid()) + "\n";
    return text;
}

void InstallCrashHandler()
{
    const std::wstring folder = zGetCrashReportsFolder();
    zGUID guid{};
    const std::wstring guidText = zCreateGUID(guid) ? zGUIDToString(guid) : std::wstring();
    // When no GUID could be made, the process ID names the file instead, and the GUID line of the
    // report stays blank.
    const std::wstring name = zCrashReportFileName(guidText.empty() ? std::to_wstring(::getpid()) : guidText);
    if (folder.empty() || !zInstallCrashHandler(PathJoin(folder, name), CrashReportText(guidText)))
        moLogError("The crash handler could not be installed (no crash-report folder)");
}

bool ReportConsent()
{
    // Without a stored choice the answer is false, so consent has to be given explicitly.
    return zGetOptions()->GetBool(L"/App", L"SendErrorReports", false);
}

#ifndef ZD_READER
/// Set when a lost database connection was given up: the run then ends with a failure status.
bool g_bDatabaseGivenUp = false;

/// Giving up a lost database connection: the open document is backed up and the program ends.
void GiveUpDatabase()
{
    // Read by OnRun after the main loop has ended, where it overrides the other exit statuses with
    // 3.
    g_bDatabaseGivenUp = true;
    if (CFrameWindow* frame = zGetFrame())
        frame->AutoBackup();
    if (wxTheApp)
        wxTheApp->ExitMainLoop();
}

/// After Save As into a new database made the first account: the accounts dialog with user
/// management on, again until at least one account exists.
void ShowAccountsForNewDatabase(zcDocument* doc)
{
    // A run without user interaction must not enter the loop below, because nobody could create
    // the account that ends it.
    if (!doc || !doc->GetUserManager() || zApp()->GetNoUserInteraction())
        return;
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    const wxSize frame = parent ? parent->GetSize() : wxSize(800, 600);
    do {
        // The dialog takes five sixths of the parent's size but at least 620 by 440: a parent of
        // 800 by 600 gives 666 by 500, and one of 600 by 400 gives the minimum. A new dialog is
        // built for each round.
        CDlgUsers dlg(doc, parent, wxSize(std::max(620, frame.x * 5 / 6), std::max(440, frame.y * 5 / 6)));
        dlg.ForceEnableUserManagement();
        dlg.ShowModal();
    } while (doc->GetUserManager()->GetNumUsers() == 0);
}
#endif

}  // namespace

ZedraApp::ZedraApp()
{
    zcDebugContext context(L"App::App");
    // Toolkit assertions would show their own dialog; ours go through the log.
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(5);
    // Fatal signals are caught by our own async-signal-safe handler (installed in OnInit once the
    // logs folder is known), not by the toolkit's, whose hook runs arbitrary code in the handler.
    zcTimers::SetTimerPeriod(1);
    // Marks the settings store as not open yet. Identity opens it, and TypingSettings and
    // WindowPlacement test the pointer before they read.
    g_pConfig = nullptr;
}

// Lives on OnInit's stack for one run of the phase list. The bound lambdas hold its address, so
// they must not be called after OnInit has returned; anything needed later is stored in m_App
// instead.
class ZedraApp::Startup
{
public:
    explicit Startup(ZedraApp& app) : m_App(app), m_bReader(zIsReader()) {}

    /// Gives every phase of the start-up list its work.
    void Bind(zcStartupRunner& runner);

private:
    void Identity();
    void Paths();
    void Log();
    void ErrorReports();
    void InstallerBlock();
    void Localisation();
    void TypingSettings();
    void Folders();
    void PowerStatus();
    void CommandLine();
    void AppOptions();
    void Splash();
    void Converters();
    void Registrations();
    void Lua();
    void InitChecker();
    void WindowPlacement();
    void CreateFrame();
    void UsageLog();
    void UsageLogStartLines();
    void CheckNewVersion();

    // Usable from the CommandLine phase on: it dereferences m_pRequests, which is null before
    // that.
    const zsStartupRequests& Requests() const { return m_App.m_pRequests->cmd; }
    // Depends on g_sLibDataPath, so it gives a useful path only after the Paths phase.
    std::wstring CharacterData() const { return PathJoin(g_sLibDataPath, L"CharacterDatabase"); }

    ZedraApp& m_App;
    const bool m_bReader;
    std::wstring m_sAppName;
    std::wstring m_sLogFolder;
    // Set by PowerStatus and used by CommandLine, which makes the final decision about the power
    // mode.
    bool m_bForceLowPower = false;
    zsWindowPlacement m_Placement;
    // Stays true when there is no settings store, so such a start opens maximized.
    bool m_bMaximized = true;
    // Not owned. UsageLog sets it and UsageLogStartLines uses it without a test, so the first must
    // have run before the second.
    zcImprovementProgram* m_pUsage = nullptr;
};

// Only stores work under phase names; nothing runs until OnInit hands the phase list to the
// runner. A name used here has to match the one in that list.
void ZedraApp::Startup::Bind(zcStartupRunner& runner)
{
    // Most phases cannot fail: their failures are logged and passed over where they happen.
    // `addWhen` binds a phase that runs only when its condition holds at its turn.
    auto addWhen = [&runner](const char* name, std::function<bool()> wanted, std::function<void()> work) {
        // The runner takes a string from each phase. These wrappers hand back an empty one
        // whatever the work did, so a phase bound this way cannot stop the start-up through its
        // result.
        auto run = [work = std::move(work)] {
            work();
            return std::string();
        };
        runner.Bind(name, std::move(run), std::move(wanted));
    };
    auto add = [&addWhen](const char* name, std::function<void()> work) { addWhen(name, {}, std::move(work)); };
    ZedraApp& app = m_App;
    // Phases that run only in some starts.
    const std::function<bool()> maximized = [this] { return m_bMaximized; };
    // The conditions are functions and not plain values because m_pRequests is still null while
    // Bind runs. They are worked out when the phase's turn comes, after the command line has been
    // parsed.
    const std::function<bool()> unattended = [this] { return Requests().bAutoExit; };
    const std::function<bool()> attended = [this] { return !Requests().bAutoExit; };
    const std::function<bool()> stressTestStart = [this] {
        return !Requests().bAutoExit && Requests().bStressTestStart;
    };
    const std::function<bool()> serverStart = [this] { return !Requests().bAutoExit && Requests().bServerStart; };
    add("Identity", [this] { Identity(); });
    add("Paths", [this] { Paths(); });
    add("Log", [this] { Log(); });
    add("ErrorReports", [this] { ErrorReports(); });
    add("Environment", [this] { zLogStartupEnvironment(m_bReader, zStressTestSystemEnabled()); });
    add("InstallerBlock", [this] { InstallerBlock(); });
    add("Localisation", [this] { Localisation(); });
    add("TypingSettings", [this] { TypingSettings(); });
    add("Folders", [this] { Folders(); });
    add("HTTP", [] {
        // A failure is only logged, and the fetch handler is installed either way.
        if (!CURLInit())
            zcLog::LogStr(">>> zCURLInit failed");
        zInstallFetchHandler();
    });
    add("PowerStatus", [this] { PowerStatus(); });
    add("CommandLine", [this] { CommandLine(); });
    add("AppOptions", [this] { AppOptions(); });
    add("Splash", [this] { Splash(); });
    add("Converters", [this] { Converters(); });
    // Only the character helper reads these tables: they are read after the start-up (OnInit) or
    // at the helper's first opening, never on the way to the first window.
    add("LoadUnihanDB", [this] { zSetCharacterDataSource(CharacterData(), !m_bReader); });
    add("FontInit", [] { moFontInit(); });
    // Read at the first language list or code look-up, not on the way to the first window.
    add("LangDB", [] { zSetLanguageDatabaseSource(PathJoin(g_sLibDataPath, L"LanguageRegistry")); });
    add("Plugins", [] { zPluginsInit(); });
    add("Registrations", [this] { Registrations(); });
    add("Lua", [this] { Lua(); });
    add("LoadOptions", [] {
        // Set before LoadOptions so that the table loader is already in place while the options
        // are read.
        zSetRAYTTableLoader(zLoadProgramRAYTTable);
        LoadOptions();
    });
    add("ServerManager", [] { zServerManagerInit(); });
    add("Controller", [&app] {
        zInstallControllerWindows();
        // The controller is created, initialised and given its preference properties before
        // zSetController publishes it, so other code cannot reach a half-prepared one.
        app.m_pController = std::make_unique<CController>();
        app.m_pController->ControllerInit(false);
        zOpenAIController_Init(GetDefaultAppDocumentsFolderStd() + L"/zdLogOpenAIOutput.txt");
        app.m_pController->InitUserPreferenceProperties(zGetOptions());
        zcLog::LogStr("<App:SetController>");
        zSetController(app.m_pController.get());
    });
    add("CorpusSearchProperties", [] { zRegisterCorpusSearchProperties(); });
    add("ErrReport", [] { zErrReportSenderStart(); });
    add("LoadUseFonts", [] { LoadUseFonts(); });
    add("InitChecker", [this] { InitChecker(); });
    add("StressTest", [this] {
        zSetStressRunRequest(zStressRunRequestFromCommandLine(Requests().sStressTestSeed, Requests().sStressTestActions,
                                                              Requests().sStressTestThreads,
                                                              Requests().sStressTestMinutes));
        // The second argument is true in a run from the source tree or when the command line asks
        // for stress tests, whether to start them or just to enable them.
        InitStressTestSystem(Requests().sStressTestConfig,
                             zIsRunningFromSourceTree() || Requests().bStressTestStart || Requests().bStressTestEnable);
    });
    add("Plugins_Load", [] { Plugins_LoadAll(); });
    add("WindowPlacement", [this] { WindowPlacement(); });
    // The no-user-interaction switch reached the core with the command line already.
    add("MessageBoxes", [] { zStartUserMessages(zApp()->GetNoUserInteraction()); });
    add("CreateFrame", [this] { CreateFrame(); });
    add("InitFrame", [&app] {
        // The controller was made before the frame existed, so it learns of the frame only now.
        if (app.m_pController)
            app.m_pController->SetFrame(app.m_pFrame);
        app.SetTopWindow(app.m_pFrame);
    });
    add("ShowFrame", [&app] { app.m_pFrame->Show(); });
    addWhen("MaximizeFrame", maximized, [&app] { app.m_pFrame->Maximize(); });
    add("QuitWatch", [&app] { app.m_pQuitWatch = std::make_unique<CQuitWatch>(); });
    add("UsageLog", [this] { UsageLog(); });
    add("UsageLogStartLines", [this] { UsageLogStartLines(); });
    add("Servers", [] { zZDServersInit(); });
    // Any failed request turns the status into 1. The value reaches the caller of the program in
    // unattended runs only; CloseForAutoExit can still replace it.
    add("CommandLineRequests", [&app] { app.m_nAutoExitStatus = app.RunCommandLineRequests() ? 0 : 1; });
    // An unattended run ends after the automatic exit: no update check, stress tests or server start.
    addWhen("AutoExit", unattended, [&app] { app.AutoExit(); });
    addWhen("CheckNewVersion", attended, [this] { CheckNewVersion(); });
    addWhen("StressTestsStart", stressTestStart, [] { zStressTestsStart(); });
    addWhen("ServerStart", serverStart, [] { zStartZedraServer(false); });
}

void ZedraApp::Startup::Identity()
{
    zcThreads::SetMainThread();
    m_sAppName = zFromUTF8(zGetProgramName());
    m_App.SetVendorName(zGetVendorName());
    m_App.SetAppName(m_sAppName);
    zApp()->SetAppName(m_sAppName);
    // The store is opened under the vendor and program names, so those have to be settled first.
    // Settings written under another name would not be found again.
    zConfigInit(zFromUTF8(zGetVendorName()), m_sAppName);
    ZASSERT(g_pConfig != nullptr);
}

// Derives the global folders from the place of the executable. Later phases build their paths from
// these globals, so this has to run before the catalogs, images or library data are looked up.
void ZedraApp::Startup::Paths()
{
    fs::path exe = zGetExecutablePath();
    // The toolkit's answer is used only when the platform call gives no path.
    if (exe.empty())
        exe = fs::path(wxStandardPaths::Get().GetExecutablePath().ToStdWstring());
    fs::path programFolder = exe.parent_path();
    m_sLogFolder = PathJoin(zGetLocalAppDataFolder().wstring(), m_sAppName);
    // MakeFolder reports nothing, so the folder is tested again below; if it still does not exist,
    // the log goes to the program folder.
    if (!m_sLogFolder.empty() && !FolderExists(m_sLogFolder))
        MakeFolder(m_sLogFolder);
    if (m_sLogFolder.empty() || !FolderExists(m_sLogFolder))
        m_sLogFolder = programFolder.wstring();
    // The reader may sit one level below the shared data. With the executable in /app/Reader and
    // the data in /app/Data, the program folder becomes /app. A Data folder beside the executable
    // wins over the one above it.
    if (m_bReader && !FolderExists(PathJoin(programFolder.wstring(), L"Data")) &&
        FolderExists(PathJoin(programFolder.parent_path().wstring(), L"Data")))
        programFolder = programFolder.parent_path();
    // Keeps the real path of the executable, even when the program folder was moved up one level
    // above.
    g_sAppPathFull = exe.wstring();
    g_sAppPath = programFolder.wstring();
    g_sExecPath = g_sAppPath;
    g_sDataPath = PathJoin(g_sAppPath, L"Data");
    g_sAppDataPath = PathJoin(g_sDataPath, m_bReader ? L"Reader" : L"Zedra");
    g_sLibDataPath = g_sDataPath;
    // A LibraryData folder next to the program folder takes precedence over Data for the library
    // tables; the other data paths are not affected.
    if (FolderExists(PathJoin(g_sAppPath, L"../LibraryData")))
        g_sLibDataPath = PathJoin(g_sAppPath, L"../LibraryData");
    if (m_bReader)
        g_bTreePCDATAUpgradeWarning = false;
}

void ZedraApp::Startup::Log()
{
    zInitEventGroups();
    // Uses the folder that Paths settled on, which may be the fallback.
    g_sLogFilename = PathJoin(m_sLogFolder, L"Log.txt");
    moLogInit(g_sLogFilename);
    zSetLogsFolder(m_sLogFolder);
    // InstallerBlock reads its setting from this configuration, so it has to be loaded before that
    // phase.
    zLoadAppConfig(PathJoin(g_sDataPath, L"AppConfig.txt"));
}

void ZedraApp::Startup::ErrorReports()
{
    // The consent setting comes first so that nothing is ever sent before the user allowed it.
    zGetOptions()->AddProperty(zTYPE_BOOL, L"/App", L"SendErrorReports", L"0",
                               L"Send reports of internal errors to the maker (no document text or user paths)");
    // The handler gets the program's services as callbacks: whether sending is allowed, who is
    // reporting, how to reach the GUI thread and how to send.
    zsReportActions actions;
    actions.consent = ReportConsent;
    actions.identity = ReportIdentity;
    actions.isGUIThread = [] { return wxIsMainThread(); };
    actions.postToGUI = [](std::function<void()> fn) {
        // False tells the caller that the call was not queued, which is the case when no
        // application object exists.
        if (!wxTheApp)
            return false;
        wxTheApp->CallAfter(std::move(fn));
        return true;
    };
    actions.stressTestsRunning = zStressTestsRunning;
    actions.stopStressTests = zStressTestsStop;
    actions.sendSoft = [](const std::string& url) {
        // The message stays up until the lambda ends and so covers the request. CURLInit is called
        // here as well, so a report does not depend on the HTTP phase having run.
        wxBusyInfo busy("Sending error report, please wait a few moments - you should then be able to continue working ...");
        if (CURLInit())
            zGetURL(zFromUTF8(url), nullptr, 30);
    };
    actions.openInBrowser = [](const std::string& url) { zShellExecuteW(zFromUTF8(url)); };
    // The application owns the handler while the error system holds only its address. The
    // destructor therefore unregisters it before the member is freed.
    m_App.m_pAssertHandler = std::make_unique<zcAssertHandlerApp>(std::move(actions));
    zcErrorHandlers::RegisterAssertHandler(m_App.m_pAssertHandler.get());
    InstallCrashHandler();
    zDetermineOSVersion();
    // Calls that other threads queue for the GUI thread wake the event loop instead of polling.
    zSetGUIPoster([](std::function<void()> fn) {
        // Without an application object the call is dropped, as there is no event loop left to run
        // it. The destructor replaces this poster with an empty one.
        if (wxTheApp)
            wxTheApp->CallAfter(std::move(fn));
    });
}

void ZedraApp::Startup::InstallerBlock()
{
    const std::wstring block = zGetAppConfig()->GetString(L"", L"BlockInstaller", L"");
    if (!block.empty()) {
        // Silences the toolkit's log messages while the checker is made; normal logging returns at
        // the end of this block.
        wxLogNull quiet;
        // The named lock is held for as long as this object lives. It is a member so that it lasts
        // for the whole run, and the destructor releases it.
        m_App.m_pInstallerBlock = std::make_unique<wxSingleInstanceChecker>(block, wxString());
    }
}

void ZedraApp::Startup::Localisation()
{
    g_sCatalogFolder = PathJoin(g_sDataPath, L"Catalogs") + L"/";
    // A folder that is already set is kept. If there is no documents folder the path stays empty
    // and nothing is created.
    if (g_sCatalogFolderUser.empty()) {
        const std::wstring docs = zGetUserDocumentsFolder();
        if (!docs.empty()) {
            g_sCatalogFolderUser = PathJoin(PathJoin(docs, m_sAppName), L"LocalisationCatalogs");
            MakeFolder(g_sCatalogFolderUser);
        }
    }
    moLog(L"CatalogFolderUser:%ls", g_sCatalogFolderUser.c_str());
    zLocalisationInit();
    zLocalisationLoadSettings();
    // The catalogs have to be loaded before the first translation is looked up, which is the
    // application's display name below.
    zLocalisationLoadCatalogs(g_LocEngine);
    g_sAppName = g_LocEngine.FindTranslation("APPLICATION_NAME");
    // A result that is empty or equal to the key means there is no translation, and the program's
    // own name is used instead.
    if (g_sAppName.empty() || g_sAppName == L"APPLICATION_NAME")
        g_sAppName = m_sAppName;
}

void ZedraApp::Startup::TypingSettings()
{
    if (!g_pConfig)
        return;
    // Read changes v only when the key exists and its result guards each assignment, so a missing
    // setting leaves the global at its default.
    long v = 0;
    if (g_pConfig->Read("/Settings/TildeMethod", &v))
        g_nTildeMethod = static_cast<int>(v);
    if (g_pConfig->Read("/Settings/TildeStyle", &v))
        g_nTildeStyle = static_cast<int>(v);
    moLog("Tilde settings: %d %d", g_nTildeMethod, g_nTildeStyle);
}

void ZedraApp::Startup::Folders()
{
    const std::wstring documents = GetDefaultAppDocumentsFolder();
    if (!documents.empty()) {
        MakeFolder(documents);
        // The reader changes no documents and so gets no backup folder.
        if (!m_bReader)
            MakeFolder(PathJoin(documents, L"Backups"));
    }
}

void ZedraApp::Startup::PowerStatus()
{
    zcLog::LogStr("PowerStatus init check");
    g_PowerStatus.CheckSystemPowerStatus();
    // The property is registered with its default before it is read. The value is only remembered
    // here, because the command line also has a say and is parsed later.
    zGetOptions()->AddProperty(zTYPE_BOOL, L"/App", L"ForceLowPowerMode", L"OFF", L"Force lowpower mode always?");
    m_bForceLowPower = zGetOptions()->GetBool(L"/App", L"ForceLowPowerMode", false);
    moLog(L"PowerStatus: %ls", g_PowerStatus.GetStatusText().c_str());
    zcLog::LogStr("PowerStatus init check done");
}

void ZedraApp::Startup::CommandLine()
{
    m_App.m_pRequests = std::make_unique<ZedraApp::Requests>();
    std::vector<std::wstring> args;
    for (int i = 0; i < m_App.argc; ++i)
        args.push_back(m_App.argv[i].ToStdWstring());
    // These actions are handed to the parser so that it can apply them while it reads the
    // arguments. Message boxes, the usage question and the update check later depend on the
    // no-user-interaction mode.
    zsCommandLineActions now;
    now.onNoUserInteraction = [] { zApp()->SetNoUserInteraction(true); };
    now.onServerSetting = [](const std::wstring& s) { zParseCommandLineServerSetting(s); };
    m_App.m_pRequests->cmd = zParseCommandLine(args, m_bReader, now);
    // Three sources are weighed together: the request on the command line, the stored option that
    // forces the mode, and the power status found earlier.
    zStartInPowerMode(zDecideLowPowerAtStartup(Requests().WantsLowPower(), m_bForceLowPower, g_PowerStatus));
}

void ZedraApp::Startup::AppOptions()
{
    // The HTML views' kind is chosen once, before any view exists.
    zSetHtmlProgram(m_bReader ? zHTMLPROGRAM_READER : zHTMLPROGRAM_EDITOR);
    zRegisterWebViewKind();
    zInitWebLayoutEngineSelection();
    zGetOptions()->AddProperty(zTYPE_BOOL, L"/App", L"DeveloperTools", L"0",
                               L"Enable mostly internal-use developer options, such as GUID generator [Restart of application may be required]");
    zGetOptions()->AddProperty(zTYPE_BOOL, L"/App", L"Experimental", L"0",
                               L"Enable limited in-development functionality that may still be unstable (USE WITH CAUTION! MAKE BACKUPS); such functionality will be labelled as experimental where it appears [Restart of application may be required]");
}

void ZedraApp::Startup::Splash()
{
    // Runs even when no splash screen is wanted, because images loaded later need the handlers
    // too.
    wxInitAllImageHandlers();
    zGetOptions()->AddProperty(zTYPE_BOOL, L"/App", L"NoSplash", L"0",
                               L"If on, disables displaying of the splash screen on application startup");
    // A start with a document or a tool on the command line goes without the splash screen,
    // whatever the option says.
    const bool noSplash = zGetOptions()->GetBool(L"/App", L"NoSplash", false) || !Requests().sDocument.empty() ||
                          !Requests().aTools.empty();
    zcLog::LogStr("A");
    if (!noSplash) {
        wxImage image;
        const std::wstring splash = PathJoin(g_sAppDataPath, L"Images/Splash.png");
        // The file is tested first, so a missing image passes silently instead of as a failed
        // load.
        if (wxFileExists(splash) && image.LoadFile(splash, wxBITMAP_TYPE_PNG)) {
            // The pointer is not kept: with the timeout style the splash window closes and
            // destroys itself.
            new wxSplashScreen(wxBitmap(image), wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT,
                               zIsRunningFromSourceTree() ? 50 : 350, nullptr, wxID_ANY, wxDefaultPosition,
                               wxDefaultSize, wxSIMPLE_BORDER | wxSTAY_ON_TOP);
            zcLog::LogStr("B");
            // Lets the splash window paint now; the phases that follow keep this thread busy and
            // would leave it blank.
            wxSafeYield();
            zcLog::LogStr("C");
        }
    }
    zcLog::LogStr("D");
}

void ZedraApp::Startup::Converters()
{
    const std::wstring xpdf = PathJoin(g_sLibDataPath, L"PDFConversion/Xpdf");
    // Without the folder the path stays empty and the PDF converter is skipped. The general
    // converter set-up below runs in either case.
    const std::wstring converter = FolderExists(xpdf) ? PathJoin(xpdf, L"pdftotext") : std::wstring();
    if (!converter.empty() && wxFileExists(converter)) {
        moLog(L"Xpdf present, initializing PDF converter with path: %ls", converter.c_str());
        zInitPDFConverter(converter);
    }
    zConvertersInit();
}

void ZedraApp::Startup::Registrations()
{
    zcDebugInfo scope("ZedraApp::Register_SortPlugins");
    zcLog::LogStr("ZedraApp::Register_SortPlugins");
    zIORegistriesInit();
    zRegisterWelshSort();
    zRegisterLocaleSort();
    zInstallLocaleSortConfigurer();
    zInstallLuaSortScriptEditor();
    zInstallPropertyListRows();
    zInstallTextInputView();
    zRegisterLuaSort();
    // Collects the functions that ask the user for a data source, so that the registration at the
    // end receives them in one piece. The reader's build leaves out the assignments in the
    // conditional block below.
    zsDataSourceSelectors selectors;
    selectors.pXMLImporter = &SelectDataSource_XMLImporter;
    selectors.pXLIFFImporter = &SelectDataSource_XLIFFImporter;
    selectors.pTMXImporter = &SelectDataSource_TMXImporter;
    selectors.pTBXImporter = &SelectDataSource_TBXImporter;
    selectors.pTBXImporterIATE = &SelectDataSource_TBXImporter_IATE;
    selectors.pTBXFactory = &AllocateIO_TBXImporter;
    selectors.pTBXFactoryIATE = &AllocateIO_TBXImporter_IATE;
    selectors.pExportCSV = &SelectDataSource_ExportCSV;
    selectors.pCEDICT = &SelectDataSource_CEDICT;
    selectors.pXMLImportOptions = &XMLImportOptions;
#ifndef ZD_READER
    selectors.pCSVImporter = &SelectDataSource_CSV;
    selectors.pExcelImporter = &SelectDataSource_Excel;
    selectors.pODBC = &SelectDataSource_ODBC;
    selectors.pClient = &zSelectDatasource_ZDClient;
    zInstallClientWindows();
    // Gives false when there is no frame, so a request to save is not taken as done.
    zSetServerDocumentSaver([] { return zGetFrame() && zGetFrame()->Save(); });
    {
        // The actions look up the frame and the selected section at each call and keep no
        // pointers, so they stay valid when windows come and go. Without a frame, document or
        // section they do nothing.
        zsLinkedModeActions linked;
        linked.addExample = [](const std::wstring& xml) {
            if (CFrameWindow* frame = zGetFrame(); frame && g_pDoc)
                if (CSectionWindow* section = frame->GetSelectedSectionWindow())
                    section->AddExampleFromXML(xml);
        };
        linked.newEntry = [](const std::wstring& text, bool noDialog) {
            CFrameWindow* frame = zGetFrame();
            CSectionWindow* section = frame && g_pDoc ? frame->GetSelectedSectionWindow() : nullptr;
            if (!section)
                return;
            // The mode is saved and put back and not simply switched off, so a run that was
            // already without user interaction stays that way after the entry is made.
            const bool quiet = zApp()->GetNoUserInteraction();
            if (noDialog)
                zApp()->SetNoUserInteraction(true);
            section->NewEntryFromText(text);
            zApp()->SetNoUserInteraction(quiet);
        };
        linked.fetchCommand = [](std::wstring& command, std::wstring& parameter) {
            return zGetLinkedModeQueue().Fetch(command, parameter);
        };
        zSetLinkedModeActions(linked);
    }
    zSetODBCCredentialsPrompt(&zAskODBCCredentials);
    zSetODBCLogonPrompt(&zAskODBCLogon);
    zSetODBCReconnectWait(&zShowODBCReconnectWait);
    zSetODBCDocLockWait(&zShowDocLockWait);
    zSetODBCRelogon(&zAskODBCRelogon);
    zSetODBCLoadProgress(&zNewODBCLoadProgress);
    zSetODBCGiveUp(&GiveUpDatabase);
    zSetODBCAccountsDialog(&ShowAccountsForNewDatabase);
    zInstallCSVImportWindows();
    zInstallXMLExportWindows();
#endif
    // Comes after the selectors have been filled in; an assignment below this call would not be
    // part of what is registered here.
    zRegisterDataSourcesAndExporters(selectors);
    zInstallDocumentTrust();
}

void ZedraApp::Startup::Lua()
{
    zcDebugInfo scope("ZedraApp::OnInitOurLuaAPI");
    zLuaInit();
    // Runs after zLuaInit, so that Lua is ready when the script bindings are registered.
    zRunScriptBindingRegistrar();
}

void ZedraApp::Startup::InitChecker()
{
    zcLog::LogStr("INIT SPELLCHECKER/CHECKER EXTENSIONS");
    const std::wstring docs = zGetUserDocumentsFolder();
    // Without a documents folder there is no place for the user's own plug-ins, so only the system
    // dictionaries are scanned and the search for external tools is left out.
    if (docs.empty()) {
        for (const std::wstring& folder : zcCheckerManager::GetSystemDictionaryFolders())
            g_CheckerManager.ScanForInstalledCheckers(folder);
        return;
    }
    const std::wstring plugins = PathJoin(PathJoin(docs, zApp()->GetAppName()), L"Plugins");
    const std::wstring spell = PathJoin(plugins, L"Spell");
    if (FolderExists(spell)) {
        moLog(L"Scan for installed checkers:%ls", spell.c_str());
        const int found = g_CheckerManager.ScanForInstalledCheckers(spell);
        moLog(L"Scan for installed checkers:%ls:DONE (%d found)", spell.c_str(), found);
    } else {
        moLog(L"Scan for installed checkers:%ls - folder not found (this is typically normal)", spell.c_str());
    }
    // The system's dictionaries come after the user's own, which win for a name in both.
    for (const std::wstring& folder : zcCheckerManager::GetSystemDictionaryFolders()) {
        const int found = g_CheckerManager.ScanForInstalledCheckers(folder);
        moLog(L"Scan for installed checkers:%ls:DONE (%d found)", folder.c_str(), found);
    }
    const std::wstring tools = PathJoin(plugins, L"xsltproc");
    // Both tools are looked for with the same plug-in folder as the starting point, and each
    // result is stored under the tool's name.
    for (const wchar_t* tool : {L"xsltproc", L"xmllint"})
        g_ExternalTools[tool] = zAutoSearchForTool(tools, tool, true);
    for (const auto& [name, path] : g_ExternalTools.GetPaths())
        moLog(L"ExternalTool[optional]:%ls=>%ls", name.c_str(), path.c_str());
}

void ZedraApp::Startup::WindowPlacement()
{
    if (g_pConfig) {
        long v = 0;
        g_pConfig->Read("/Window/maximized", &m_bMaximized, true);
        // As with the other three values, a key that is missing leaves the default of m_Placement
        // in place.
        if (g_pConfig->Read("/Window/x", &v))
            m_Placement.x = static_cast<int>(v);
        if (g_pConfig->Read("/Window/y", &v))
            m_Placement.y = static_cast<int>(v);
        if (g_pConfig->Read("/Window/width", &v))
            m_Placement.width = static_cast<int>(v);
        if (g_pConfig->Read("/Window/height", &v))
            m_Placement.height = static_cast<int>(v);
    }
    moLog("Window settings: %s (%d %d, %d %d)", m_bMaximized ? "Maximized" : "Not maximized", m_Placement.x,
          m_Placement.y, m_Placement.width, m_Placement.height);
    // Stored values can come from a larger or since removed display, so they are fitted to the
    // usable area of the present one before the frame is made.
    const wxRect work = wxGetClientDisplayRect();
    m_Placement = zFitWindowPlacement(m_Placement, work.GetWidth(), work.GetHeight());
}

void ZedraApp::Startup::CreateFrame()
{
    const zsWindowPlacement& p = m_Placement;
    // A document named on the command line takes the start page's place at once.
    const std::wstring& document = Requests().sDocument;
    // A plug-in file on the command line is installed and not opened as a document, so the start
    // page is still needed in that case.
    const bool startPage = document.empty() || zIsPluginArgument(document);
    m_App.m_pFrame = new CFrameWindow(g_sAppName, wxPoint(p.x, p.y), wxSize(p.width, p.height), startPage);
    // The frame is deleted by the toolkit and not by this class. The destroy event is what resets
    // m_pFrame, and the tests of that pointer elsewhere rely on it.
    m_App.m_pFrame->Bind(wxEVT_DESTROY, &ZedraApp::OnFrameDestroyed, &m_App);
}

void ZedraApp::Startup::UsageLog()
{
    const fs::path usageFolder = zGetLocalAppDataFolder() / m_sAppName;
    MakeFolder(usageFolder.wstring());
    const std::wstring usagePath = (usageFolder / "UsageLog.txt").wstring();
    moLog(L"<App:ImprovementProgram:Init:%ls>", usagePath.c_str());
    // The question is installed only when somebody can answer it, and before Init so that it is in
    // place by then.
    if (!zApp()->GetNoUserInteraction())
        zInstallUsageLogConsentQuestion();
    m_pUsage = zGetImprovementProgram();
    m_pUsage->Init(zFromUTF8(zGetVendorName()), L"Common", usagePath);
    // Tells the destructor that there is a log to finish; a start-up that ended earlier must not
    // write the closing line.
    m_App.m_bUsageLogStarted = true;
}

void ZedraApp::Startup::UsageLogStartLines()
{
    const zcDateTime now = zcDateTime::Now();
    m_pUsage->Log(("info,App," + std::string(m_App.GetAppName().utf8_str())).c_str());
    m_pUsage->Log((std::string("info,AppVersion,") + zGetProgramVersion()).c_str());
    m_pUsage->Log(("info,Date," + zToUTF8(now.FormatISODate())).c_str());
    m_pUsage->Log(("info,Time," + zToUTF8(now.FormatISOTime())).c_str());
    m_pUsage->Log(("info,OS," + zToUTF8(zGetOSName(zGetOSVersion()))).c_str());
    moLog("ImprovementProgram: %s", m_pUsage->GetParticipate() ? "On" : "Off");
}

void ZedraApp::Startup::CheckNewVersion()
{
    // No quiet opening runs at this point, so the mode alone says whether a user is there.
    if (zApp()->GetNoUserInteraction())
        return;
    zCheckIfNewVersionHelper(zUpdateCheckProductName(zGetProgramMajorVersion()), zFromUTF8(zGetProgramVersion()), zGetUpdateCheckEndpoint());
}

bool ZedraApp::OnInit()
{
    // The runner's whole-run stop-watch starts first.
    zcStartupRunner runner;
    zcDebugContext appContext(L"App_OnInit");
    // The reader changes no document: every edit request is refused, whatever a window offers.
    zSetEditGateClosed(zIsReader());
    Startup startup(*this);
    // Both objects are locals and the work refers to startup, so binding and running have to
    // happen within this call.
    startup.Bind(runner);
    // Returning false makes the toolkit end the program without entering the main loop or calling
    // OnExit. The destructor still runs, so it has to cope with services that were not started.
    if (!runner.Run(zGetStartupPhases(zIsReader())))
        return false;
    // An unattended run closes right after start-up: only a run that stays marks its readiness.
    m_bReadyToMark = !m_pRequests->cmd.bAutoExit;
    // The character data is read by its first user (the character helper, a character report),
    // not after every start: most runs never need it.
    if (m_pRequests->cmd.bAutoExit)
        CallAfter([this] { CloseForAutoExit(); });
    // The close queued above waits for the event loop, so the program passes through OnRun, where
    // the status of an unattended run is chosen.
    return true;
}

// Opens the document first, then runs the scripts and then the tools, so that scripts and tools
// find the document open. A failure does not stop the rest; it only makes the result false.
bool ZedraApp::RunCommandLineRequests()
{
    const zsStartupRequests& cmd = m_pRequests->cmd;
    bool ok = true;
    if (!cmd.sDocument.empty()) {
        // The argument goes through zRedactArgument before it is logged, so the line need not show
        // it as it was typed.
        moLog(L"Open(%ls)", zRedactArgument(cmd.sDocument).c_str());
        zcLog::LogStr("{");
        {
            zcLogIndentHelper indent;
            if (zIsPluginArgument(cmd.sDocument)) {
                ok = InstallPluginArgument(cmd.sDocument);
            } else {
                // OpenDocument's own answer is not enough: the opening counts as a success only if
                // there is a current document afterwards.
                ok = m_pFrame && m_pFrame->OpenDocument(cmd.sDocument, false, true) && g_pDoc;
                if (m_pFrame && !g_pDoc && !m_pFrame->GetStartPage())
                    m_pFrame->ShowStartPage();  // nothing opened: the frame is not left empty
            }
        }
        zcLog::LogStr("}");
    }
    moLog("<App:LuaArgs:%d>", static_cast<int>(cmd.aLuaScripts.size()));
    for (const std::wstring& script : cmd.aLuaScripts) {
        zcDebugInfo scope("LuaArg");
        moLogN(L"ArgLuaExec:%ls{", script.c_str());
        // Unattended: a failure is a visible warning (logged in no-user-interaction mode).
        zsScriptRun run;
        run.sName = script;
        run.bInteractive = false;
        std::wstring error;
        if (zRunScriptFile(run, script, error) != zLUA_OK)
            ok = false;
        zcLog::LogStr("}end-script");
    }
    moLog("<App:ArgRunTool:%d>", static_cast<int>(cmd.aTools.size()));
    for (const std::wstring& tool : cmd.aTools) {
        zcDebugInfo scope("ArgRunTool");
        moLogN(L"ArgRunTool:%ls{", tool.c_str());
        bool ran = false;
        // Without a registry the loop is not entered, and the tool counts as not run.
        for (int i = 0; g_pPluginRegistry && i < g_pPluginRegistry->GetNumPlugins(); ++i) {
            zsPlugin p;
            if (!g_pPluginRegistry->GetPlugin(i, p))
                continue;
            // The first tool plug-in with exactly this name is invoked and ends the search. Other
            // kinds of plug-in with the same name are passed over.
            if (p.nKind == zPLUGIN_KIND_TOOL && p.sName == tool && p.pfnProc) {
                ran = g_pPluginRegistry->InvokePlugin(p);
                break;
            }
        }
        // An unknown name and a tool that reports failure are treated alike; either makes an
        // unattended run end with status 1.
        if (!ran)
            ok = false;
        zcLog::LogStr("}");
    }
    return ok;
}

bool ZedraApp::InstallPluginArgument(const std::wstring& path)
{
    if (zIsReader()) {
        moLog("Plug-ins are installed by the editor only");
        return false;
    }
    // Installing runs code of the file's maker in every later run: only a user may agree to it.
    if (zApp()->GetNoUserInteraction()) {
        moLogError("Plugin_Install refused: no user to confirm the installation");
        return false;
    }
    return Plugin_Install(path);
}

void ZedraApp::AutoExit()
{
    // The main loop is not running yet, so events are pumped by hand. 25 rounds with a pause of 10
    // ms give queued calls and idle handlers at least a quarter of a second before the frame is
    // closed.
    for (int round = 0; round < 25; ++round) {
        ProcessPendingEvents();
        zcSleep::MilliSleep(10);
        if (m_pFrame) {
            wxSafeYield(m_pFrame, false);
            // Tested again because the yield handles events, and one of them may have destroyed
            // the frame and reset the pointer.
            if (m_pFrame) {
                wxIdleEvent idle;
                m_pFrame->SendIdleEvents(idle);
            }
        }
    }
    // The frame is closed right after start-up returns, through the normal close path, so that
    // shutdown releases every service and the options reach the store.
    moLog("AutoExit: status %d", m_nAutoExitStatus);
}

void ZedraApp::CloseForAutoExit()
{
    if (m_pFrame) {
        m_pFrame->Close(true);
        // A frame that is gone or waiting for deletion needs nothing more: by default the toolkit
        // ends the main loop when the last top-level window goes.
        if (!m_pFrame || IsScheduledForDestruction(m_pFrame))
            return;
        // The frame kept its document (for example its unsaved changes could not be written to a
        // recovery copy). Nobody is there to decide, so the run ends without touching any file,
        // reporting the failure instead of waiting for ever.
        m_nAutoExitStatus = kAutoExitCloseRefused;
        moLogError("AutoExit: the main window refused to close: the open document could not be dropped safely "
                   "(see above); its files are left as they were; exit status %d",
                   m_nAutoExitStatus);
    }
    // Reached when there was no frame to close or when the frame stayed open. In both cases no
    // window's end would stop the loop.
    ExitMainLoop();
}

// The exit status is chosen in a fixed order: 3 after a database connection was given up, then the
// status of an unattended run, then the toolkit's own result. A script failure in an unattended
// run thus gives 1, but 3 if the database was lost as well.
int ZedraApp::OnRun()
{
    const int rc = wxApp::OnRun();
#ifndef ZD_READER
    if (g_bDatabaseGivenUp)
        return 3;
#endif
    return m_pRequests && m_pRequests->cmd.bAutoExit ? m_nAutoExitStatus : rc;
}

void ZedraApp::OnFrameDestroyed(wxWindowDestroyEvent& event)
{
    // Destroy events of child windows travel up to the frame's handler too, so the pointer is
    // reset only when the event is about the frame itself.
    if (event.GetEventObject() == m_pFrame)
        m_pFrame = nullptr;
    event.Skip();
}

void ZedraApp::OnIdle(wxIdleEvent& event)
{
    zcDebugInfo scope("i");
    // Server threads queue their GUI calls with zPostToGUI, which wakes the loop; no polling.
    zServerUpdateTest();
    // Marked once per run, at the first idle moment when the frame is visible and no HTML view is
    // still loading. Unattended runs do not set the flag and so write no such line.
    if (m_bReadyToMark && m_pFrame && m_pFrame->IsShown() && CHtmlProvider::GetNumViewsLoading() == 0) {
        // What a user sees is all there: the start-up benchmark stops its clock here.
        m_bReadyToMark = false;
        moLog("<App:Ready>");
    }
    // Lets the toolkit's own idle handling go on after this one.
    event.Skip();
}

bool ZedraApp::ProcessIdle()
{
    // True asks for another round of idle processing. The stress test tick gets its turn only when
    // the toolkit has no idle work left.
    if (wxApp::ProcessIdle())
        return true;
    return zStressTestWindowIdleTick();
}

// The toolkit calls this for events before their normal handlers. A result of -1 lets the event go
// on as usual, and 1 marks it as handled so that it goes no further.
int ZedraApp::FilterEvent(wxEvent& event)
{
    const wxEventType t = event.GetEventType();
    const bool keyDown = t == wxEVT_KEY_DOWN;
    // Key, focus and mouse events count as activity. So does any other event that arrives while
    // the active loop is yielding, which keeps a long task with yields from looking idle.
    if (keyDown || t == wxEVT_SET_FOCUS || t == wxEVT_KILL_FOCUS || t == wxEVT_MOTION || t == wxEVT_LEFT_DOWN ||
        t == wxEVT_RIGHT_DOWN || t == wxEVT_MIDDLE_DOWN) {
        zApp()->SetLastActivity();
    } else if (wxEventLoopBase* loop = wxEventLoopBase::GetActive(); loop && loop->IsYielding()) {
        zApp()->SetLastActivity();
    }
    // Everything but a key press ends here. The cast to wxKeyEvent below depends on this test.
    if (!keyDown)
        return -1;
    zcDebugInfo scope("AppFE");
    const wxKeyEvent& key = static_cast<const wxKeyEvent&>(event);
    const auto script = zFindLuaShortcut(g_Options.m_aKeyboardShortcuts, key.GetKeyCode(), key.ControlDown(),
                                         key.AltDown(), key.ShiftDown());
    if (!script)
        return -1;
    zcEntry* entry = nullptr;
    zcNode* node = nullptr;
    zcZedraAppContext* ctx = zZedraApp();
    // An index of -1 or one past the list means no usable selection; the script then runs with a
    // null entry and a null node.
    if (ctx->nSelectedSection >= 0 && ctx->nSelectedSection < static_cast<int>(ctx->aSections.size())) {
        const zcSection& s = ctx->aSections[ctx->nSelectedSection];
        // The cast gives null when the selected object is not an entry, and the script is still
        // run.
        entry = dynamic_cast<zcEntry*>(s.pSelectedEntry);
        // With no node selected inside the entry, the entry itself serves as the node.
        node = s.pSelectedNode ? s.pSelectedNode : s.pSelectedEntry;
    }
    zRunLuaShortcut(*script, entry, node);
    return 1;
}

// Takes down what has to go while the toolkit still works; the rest waits for the destructor. It
// does not run when OnInit returned false.
int ZedraApp::OnExit()
{
    zcDebugInfo scope("ZedraApp::OnExit");
    zcLog::LogStr("ZedraApp::OnExit");
    zStopUserMessages();
    m_pQuitWatch.reset();
    // The plug-ins are unloaded here, ahead of zPluginsDone in the destructor, which ends the
    // plug-in system itself.
    if (!zIsReader()) {
        g_CheckerManager.DestroyCheckers();
        Done_Xpressive();
        Plugins_Unload();
    }
    return wxApp::OnExit();
}

// Releases the remaining services, also after a start-up that broke off, hence the tests for the
// usage log, the controller and the assertion handler. The log is closed near the end so that the
// steps before it can still write to it.
ZedraApp::~ZedraApp()
{
    const bool reader = zIsReader();
    zcDebugContext appContext(L"~App");
    zcLog::LogStr("~App");
    {
        zcDebugContext cleanup(L"App_Cleanup");
        zcLog::LogStr("App_Cleanup");
        if (!reader) {
            zZDServersDone();
            // The flag is set at the end of the UsageLog phase, so the closing line is written
            // only to a log that was started.
            if (m_bUsageLogStarted) {
                zGetImprovementProgram()->Log("fin");
                zGetImprovementProgram()->Done(!zStressTestsRunning());
            }
        }
    }
    if (m_pController) {
        // The global pointer is cleared first, so that nothing finds the controller while it is
        // being shut down and freed.
        zSetController(nullptr);
        zOpenAIController_Done();
        m_pController->ControllerDone();
        m_pController.reset();
    }
    m_pInstallerBlock.reset();
    zCheckIfNewVersionDone();
    zErrReportSenderDone();
    if (!reader)
        zServerManagerDone();
    // Has to come before zConfigDone below, which closes the settings store.
    SaveOptions();
    {
        zcDebugInfo scope("ZedraApp::Unregister_SortPlugins");
        zcLog::LogStr("ZedraApp::Unregister_SortPlugins");
        // The Lua sort is withdrawn before zLuaDone ends the Lua system it depends on.
        zUnregisterLuaSort();
        zSetLuaSortScriptEditor(nullptr);
        zUnregisterWelshSort();
    }
    zUnregisterDataSourcesAndExporters();
    zIORegistriesDone();
    zPluginsDone();
    zDoneLanguageDatabase();
    moFontDone();
    if (!reader)
        UnloadUnicodeDB();
    UnloadUnihanDB();
    if (!reader)
        zConvertersDone();
    zLocalisationDone();
    zLuaDone();
    zConfigDone();
    zcLog::LogStr("~App: DoneCURL");
    CURLDone();
    // Removes the poster set in ErrorReports, so that no later call is sent to an application
    // object on its way out.
    zSetGUIPoster({});
    // The pointer is null if start-up ended before ErrorReports. Otherwise the handler has to be
    // withdrawn here, before the member that owns it is destroyed.
    if (m_pAssertHandler)
        zcErrorHandlers::UnregisterAssertHandler(m_pAssertHandler.get());
    moLogDone();
    zcTimers::DoneTimerPeriod();
}
