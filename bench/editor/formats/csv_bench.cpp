// CSV import and export, each beside its reference measured in the same run:
// - CSV import of rows × 8 columns (Cyrillic, Greek and CJK text, quoted fields with commas and
//   line breaks) into an empty section and into a section already holding as many entries (every
//   row then updates one by headword), at 100,000 and 200,000 rows: "python_ratio" (our time /
//   Python's csv module reading the same file), "growth" (200,000 rows / 100,000 rows; target
//   within 2.2), "import_s" (target under 60 s for 200,000 rows);
// - an .xlsx workbook of 100,000 rows × 10 columns converted to CSV beside xlsx2csv on the same
//   file: "xlsx2csv_ratio" (target below 1, faster than it);
// - CSV export of 100,000 entries beside the core's text export of the same section (the same
//   formatted walk): "text_ratio" (target within 1.5), and "python_read_s", Python's csv module
//   reading the written file (the floor).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/common/cputime.h"
#include "bench/common/memory.h"
#include "editor/formats/csvexport.h"
#include "editor/formats/csvimporter.h"
#include "platform/spreadsheet.h"
#include "quendle/export/textexport.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {
using zdbench::ChildrenCPU;
using zdbench::ProcessCPU;

template <class F>
double Seconds(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

fs::path Scratch(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / ("zd-bench-csv-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

/// Wall seconds of a command (0 when it failed); its CPU seconds into `cpu` when given. The
/// machine may be shared: the CPU figures compare fairly where the wall times do not.
double CommandSeconds(const std::string& command, double* cpu = nullptr)
{
    const double before = ChildrenCPU();
    int rc = 0;
    const double s = Seconds([&] { rc = std::system(command.c_str()); });
    if (cpu)
        *cpu = ChildrenCPU() - before;
    return rc == 0 ? s : 0;
}

double PythonCSVSeconds(const fs::path& csv, double* cpu = nullptr)
{
    const fs::path script = csv.parent_path() / "read.py";
    std::ofstream(script) << "import csv, sys\n"
                             "n = 0\n"
                             "with open(sys.argv[1], encoding='utf-8', newline='') as f:\n"
                             "    for row in csv.reader(f):\n"
                             "        n += len(row)\n"
                             "print(n)\n";
    return CommandSeconds("python3 '" + script.string() + "' '" + csv.string() + "' > /dev/null", cpu);
}

const char* const kGreek = "\xCE\xBB\xCE\xB5\xCE\xBE\xCE\xB9\xCE\xBA\xCF\x8C";      // λεξικό
const char* const kRussian = "\xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE";             // слово
const char* const kChinese = "\xE8\xAF\x8D\xE5\x85\xB8\xE9\x87\x8A\xE4\xB9\x89";    // 词典释义

/// Row i's eight fields: headword, pronunciation, definition (quoted, with a comma; every tenth
/// with a line break), example, translation, sub-entry definition, two columns no field takes.
void WriteRows(const fs::path& path, int rows)
{
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        out << kRussian << n << ",'slov" << (i % 100) << ",\"" << kGreek << " " << n << ", "
            << (i % 10 ? "a plain sense" : "two\nlines") << "\"," << kChinese << " " << n << ",translation " << n
            << ",\"sub \"\"" << n << "\"\"\"," << kGreek << (i % 7) << ",extra " << (i % 13) << "\n";
    }
}

/// The default structure with one empty section, or one holding entries "слово0".."слово<n-1>".
std::unique_ptr<zcDocument> MakeImportDoc(int existing)
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    doc->CreateDefaultZedraDTD();
    doc->CreateDefaultRefLabels();
    doc->SetupDefaultSorting();
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->CreateMonolingual(L"Bench", L"Russian", 0, L"", L"");
    const std::wstring word = zFromUTF8(kRussian);
    for (int i = 0; i < existing; ++i) {
        auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign((word + std::to_wstring(i)).c_str());
        dict->GetLanguage(0)->InsertEntry(e);
    }
    return doc;
}

class CNoProgress : public zcProgress
{
public:
    void Init(const std::wstring&, const std::wstring&, int, int) override {}
    bool Update(int, const std::wstring&) override { return true; }
    bool ShouldUpdate() override { return false; }
};

/// Answers the import's windows: the eight columns' fields, Yes, and nothing shown.
class CAnswers : public CSVImportUI
{
public:
    bool AskSettings(zcDocument*, CSVImportSettings& s, std::wstring& sep, std::wstring& qual) override
    {
        s.bColumnMode = true;
        s.bMarkIncomplete = false;
        for (const wchar_t* f : {L"Lemma::LemmaSign", L"Lemma::Pronunciation", L"Lemma::Sense::Definition::Text",
                                 L"Lemma::Sense::Example::Sentence", L"Lemma::Sense::Example::Translation",
                                 L"Lemma::Subentry::Sense::Definition::Text", L"", L""})
            s.aFields.push_back({f, 0});
        sep = L",";
        qual = L"\"";
        return true;
    }
    bool Confirm(const std::wstring&) override { return true; }
    void ShowError(const std::wstring& t) override { std::fprintf(stderr, "error: %ls\n", t.c_str()); }
    void ShowSummary(const std::wstring&) override {}
    std::unique_ptr<zcProgress> StartProgress(const std::wstring&) override { return std::make_unique<CNoProgress>(); }
};

/// One import of `csv` into the first section of `doc` (merge, as the menu does); seconds, or -1.
double ImportSeconds(zcDocument* doc, const fs::path& csv, int& entries, double& cpu)
{
    CImporterCSV io;
    io.SetUI(std::make_unique<CAnswers>());
    io.SetTargetSection(0);
    if (io.OpenDatasource(zFromUTF8(csv.string())) != 1)
        return -1;
    io.AttachDoc(doc);
    int rc = -1;
    const double cpu0 = ProcessCPU();
    const double s = Seconds([&] {
        if (io.PrepareLoad(true) > 0) {
            int progress = 0;
            std::wstring status;
            rc = io.LoadMerge(progress, status);
            io.FinishLoad();
        }
    });
    cpu = ProcessCPU() - cpu0;
    entries = doc->GetDictionary()->GetLanguage(0)->GetNumEntries();
    io.DetachDoc();
    return rc == 0 ? s : -1;
}

// Arg: 0 into an empty section, 1 into a section of as many entries as rows.
void BM_CSVImport(benchmark::State& state)
{
    const bool intoExisting = state.range(0) != 0;
    const fs::path dir = Scratch(intoExisting ? "update" : "new");
    const int sizes[2] = {100000, 200000};
    double seconds[2] = {0, 0}, cpu[2] = {0, 0}, python = 0, pythonCPU = 0;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const fs::path csv = dir / ("rows" + std::to_string(sizes[k]) + ".csv");
            WriteRows(csv, sizes[k]);
            auto doc = MakeImportDoc(intoExisting ? sizes[k] : 0);
            int entries = 0;
            seconds[k] = ImportSeconds(doc.get(), csv, entries, cpu[k]);
            if (seconds[k] < 0 || entries != sizes[k]) {
                state.SkipWithError("the import failed or made the wrong number of entries");
                break;
            }
            if (k == 1)
                python = PythonCSVSeconds(csv, &pythonCPU);
        }
    }
    state.counters["import_s"] = seconds[1];
    state.counters["rows_per_s"] = sizes[1] / seconds[1];
    state.counters["growth"] = seconds[1] / seconds[0];
    state.counters["growth_cpu"] = cpu[1] / cpu[0];
    if (python > 0) {
        state.counters["python_ratio"] = seconds[1] / python;
        state.counters["python_cpu_ratio"] = cpu[1] / pythonCPU;
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_CSVImport)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

