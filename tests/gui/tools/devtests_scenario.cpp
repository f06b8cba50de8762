// The developer test commands through the Tools menu of the real editor (devtests.sh), message
// boxes read and answered by the hook, the other dialogs driven step by step. ZD_DEVTESTS names
// the run:
//   "plain":  started without the stress tests: their rows and the before/after test are absent;
//   "stress": started with --stresstestenable: the rows are present; "[TEST] Unit tests" ends its
//             box with the totals; "Reset cache(s) ..." with no document (Yes) removes the cache
//             folder; "[TEST] BULK EXPORT", its two folders typed into the folder choosers of its
//             OPTIONS dialog (answered from outside), shows its progress dialog and exports the
//             input folder (ZD_DEVTESTS_IN) into ZD_DEVTESTS_OUT, and a second run keeps every
//             file; "[Advanced] BEFORE/AFTER TESTS" refuses a relative folder and, answered Yes,
//             writes the after folder of ZD_DEVTESTS_BA; then, with the sample open: "Reset
//             cache(s) ..." says to close it first; "[TEST] Waste RAM" answered 0 and 250 (the
//             resident size grows by about 250 MB); "[TEST] Randomly add elements to the current
//             entry" adds 1000 nodes to the selected entry; the two benchmarks show their
//             averages; the soft assertion answered No raises nothing; with the developer option
//             and the sample's title as the client's, the two client conversions change the nodes
//             put into the sample.
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/listctrl.h>
#include <wx/eventfilter.h>
#include <wx/progdlg.h>
#include <wx/menu.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/options/options.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "editor/database/odbc.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/stresstest/monkey_ui.h"
#include "editor/tools/cachereset.h"
#include "editor/tools/devtests.h"
#include "quendle/export/textexport.h"
#include "quendle/io/exportoptions.h"
#include "editor/tools/toolplugins_ui.h"
#include "quendle/base/memory.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/messagehook_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/tools/toolmenu_ui.h"

namespace
{
using namespace zdgui;
namespace fs = std::filesystem;

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string U(const wxString& s) { return std::string(s.utf8_str()); }

const char* const kStressRows[] = {
    "[TEST] BULK EXPORT",
    "[TEST] LUA",
    "[TEST] Waste RAM",
    "[TEST] Purposely soft-assert",
    "[TEST] Unit tests",
    "[TEST] Randomly add elements to the current entry",
    "[BENCHMARK] Document benchmarks (force re-parse, export text etc.)",
    "[BENCHMARK] New/delete",
};

// Runs the tool as a user would (interactive); `steps` drive the dialogs that are not message
// boxes.
void RunTool(CFrameWindow* frame, const wxString& label, std::vector<CStepDriver::Step> steps = {})
{
    const int id = ToolCommand(frame, label);
    if (!Check(id >= 0, "the Tools menu has \"" + U(label) + "\""))
        return;
    zApp()->SetNoUserInteraction(false);
    if (steps.empty())
        MenuBarCommand(frame, id);
    else
    {
        // As Drive, with room for the desktop's folder choosers answered from outside.
        CStepDriver driver(std::move(steps));
        MenuCommand(frame, id);
        WaitFor([&] { return driver.Finished(); });
        Check(driver.Finished(), "the dialogs of \"" + U(label) + "\" ran all their steps");
    }
    zApp()->SetNoUserInteraction(true);
    Settle();
}

template <class T> T* Shown()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<T*>(w); d && d->IsShown())
            return d;
    return nullptr;
}

wxTextCtrl* FirstField(wxWindow* w)
{
    for (wxWindow* c : w->GetChildren())
    {
        if (auto* t = dynamic_cast<wxTextCtrl*>(c); t && t->IsEditable())
            return t;
        if (wxTextCtrl* t = FirstField(c))
            return t;
    }
    return nullptr;
}

