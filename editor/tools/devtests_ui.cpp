/*
 * Runs the developer test commands with their settings, message boxes and progress dialogs, and
 * leaves the file lists, exports and string checks to the window-free functions of devtests.h. The
 * before/after and bulk export tests take the same path: register and read the settings, check the
 * folders, collect the input files, then open, export and close each file in the main frame, which
 * has to start without a document. While files are processed the application is in
 * no-user-interaction mode, so the progress dialog is made before that mode starts and the summary
 * is shown after it ends. Results go to the log in either mode, and to a message box when
 * interaction is allowed. Lowered process priority and memory taken by the RAM test outlast the
 * command that caused them.
 */
#include "editor/tools/devtests_ui.h"

#include <sys/resource.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/progdlg.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "Shared/corpus/converters.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/stresstest/monkey_ui.h"
#include "editor/tools/devtests.h"
#include "editor/tools/textrepair.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/assert.h"
#include "quendle/base/log.h"
#include "quendle/base/memory.h"
#include "quendle/base/stopwatch.h"
#include "quendle/export/textexport.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/document.h"
#include "quendle/model/style.h"
#include "quendle/runtime/appcontext.h"
#include "Shared/options/options.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace
{
constexpr const wchar_t* kBulkGroup = L"/InternalTests/BulkExport";
constexpr const wchar_t* kBeforeAfterGroup = L"/InternalTests/BeforeAfter";
// The working set after which the bulk test stops.
constexpr unsigned long long kMemoryLimit = 2500000000ull;

wxWindow* Parent() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

bool NoUI() { return zApp()->GetNoUserInteraction(); }

// Asks before a disruptive test, with No as the preselected answer. Without user interaction
// nobody could answer, so the test goes ahead as if confirmed.
bool ConfirmDangerous()
{
    if (NoUI())
        return true;
    return zMessageBox(zTranslate("GENERIC_CONFIRM_DANGEROUS"), zTranslate("MESSAGETITLE_WARNING"),
                       wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, Parent()) == wxYES;
}

// The tests' work runs at a lower priority so the desktop stays usable; a normal user cannot
// raise it again, so it stays lowered until the program ends.
void LowerPriority() { setpriority(PRIO_PROCESS, 0, 10); }

// The trailing separator matters because the tests build further paths by plain concatenation,
// such as base + L"after/".
std::wstring DefaultTestFolder(const wchar_t* sub)
{
    return zWithTrailingSeparator(zPathCombine(GetDefaultAppDocumentsFolderStd(), std::wstring(L"InternalTests/") + sub));
}

// Restores the no-user-interaction mode it found.
class zcQuietRun
{
public:
    // The old mode is read before the new one is set, so nested uses unwind correctly and a run
    // that began quiet stays quiet afterwards. The destructor also restores the mode on an early
    // return or break.
    zcQuietRun() : m_bWas(zApp()->GetNoUserInteraction()) { zApp()->SetNoUserInteraction(true); }
    ~zcQuietRun() { zApp()->SetNoUserInteraction(m_bWas); }
    // Copying is barred because each copy would restore the mode once more, at a moment of its
    // own.
    zcQuietRun(const zcQuietRun&) = delete;
    zcQuietRun& operator=(const zcQuietRun&) = delete;

private:
    bool m_bWas;
};

// The progress dialog of both tests, made before the quiet mode starts so that it is shown.
std::unique_ptr<zcProgressDialog> MakeProgress(int max)
{
    auto progress = std::make_unique<zcProgressDialog>(Parent(), zTranslate("GENERIC_PLEASEWAIT"),
                                                       std::wstring(126, L' '),
                                                       wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME);
    progress->Init(L"", L"", max, 0);
    return progress;
}

// Closes the document a test has opened. The changed mark is cleared first, so anything that
// opening or exporting altered is not treated as unsaved work. This is only fit for documents the
// test opened itself, which is why the export tests refuse to start while another one is open.
void CloseCurrent(CFrameWindow* frame)
{
    if (zcDocument* doc = zApp()->GetCurrentDoc())
        doc->ClearDirty();
    frame->TryCloseCurrentDocument();
}

void ShowSummary(const std::wstring& text, long icon = wxICON_INFORMATION)
{
    // The text is passed as an argument and not as the format, so a percent sign in a folder name
    // is logged literally.
    moLog(L"%ls", text.c_str());
    if (!NoUI())
        zMessageBox(text, zTranslate("MESSAGETITLE_INFO"), wxOK | icon, Parent());
}

void Warn(const std::wstring& text)
{
    moLog(L"%ls", text.c_str());
    if (!NoUI())
        zMessageBox(text, zTranslate("MESSAGETITLE_WARNING"), wxOK | wxICON_WARNING, Parent());
}

// The process-wide blocks of the memory waste, kept until the program ends.
std::vector<std::unique_ptr<char[]>>& WastedBlocks()
{
    // Made on the first call and never deleted, so the blocks are not released by a static
    // destructor at exit. Every run of the RAM test adds to the same list.
    static auto* blocks = new std::vector<std::unique_ptr<char[]>>;
    return *blocks;
}
} // namespace

