// The full statistics page on the benchmark fixture, in its short and its rich shape, its
// structure given 200 more element types that no entry uses (the first section is the
// window's own set), beside its reference measured in the same run on the same data: Python
// counting every element name of the native XML export in one streaming pass
// (xml.etree.ElementTree.iterparse, elements cleared as they are counted).
// - "page_s": the extended census of the window's section and the whole page written from it
//   (what happens between the click and the page handed to the view); "page_ratio" beside
//   Python (target 1 or less); "page_MB" the page's size;
// - the element table's totals must equal Python's counts ("mismatches" 0).
// ZD_BENCH_STATS_ENTRIES sets the number of entries (1,000,000 by default).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "Shared/testdata/fixture.h"
#include "bench/editor/statistics/statsbench.h"
#include "editor/statistics/statscensus.h"
#include "editor/statistics/statspages.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace fs = std::filesystem;

namespace {

int Entries() { return zdbench::EntriesFrom("ZD_BENCH_STATS_ENTRIES"); }

const char* const kElementCountScript = R"py(
import sys, time, xml.etree.ElementTree as ET
t0 = time.perf_counter()
elements, inside = {}, 0
for event, el in ET.iterparse(sys.argv[1], events=('start', 'end')):
    if event == 'start':
        if el.tag == 'Database':
            inside = 1
        continue
    if el.tag == 'Database':
        break
    if inside:
        elements[el.tag] = elements.get(el.tag, 0) + 1
        el.clear()
seconds = time.perf_counter() - t0
with open(sys.argv[2], 'w', encoding='utf-8') as out:
    for k, n in elements.items():
        out.write('%s\t%d\n' % (k, n))
print(seconds)
)py";

void BM_FullPage(benchmark::State& state, zeFixtureShape shape)
{
    const int entries = Entries();
    const fs::path dir = fs::temp_directory_path() / ("zd-bench-statspages-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path xml = dir / "fixture.xml", script = dir / "count.py", counted = dir / "counted.tsv";
    std::ofstream(script) << kElementCountScript;

    auto doc = std::make_unique<zcDocument>();
    const zsFixtureStats stats = zBuildFixtureDictionary(*doc, entries, 1, shape);
    zdbench::AddUnusedElementTypes(*doc);
    if (!zWriteNativeXMLFile(doc.get(), xml.wstring())) {
        state.SkipWithError("the native XML could not be written");
        return;
    }
    zApp()->AppSetDoc(doc.get());
    zcDictionary* dict = doc->GetDictionary();
    zcNode* first = dict->GetSection(0);

    double page = 0, python = 0;
    size_t bytes = 0;
    long mismatches = 0;
    for (auto _ : state) {
        CStatisticsView view(doc.get(), nullptr);
        std::string html;
        const auto t0 = std::chrono::steady_clock::now();
        view.Recount(first, first, true);
        zsStatsPageOptions options;
        options.bExtended = true;
        options.bMultiSection = dict->GetNumSections() > 1;
        zStatsAppendMain(html, view, options);
        page = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        bytes = html.size();

        FILE* pipe = ::popen(("python3 '" + script.string() + "' '" + xml.string() + "' '" + counted.string() + "'").c_str(), "r");
        char line[64] = {};
        if (pipe && std::fgets(line, sizeof line, pipe))
            python = std::atof(line);
        if (pipe)
            ::pclose(pipe);
        if (python <= 0) {
            state.SkipWithError("python3 could not count the XML");
            break;
        }
        std::map<std::string, long> theirs;
        std::ifstream in(counted);
        for (std::string key, n; std::getline(in, key, '\t') && std::getline(in, n);)
            theirs[key] = std::atol(n.c_str());
        for (const zsStatsElement& r : view.m_vElements) {
            const std::string name = zToUTF8(r.m_pElement->GetName());
            // The page's total cell of the element's row.
            const std::string cell = "<b>" + name + "</b>";
            if (r.m_nCountAll != theirs[name] || (r.m_nCountAll > 0 && html.find(cell) == std::string::npos)) {
                ++mismatches;
                std::fprintf(stderr, "%s: page %d, python %ld\n", name.c_str(), r.m_nCountAll, theirs[name]);
            }
        }
    }
    zApp()->AppSetDoc(nullptr);
    state.counters["entries"] = (double)stats.nEntries;
    state.counters["nodes"] = (double)stats.nNodes;
    state.counters["page_s"] = page;
    state.counters["python_s"] = python;
    state.counters["page_ratio"] = python > 0 ? page / python : 0;
    state.counters["page_MB"] = bytes / 1048576.0;
    state.counters["mismatches"] = (double)mismatches;
    if (mismatches)
        state.SkipWithError("the counts differ from Python's");
    fs::remove_all(dir);
}

}  // namespace

BENCHMARK_CAPTURE(BM_FullPage, short, zeFixtureShape::Short)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_FullPage, rich, zeFixtureShape::Rich)->Unit(benchmark::kMillisecond)->Iterations(1);
