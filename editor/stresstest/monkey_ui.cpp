// The editor's stress tester: the tick, the actions on the live editor, the run's document, its
// checks and report, the modal-dialog answers, and the Tools-menu entries.
#include "editor/stresstest/monkey_ui.h"

#include <unistd.h>

#include <wx/app.h>
#include <wx/modalhook.h>
#include <wx/choicdlg.h>
#include <wx/msgdlg.h>
#include <wx/textentry.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "Shared/controls/textctrl_ui.h"
#include "Shared/folders/appfolders.h"
#include "Shared/options/options.h"
#include "Shared/plugins/plugins.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "Shared/stresstest/consistency.h"
#include "Shared/stresstest/newdictionary.h"
#include "Shared/testdata/testdata.h"
#include "editor/entry/attributepanel_ui.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/entry/nodemenu.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/registration.h"
#include "editor/stresstest/actionbodies.h"
#include "editor/stresstest/menucommands.h"
#include "editor/stresstest/monkeyrun_ui.h"
#include "editor/stresstest/saveasreopen.h"
#include "Shared/stresstest/stresstests.h"
#include "platform/shellopen.h"
#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "Shared/recent/datasourcetext.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/text/guid.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace
{

// ---- the run's state on the window side -------------------------------------------------------

// Hard assertions raised while a run lasts (on any thread).
class CRunAssertHandler : public zcAssertHandler
{
public:
    void OnAssert(const char* file, int line, const char* message, const wchar_t*) override
    {
        const std::string text = std::string(message ? message : "") + " (" + (file ? file : "?") + ":" +
                                 std::to_string(line) + ")";
        moLogError("MONKEY ASSERTION: %s", text.c_str());
        if (message && std::strncmp(message, "[Soft] ", 7) == 0)
            return;
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_aHard.push_back(text);
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return std::exchange(m_aHard, {});
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_aHard;
};

// Answers every modal dialog a run opens before it shows: a question Yes or No at random, any
// other dialog Cancel. The answer is logged with the dialog's title.
class CRunDialogHook : public wxModalDialogHook
{
protected:
    int Enter(wxDialog* dialog) override
    {
        int answer = wxID_CANCEL;
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog); box && (box->GetMessageDialogStyle() & wxYES_NO))
            answer = zStressTests().Random.Below(2) ? wxID_YES : wxID_NO;
        // A chooser takes its first item at random (Move to other section moves into the first).
        else if (dynamic_cast<wxSingleChoiceDialog*>(dialog))
            answer = zStressTests().Random.Below(2) ? wxID_OK : wxID_CANCEL;
        moLog(L"MONKEY:DIALOG[%ls] answered %d", dialog->GetTitle().ToStdWstring().c_str(), answer);
        return answer;
    }
    void Exit(wxDialog*) override {}
};

class zcMonkey : public zcStressTest, public zcMonkeyRun
{
public:
    int Tick() override { return 0; }

    /// One tick; true when it acted (an action, a dialog tester's step, the document reopened),
    /// false when it waited or drew no action.
    bool RunTick();
    void Begin();
    void End();
    bool IsActive() const { return m_bActive; }
    bool IsBusy() const { return m_bBusy; }

private:
    // ---- the run's document and its checks
    bool PrepareRunFolder();
    bool OpenRunDocument();
    /// The checks after an action: what it could have changed, or (`full`) the whole document.
    void CheckAfterAction(bool full);
    void StartChecks();
    void TouchSelectedEntries();
    [[noreturn]] void Fail(const std::string& reason, const std::vector<std::string>& failures) override;
    void Finish();

    // ---- actions
    void Dispatch(int id);
    void MarkUnavailableActions();
    CSection* Window() override;
    std::vector<CSection*> Windows() override;
    const std::wstring& Folder() const override { return m_sFolder; }
    void SendCommand(int id);
    void ActionMenuCommand();
    void ActionFrame(int id);
    void ActionSortFuzz();
    void ActionFakeIdle();
    void ActionSaveAsReopen();