// Exports the text of every dictionary under the base folder into its "after" subfolder, to be
// compared with the texts in "before". Both folders are created when absent, but nothing here
// writes into "before".
void zBeforeAfterTests()
{
    moLog("zBeforeAfterTests");
    if (!ConfirmDangerous())
        return;
    LowerPriority();
    CFrameWindow* frame = zGetFrame();
    if (!frame)
        return;
    // The loop below works through the current document and closes it with its changes discarded,
    // so a document the user has open must not be there.
    if (zApp()->GetCurrentDoc())
    {
        Warn(L"Please close current document first");
        return;
    }
    zcOptions* options = zGetOptions();
    options->AddProperty(zTYPE_STRING, kBeforeAfterGroup, L"Folder", DefaultTestFolder(L"BeforeAfter"),
                         L"We'll look recursively here for zddict, zterm, zddatabase etc. files; the text exports go "
                         L"to its 'after' folder.",
                         zMETATYPE_FOLDER);
    const std::wstring base = zWithTrailingSeparator(options->GetString(kBeforeAfterGroup, L"Folder", L""));
    // No folder named: nothing is searched or written relative to wherever the program runs.
    if (base.empty() || base.front() != L'/')
    {
        Warn(L"The before/after test folder must be a full path (setting \"Folder\" of " +
             std::wstring(kBeforeAfterGroup) + L"): [" + base + L"]");
        return;
    }
    // With a base of "/t/" these are "/t/after/" and "/t/before/". Both lie inside the tree
    // searched for input, but the exported .txt files match none of the dictionary masks and so
    // are not picked up by a later run.
    const std::wstring after = base + L"after/", before = base + L"before/";
    zEnsureFolderTreeExists(after);
    zEnsureFolderTreeExists(before);
    // Success is judged by whether the folder exists now, so one that was already there and one
    // just made are treated alike.
    if (!zFolderExists(after))
    {
        Warn(L"'After' folder not present [" + after + L"]");
        return;
    }
    if (!zFolderExists(before))
    {
        Warn(L"'Before' folder not present [" + before + L"]");
        return;
    }
    const std::vector<std::wstring> files = zCollectTestDictionaries(base);
    if (files.empty())
    {
        ShowSummary(L"No input files in the test folder (" + base + L")", wxICON_WARNING);
        return;
    }
    std::unique_ptr<zcProgressDialog> progress = MakeProgress(int(files.size()));
    int written = 0, opened = 0;
    bool cancelled = false;
    {
        zcQuietRun quiet;
        const int n = int(files.size());
        for (int i = 0; i < n && !cancelled; ++i)
        {
            // Serves both the check before opening a file and the callback during its exports. It
            // shows the number of files already finished, so the first of three reads "0/3", and
            // repeated calls for one file keep the bar in place while still noticing a cancel.
            auto step = [&] { return progress->Update(i, std::to_wstring(i) + L"/" + std::to_wstring(n)); };
            if (!step())
            {
                cancelled = true;
                break;
            }
            frame->OpenDocument(files[size_t(i)], true, true);
            // A file that could not be opened leaves no current document and is passed over. It
            // shows in the summary only as the gap between the opened and the total count.
            if (zcDocument* doc = zApp()->GetCurrentDoc())
            {
                ++opened;
                const int done = zBeforeAfterExportDocument(doc, files[size_t(i)], base, after, step);
                // A negative result means cancelled and must be caught before the addition below,
                // or it would lower the count of written files. The break also skips CloseCurrent,
                // so the document stays open.
                if (done < 0)
                {
                    cancelled = true;
                    break;
                }
                written += done;
                CloseCurrent(frame);
            }
            moLog(L"%ls", files[size_t(i)].c_str());
            zFakeIdleProcessMessageLoop(50);
        }
    }
    // The quiet block has ended by now, which the summary relies on: ShowSummary only logs while
    // the no-user-interaction mode is on.
    progress->Done();
    ShowSummary(std::wstring(cancelled ? L"BEFORE/AFTER TESTS cancelled: " : L"BEFORE/AFTER TESTS done: ") +
                std::to_wstring(opened) + L" of " + std::to_wstring(files.size()) + L" files opened, " +
                std::to_wstring(written) + L" text files written to " + after);
}

