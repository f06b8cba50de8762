// The editor started for real with a scenario against its main frame: File > Export offers the
// HTML, RTF, text, headword and index exporters and writes with the stored settings, unattended
// (to the default target). Exit status 0 when every step held; each step prints one line.
#include <wx/app.h>
#include <wx/utils.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/base/globals.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/clone.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;


// Returns the position in the registry of the exporter whose type equals the parsed GUID, or -1
// when there is no registry or no match. That position is also the offset of the exporter's menu
// command from ID_IO_EXPORT_FIRST.
int IndexOfGUID(const wchar_t* guid)
{
    for (unsigned i = 0; g_pIORegistry && i < g_pIORegistry->GetNumIO(); ++i)
        if (g_pIORegistry->GetIOType((int)i) == zStringToGUID(guid))
            return (int)i;
    return -1;
}

// Reports the files with this extension (dot included) that are not yet in `seen`, and adds them
// to it, so a second call returns just what has appeared since the first. Paths are compared, not
// contents: a file rewritten under a known path is not new.
std::vector<fs::path> NewFiles(const fs::path& folder, const std::string& ext, std::vector<fs::path>& seen)
{
    std::vector<fs::path> out;
    std::error_code ec;
    // With the error code overloads a folder that cannot be read ends the loop with an empty
    // result instead of throwing.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ext && std::find(seen.begin(), seen.end(), it->path()) == seen.end()) {
            out.push_back(it->path());
            seen.push_back(it->path());
        }
    return out;
}

// Binary mode keeps the bytes and line ends as written. A file that cannot be opened reads as an
// empty string, so the content checks fail instead of throwing.
std::string Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Counts line feeds, so a last line without one is not counted: "a\nb" gives 1.
int Lines(const std::string& text)
{
    return (int)std::count(text.begin(), text.end(), '\n');
}

// Sums the entries over the dictionary's languages as they stand now, and is 0 without a document.
int Entries()
{
    zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
    int n = 0;
    for (int i = 0; dict && i < dict->GetNumLanguages(); ++i)
        n += dict->GetLanguage(i)->GetNumEntries();
    return n;
}

// Works on a copy, so the installed sample stays untouched. copy_file throws if the target exists,
// hence the work folder must be fresh. The lower bound of 300 matters later: with no entries, a
// comparison such as Lines >= Entries would hold for an empty file.
bool OpenSample(CFrameWindow* frame, const fs::path& work)
{
    const fs::path sample = work / "sample.zddict";
    fs::copy_file(fs::path(g_sDataPath) / "samples" / "sample.zddict", sample);
    return Check(frame->OpenDocument(sample.wstring(), false, true) && g_pDoc && Entries() > 300, "open the sample");
}