void BM_XLSXToCSV(benchmark::State& state)
{
    const fs::path dir = Scratch("xlsx");
    const fs::path book = dir / "rows.xlsx", script = dir / "make.py";
    // Shared strings (non-Latin), numbers and dates, as spreadsheet programs write them.
    std::ofstream(script) << "import sys, datetime, xlsxwriter\n"
                             "wb = xlsxwriter.Workbook(sys.argv[1], {'constant_memory': True})\n"
                             "ws = wb.add_worksheet('Words')\n"
                             "when = wb.add_format({'num_format': 'yyyy-mm-dd hh:mm:ss'})\n"
                             "d0 = datetime.datetime(2020, 1, 1)\n"
                             "for r in range(100000):\n"
                             "    ws.write_string(r, 0, '\u0441\u043b\u043e\u0432\u043e%d' % r)\n"
                             "    ws.write_string(r, 1, '\u03bb\u03b5\u03be\u03b9\u03ba\u03cc %d, \"q\"' % (r % 500))\n"
                             "    ws.write_string(r, 2, '\u8bcd\u5178 %d' % (r % 97))\n"
                             "    ws.write_number(r, 3, r * 0.5)\n"
                             "    ws.write_number(r, 4, r)\n"
                             "    ws.write_datetime(r, 5, d0 + datetime.timedelta(minutes=r), when)\n"
                             "    ws.write_string(r, 6, 'sense %d\\nsecond line' % (r % 11))\n"
                             "    ws.write_boolean(r, 7, r % 2 == 0)\n"
                             "    ws.write_string(r, 8, 'note %d' % r)\n"
                             "    ws.write_number(r, 9, -r)\n"
                             "wb.close()\n";
    if (CommandSeconds("/usr/bin/python3 '" + script.string() + "' '" + book.string() + "'") <= 0) {
        state.SkipWithError("python3-xlsxwriter could not write the workbook");
        return;
    }
    double ours = 0, oursCPU = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        std::string csv;
        std::wstring error;
        bool ok = false;
        const double cpu0 = ProcessCPU();
        ours = Seconds([&] { ok = zcControlExcel::ConvertToCSV(zFromUTF8(book.string()), csv, error); });
        oursCPU = ProcessCPU() - cpu0;
        if (!ok)
            state.SkipWithError("the workbook was refused");
        bytes = csv.size();
    }
    double theirsCPU = 0;
    const double theirs =
        CommandSeconds("xlsx2csv '" + book.string() + "' '" + (dir / "theirs.csv").string() + "'", &theirsCPU);
    state.counters["convert_s"] = ours;
    state.counters["csv_MB"] = bytes / 1e6;
    if (theirs > 0) {
        state.counters["xlsx2csv_s"] = theirs;
        state.counters["xlsx2csv_ratio"] = ours / theirs;
        state.counters["xlsx2csv_cpu_ratio"] = oursCPU / theirsCPU;
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_XLSXToCSV)->Unit(benchmark::kSecond)->Iterations(1);

