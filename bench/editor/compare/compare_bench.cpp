// The compare engine over the benchmark fixture (rich and short shapes; Latin, Greek and Hebrew
// headwords) and a copy of it in which every hundredth entry differs, at 100,000 and 200,000
// entries, each beside the reference measured in the same run:
// - "compare_s": loading the other file with the native driver and the whole compare;
// - "python_ratio" (and "python_cpu_ratio"): our time / Python's comparison of the two native XML
//   exports, parsing included (tests/editor/compare/data/native_compare.py); target at most 1;
// - "growth": 200,000 entries / 100,000 entries; target within 2.2;
// - "memory_ratio": the peak resident size of loading both documents and comparing them / the
//   resident size of the two open documents; target at most 1.3 ("load_memory_ratio": the same
//   peak up to the end of the other file's load). Measured by the resident size, it is fair only
//   for a case run alone (--benchmark_filter): after a larger case the documents first fill the
//   heap's free pages, which hides part of their size and raises the ratio.
// The "Report" cases write the full HTML report of the compare (every row, each entry rendered
// and listed) beside the program's own HTML export of the same two sections, one file each, in
// the same run: "report_ratio" our time / the two exports' time, target at most 2.5;
// "report_memory_growth" the peak resident size while writing / the resident size before, minus
// one, target at most 0.10 (the report is written row by row).
// "Preview": the preview page of five selected pairs of entries of about 2,000 nodes each, beside
// rendering the same ten entries as a section preview renders an entry (Entry2HTML), in the same
// run, the median of 30 of each: "preview_ratio", target at most 1.5 ("preview_bytes" and
// "section_bytes": the sizes of the two pages; the preview's holds the structured listings too).
// The counts of the rows are checked against Python's. The "text" cases compare in output-text mode
// (each entry as the text export renders it) beside Python's comparison of the two text exports
// and headword lists (written before, outside both times).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Shared/testdata/fixture.h"
#include "bench/common/cputime.h"
#include "bench/common/memory.h"
#include "editor/compare/compareengine.h"
#include "editor/compare/comparepreview.h"
#include "Shared/htmlview/entryhtml.h"
#include "tests/editor/compare/compare_fixture.h"
#include "quendle/export/htmlexport.h"
#include "quendle/export/exportformatted.h"
#include "quendle/export/textexport.h"
#include "quendle/io/exporter.h"
#include "quendle/io/exportoptions.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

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

// The scratch folder, removed at exit (made at the first call).
std::string g_ScratchDir;

fs::path Scratch()
{
    if (g_ScratchDir.empty()) {
        const fs::path d = fs::temp_directory_path() / ("zd-bench-compare-" + std::to_string(::getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        g_ScratchDir = d.string();
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(g_ScratchDir, ec);
        });
    }
    return g_ScratchDir;
}

std::unique_ptr<zcDocument> LoadNative(const fs::path& path)
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"");
    zcZedraFile file;
    file.AttachDoc(doc.get());
    int progress = 0;
    std::wstring status;
    if (file.OpenDatasource(path.wstring()) <= 0)
        return nullptr;
    int r;
    while ((r = file.LoadDictionary(progress, status)) > 0) {
    }
    file.DetachDoc();
    if (r < 0)
        return nullptr;
    doc->OnLoaded();
    return doc;
}

// The first section's text export and headword list as <stem>.txt and <stem>.lemmas.
bool WriteTextExports(zcDocument* doc, const std::string& stem)
{
    SExportOptions options;
    options.bIncludeIncomplete = true;
    return zExportTextFile(doc, zFromUTF8(stem + ".txt"), nullptr, options) &&
           moExportLemmaSigns(doc->GetDictionary()->GetLanguage(0), zFromUTF8(stem + ".lemmas"), options);
}