bool RunUnattended(CFrameWindow* frame, const fs::path& work)
{
    bool ok = OpenSample(frame, work);
    const fs::path docs = GetDefaultAppDocumentsFolder();
    std::vector<fs::path> seen;
    // The results are dropped on purpose: these calls record what the documents folder already
    // holds, so earlier exports are not taken for this run's.
    NewFiles(docs, ".html", seen);
    NewFiles(docs, ".rtf", seen);
    NewFiles(docs, ".txt", seen);

    // The stored settings decide: HTML without page header and footer, RTF split by letter.
    zGetOptions()->SetString(L"/Exporters/HTML", L"GenerateHTMLHeader", L"0");
    zGetOptions()->SetString(L"/Exporters/RTF", L"SplitAlphabet", L"true");

    const int html = IndexOfGUID(L"{F1D658B7-990E-4644-85E8-77FDC3C201CC}");
    // The index is tested first, because -1 must not reach the registry lookup.
    ok &= Check(html >= 0 && (g_pIORegistry->GetIOFlags(g_pIORegistry->GetIOType(html)) & IOFLAG_FORMATTED),
                "the HTML exporter is registered as a formatted exporter");
    CommandFrom(frame, ID_IO_EXPORT_FIRST + html);
    auto files = NewFiles(docs, ".html", seen);
    ok &= Check(files.size() == 1, "File > Export > HTML writes one file");
    if (files.size() == 1) {
        std::string text = Read(files[0]);
        // The angle brackets make the word the whole text between two tags; a longer word
        // containing it would not match.
        ok &= Check(text.find("<div class=\"zEntry\"") != std::string::npos && text.find(">alone<") != std::string::npos,
                    "it holds the entries");
        ok &= Check(text.find("<!DOCTYPE") == std::string::npos, "without the page header, as the setting says");
    }

    const int rtf = IndexOfGUID(L"{E8C634E5-116E-4315-A2CA-CE04F0D0E689}");
    CommandFrom(frame, ID_IO_EXPORT_FIRST + rtf);
    files = NewFiles(docs, ".rtf", seen);
    ok &= Check(files.size() > 10, "File > Export > RTF writes one file per letter, as the setting says");
    bool allRTF = true;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // An empty list would leave allRTF true, but the count check before it has already failed
    // then.
    for (const auto& f : files)
        allRTF &= Read(f).rfind("{\\rtf1", 0) == 0;
    ok &= Check(allRTF, "each is RTF");

    struct Plain { const wchar_t* guid; const char* step; };
    const Plain plain[] = {
        {L"{ED2174DE-92EE-4CA6-974A-F6BCD275F191}", "File > Export > Text writes a line per entry"},
        {L"{8F462C0A-6A12-428C-B550-1E8D551A44DA}", "File > Export > Headwords writes a line per entry"},
        {L"{AE05EB97-7180-4C18-A007-807728FA1059}", "File > Export > Index writes a line per entry"},
    };
    for (const Plain& p : plain) {
        fs::path target = work / "plain.txt";
        // The three exporters share one target name, so the previous output has to go first, or it
        // could satisfy the check for an exporter that wrote nothing.
        fs::remove(target);
        const int index = IndexOfGUID(p.guid);
        ok &= Check(index >= 0 && frame->DoExport(g_pIORegistry->GetIOType(index), target.wstring()) &&
                        Lines(Read(target)) >= Entries(),
                    p.step);
    }
    // Unattended, the export options dialog is built but not shown, and its choices are saved
    // as on OK: an export by tag rewrites choices stored in another spelling.
    zGetOptions()->SetString(L"/Exporters/DataOptions", L"UseFilters", L"OFF");
    zGetOptions()->SetString(L"/Exporters/FormatOptions", L"Notes", L"OFF");
    {
        fs::path target = work / "bytag.txt";
        ok &= Check(frame->DoExportByIOTag(L"text", target.wstring()) && Lines(Read(target)) >= Entries(),
                    "an unattended export by tag writes without a dialog");
        // Reading back "false" proves the rewrite: an untouched setting would still be "OFF", and
        // a missing one would give the empty default.
        ok &= Check(zGetOptions()->GetString(L"/Exporters/DataOptions", L"UseFilters", L"") == L"false" &&
                        zGetOptions()->GetString(L"/Exporters/FormatOptions", L"Notes", L"") == L"false",
                    "and saves the dialog's choices as OK does");
    }
    // The two "hw" exporters are reached by their index: a menu command each.
    CommandFrom(frame, ID_IO_EXPORT_FIRST + IndexOfGUID(L"{8F462C0A-6A12-428C-B550-1E8D551A44DA}"));
    CommandFrom(frame, ID_IO_EXPORT_FIRST + IndexOfGUID(L"{AE05EB97-7180-4C18-A007-807728FA1059}"));
    // The direct exports above went to the work folder, so new .txt files here come from the menu
    // commands.
    ok &= Check(!NewFiles(docs, ".txt", seen).empty(), "the headword and index menu items write files");
    // The online publishing package, into the folder its settings name.
    {
        const fs::path folder = work / "online";
        const std::wstring G = L"/Exporters/OnlinePublishing";
        zGetOptions()->SetString(G, L"OutputFolder", folder.wstring());
        // The prefix begins the table names looked for below, `te` and `tj`.
        zGetOptions()->SetString(G, L"TablePrefix", L"t");
        zGetOptions()->SetString(G, L"EntryIDBase", L"10000000");
        zGetOptions()->SetString(G, L"EntryIDMax", L"19999999");
        zGetOptions()->SetString(G, L"OutputCreateTables", L"true");
        zGetOptions()->SetString(G, L"BatchSize", L"10000000");
        const int online = IndexOfGUID(L"{4DFE2F97-20DA-42DF-AC92-0D8FD8A9F779}");
        ok &= Check(online >= 0 && g_pIORegistry->GetIOName(g_pIORegistry->GetIOType(online)) ==
                                       L"Zedra Online Publishing [Advanced]",
                    "the online publishing exporter is registered");
        // Taken before the export, so the later check compares with the actual state rather than
        // assuming an unmodified document.
        const bool dirtyBefore = g_pDoc->IsDirty();
        CommandFrom(frame, ID_IO_EXPORT_FIRST + online);
        const std::string first = Read(folder / "db0001_utf8.sql");
        ok &= Check(first.rfind("SET NAMES 'utf8mb4';\n", 0) == 0 && first.find("CREATE TABLE if not exists `te`") != std::string::npos,
                    "File > Export > Zedra Online Publishing writes the set-up batch file");
        std::string all;
        // Hides the vector of the same name until the end of this block.
        int files = 0;
        // Batch files are numbered from 1 with four digits (db0001_utf8.sql, db0002_utf8.sql), and
        // the first missing number ends the loop. Joining them lets the counts below span batches.
        for (int n = 1;; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "db%04d_utf8.sql", n);
            if (!fs::exists(folder / name))
                break;
            all += Read(folder / name);
            ++files;
        }
        size_t rows = 0;
        // The closing backtick and the bracket keep other tables' inserts out of the count.
        for (size_t at = all.find("INSERT INTO `te` VALUES ("); at != std::string::npos; at = all.find("INSERT INTO `te` VALUES (", at + 1))
            ++rows;
        ok &= Check(files > 3 && (int)rows == Entries() && all.find("OPTIMIZE TABLE `tj`;") != std::string::npos,
                    "one entries row per entry and the closing script");
        ok &= Check(fs::exists(folder / "styles.css"), "and styles.css");
        ok &= Check(g_pDoc->IsDirty() == dirtyBefore, "the document is left as it was");
    }
    ok &= Check(true, "unattended exports done");
    return ok;
}

