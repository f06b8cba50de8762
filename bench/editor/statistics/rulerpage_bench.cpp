// The ruler tool's graph view on the benchmark fixture, in its short and its rich shape, beside
// Python reading the section's plain-text export (the same exporter and options) and counting
// initial letters and text lengths, measured in the same run on the same data:
// - "first_ratio": the first graph page of the section (every entry counted and its printed text
//   measured) against Python (target 1 or less);
// - "second_ratio": a second graph page of the same section, after a ruler-view page in between,
//   against Python (target 0.2 or less: the printed lengths are kept between rebuilds).
// The picture is not drawn here (that is the window library's); the chart's geometry is.
// BM_OpenTool: what opening the ruler tool computes (the rulers read from the document's block
// and repaired, the first page built) beside building that page alone, in the same run:
// "open_ratio" (target 1.2 or less). The dialog's windows are not part of it.
// ZD_BENCH_RULER_ENTRIES sets the number of entries (1,000,000 by default).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Shared/testdata/fixture.h"
#include "bench/editor/statistics/statsbench.h"
#include "editor/statistics/rulerpage.h"
#include "editor/statistics/rulers.h"
#include "quendle/export/exportformatted.h"
#include "quendle/export/textgenerator.h"
#include "quendle/io/exporter.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"

namespace fs = std::filesystem;

namespace {

int Entries() { return zdbench::EntriesFrom("ZD_BENCH_RULER_ENTRIES"); }

using zdbench::Seconds;

const char* const kCountScript = R"py(
import sys, time
t0 = time.perf_counter()
initials, lengths = {}, {}
with open(sys.argv[1], encoding='utf-8') as text:
    for line in text:
        line = line.rstrip('\n')
        if not line:
            continue
        c = line[0].upper()
        initials[c] = initials.get(c, 0) + 1
        lengths[c] = lengths.get(c, 0) + len(line)
seconds = time.perf_counter() - t0
print(seconds)
)py";

// The section as plain text, through the exporter and options the graph view measures with.
bool WritePlainText(zcDocument* doc, zcLanguage* section, const fs::path& path)
{
    zcExportFormatted* exporter = zAllocExporter();
    if (!exporter)
        return false;
    SExportOptions options;
    options.bIncludeIncomplete = true;
    options.bHyperlink = false;
    options.bIncompleteMarker = false;
    options.bFrequency = false;
    options.bEntities = true;
    options.mapSections[0].nRefLabelSet = 0;
    zcTextGenerator generator;
    generator.SetDoc(doc);
    exporter->SetTitle(L"");
    bool ok = exporter->Init(path.wstring(), options, &generator);
    if (ok) {
        exporter->SetLanguage(section);
        for (int i = 0; i < section->GetNumEntries(); ++i)
            exporter->WriteArticle(section->GetEntry(i));
        ok = exporter->Done();
    }
    zDelExporter(exporter);
    return ok;
}

void BM_GraphView(benchmark::State& state, zeFixtureShape shape)
{
    const int entries = Entries();
    const fs::path dir = fs::temp_directory_path() / ("zd-bench-ruler-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path text = dir / "section.txt", script = dir / "count.py";
    std::ofstream(script) << kCountScript;
    const bool registered =
        g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Dictionary", [] { return new zcExportFormatted; });
    auto doc = std::make_unique<zcDocument>();
    const zsFixtureStats stats = zBuildFixtureDictionary(*doc, entries, 1, shape);
    zcLanguage* section = doc->GetDictionary()->GetLanguage(0);
    if (!WritePlainText(doc.get(), section, text)) {
        state.SkipWithError("the plain text could not be written");
        return;
    }
    zcRulers rulers;
    rulers.SetDocument(doc.get());
    rulers.LoadFromDocument();
    double first = 0, second = 0, python = 0, rulerView = 0;
    long long measured = 0;
    for (auto _ : state) {
        zcRulerTextLengths lengths;
        std::vector<std::wstring> pictures;
        const auto page = [&](int view) {
            zsRulerPageRequest r;
            r.pDoc = doc.get();
            r.pRulers = &rulers;
            r.nCurRuler = 0;
            r.nView = view;
            r.nDialogWidth = 864;
            zBuildRulerPage(r, &lengths, [](const zsRulerChart& c) { return c.aSteps.empty() ? L"" : L"/dev/null"; },
                            pictures);
        };
        first = Seconds([&] { page(RULER_VIEW_GRAPH); });
        rulerView = Seconds([&] { page(RULER_VIEW_RULER); });
        second = Seconds([&] { page(RULER_VIEW_GRAPH); });
        measured = lengths.GetNumMeasured();
        FILE* pipe = ::popen(("python3 '" + script.string() + "' '" + text.string() + "'").c_str(), "r");
        char line[64] = {};
        python = pipe && std::fgets(line, sizeof line, pipe) ? std::atof(line) : -1;
        if (pipe)
            ::pclose(pipe);
        if (python <= 0) {
            state.SkipWithError("python3 could not count the text");
            return;
        }
    }
    state.counters["entries"] = (double)stats.nEntries;
    state.counters["measured"] = (double)measured;
    state.counters["text_MB"] = (double)fs::file_size(text) / 1048576.0;
    state.counters["first_s"] = first;
    state.counters["second_s"] = second;
    state.counters["python_s"] = python;
    state.counters["ruler_view_s"] = rulerView;
    state.counters["first_ratio"] = first / python;
    state.counters["second_ratio"] = second / python;
    if (registered)
        g_FormattedExporterRegistry.UnregisterAll();
    fs::remove_all(dir);
}

void BM_OpenTool(benchmark::State& state, zeFixtureShape shape)
{
    auto doc = std::make_unique<zcDocument>();
    const zsFixtureStats stats = zBuildFixtureDictionary(*doc, Entries(), 1, shape);
    zdbench::StoreRulerBlock(*doc);
    const auto page = [&](zcRulers& rulers) {
        zsRulerPageRequest r;
        r.pDoc = doc.get();
        r.pRulers = &rulers;
        r.nCurRuler = 0;
        r.nDialogWidth = 864;
        std::vector<std::wstring> pictures;
        zBuildRulerPage(r, nullptr, [](const zsRulerChart&) { return std::wstring(L"/dev/null"); }, pictures);
    };
    double open = 0, alone = 0;
    for (auto _ : state) {
        zcRulers ready;
        ready.SetDocument(doc.get());
        ready.LoadFromDocument();
        alone = Seconds([&] { page(ready); });
        open = Seconds([&] {
            zcRulers rulers;
            rulers.SetDocument(doc.get());
            rulers.LoadFromDocument();
            page(rulers);
        });
    }
    state.counters["entries"] = (double)stats.nEntries;
    state.counters["open_s"] = open;
    state.counters["page_s"] = alone;
    state.counters["open_ratio"] = alone > 0 ? open / alone : 0;
}

}  // namespace

BENCHMARK_CAPTURE(BM_OpenTool, short, zeFixtureShape::Short)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_GraphView, short, zeFixtureShape::Short)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_GraphView, rich, zeFixtureShape::Rich)->Unit(benchmark::kMillisecond)->Iterations(1);