    bool m_bActive = false;
    bool m_bBusy = false;
    /// The argument of the programmed action being run ("" for a drawn one).
    std::wstring m_sProgrammedArgument;
    std::wstring m_sFolder;
    std::wstring m_sDocument;
    zcStressChecker m_Checker;
    uint64_t m_nCheckedDoc = 0;
    zcStopWatch m_RunWatch;
    zcStopWatch m_IdleWatch;
    int m_nIdleMs = -1;
    int m_nSaveAs = 0;
    std::unique_ptr<CRunDialogHook> m_pDialogHook;
    CRunAssertHandler m_AssertHandler;
    zcAssertHandler* m_pPreviousAssertHandler = nullptr;
};

zcMonkey g_Monkey;
std::vector<zGUID> g_aStressToolGUIDs;

std::string U8(const std::wstring& s)
{
    return zToUTF8(s);
}

// ---- run start and end ------------------------------------------------------------------------

void zcMonkey::MarkUnavailableActions()
{
    zsStressTestState& s = zStressTests();
    for (const zsStressTestAction& row : s.Actions.Rows()) {
        const std::wstring leftFor = zStressActionLeftFor(row.nID);
        if (leftFor.empty() || row.nWeight == 0)
            continue;
        moLog(L"MONKEY: %ls is not available in this version (weight 0; it comes with %ls)", row.sName.c_str(),
              leftFor.c_str());
        s.Actions.SetWeight(row.nID, 0);
    }
}

bool zcMonkey::PrepareRunFolder()
{
    const std::wstring base = zGetLogsFolder(L"StressTest");
    if (base.empty())
        return false;
    const zsStressTestState& s = zStressTests();
    m_sFolder = base + L"/run-" + std::to_wstring(s.Record.Seed()) + L"-" + std::to_wstring(getpid()) + L"-" +
                std::to_wstring(s.nRuns);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(zToUTF8(m_sFolder)), ec);
    if (ec)
        return false;
    // The export actions write inside the run's folder, never among the user's documents.
    const std::wstring exports = m_sFolder + L"/export";
    std::filesystem::create_directories(std::filesystem::path(zToUTF8(exports)), ec);
    zStressTests().sExportFolder = ec ? std::wstring() : exports;
    if (ec)
        moLogError("StressTests: cannot make the export folder: %s", ec.message().c_str());
    return true;
}

// A configured data source of a multi-user driver (a database): the run opens it as it is, logged
// on with the configuration's account, since its per-entry check-out is what some actions test.
bool IsNetworkDatasource(const std::wstring& source)
{
    const zsDatasourceString parts = zParseDatasourceString(source);
    zGUID guid;
    return parts.bTagged && g_pIORegistry && g_pIORegistry->GetIOTypeFromTag(parts.sTag.c_str(), guid) &&
           (g_pIORegistry->GetIOFlags(guid) & IOFLAG_NETWORK);
}

// Closes what the user had open (asking as the frame does) and opens the run's own copy: of the
// configured data source, or of the stress tester's own new dictionary. A database is opened as
// it is (IsNetworkDatasource).
bool zcMonkey::OpenRunDocument()
{
    CFrameWindow* frame = zGetFrame();
    if (!frame || m_sFolder.empty())
        return false;
    if (g_pDoc && !frame->TryCloseCurrentDocument())
        return false;
    if (m_sDocument.empty()) {
        const std::wstring source = zStressTests().Config.sDatasource;
        std::error_code ec;
        if (IsNetworkDatasource(source)) {
            m_sDocument = source;
        } else if (!source.empty()) {
            const std::filesystem::path from(zToUTF8(source));
            m_sDocument = m_sFolder + L"/" + zFromUTF8(from.filename().string());
            std::filesystem::copy_file(from, std::filesystem::path(zToUTF8(m_sDocument)),
                                       std::filesystem::copy_options::overwrite_existing, ec);
            if (ec) {
                moLogError("StressTests: cannot copy the data source: %s", ec.message().c_str());
                m_sDocument.clear();
                return false;
            }
        } else {
            // No data source: the stress tester's own new dictionary.
            zStressTestOptions_SetupOptions();
            const std::wstring path = m_sFolder + L"/monkey.zddict";
            std::wstring error;
            if (!zStressTestWriteNewDictionary(path, zGetOptions()->GetInt(L"/StressTest", L"NumSectionsToCreate", 2),
                                               zStressTests().Random, error)) {
                moLogError(L"StressTests: %ls", error.c_str());
                return false;
            }
            m_sDocument = path;
        }
        zStressTests().Record.SetDocument(m_sDocument);
    }
    moLog(L"MONKEY:OPEN %ls", m_sDocument.c_str());
    const zsMonkeyConfig& config = zStressTests().Config;
    // The account goes only into the text the frame opens, never into the log or the report.
    std::wstring open = IsNetworkDatasource(m_sDocument) && !config.sUsername.empty()
                            ? config.sUsername + L":" + config.sPassword + L"?" + m_sDocument
                            : m_sDocument;
    const bool opened = frame->OpenDocument(open, true, false);
    zWipeString(open);
    // The families the report expects drawn are those with something to act on in this document
    // (a file without user accounts gives the users family none).
    zStressTests().Record.SetEnabledFamilies(zStressTests().Actions.EnabledFamilies(zMonkeyDocumentTargets(g_pDoc)));
    StartChecks();
    return opened && g_pDoc;
}