// Answers the text question with `answer`: typed over the default, then OK clicked.
std::vector<CStepDriver::Step> AnswerText(const std::string& answer)
{
    return {
        [] { return Shown<moTextEntryDialog>() && FirstField(Shown<moTextEntryDialog>()); },
        [answer] { return TypeOver(FirstField(Shown<moTextEntryDialog>()), answer); },
        [] {
            auto* ok = dynamic_cast<wxButton*>(Shown<moTextEntryDialog>()->FindWindow(wxID_OK));
            if (ok)
                ClickCentre(ok);
            return !Shown<moTextEntryDialog>();
        },
    };
}

bool HasMessage(const CMessageHook& hook, const wxString& part)
{
    for (const wxString& m : hook.m_aMessages)
        if (m.Contains(part))
            return true;
    return false;
}

// Notes the titles of the progress dialogs shown (from any event of theirs or their controls).
class CProgressWatch : public wxEventFilter
{
public:
    std::vector<wxString> m_aTitles;
    CProgressWatch() { wxEvtHandler::AddFilter(this); }
    ~CProgressWatch() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if (auto* w = dynamic_cast<wxWindow*>(event.GetEventObject()))
            if (auto* p = dynamic_cast<wxProgressDialog*>(wxGetTopLevelParent(w)); p && p->IsShown() &&
                std::find(m_aTitles.begin(), m_aTitles.end(), p->GetTitle()) == m_aTitles.end())
                m_aTitles.push_back(p->GetTitle());
        return Event_Skip;
    }
};

std::string Last(const CMessageHook& hook) { return hook.m_aMessages.empty() ? "nothing" : U(hook.m_aMessages.back()); }

class DevTestsApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame != nullptr, "the editor has a main window"))
            return;
        const std::string run = Env("ZD_DEVTESTS");
        if (run == "plain")
        {
            for (const char* row : kStressRows)
                Check(ToolCommand(frame, row) < 0, std::string("no \"") + row + "\" without the stress tests");
            Check(ToolCommand(frame, "[Advanced] BEFORE/AFTER TESTS") < 0, "no before/after test without them");
            Check(ToolCommand(frame, "Reset cache(s) (i.e. clear ODBC local-cache entry copies)") >= 0,
                  "the cache reset is always there");
            Check(true, "the plain run is complete");
            return;
        }
        for (const char* row : kStressRows)
            Check(ToolCommand(frame, row) >= 0, std::string("\"") + row + "\" with the stress tests");
        // The stress tester's own rows stand before the test rows, in the table's order.
        Check(ToolCommand(frame, "[TEST] BULK EXPORT") < ToolCommand(frame, "[TEST] Waste RAM") &&
                  ToolCommand(frame, "[TEST] Unit tests") < ToolCommand(frame, "[BENCHMARK] New/delete") &&
                  ToolCommand(frame, "[BENCHMARK] New/delete") < ToolCommand(frame, "[Experimental] Cross-reference resolver"),
              "the test rows stand in the table's order");
        Check(ToolCommand(frame, "[Advanced] BEFORE/AFTER TESTS") > ToolCommand(frame, "Open application log folder") &&
                  ToolCommand(frame, "[Advanced] BEFORE/AFTER TESTS") < ToolCommand(frame, "Take screenshot"),
              "the before/after test stands between the log folder and the screenshot");
        Check(zApp()->GetCurrentDoc() == nullptr, "no document is open at first");
        CMessageHook hook;
        hook.Register();

        // Unit tests: one box, ending with the totals.
        RunTool(frame, "[TEST] Unit tests");
        SettleUntil([&] { return !hook.m_aMessages.empty(); });
        Check(!hook.m_aMessages.empty() && hook.m_aMessages.back().Strip(wxString::both).EndsWith(
                                               "TESTS:DONE [TOTAL=77 Passed=77 Failed=0]"),
              "the unit tests' box ends with the totals: " + Last(hook).substr(Last(hook).size() > 80 ? Last(hook).size() - 80 : 0));
        Check(HasMessage(hook, "WORDCOUNT_TEST: 2 WORD(S) [ a b ]"), "the box holds the word counts");

        // The Lua test without its script says so and runs nothing.
        hook.m_aMessages.clear();
        const fs::path noScript = fs::path(Env("ZD_DEVTESTS_WORK")) / "no-such-test.lua";
        zGetOptions()->SetString(L"/Tools/Lua", L"TestScript", noScript.wstring());
        RunTool(frame, "[TEST] LUA");
        SettleUntil([&] { return !hook.m_aMessages.empty(); });
        Check(hook.m_aMessages.size() == 1 && HasMessage(hook, noScript.string() + " does not exist; nothing was run"),
              "the Lua test names its missing script once: " + Last(hook));

        // Cache reset with no document: the question answered Yes removes the cache folder.
        const fs::path userData(wxStandardPaths::Get().GetUserDataDir().utf8_string());
        const std::vector<fs::path> folders = zCacheResetFolders(L"", userData);
        const fs::path cache = folders.size() > 1 ? folders[1] : fs::path();
        std::error_code ec;
        fs::create_directories(cache / "dsn", ec);
        std::ofstream(cache / "dsn" / "prefix") << "cache";
        Check(fs::exists(cache / "dsn" / "prefix"), "a cache file at " + cache.string());
        hook.m_aMessages.clear();
        hook.m_nAnswer = wxID_NO;
        RunTool(frame, "Reset cache(s) (i.e. clear ODBC local-cache entry copies)");
        Check(HasMessage(hook, "Are you sure you want to reset your local ODBC cache?") && fs::exists(cache),
              "answered No the cache stays");
        hook.m_nAnswer = wxID_YES;
        RunTool(frame, "Reset cache(s) (i.e. clear ODBC local-cache entry copies)");
        Check(!fs::exists(cache) && fs::exists(cache.parent_path()), "answered Yes the cache folder is gone: " + cache.string());
        hook.m_nAnswer = wxID_NO;

        // Bulk export, its folders chosen in the OPTIONS dialog.
        zcOptions* options = zGetOptions();
        // Declared as the test declares them (folders), so that their rows open folder choosers.
        options->AddProperty(zTYPE_STRING, L"/InternalTests/BulkExport", L"InFolder", L"", L"", zMETATYPE_FOLDER);
        options->AddProperty(zTYPE_STRING, L"/InternalTests/BulkExport", L"OutFolder", L"", L"", zMETATYPE_FOLDER);
        options->AddProperty(zTYPE_INTEGER, L"/InternalTests/BulkExport", L"DoTheseExportOptionFlags", L"2147483647");
        options->SetInt(L"/InternalTests/BulkExport", L"DoTheseExportOptionFlags", 65);
        bool sawOptions = false;
        // The folders typed into the folder choosers the OPTIONS rows open (answered from outside),
        // starting from other folders.
        options->SetString(L"/InternalTests/BulkExport", L"InFolder", zFromUTF8(Env("ZD_DEVTESTS_WORK")));
        options->SetString(L"/InternalTests/BulkExport", L"OutFolder", zFromUTF8(Env("ZD_DEVTESTS_WORK")));
        auto chooseFolder = [&](const wxString& key, const std::string& folder) {
            return std::vector<CStepDriver::Step>{
                [=] {
                    CPropertiesPanel* panel = Shown<CDlgProperties>() ? Shown<CDlgProperties>()->GetPanel() : nullptr;
                    if (!panel)
                        return false;
                    for (long row = 0; row < panel->GetList()->GetItemCount(); ++row)
                        if (panel->GetList()->GetItemText(row, 1) == key)
                        {
                            std::ofstream(Env("ZD_DEVTESTS_WORK") + "/answer") << folder << "\nChoose folder\n";
                            panel->CallAfter([panel, row] { panel->EditRow(row); });
                            return true;
                        }
                    return false;
                },
                [=] {
                    const std::wstring now = zGetOptions()->GetString(L"/InternalTests/BulkExport", key.ToStdWstring(), L"");
                    static std::wstring last;
                    if (now != last)
                        std::fprintf(stderr, "INFO: %s is now %s\n", U(key).c_str(), zToUTF8(now).c_str());
                    last = now;
                    return zWithTrailingSeparator(now) == zWithTrailingSeparator(zFromUTF8(folder)) &&
                           !Shown<wxDirDialog>();
                },
            };
        };
        std::vector<CStepDriver::Step> typeFolders = {[&] { return Shown<CDlgProperties>() != nullptr; }};
        for (auto& step : chooseFolder("InFolder", Env("ZD_DEVTESTS_IN")))
            typeFolders.push_back(step);
        for (auto& step : chooseFolder("OutFolder", Env("ZD_DEVTESTS_OUT")))
            typeFolders.push_back(step);
        const std::vector<CStepDriver::Step> closeOptions = {
            [&] {
                auto* dlg = Shown<CDlgProperties>();
                sawOptions = dlg && dlg->GetTitle() == "OPTIONS";
                return dlg != nullptr;
            },
            [&] {
                if (!Env("ZD_DEVTESTS_SHOTS").empty())
                    ShotOfDisplay(Shown<CDlgProperties>(), wxString::FromUTF8(Env("ZD_DEVTESTS_SHOTS")),
                                  "bulkexport-options.png");
                Shown<CDlgProperties>()->EndModal(wxID_OK);
                return true;
            },
        };
        for (const CStepDriver::Step& step : closeOptions)
            typeFolders.push_back(step);
        hook.m_aMessages.clear();
        {
            CProgressWatch progress;
            RunTool(frame, "[TEST] BULK EXPORT", typeFolders);
            SettleUntil([&] { return HasMessage(hook, "BULK EXPORT"); }, 4000);
            Check(!progress.m_aTitles.empty() && progress.m_aTitles[0] == "Please wait...",
                  "the bulk export showed its progress dialog");
        }
        Check(sawOptions, "the bulk export showed its OPTIONS dialog");
        Check(HasMessage(hook, "BULK EXPORT done: ") && !HasMessage(hook, " 0 written"),
              "the bulk export says what it wrote: " + Last(hook));
        std::ofstream(Env("ZD_DEVTESTS_OUT") + "/first.done") << Last(hook) << "\n";
        hook.m_aMessages.clear();
        RunTool(frame, "[TEST] BULK EXPORT", closeOptions);
        SettleUntil([&] { return HasMessage(hook, "BULK EXPORT"); }, 4000);
        Check(HasMessage(hook, " 0 written") && HasMessage(hook, " 0 failed"),
              "a second bulk export without overwriting writes nothing: " + Last(hook));
        Check(zApp()->GetCurrentDoc() == nullptr, "the bulk export closed what it opened");

        // Before/after test answered through its question.
        options->AddProperty(zTYPE_STRING, L"/InternalTests/BeforeAfter", L"Folder", L"");
        // A relative folder is refused: nothing is made wherever the program runs.
        const fs::path stray = fs::current_path() / "zd-devtests-relative";
        options->SetString(L"/InternalTests/BeforeAfter", L"Folder", L"zd-devtests-relative");
        hook.m_aMessages.clear();
        hook.m_nAnswer = wxID_YES;
        RunTool(frame, "[Advanced] BEFORE/AFTER TESTS");
        Check(HasMessage(hook, "must be a full path") && !fs::exists(stray),
              "a relative before/after folder is refused: " + Last(hook));
        fs::remove_all(stray, ec);
        options->SetString(L"/InternalTests/BeforeAfter", L"Folder", zFromUTF8(Env("ZD_DEVTESTS_BA")));
        hook.m_aMessages.clear();
        hook.m_nAnswer = wxID_YES;
        RunTool(frame, "[Advanced] BEFORE/AFTER TESTS");
        SettleUntil([&] { return HasMessage(hook, "BEFORE/AFTER TESTS"); }, 4000);
        hook.m_nAnswer = wxID_NO;
        Check(HasMessage(hook, "cannot be undone") && HasMessage(hook, "BEFORE/AFTER TESTS done: 1 of 1 files opened"),
              "the before/after test asked and ran: " + Last(hook));

        // With the sample open.
        frame->OpenDocument(zFromUTF8(Env("ZD_DEVTESTS_FILE")), true, true);
        zcDocument* doc = zApp()->GetCurrentDoc();
        if (!Check(doc != nullptr, "the sample opened"))
            return;
        // The core's own text export of the same document, for the driver to compare with the
        // bulk test's outputs.
        for (unsigned set = 0; set < doc->GetNumStyleSets(); ++set)
            for (unsigned f : {0u, 65u})
                Check(zExportTextFile(doc, zFromUTF8(Env("ZD_DEVTESTS_OUT")) + L"/direct_" + std::to_wstring(set + 1) +
                                               L"_" + std::to_wstring(f) + L".txt",
                                      doc->GetStyleSet(set), zBulkExportOptions(f)),
                      "the direct text export of style set " + std::to_string(set + 1));
        fs::create_directories(cache, ec);
        hook.m_aMessages.clear();
        hook.m_nAnswer = wxID_YES;
        RunTool(frame, "Reset cache(s) (i.e. clear ODBC local-cache entry copies)");
        hook.m_nAnswer = wxID_NO;
        Check(hook.m_aMessages.size() == 1 && HasMessage(hook, "close the document before proceeding") && fs::exists(cache),
              "with a document open the reset only says to close it: " + Last(hook));

        // Waste RAM: 0 takes nothing, 250 about 250 MB of resident memory.
        zcProcessMemoryInfo before, after;
        before.GetMemUsageInfo();
        RunTool(frame, "[TEST] Waste RAM", AnswerText("0"));
        after.GetMemUsageInfo();
        Check(after.GetWorkingSetSize() < before.GetWorkingSetSize() + 50ull * 1048576,
              "answered 0 the resident size stays: " + std::to_string(before.GetWorkingSetSize()) + " -> " +
                  std::to_string(after.GetWorkingSetSize()));
        before.GetMemUsageInfo();
        RunTool(frame, "[TEST] Waste RAM", AnswerText("250"));
        after.GetMemUsageInfo();
        const long long grown = (long long)after.GetWorkingSetSize() - (long long)before.GetWorkingSetSize();
        Check(grown >= 240ll * 1048576 && grown <= 300ll * 1048576,
              "answered 250 the resident size grows by about 250 MB: " + std::to_string(grown / 1048576) + " MB");

        // Random elements on the selected entry.
        CSection* section = GetSectionWindowForAction();
        zcEntry* entry = doc->GetDictionary()->GetLanguage(0)->GetEntry(0);
        if (Check(section && entry, "a section window and an entry"))
        {
            section->SetSelectedEntry(entry, true);
            SettleUntil([&] { return section->GetSelectedEntry() == entry; });
            std::vector<zcNode*> was, now;
            entry->GetAllDescendants(was);
            RunTool(frame, "[TEST] Randomly add elements to the current entry");
            zcEntry* selected = section->GetSelectedEntry();
            if (selected)
                selected->GetAllDescendants(now);
            Check(selected == entry && now.size() == was.size() + 1000 && doc->IsDirty() && entry->HasChanged(),
                  "1000 nodes added to the selected entry, marked changed: " + std::to_string(now.size() - was.size()));
        }

        // The benchmarks report their averages; the soft assertion answered No raises nothing.
        hook.m_aMessages.clear();
        RunTool(frame, "[BENCHMARK] New/delete");
        SettleUntil([&] { return HasMessage(hook, "zBenchmark_System: Average: "); }, 4000);
        Check(HasMessage(hook, "InnerLoops:2000000)"), "the new/delete benchmark shows its average: " + Last(hook));
        hook.m_aMessages.clear();
        RunTool(frame, "[BENCHMARK] Document benchmarks (force re-parse, export text etc.)");
        SettleUntil([&] { return HasMessage(hook, "BENCHMARK: "); }, 8000);
        Check(HasMessage(hook, "Benchmark (Export document to text file): Average: ") &&
                  HasMessage(hook, "Benchmark (Reparse all text nodes): Average: "),
              "the document benchmarks show both averages: " + Last(hook).substr(0, 200));
        hook.m_aMessages.clear();
        hook.m_nAnswer = wxID_NO;
        RunTool(frame, "[TEST] Purposely soft-assert");
        Check(hook.m_aMessages.size() == 1 && HasMessage(hook, "cannot be undone"),
              "the soft assertion asks first and, answered No, raises nothing: " + Last(hook));

        // WORD2HTML: without its folder it names the setting it needs; with it, the folder's test
        // document is written beside it as HTML with its formatting tags.
        hook.m_aMessages.clear();
        RunTool(frame, "WORD2HTML 2023 [beta]");
        Check(hook.m_aMessages.size() == 1 && HasMessage(hook, "\"WordTestFolder\""),
              "WORD2HTML without its folder names the setting: " + Last(hook));
        options->SetString(L"/Tools/ClientConversions", L"WordTestFolder", zFromUTF8(Env("ZD_DEVTESTS_WORD")));
        hook.m_aMessages.clear();
        RunTool(frame, "WORD2HTML 2023 [beta]");
        Check(HasMessage(hook, "WORD2HTML written: ") &&
                  fs::exists(fs::path(Env("ZD_DEVTESTS_WORD")) / "_smalltest_out.html"),
              "WORD2HTML wrote the test document's HTML: " + Last(hook));

        // The client conversions, with the developer option and the sample's title as the
        // client's: the client's element types and two nodes are put into the sample (set-up).
        Check(ToolCommand(frame, "[Client dictionary] Parse examples 2017 [pre-publish step on a copy of data]") < 0,
              "no client conversions without the developer option");
        options->SetBool(L"/App", L"DeveloperTools", true);
        options->AddProperty(zTYPE_STRING, L"/Tools/ClientConversions", L"DictionaryTitle", L"");
        options->SetString(L"/Tools/ClientConversions", L"DictionaryTitle", doc->GetDictionary()->GetAttributeSByID(1));
        zUnregisterBuiltInTools();
        zRegisterBuiltInTools();
        frame->UpdateToolsPluginsMenu();
        zcDTD* dtd = doc->GetDTD();
        moID next = 9300;
        auto addType = [&](const wchar_t* name, int cls) {
            if (dtd->FindElementByName(name))
                return;
            while (dtd->GetElementByID(next))
                ++next;
            auto* e = new zcElement(nullptr);
            e->SetID(next);
            e->SetName(name);
            e->SetClass(cls);
            dtd->AddElementLoad(e);
        };
        for (const wchar_t* name : {L"Vgl", L"Voorbeelde", L"vb1", L"n", L"i", L"VoorbeeldeRefs", L"VoorbeeldeRef",
                                    L"SamestellingsGroep", L"Samestellings", L"Samestelling"})
            addType(name, NODE_NODE);
        for (const wchar_t* name : {L"References", L"ReferencesVb"})
            addType(name, NODE_REFERENCES);
        zcLanguage* first = doc->GetDictionary()->GetLanguage(0);
        zcEntry* source = first->GetEntry(0);
        zcEntry* target = first->GetEntry(1);
        const std::wstring targetLemma = target ? target->GetLemmaSignL() : L"";
        zcNode* vgl = doc->AllocateElementByName(L"Vgl");
        zcNode* examples = doc->AllocateElementByName(L"Voorbeelde");
        if (Check(source && target && vgl && examples, "the client's set-up"))
        {
            source->AddChildLast(vgl);
            source->AddChildLast(examples);
            vgl->ParseXML(L"<n>Vgl.</n> " + targetLemma + L", nergens", doc);
            examples->ParseXML(L"<vb1>" + targetLemma + L"</vb1> a, b.", doc);
            doc->ClearDirty();
            hook.m_aMessages.clear();
            hook.m_nAnswer = wxID_YES;
            RunTool(frame, "[Client dictionary] Resolve smart references 2016 [pre-publish step on a copy of data]");
            Check(HasMessage(hook, "SAFETY WARNING 1/1!") && !HasMessage(hook, "SAFETY WARNING 2/"),
                  "a file asks once: " + Last(hook));
            int lists = 0;
            for (int i = 0; i < vgl->GetNumChildren(); ++i)
                lists += vgl->GetChild(i)->IsKindOfClass(NODE_REFERENCES) ? 1 : 0;
            Check(lists == 2 && HasMessage(hook, "Failed to resolve reference[nergens]") && doc->IsDirty(),
                  "the list became two references, the unknown one reported: " + Last(hook));
            RunTool(frame, "[Client dictionary] Parse examples 2017 [pre-publish step on a copy of data]");
            const std::wstring xml = examples->GenerateXMLChildren(false, false);
            Check(xml.find(L"<VoorbeeldeRefs>") == 0 &&
                      xml.find(L"<Samestelling>a</Samestelling>") != std::wstring::npos &&
                      xml.find(L"<Samestelling>b</Samestelling>") != std::wstring::npos,
                  "the examples became a reference and two compounds: " + zToUTF8(xml));
            hook.m_nAnswer = wxID_NO;
            if (!Env("ZD_DEVTESTS_SHOTS").empty())
                Check(ShotOfDisplay(frame, wxString::FromUTF8(Env("ZD_DEVTESTS_SHOTS")), "client-conversions.png"),
                      "screenshot client-conversions.png kept");
        }
        doc->ClearDirty();
        // The same dictionary as a database: five confirmations; a No at the first leaves it as it was.
        const std::wstring database = zFromUTF8(Env("ZD_DEVTESTS_DB"));
        if (!database.empty())
        {
            {
                zcODBC writer;  // gone before the document it writes is closed
                writer.SetDoc(doc);
                Check(writer.SaveAs(database + L"|zd_") == 1, "the dictionary is written to an SQLite database");
            }
            Check(frame->OpenDocument(L"Admin:Vortu?odbc|" + database + L"|zd_", true, false),
                  "the database is opened as Admin");
            SettleUntil([&] {
                zcDocument* open = zApp()->GetCurrentDoc();
                return open && zIsNetworkDocument(open) && frame->GetSelectedSectionWindow();
            });
            zcDocument* db = zApp()->GetCurrentDoc();
            if (Check(db && zIsNetworkDocument(db), "a database document is open"))
            {
                hook.m_aMessages.clear();
                hook.m_nAnswer = wxID_NO;
                RunTool(frame, "[Client dictionary] Resolve smart references 2016 [pre-publish step on a copy of data]");
                Check(hook.m_aMessages.size() == 1 && HasMessage(hook, "SAFETY WARNING 1/5!") && !db->IsDirty(),
                      "on a database the first of five confirmations answered No changes nothing: " + Last(hook));
                hook.m_aMessages.clear();
                hook.m_nAnswer = wxID_YES;
                RunTool(frame, "[Client dictionary] Resolve smart references 2016 [pre-publish step on a copy of data]");
                Check(HasMessage(hook, "SAFETY WARNING 5/5!") && !HasMessage(hook, "SAFETY WARNING 6/"),
                      "answered Yes the database asks five times, then runs: " + Last(hook));
                hook.m_nAnswer = wxID_NO;
                db->ClearDirty();
            }
        }
        options->SetBool(L"/App", L"DeveloperTools", false);
        Check(true, "the developer test commands ran through the Tools menu");
    }
    int ExitStatus(int loopStatus) override
    {
        const int status = ReportFailures();
        return status ? status : loopStatus;
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(DevTestsApp)