// Exports each dictionary under the input folder in many combinations of export options, as text,
// as HTML per section, or both, with Lua statistics on request. It ends early on a cancel or when
// the process uses too much memory.
void zBulkExportTest()
{
    moLog("zBulkExportTest");
    CFrameWindow* frame = zGetFrame();
    if (!frame)
        return;
    if (zApp()->GetCurrentDoc())
    {
        Warn(L"Please close open document first");
        return;
    }
    zcOptions* options = zGetOptions();
    // Registers the settings with their defaults so that the dialog can list them. The fallbacks
    // given for the switches and the flag mask further down repeat these defaults, and the two
    // should be changed together.
    options->AddProperty(zTYPE_BOOL, kBulkGroup, L"OverwriteIfExists", L"false");
    options->AddProperty(zTYPE_BOOL, kBulkGroup, L"DoHTML", L"true");
    options->AddProperty(zTYPE_BOOL, kBulkGroup, L"DoText", L"true");
    options->AddProperty(zTYPE_BOOL, kBulkGroup, L"DoLua", L"false");
    // Only the lowest seven bits count, as the combinations are the distinct values of 0 to 127
    // ANDed with this mask. The example in the text is 65, which yields 0, 1, 64 and 65, so four
    // variants per style set. The default has all seven bits set and yields all 128.
    options->AddProperty(zTYPE_INTEGER, kBulkGroup, L"DoTheseExportOptionFlags", L"2147483647",
                         L"Enable exporting of the respective option given by the bitflag position, with the setting "
                         L"both off and on .. this is a bit confusing, but basically if you e.g. set this to '0100 "
                         L"0001' you should get four output files - with and without 'expand tildes' and 'show all' - "
                         L"and all other settings 'off'.");
    options->AddProperty(zTYPE_STRING, kBulkGroup, L"InFolder", DefaultTestFolder(L"BulkExport/FILES"),
                         L"We'll look recursively here for zddict, zterm, zddatabase etc. files. Should have trailing "
                         L"slash!",
                         zMETATYPE_FOLDER);
    options->AddProperty(zTYPE_STRING, kBulkGroup, L"OutFolder", DefaultTestFolder(L"BulkExport/OUT"),
                         L"Output files will be generated here. Should have trailing slash! Should be different to "
                         L"input folder.",
                         zMETATYPE_FOLDER);
    if (!NoUI())
    {
        CDlgProperties dlg(Parent(), options, L"OPTIONS", kBulkGroup, L"", L"");
        dlg.ShowModal();
    }
    // Read only after the dialog has closed, so that changes made there apply to this run.
    zsBulkExportSettings s;
    s.bOverwrite = options->GetBool(kBulkGroup, L"OverwriteIfExists", false);
    s.bHTML = options->GetBool(kBulkGroup, L"DoHTML", true);
    s.bText = options->GetBool(kBulkGroup, L"DoText", true);
    s.bLua = options->GetBool(kBulkGroup, L"DoLua", false);
    s.nMask = unsigned(options->GetInt(kBulkGroup, L"DoTheseExportOptionFlags", 2147483647));
    // The separator is needed because output names are the folder and the relative name joined
    // directly: "/out" and "a" would otherwise give "/outa".
    s.sInFolder = zWithTrailingSeparator(options->GetString(kBulkGroup, L"InFolder", L""));
    s.sOutFolder = zWithTrailingSeparator(options->GetString(kBulkGroup, L"OutFolder", L""));
    // Only a full path is made: an empty or relative one would land wherever the program runs.
    const bool outUsable = !s.sOutFolder.empty() && s.sOutFolder.front() == L'/';
    if (outUsable)
        zEnsureFolderTreeExists(s.sOutFolder);
    if (s.sInFolder.empty() || s.sInFolder.front() != L'/' || !zFolderExists(s.sInFolder))
    {
        Warn(L"'In' folder not present [" + s.sInFolder + L"]");
        return;
    }
    if (!outUsable || !zFolderExists(s.sOutFolder))
    {
        Warn(L"'Out' folder not present [" + s.sOutFolder + L"]");
        return;
    }
    const std::vector<std::wstring> files = zCollectTestDictionaries(s.sInFolder);
    if (files.empty())
    {
        Warn(L"No input files in the test folder (" + s.sInFolder + L")");
        return;
    }
    LowerPriority();
    // Each file gets 128 positions, whatever the mask, because a position is the combination plus
    // 128 times the file index. Combination 5 of the third file, index 2, is at 261; with a narrow
    // mask the bar moves in jumps.
    std::unique_ptr<zcProgressDialog> progress = MakeProgress(128 * int(files.size()));
    zsBulkExportDocResult total;
    int opened = 0;
    bool ended = false;
    {
        zcQuietRun quiet;
        auto onProgress = [&](int pos, const std::wstring& text) { return progress->Update(pos, text); };
        // Asked after each combination. When the memory figures can't be read the run continues,
        // and a working set of exactly the limit is still allowed.
        auto memoryStop = [] {
            zcProcessMemoryInfo mem;
            if (!mem.GetMemUsageInfo())
                return false;
            moLog("MEMINFO:WorkingSetSize=%s (Peak=%s)", zCommafyIntC(mem.GetWorkingSetSize()).c_str(),
                  zCommafyIntC(mem.GetPeakWorkingSetSize()).c_str());
            moLog("MEMINFO:PagefileUsage=%s (Peak=%s)", zCommafyIntC(mem.GetPagefileUsage()).c_str(),
                  zCommafyIntC(mem.GetPeakPagefileUsage()).c_str());
            if (mem.GetWorkingSetSize() <= kMemoryLimit)
                return false;
            moLog("CANCELLING DUE TO HIGH MEMORY USAGE");
            return true;
        };
        for (size_t k = 0; k < files.size() && !ended; ++k)
        {
            moLog(L"DOFILE:%ls", files[k].c_str());
            // The list was made before the first export, and a long run leaves time for a file to
            // disappear. Such a file is skipped but still counts in the summary's total.
            if (!zFileExists(files[k]))
                continue;
            frame->OpenDocument(files[k], true, true);
            if (zcDocument* doc = zApp()->GetCurrentDoc())
            {
                ++opened;
                const zsBulkExportDocResult r = zBulkExportDocument(doc, files[k], int(k), s, onProgress, memoryStop);
                total.nWritten += r.nWritten;
                total.nKept += r.nKept;
                total.nFailed += r.nFailed;
                // Plain assignment is enough for the two flags, since the loop ends with the first
                // document that sets either. The counts are summed over all documents.
                total.bCancelled = r.bCancelled;
                total.bMemoryStop = r.bMemoryStop;
                ended = r.bCancelled || r.bMemoryStop;
                // A cancel leaves the document open for a look at it.
                if (!r.bCancelled)
                    CloseCurrent(frame);
            }
            moLog(L"DONE:%ls", files[k].c_str());
        }
        if (!ended)
            moLog("zBulkExportTest:Done");
    }
    progress->Done();
    // A cancel takes precedence over a memory stop in the wording.
    std::wstring summary = total.bCancelled     ? L"BULK EXPORT cancelled: "
                           : total.bMemoryStop ? L"BULK EXPORT stopped: high memory use. "
                                               : L"BULK EXPORT done: ";
    summary += std::to_wstring(opened) + L" of " + std::to_wstring(files.size()) + L" files opened; " +
               std::to_wstring(total.nWritten) + L" written, " + std::to_wstring(total.nKept) +
               L" kept (already there), " + std::to_wstring(total.nFailed) + L" failed, in " + s.sOutFolder;
    ShowSummary(summary, total.nFailed || total.bMemoryStop ? wxICON_WARNING : wxICON_INFORMATION);
}