void zcMonkey::Begin()
{
    zsStressTestState& s = zStressTests();
    m_bActive = true;
    m_bBusy = false;
    m_nIdleMs = -1;
    m_sDocument.clear();
    m_RunWatch.Start();
    MarkUnavailableActions();
    if (s.Request.nMaxActions)
        moLog("StressTests: the run ends after %llu actions", static_cast<unsigned long long>(s.Request.nMaxActions));
    if (zGetOptions()->GetBool(L"/StressTest", L"SuppressWxWidgetsAssertions", false)) {
        moLog("StressTests: the toolkit's assertions are ignored until the program ends");
        wxSetAssertHandler(nullptr);
    }
    m_pDialogHook = std::make_unique<CRunDialogHook>();
    m_pDialogHook->Register();
    m_pPreviousAssertHandler = zcErrorHandlers::GetAssertHandler();
    zcErrorHandlers::RegisterAssertHandler(&m_AssertHandler);
    // The run never works on what the user had open: it closes that and opens its own copy.
    if (!PrepareRunFolder() || !OpenRunDocument()) {
        moLogError("StressTests: the run's document could not be prepared; the run stops");
        zStressTestsStop();
        End();
    }
}

void zcMonkey::End()
{
    m_bActive = false;
    if (m_pDialogHook) {
        m_pDialogHook->Unregister();
        m_pDialogHook.reset();
    }
    zcErrorHandlers::UnregisterAssertHandler(&m_AssertHandler);
    if (m_pPreviousAssertHandler)
        zcErrorHandlers::RegisterAssertHandler(m_pPreviousAssertHandler);
    m_pPreviousAssertHandler = nullptr;
    m_Checker.End();
    m_nCheckedDoc = 0;
    zMonkeyRestoreLayoutSettings();
    moLog(L"StressTests: run folder %ls", m_sFolder.c_str());
    if (CFrameWindow* frame = zGetFrame())
        frame->UpdateTitle();
}

void zcMonkey::Fail(const std::string& reason, const std::vector<std::string>& failures)
{
    zsStressTestState& s = zStressTests();
    moLogError("STRESSTEST FAILED: %s", reason.c_str());
    for (const std::string& f : failures)
        moLogError("  %s", f.c_str());
    const std::wstring report = m_sFolder + L"/StressTestReport.txt";
    s.Record.WriteReport(report, reason, failures);
    if (g_pDoc) {
        std::string xml;
        if (zWriteNativeXML(g_pDoc, xml))
            zWriteFileAtomic(m_sFolder + L"/document-at-failure.xml", xml);
    }
    std::fprintf(stderr, "STRESSTEST FAILED (seed %u): %s\nreport: %s\n", s.Record.Seed(), reason.c_str(),
                 U8(report).c_str());
    std::fflush(stderr);
    moLogDone();
    // The document is the run's own copy; nothing of the user's is left unsaved.
    _exit(kStressTestFailedStatus);
}