// The fixture as <base>.zddict and .xml, and the copy with every hundredth entry of the first
// section changed (its first text) as <base>-other.zddict and .xml; with `text` also both text
// exports and headword lists. False when a file failed.
bool MakeFiles(const std::string& base, int entries, zeFixtureShape shape, bool text)
{
    if (!zWriteFixtureFiles(entries, base, nullptr, nullptr, 1, shape))
        return false;
    auto doc = LoadNative(base + ".zddict");
    if (!doc || (text && !WriteTextExports(doc.get(), base)))
        return false;
    zcLanguage* section = doc->GetDictionary()->GetLanguage(0);
    for (int i = 0; i < section->GetNumEntries(); i += 100) {
        std::vector<zcNode*> all;
        section->GetEntry(i)->GetAllDescendants(all);
        for (zcNode* n : all)
            if (n->GetClassType() == NODE_TEXTNODE) {
                auto* t = static_cast<zcText*>(n);
                const std::wstring text = t->GetText() + std::wstring(L" (changed)");
                t->SetText(text);
                break;
            }
    }
    if (!zWriteNativeXMLFile(doc.get(), zFromUTF8(base + "-other.xml")) ||
        (text && !WriteTextExports(doc.get(), base + "-other")))
        return false;
    zcZedraFile io;
    io.SetDoc(doc.get());
    const bool ok = io.SaveAs(zFromUTF8(base + "-other.zddict")) >= 0;
    io.Close();
    return ok;
}

struct zsRun
{
    double seconds = 0, cpu = 0, pythonSeconds = 0, pythonCPU = 0, memoryRatio = 0, loadMemoryRatio = 0;
    bool countsMatch = false;
    std::string error;
};

std::map<std::tuple<int, int, int>, zsRun> g_Runs;

zsRun Measure(int shapeIndex, int entries, bool text)
{
    zsRun run;
    const zeFixtureShape shape = shapeIndex ? zeFixtureShape::Short : zeFixtureShape::Rich;
    const std::string base =
        (Scratch() / (std::string(zFixtureShapeName(shape)) + std::to_string(entries) + (text ? "-text" : ""))).string();
    if (!MakeFiles(base, entries, shape, text)) {
        run.error = "the fixture files could not be written";
        return run;
    }
    zcIORegistry registry;
    zRegisterZedraFile(&registry, IOFLAG_OPEN, L"zedra", L"Dictionary");

    zdbench::PeakMeter meter;
    meter.Start();
    auto current = LoadNative(base + ".zddict");
    if (!current) {
        run.error = "the fixture could not be loaded";
        return run;
    }
    zcCompareEngine engine(current.get());
    engine.SetCompareOutputText(text);
    zcCompareHost host;
    bool ok = false;
    long docsKB = 0, loadPeakKB = 0;
    const double cpu0 = ProcessCPU();
    run.seconds = Seconds([&] {
        std::wstring error;
        ok = engine.LoadOther(zFromUTF8(base + "-other.zddict"), &registry, host, error);
        docsKB = zdbench::ResidentKB() - meter.StartKB();
        loadPeakKB = meter.PeakBeyondKB();
        ok = ok && engine.CompareDatabases(host);
    });
    run.cpu = ProcessCPU() - cpu0;
    if (!ok) {
        run.error = "the compare failed";
        return run;
    }
    run.memoryRatio = docsKB > 0 ? static_cast<double>(meter.PeakBeyondKB()) / static_cast<double>(docsKB) : 0;
    run.loadMemoryRatio = docsKB > 0 ? static_cast<double>(loadPeakKB) / static_cast<double>(docsKB) : 0;

    // Python over the two native XML exports, parsing included.
    const fs::path script = fs::path(ZD_SOURCE_DIR) / "tests/editor/compare/data/native_compare.py";
    const std::string out = base + "-python.txt";
    const double child0 = ChildrenCPU();
    int rc = 0;
    run.pythonSeconds = Seconds([&] {
        const std::string args = text ? " --text '" + base + ".txt' '" + base + ".lemmas' '" + base + "-other.txt' '" +
                                            base + "-other.lemmas'"
                                      : " '" + base + ".xml' '" + base + "-other.xml'";
        rc = std::system(("python3 '" + script.string() + "'" + args + " > '" + out + "'").c_str());
    });
    run.pythonCPU = ChildrenCPU() - child0;
    std::map<std::string, int> python;
    if (FILE* f = std::fopen(out.c_str(), "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, f)) {
            const std::string l(line);
            ++python[l.substr(0, l.find('\t'))];
        }
        std::fclose(f);
    }
    run.countsMatch = rc == 0 && python["same"] == engine.m_nSame && python["different"] == engine.m_nDifferent &&
                      python["current"] == engine.m_nOnlyInCurrent && python["other"] == engine.m_nOnlyInOther;
    return run;
}