void zUnitTests()
{
    moLog("zUnitTests");
    const zsUnitTestRun run = zRunUnitTests(zDefaultUnitTestFunctions());
    std::wstring text, totals;
    for (const std::wstring& line : run.lines)
    {
        moLog(L"%ls", line.c_str());
        // The totals line comes before the word-count lines in the run. It is held back here so
        // that it closes the message box, while the log keeps the original order.
        if (zStrStartsWithW(line, L"TESTS:DONE"))
            totals = line;
        else
            text += line + L"\n";
    }
    if (!NoUI())
        zMessageBox(text + totals, L"Unit tests", wxOK | (run.nFailed ? wxICON_WARNING : wxICON_INFORMATION), Parent());
}

// Times text export and text node parsing on the current document, in ten rounds each. The style
// set exported last stays current afterwards.
void zBenchmark_DocumentBenchmarks()
{
    moLog("zBenchmark_DocumentBenchmarks");
    zcDocument* doc = zApp()->GetCurrentDoc();
    if (!doc)
        return;
    std::wstring report;
    auto show = [&](const std::wstring& line) {
        moLog(L"%ls", line.c_str());
        report += line + L"\n";
    };
    {
        zcQuietRun quiet;
        // Any result other than 1 ends the command before anything is timed.
        if (zRequestLoadAll(nullptr, true, nullptr, nullptr) != 1)
            return;
        // The exports go to a private folder, removed afterwards.
        char tmpl[] = "/tmp/zdbenchXXXXXX";
        const char* made = mkdtemp(tmpl);
        if (!made)
        {
            show(L"Benchmark: no temporary folder could be made");
            return;
        }
        const std::wstring folder = zFromUTF8(made);
        // One benchmark: its name in the report, the work, and how often the work is repeated
        // within one timed round.
        struct Bench
        {
            const wchar_t* name;
            std::function<void()> step;
            int calls;
        };
        const Bench benches[] = {
            {L"Export document to text file",
             [&] {
                 for (unsigned c = 0; c < doc->GetNumStyleSets(); ++c)
                 {
                     std::wstring name = L"delmeExportBenchmarkTest_" + std::to_wstring(c + 1) + L".txt";
                     // The style set is made current before its export and is also passed to the
                     // exporter. One call covers every style set, so with three of them the ten
                     // rounds of ten calls make 300 exports, which reuse the same three file
                     // names.
                     doc->SetCurrentStyleSet(int(c));
                     zExportTextFile(doc, zPathCombine(folder, zMakeValidFilenameW(name)), doc->GetStyleSet(c),
                                     SExportOptions());
                 }
             },
             10},
            {L"Reparse all text nodes", [&] { zParseTextNodes(doc, doc->GetDocumentRoot()); }, 100},
        };
        for (const Bench& b : benches)
        {
            show(std::wstring(L"BENCHMARK: ") + b.name);
            int64_t total = 0;
            for (int r = 0; r < 10; ++r)
            {
                zcStopWatch watch;
                for (int i = 0; i < b.calls; ++i)
                    b.step();
                // The time of a whole round and not of one call: 50 ms for the reparse means 0.5
                // ms for each of its 100 calls.
                const int64_t t = watch.GetTime();
                total += t;
                show(std::wstring(L"Benchmark (") + b.name + L"): " + std::to_wstring(t) + L"ms");
            }
            // The average is per round and drops the fraction, so a total of 1234 ms is reported
            // as 123 ms.
            show(std::wstring(L"Benchmark (") + b.name + L"): Average: " + std::to_wstring(total / 10) +
                 L"ms (Total: " + std::to_wstring(total) + L"ms)");
        }
        // Done once both benchmarks are over, since the exports of every round write into this
        // folder. It removes the folder with its contents.
        zRmDir(folder, true);
    }
    if (!NoUI())
        zMessageBox(report, L"Document benchmarks", wxOK | wxICON_INFORMATION, Parent());
}