void zcMonkey::Finish()
{
    zsStressTestState& s = zStressTests();
    // The whole document once more: what the checks after single actions could not see.
    CheckAfterAction(true);
    moLog("StressTests: finished %llu actions, seed %u", static_cast<unsigned long long>(s.Record.NumActions()),
          s.Record.Seed());
    s.Record.WriteReport(m_sFolder + L"/StressTestReport.txt", "finished", {});
    std::fprintf(stderr, "STRESSTEST PASSED: %llu actions, seed %u\n",
                 static_cast<unsigned long long>(s.Record.NumActions()), s.Record.Seed());
    zStressTestsStop();
    End();
    // The program closes by itself: nothing may wait for an answer.
    zApp()->SetNoUserInteraction(true);
    if (CFrameWindow* frame = zGetFrame()) {
        if (g_pDoc)
            frame->Save();
        frame->Close(true);
    }
}

// The checker starts on the document open now: every entry recorded as it is.
void zcMonkey::StartChecks()
{
    m_Checker.End();
    m_nCheckedDoc = g_pDoc ? g_pDoc->GetStamp() : 0;
    if (g_pDoc)
        m_Checker.Begin(g_pDoc, zGetOptions()->GetInt(L"/StressTest/Checks", L"FullCheckEvery", 50));
}

// The entries the windows show: those an action works on.
void zcMonkey::TouchSelectedEntries()
{
    if (!g_pDoc || g_pDoc->GetStamp() != m_nCheckedDoc)
        return;
    for (CSection* w : Windows())
        if (zcEntry* e = w->GetSelectedEntry())
            m_Checker.Touch(e);
}

void zcMonkey::CheckAfterAction(bool full)
{
    std::vector<std::string> failures = m_AssertHandler.Take();
    if (g_pDoc && zGetOptions()->GetBool(L"/StressTest/Checks", L"RefCacheChecks", true)) {
        zsConsistencyReport report;
        if (g_pDoc->GetStamp() != m_nCheckedDoc) {
            // Another document (reopened, or the file a Save As wrote): checked whole, then followed.
            StartChecks();
            m_Checker.Check(true, report);
        } else {
            m_Checker.Check(full, report);
        }
        failures.insert(failures.end(), report.aFailures.begin(), report.aFailures.end());
    }
    if (failures.empty())
        return;
    if (zGetOptions()->GetBool(L"/StressTest/Checks", L"StopOnFailedCheck", true))
        Fail("a check failed after action " + zStressTests().sLastAction, failures);
    for (const std::string& f : failures)
        moLogError("MONKEY CHECK: %s", f.c_str());
}

// ---- the tick ---------------------------------------------------------------------------------

bool zcMonkey::RunTick()
{
    zsStressTestState& s = zStressTests();
    if (g_nCommandDepth > 0 || g_nQuietOpenDepth > 0)
        return false;
    if (m_bBusy) {
        moLog("MONKEYBUSY:%s", s.sLastAction.c_str());
        return false;
    }
    // The GUI thread's share of the thread-safety exercises.
    const int failures = zStresstestThreadsafeness_StrHelpers(s.Random, 5) + s.Threads.Failures();
    zStresstestThreadsafeness_Stream(s.Random, 5);
    if (failures)
        Fail("the thread-safety exercises disagreed", m_AssertHandler.Take());
    if (s.SubTesters.Top()) {
        // A dialog's tester acts instead; what its step changed (a Replace all among them) is
        // checked as after an action of the run's own.
        m_bBusy = true;
        TouchSelectedEntries();
        s.SubTesters.TickTop();
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
        TouchSelectedEntries();
        m_bBusy = false;
        ++s.nTicks;
        if (s.bRunning)
            CheckAfterAction(false);
        return true;
    }
    if (m_nIdleMs >= 0) {
        if (m_IdleWatch.GetTime() < m_nIdleMs)
            return false;
        m_nIdleMs = -1;
    }
    // Reopening the run's document after a close draws nothing: whether an action closed it (a
    // menu command's random pick) never shifts the sequence of choices the seed gives.
    if (!g_pDoc) {
        if (!OpenRunDocument()) {
            moLog("MONKEY:NO_DOC");
            Fail("the run's document could not be opened", {});
        }
        return true;
    }
    if (s.Choice.Below(100) >= s.Config.nSpeedPercent)
        return false;
    zsProgrammedAction programmed;
    const int id = s.Programmed.TakeDue(static_cast<uint64_t>(m_RunWatch.GetTime()), programmed) ? programmed.nID
                                                                                                : s.Actions.Pick(s.Choice);
    if (id < 0) {
        moLog("MONKEY: no action has a weight");
        return false;
    }
    ++s.nTicks;
    s.sLastAction = U8(s.Actions.NameOf(id));
    moLog("[DO:%s]", s.sLastAction.c_str());
    s.Record.AddAction(s.sLastAction, zStressActionFamily(id));
    m_bBusy = true;
    m_sProgrammedArgument = programmed.sArgument;
    zcStopWatch actionWatch;
    TouchSelectedEntries();
    {
        zcLogIndentHelper indent;
        Dispatch(id);
        // Commands posted by the action run now, so that the checks see their effect.
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
    }
    TouchSelectedEntries();
    m_bBusy = false;
    moLog("[DONE:%s] %d ms", s.sLastAction.c_str(), static_cast<int>(actionWatch.GetTime()));
    if (!s.bRunning)
        return true;  // the action ended the run (an error handler stopped it)
    CheckAfterAction(false);
    if ((s.Request.nMaxActions && s.Record.NumActions() >= s.Request.nMaxActions) ||
        (s.Request.nMaxMinutes && static_cast<uint64_t>(m_RunWatch.GetTime()) >= s.Request.nMaxMinutes * 60000))
        Finish();
    return true;
}