/// 100,000 entries in one section: headword, pronunciation, two senses with a definition and an
/// example, in Latin, Cyrillic and CJK text, with the default styles.
std::unique_ptr<zcDocument> MakeExportDoc(int entries)
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    doc->CreateDefaultZedraDTD();
    doc->CreateDefaultRefLabels();
    doc->SetupDefaultSorting();
    auto* styles = new zcStyles(L"Default");
    doc->AddStyleSet(styles);
    zCreateDefaultStyles(doc.get(), styles);
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->CreateMonolingual(L"Bench", L"English", 0, L"", L"");
    zcElement* example = doc->GetDTD()->GetElementByID(ELEMID_EXAMPLE);
    zcAttribute* sentence = example->FindAttributeByName(L"Sentence");
    const std::wstring scripts[3] = {L"word", zFromUTF8(kRussian), zFromUTF8(kChinese)};
    for (int i = 0; i < entries; ++i) {
        auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        const std::wstring word = scripts[i % 3] + std::to_wstring(i);
        e->SetLemmaSign(word.c_str());
        e->SetAttributeSByID(ATTRID_ENTRY_PRONUNCIATION, (L"\u02c8w\u025c\u02d0d" + std::to_wstring(i % 100)).c_str());
        for (int s = 0; s < 2; ++s) {
            zcNode* sense = doc->AllocateElementByID(ELEMID_SENSE);
            zcNode* te = doc->AllocateElementByID(ELEMID_TE);
            te->AddChildLast(doc->AllocateTextNodeWithValue(L"meaning " + std::to_wstring(s) + L", of \"" + word + L"\""));
            sense->AddChildLast(te);
            zcNode* ex = doc->AllocateElementByID(ELEMID_EXAMPLE);
            ex->SetAttributeS(sentence, (L"An example with " + word + L" in it.").c_str());
            sense->AddChildLast(ex);
            e->AddChildLast(sense);
        }
        dict->GetLanguage(0)->AddChildLast(e);
    }
    return doc;
}

void BM_CSVExportBesideText(benchmark::State& state)
{
    const int n = 100000;
    zdbench::TrimHeap();
    const long before = zdbench::AnonResidentKB();
    auto doc = MakeExportDoc(n);
    const double documentMB = (zdbench::AnonResidentKB() - before) / 1024.0;
    zcLanguage* section = doc->GetDictionary()->GetLanguage(0);
    const fs::path dir = Scratch("export");
    double ours = 0, text = 0, peak = 0, textPeak = 0;
    int runs = 0;
    zdbench::PeakMeter meter;
    for (auto _ : state) {
        meter.Start();
        ours += Seconds([&] {
            if (!zExportSectionCSV(doc.get(), section, (dir / "out.csv").wstring(), SExportOptions()))
                state.SkipWithError("the CSV export failed");
        });
        peak = std::max(peak, meter.PeakBeyondKB() / 1024.0);
        meter.Start();
        text += Seconds([&] {
            if (!zExportTextFile(doc.get(), (dir / "out.txt").wstring(), nullptr, SExportOptions()))
                state.SkipWithError("the text export failed");
        });
        textPeak = std::max(textPeak, meter.PeakBeyondKB() / 1024.0);
        ++runs;
    }
    state.counters["peak_MB"] = peak;
    state.counters["text_peak_MB"] = textPeak;
    state.counters["document_MB"] = documentMB;
    state.counters["entries_per_s"] = n * runs / ours;
    state.counters["text_ratio"] = ours / text;
    state.counters["csv_MB"] = fs::file_size(dir / "out.csv") / 1e6;
    const double python = PythonCSVSeconds(dir / "out.csv");
    if (python > 0)
        state.counters["python_read_s"] = python;
    fs::remove_all(dir);
}
BENCHMARK(BM_CSVExportBesideText)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