void BM_Compare(benchmark::State& state)
{
    const int shape = static_cast<int>(state.range(0));
    const int entries = static_cast<int>(state.range(1));
    const int text = static_cast<int>(state.range(2));
    // The text export's renderer, as the editor registers it at start-up.
    static const bool registered =
        g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Dictionary", [] { return new zcExportFormatted; });
    (void)registered;
    zsRun run;
    for (auto _ : state)
        run = Measure(shape, entries, text != 0);
    if (!run.error.empty()) {
        state.SkipWithError(run.error.c_str());
        return;
    }
    if (!run.countsMatch)
        state.SkipWithError("the rows differ from Python's comparison");
    g_Runs[{shape, entries, text}] = run;
    state.counters["compare_s"] = run.seconds;
    state.counters["python_s"] = run.pythonSeconds;
    if (run.pythonSeconds > 0)
        state.counters["python_ratio"] = run.seconds / run.pythonSeconds;
    if (run.pythonCPU > 0)
        state.counters["python_cpu_ratio"] = run.cpu / run.pythonCPU;
    state.counters["memory_ratio"] = run.memoryRatio;
    state.counters["load_memory_ratio"] = run.loadMemoryRatio;
    auto half = g_Runs.find({shape, entries / 2, text});
    if (half != g_Runs.end() && half->second.seconds > 0) {
        state.counters["growth"] = run.seconds / half->second.seconds;
        state.counters["growth_cpu"] = run.cpu / half->second.cpu;
    }
}

void BM_Report(benchmark::State& state)
{
    const zeFixtureShape shape = state.range(0) ? zeFixtureShape::Short : zeFixtureShape::Rich;
    const int entries = static_cast<int>(state.range(1));
    static const bool registered =
        g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Dictionary", [] { return new zcExportFormatted; });
    (void)registered;
    const std::string base = (Scratch() / (std::string(zFixtureShapeName(shape)) + std::to_string(entries) + "-report")).string();
    if (!MakeFiles(base, entries, shape, false)) {
        state.SkipWithError("the fixture files could not be written");
        return;
    }
    zcIORegistry registry;
    zRegisterZedraFile(&registry, IOFLAG_OPEN, L"zedra", L"Dictionary");
    auto current = LoadNative(base + ".zddict");
    zcCompareEngine engine(current.get());
    zcCompareHost host;
    std::wstring error;
    if (!current || !engine.LoadOther(zFromUTF8(base + "-other.zddict"), &registry, host, error) ||
        !engine.CompareDatabases(host)) {
        state.SkipWithError("the compare failed");
        return;
    }
    std::vector<zsCompareItem*> rows;
    for (const auto& item : engine.Items())
        rows.push_back(item.get());
    double reportSeconds = 0, exportSeconds = 0, growth = 0;
    bool ok = true;
    for (auto _ : state) {
        exportSeconds = Seconds([&] {
            ok = Test_ExportHTML(current.get(), current->GetDictionary()->GetLanguage(0),
                                 zFromUTF8(base + "-export-current.html")) &&
                 Test_ExportHTML(engine.GetOther(), engine.GetOther()->GetDictionary()->GetLanguage(0),
                                 zFromUTF8(base + "-export-other.html"));
        });
        zdbench::PeakMeter meter;
        meter.Start();
        zcCompareHTMLRenderer renderer;
        zeCompareReport result = zeCompareReport::Failed;
        reportSeconds = Seconds([&] {
            result = zCompareWriteReport(zFromUTF8(base + "-report.html"), engine, rows, zsCompareReportHead(),
                                         renderer, {});
        });
        ok = ok && result == zeCompareReport::Written;
        growth = meter.StartKB() > 0 ? static_cast<double>(meter.PeakBeyondKB()) / static_cast<double>(meter.StartKB())
                                     : 0;
    }
    if (!ok) {
        state.SkipWithError("the report or an export failed");
        return;
    }
    state.counters["report_s"] = reportSeconds;
    state.counters["export_s"] = exportSeconds;
    if (exportSeconds > 0)
        state.counters["report_ratio"] = reportSeconds / exportSeconds;
    state.counters["report_memory_growth"] = growth;
    state.counters["rows"] = static_cast<double>(rows.size());
}