// Measures the cost of allocating and freeing a style element, in 12 rounds of two million pairs.
// It needs no document.
void zBenchmark_System()
{
    moLog("zBenchmark_System");
    constexpr int kRepetitions = 12, kInner = 2000000;
    std::wstring report;
    int64_t total = 0;
    for (int r = 0; r < kRepetitions; ++r)
    {
        zcStopWatch watch;
        for (int i = 0; i < kInner; ++i)
        {
            // Through a volatile pointer, so the compiler keeps the allocation being measured.
            zcStyle* volatile style = new zcStyleElement;
            delete style;
        }
        const int64_t t = watch.GetTime();
        total += t;
        report += L"zBenchmark_System: " + std::to_wstring(t) + L"ms\n";
    }
    report += L"zBenchmark_System: Average: " + std::to_wstring(total / kRepetitions) + L"ms (Total: " +
              std::to_wstring(total) + L"ms InnerLoops:" + std::to_wstring(kInner) + L")";
    moLog(L"%ls", report.c_str());
    if (!NoUI())
        zMessageBox(report, L"New/delete benchmark", wxOK | wxICON_INFORMATION, Parent());
}

// Passes a condition that is false on purpose, to show how the program handles a failed soft
// assertion.
void zTestSoftAssert()
{
    moLog("zTestSoftAssert");
    if (!ConfirmDangerous())
        return;
    zSoftAssert(false, __FILE__, __LINE__, "nPurposelyTestSoftAssert==0", nullptr);
}