// ---- actions ----------------------------------------------------------------------------------

std::vector<CSection*> zcMonkey::Windows()
{
    std::vector<CSection*> out;
    if (CFrameWindow* frame = zGetFrame())
        for (CSectionWindow* w : frame->GetSectionWindowList())
            if (auto* section = dynamic_cast<CSection*>(w))
                out.push_back(section);
    return out;
}

void zcMonkey::SendCommand(int id)
{
    zPostMenuCommand(id);
}

CSection* zcMonkey::Window()
{
    return GetSectionWindowForAction();
}

void zcMonkey::ActionMenuCommand()
{
    // A programmed action may name its command; otherwise one is drawn.
    static const std::vector<zsStressMenuCommand> rows =
        zStressMenuCommands(zGetOptions()->GetBool(L"/StressTest/Tests", L"Fullscreen", true));
    const zsStressMenuCommand* named = nullptr;
    for (const zsStressMenuCommand& c : rows)
        if (!m_sProgrammedArgument.empty() && U8(m_sProgrammedArgument) == c.sName)
            named = &c;
    const zsStressMenuCommand& c =
        named ? *named : rows[static_cast<size_t>(zStressTests().Random.Below(static_cast<int>(rows.size())))];
    moLog("MenuCommand:%s (%d)", c.sName, c.nID);
    SendCommand(c.nID);
}

void zcMonkey::ActionFrame(int id)
{
    CFrameWindow* frame = zGetFrame();
    if (!frame)
        return;
    if (id == SA_FRAME_MAXIMIZE && !frame->IsMaximized())
        frame->Maximize(true);
    else if (id == SA_FRAME_UNMAXIMIZE && frame->IsMaximized())
        frame->Maximize(false);
    else if (id == SA_FRAME_MINIMIZE && !frame->IsIconized())
        frame->Iconize(true);
    else if (id == SA_FRAME_UNMINIMIZE && frame->IsIconized())
        frame->Iconize(false);
}

void zcMonkey::ActionSortFuzz()
{
    zcDebugInfo scope("zTest_SortFuzztest");
    moLog("zTest_SortFuzztest");
    for (unsigned i = 0; g_pDoc && i < g_pDoc->GetNumSortMethods(); ++i)
        if (zcSortMethod* method = g_pDoc->GetSortMethod(i))
            zSortFuzzTest(method->GetSort(), 200, false);
}

void zcMonkey::ActionFakeIdle()
{
    m_nIdleMs = zStressTests().Random.Below(118) * 1000 + 2000;
    m_IdleWatch.Start();
    moLog("MONKEY:FAKE_IDLE %d ms", m_nIdleMs);
}