void BM_Preview(benchmark::State& state)
{
    static const bool registered =
        g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Dictionary", [] { return new zcExportFormatted; });
    (void)registered;
    comparetest::zsDict current, other;
    // Five entries of 666 senses with a translation each (about 2,000 nodes), every tenth
    // translation differing on the other side.
    for (int e = 0; e < 5; ++e)
        for (comparetest::zsDict* d : {&current, &other}) {
            zcEntry* entry = d->Add((L"entry" + std::to_wstring(e)).c_str(), L"first");
            for (int i = 1; i < 666; ++i) {
                zcNode* sense = d->doc->AllocateElementByID(ELEMID_SENSE);
                zcNode* te = d->doc->AllocateElementByID(ELEMID_TE);
                const std::wstring text = L"translation " + std::to_wstring(i) + (d == &other && i % 10 == 0 ? L" (other)" : L"");
                te->AddChildLast(d->doc->AllocateTextNodeWithValue(text.c_str()));
                sense->AddChildLast(te);
                entry->AddChildLast(sense);
            }
        }
    zcCompareEngine engine(current.doc.get());
    engine.SetOther(std::move(other.doc));
    zcCompareHost host;
    engine.CompareDatabases(host);
    std::vector<zsCompareItem*> selected;
    std::vector<zcEntry*> entries;
    for (const auto& item : engine.Items()) {
        selected.push_back(item.get());
        entries.push_back(static_cast<zcEntry*>(item->pNode));
        entries.push_back(static_cast<zcEntry*>(item->pNodeOther));
    }
    std::vector<double> previews, sections;
    size_t sectionBytes = 0, previewBytes = 0;
    for (auto _ : state) {
        sections.push_back(Seconds([&] {
            std::string page;
            for (zcEntry* e : entries)
                Entry2HTML(page, e, zsFormatSettings(), nullptr, true, false, false, nullptr);
            sectionBytes = page.size();
        }));
        zcCompareHTMLRenderer renderer;
        previews.push_back(
            Seconds([&] { previewBytes = zCompareBuildPreviewPage(engine, selected, renderer, nullptr).size(); }));
    }
    const size_t bytes = sectionBytes + previewBytes;
    std::sort(previews.begin(), previews.end());
    std::sort(sections.begin(), sections.end());
    const double previewSeconds = previews[previews.size() / 2], sectionSeconds = sections[sections.size() / 2];
    if (selected.size() != 5 || entries.size() != 10 || !bytes) {
        state.SkipWithError("the five pairs were not built");
        return;
    }
    state.counters["preview_s"] = previewSeconds;
    state.counters["section_s"] = sectionSeconds;
    state.counters["preview_bytes"] = static_cast<double>(previewBytes);
    state.counters["section_bytes"] = static_cast<double>(sectionBytes);
    if (sectionSeconds > 0)
        state.counters["preview_ratio"] = previewSeconds / sectionSeconds;
}

} // namespace

BENCHMARK(BM_Preview)->Unit(benchmark::kMillisecond)->Iterations(30);

BENCHMARK(BM_Report)->ArgsProduct({{0, 1}, {200000}})->ArgNames({"short", "entries"})->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK(BM_Compare)
    ->ArgsProduct({{0, 1}, {100000, 200000}, {0, 1}})
    ->ArgNames({"short", "entries", "text"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