// Takes memory in blocks of 1 MB and holds it until the program ends, to try out the program with
// little memory left. Repeated runs add up.
void zWasteRAM()
{
    moLog("zWasteRAM");
    std::wstring answer;
    if (!moGetTextFromUser(answer, L"How many MB RAM to waste?", L"How many MB RAM to waste?", L"250", Parent()))
        return;
    // For zero or a negative number the loop does not run and no shortage is reported, since taken
    // is then not below wanted.
    const int wanted = zStringToInt(answer);
    int taken = 0;
    for (; taken < wanted; ++taken)
    {
        constexpr size_t kBlock = 1048576;
        // The nothrow form gives a null pointer when memory runs out, so the loop can stop, keep
        // the blocks it has and report how far it got.
        std::unique_ptr<char[]> block(new (std::nothrow) char[kBlock]);
        if (!block)
            break;
        // Writing to the block makes the system back it with real memory; pages that are reserved
        // but never touched may take up none.
        std::memset(block.get(), 0, kBlock);
        WastedBlocks().push_back(std::move(block));
    }
    moLog("zWasteRAM: %d of %d blocks of 1 MB taken (%d held)", taken, wanted, int(WastedBlocks().size()));
    if (taken < wanted)
        Warn(L"Waste RAM: only " + std::to_wstring(taken) + L" of " + std::to_wstring(wanted) +
             L" MB could be allocated.");
}

// Adds up to 1000 random elements to the entry selected in the active section, and does nothing
// without a document, section or selection. The log shows 0 when no element type is usable and -1
// when editing is refused.
void zRandomlyAddElementsToCurrentEntry()
{
    moLog("zRandomlyAddElementsToCurrentEntry");
    if (!zApp()->GetCurrentDoc())
        return;
    CSection* section = GetSectionWindowForAction();
    zcEntry* entry = section ? section->GetSelectedEntry() : nullptr;
    if (!entry)
        return;
    // The process id is mixed into the time so that two instances started within the same second
    // are likely to choose differently.
    const int added = zAddRandomElements(entry, 1000, unsigned(std::time(nullptr)) ^ unsigned(getpid()));
    moLog("zRandomlyAddElementsToCurrentEntry: %d added", added);
}

// Converts smalltest.docx in a folder set by the developer and reports whether it worked. The
// setting has no default folder, so the first run only explains what to set.
void zWordToHTMLTest()
{
    moLog("zWordToHTMLTest");
    const wchar_t* group = L"/Tools/ClientConversions";
    zcOptions* options = zGetOptions();
    options->AddProperty(zTYPE_STRING, group, L"WordTestFolder", L"",
                         L"The developer folder holding smalltest.docx for the WORD2HTML test; its HTML is written "
                         L"there as _smalltest_out.html.");
    const std::wstring folder = options->GetString(group, L"WordTestFolder", L"");
    if (folder.empty())
    {
        ShowSummary(L"The WORD2HTML test needs its folder: set \"/Tools/ClientConversions\" \"WordTestFolder\" to the "
             L"folder holding smalltest.docx.");
        return;
    }
    const std::wstring source = zPathCombineW(folder, L"smalltest.docx");
    const std::wstring target = zPathCombineW(folder, L"_smalltest_out.html");
    if (!zFileExists(source))
    {
        Warn(L"There is no " + source + L".");
        return;
    }
    // Shows the busy cursor until the function returns, so it covers the conversion and also the
    // message that follows.
    wxBusyCursor busy;
    if (zWordToText(source, target, true))
        ShowSummary(L"WORD2HTML written: " + target);
    else
        Warn(L"WORD2HTML: the conversion of " + source + L" failed; the log has the details.");
}