// Save As into another format, and the file read back into a document of its own and compared
// with memory: a native file through the frame's Save As (the run goes on with that file, as a
// user's would), or native XML through the XML export. A failed write or a difference fails the run.
void zcMonkey::ActionSaveAsReopen()
{
    CFrameWindow* frame = zGetFrame();
    if (!frame || !g_pDoc || !g_pDoc->GetDictionary())
        return;
    const zeReopenFormat format =
        zStressTests().Random.Below(2) ? zeReopenFormat::NativeXML : zeReopenFormat::NativeFile;
    const std::wstring path = m_sFolder + L"/saveas-" + std::to_wstring(++m_nSaveAs) + zReopenFormatExtension(format);
    moLog(L"MONKEY:SAVEAS %ls", path.c_str());
    if (format == zeReopenFormat::NativeFile) {
        if (!frame->SaveAs(zStringToGUID(ZEDRAFILE_GUID_TEXT), path))
            Fail("Save As " + U8(path) + " failed", m_AssertHandler.Take());
        m_sDocument = path;
    } else {
        std::string error;
        if (!zExportNativeXMLCopy(g_pDoc, path, error))
            Fail("the XML export to " + U8(path) + " failed: " + error, {});
    }
    const std::vector<std::string> failures = zReopenAndCompare(g_pDoc, format, path);
    if (!failures.empty())
        Fail("the file written by Save As does not read back as the document in memory", failures);
}

void zcMonkey::Dispatch(int id)
{
    CFrameWindow* frame = zGetFrame();
    switch (id) {
    case SA_NEXTWINDOW:
        return SendCommand(ID_WINDOW_NEXT);
    case SA_TOGGLE_TABBEDVIEW:
        return SendCommand(ID_WINDOW_TABBED);
    case SA_SAVE:
        return SendCommand(ID_FILE_SAVE);
    case SA_CLOSE:
        if (frame) {
            frame->Save();
            frame->TryCloseCurrentDocument();
        }
        return;
    case SA_SAVEAS_REOPEN:
        return ActionSaveAsReopen();
    case SA_MENUCOMMAND:
        return ActionMenuCommand();
    case SA_CLOSEOPENDIALOGS:
        if (frame)
            frame->CloseOpenDialogs();
        return;
    case SA_FRAME_MAXIMIZE:
    case SA_FRAME_UNMAXIMIZE:
    case SA_FRAME_MINIMIZE:
    case SA_FRAME_UNMINIMIZE:
        return ActionFrame(id);
    case SA_TREEVIEW_TOGGLE:
        return SendCommand(ID_VIEW_TOGGLETREEVIEW);
    case SA_SORT_FUZZTEST:
        return ActionSortFuzz();
    case SA_FAKE_IDLE:
        return ActionFakeIdle();
    case SA_QUEUE_SCRIPTED:
        moLog("zcMonkey::QueueScripted");
        zQueueScriptedActions(zStressTests().Programmed);
        return;
    case SA_CLOSE_APPLICATION:
        // The run ends here as at its last action: the checks, the report, the document saved and
        // the program closed.
        moLog("MONKEY:CLOSE_APPLICATION");
        return Finish();
    default:
        break;
    }
    bool done = false;
    switch (zMonkeyActionBody(id)) {
    case zeMonkeyBody::Entries:
        done = zMonkeyEntryAction(*this, id);
        break;
    case zeMonkeyBody::Filters:
        done = zMonkeyFilterAction(*this, id);
        break;
    case zeMonkeyBody::Dialogs:
        done = zMonkeyDialogAction(*this, id);
        break;
    case zeMonkeyBody::Links:
        done = zMonkeyLinkAction(*this, id);
        break;
    case zeMonkeyBody::Users:
        done = zMonkeyUserAction(*this, id);
        break;
    case zeMonkeyBody::Corpus:
        done = zMonkeyCorpusAction(*this, id);
        break;
    case zeMonkeyBody::None:
        moLog(L"MONKEY: %ls is not available in this version (it comes with %ls)",
              zStressTests().Actions.NameOf(id).c_str(), zStressActionLeftFor(id));
        return;
    case zeMonkeyBody::Run:
        break;
    }
    if (!done)
        Fail("action " + U8(zStressTests().Actions.NameOf(id)) + " (" + std::to_string(id) +
                 ") has a body in the table but none where it is dispatched",
             {});
}