// Attended: the HTML export of a large dictionary shows its progress dialog, and the user's
// Cancel there (an Escape sent by the test script) stops it and keeps the file already there.
bool RunCancel(CFrameWindow* frame, const fs::path& work)
{
    bool ok = OpenSample(frame, work);
    zcLanguage* section = g_pDoc ? g_pDoc->GetDictionary()->GetLanguage(0) : nullptr;
    const int originals = section ? section->GetNumEntries() : 0;
    // The total is tested between rounds, and each round copies the original entries once. With
    // 400 originals and 1000 entries in all, 373 rounds reach 150200.
    for (int round = 0; section && Entries() < 150000; ++round)
        for (int i = 0; i < originals; ++i) {
            auto* copy = static_cast<zcEntry*>(g_pDoc->AllocateElementByID(ELEMID_ENTRY));
            zcCloneContext ctx;
            ctx.pTargetDoc = ctx.pSourceDoc = g_pDoc;
            copy->CloneTree(section->GetEntry(i), ctx);
            // Appending keeps the originals at indexes 0 to originals - 1, so later rounds never
            // copy a copy.
            section->AddChildLast(copy);
        }
    ok &= Check(Entries() >= 150000, "the dictionary is made large");

    const fs::path target = work / "kept.html";
    { std::ofstream(target) << "the earlier export"; }
    const int html = IndexOfGUID(L"{F1D658B7-990E-4644-85E8-77FDC3C201CC}");
    // Written to stderr, which is unbuffered, so the line is out before the blocking export
    // begins.
    std::fprintf(stderr, "EXPORTING\n");
    const bool done = frame->DoExport(g_pIORegistry->GetIOType(html), target.wstring());
    ok &= Check(!done, "Cancel in the progress dialog stops the export");
    ok &= Check(Read(target) == "the earlier export", "the file already there is kept");
    // Counts names that begin with the target's name, so a leftover such as kept.html.tmp would
    // raise the count above 1.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(work))
        files += e.path().filename().string().rfind("kept.html", 0) == 0 ? 1 : 0;
    ok &= Check(files == 1, "no partial file is left beside it");
    ok &= Check(true, "cancelled export done");
    return ok;
}

class CExportScenarioApp : public CScenarioApp
{
    void Started() override
    {
        // The process id keeps simultaneous runs in separate folders.
        m_Work = fs::temp_directory_path() / ("zd_export_scenario_" + std::to_string(::getpid()));
        fs::remove_all(m_Work);
        fs::create_directories(m_Work);
        if (!GetFrame())
            return;
        CFrameWindow* frame = GetFrame();
        // Deferred to the event loop, so Started returns before the scenario runs.
        CallAfter([this, frame] {
            // Just the variable's presence counts; even an empty value selects the cancel run.
            const bool cancel = wxGetEnv("ZD_EXPORT_CANCEL", nullptr);
            m_nStatus = (cancel ? RunCancel(frame, m_Work) : RunUnattended(frame, m_Work)) ? 0 : 1;
            zApp()->SetNoUserInteraction(true);
            fs::remove_all(m_Work);
            // Forced, so a close handler cannot veto it.
            frame->Close(true);
        });
    }
    int ExitStatus(int) override { return m_nStatus; }

    // Starts as failure: without a frame, or if the deferred steps never finish, the program
    // reports 1.
    int m_nStatus = 1;
    fs::path m_Work;
};
} // namespace

ZD_SCENARIO_PROGRAM(CExportScenarioApp)