// ---- Tools-menu callbacks ---------------------------------------------------------------------

void Tools_StressTestsStart()
{
    zStressTestsStart();
}

void Tools_StressTestsStop()
{
    zStressTestsStop();
}

void Tools_EditMonkeyConfig()
{
    const std::wstring path = zPathCombineW(g_sAppPath, L"Monkey.txt");
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::path(zToUTF8(path)), ec)) {
        wxMessageBox(wxString(L"There is no \"Monkey.txt\" in the program folder (" + g_sAppPath + L")."),
                     wxString(L"Stress tests"), wxOK | wxICON_INFORMATION);
        return;
    }
    zShellExecuteW(path);
}

}  // namespace

CSection* GetSectionWindowForAction()
{
    CFrameWindow* frame = zGetFrame();
    if (!frame)
        return nullptr;
    if (auto* selected = dynamic_cast<CSection*>(frame->GetSelectedSectionWindow()))
        return selected;
    std::vector<CSection*> all;
    for (CSectionWindow* w : frame->GetSectionWindowList())
        if (auto* section = dynamic_cast<CSection*>(w))
            all.push_back(section);
    return all.empty() ? nullptr : all[static_cast<size_t>(zStressTests().Random.Below(static_cast<int>(all.size())))];
}

void StressTestTick()
{
    if (zStressTestSuppression() > 0)
        return;
    const bool running = zStressTestsRunning();
    if (!running) {
        if (g_Monkey.IsActive())
            g_Monkey.End();
        return;
    }
    if (!g_Monkey.IsActive()) {
        g_Monkey.Begin();
        return;
    }
    g_Monkey.RunTick();
}

bool StressTestIdleTick()
{
    // Inside an action (a nested event loop) nothing runs; the action's end brings the next pass.
    if (zStressTestSuppression() > 0 || !zStressTestsRunning() || !zStressTests().Request.bIdlePace ||
        g_Monkey.IsBusy())
        return false;
    if (!g_Monkey.IsActive()) {
        g_Monkey.Begin();
        return true;
    }
    return g_Monkey.RunTick();
}

void zRestoreFrameAfterStressRun()
{
    CFrameWindow* frame = zGetFrame();
    if (!frame)
        return;
    if (frame->IsIconized())
        frame->Iconize(false);
    frame->Refresh();
}

void zStressTestOptions()
{
    zStressTestOptions_SetupOptions();
    CDlgProperties dialog(zGetFrame(), zGetOptions(), L"Million-monkey settings", L"/StressTest",
                          L"Stress-test settings (they apply from the next start of the stress tests)", L"");
    dialog.ShowModal();
}

void zRegisterStressTestTools()
{
    if (!zStressTestSystemEnabled() || !g_aStressToolGUIDs.empty())
        return;
    g_aStressToolGUIDs.push_back(zRegisterToolPlugin(&Tools_StressTestsStart,
                                                     L"Start Million-monkey Stress-tests\tCtrl+Alt+Shift+F1", L"-"));
    g_aStressToolGUIDs.push_back(zRegisterToolPlugin(&Tools_StressTestsStop,
                                                     L"Stop Million-monkey Stress-tests\tCtrl+Alt+Shift+F2", L"-"));
    g_aStressToolGUIDs.push_back(
        zRegisterToolPlugin(&Tools_EditMonkeyConfig, L"Edit Monkey.txt configuration file (restart required)", L"-"));
    g_aStressToolGUIDs.push_back(zRegisterToolPlugin(&zStressTestOptions,
                                                     L"Million-monkey settings dialog\tCtrl+Alt+Shift+F3",
                                                     L"Million-monkey settings dialog"));
}

void zUnregisterStressTestTools()
{
    if (g_pPluginRegistry)
        for (auto it = g_aStressToolGUIDs.rbegin(); it != g_aStressToolGUIDs.rend(); ++it)
            g_pPluginRegistry->UnregisterPlugin(*it);
    g_aStressToolGUIDs.clear();
}
