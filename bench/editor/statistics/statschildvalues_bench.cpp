// The child-value census of the headword element (the entry, its own content) over the
// benchmark fixture (short shape, 1,000,000 entries by default; ZD_BENCH_STATS_ENTRIES sets
// another size), page included, beside its reference measured in the same run on the same data:
// Python extracting each entry's children from the native XML export in one streaming pass
// (xml.etree.ElementTree.iterparse, elements cleared as they are done), a line per entry, then
// LC_ALL=C sort | uniq -c. Counter "ratio" (target 2 or less) is the census's time over the
// reference's. The two render an entry's children each in its own XML spelling, so the values are
// compared by what they count: the number of distinct values and the number of values seen once,
// twice and so on must be equal ("mismatches" 0).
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
#include "editor/statistics/statschildvalues.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace fs = std::filesystem;

namespace {

int Entries() { return zdbench::EntriesFrom("ZD_BENCH_STATS_ENTRIES"); }

using zdbench::Seconds;

// argv: the XML, the output, the entry element's name. Prints its own seconds.
const char* const kExtractScript = R"py(
import sys, time, xml.etree.ElementTree as ET
t0 = time.perf_counter()
name = sys.argv[3]
with open(sys.argv[2], 'w', encoding='utf-8') as out:
    for event, el in ET.iterparse(sys.argv[1], events=('end',)):
        if el.tag == name:
            for d in el.iter():
                d.attrib.pop('id', None)  # the node IDs, which the census leaves out
            value = ''.join(ET.tostring(c, encoding='unicode') for c in el)
            out.write(value.replace('\\', '\\\\').replace('\n', '\\n') + '\n')
            el.clear()
print(time.perf_counter() - t0)
)py";

// Number of values seen n times -> n, from the census's page rows.
std::map<long, long> CountsOfPage(const std::string& page)
{
    std::map<long, long> out;
    const std::string cell = "<td align=right style=\"padding:1px\">";
    for (size_t at = page.find(cell); at != std::string::npos; at = page.find(cell, at + cell.size()))
        ++out[std::atol(page.c_str() + at + cell.size())];
    return out;
}

void BM_ChildValues(benchmark::State& state)
{
    const int entries = Entries();
    const fs::path dir = fs::temp_directory_path() / ("zd-bench-childvalues-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path xml = dir / "short.xml", script = dir / "extract.py", lines = dir / "values.txt",
                   uniq = dir / "uniq.txt";
    std::ofstream(script) << kExtractScript;
    auto doc = std::make_unique<zcDocument>();
    zBuildFixtureDictionary(*doc, entries, 1, zeFixtureShape::Short);
    if (!zWriteNativeXMLFile(doc.get(), xml.wstring())) {
        state.SkipWithError("the native XML could not be written");
        return;
    }
    zcElement* entry = doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
    double census = 0, python = 0, sortUniq = 0;
    long mismatches = 0, distinct = 0;
    for (auto _ : state) {
        std::string page;
        census = Seconds([&] {
            if (!statsSCV(doc.get(), entry, page, zsChildValuesQuery{}))
                state.SkipWithError("the census did not run");
        });
        FILE* pipe = ::popen(("python3 '" + script.string() + "' '" + xml.string() + "' '" + lines.string() + "' '" +
                              zToUTF8(entry->GetName()) + "'")
                                 .c_str(),
                             "r");
        char line[64] = {};
        python = pipe && std::fgets(line, sizeof line, pipe) ? std::atof(line) : -1;
        if (pipe)
            ::pclose(pipe);
        sortUniq = Seconds([&] {
            if (std::system(("LC_ALL=C sort '" + lines.string() + "' | uniq -c > '" + uniq.string() + "'").c_str()))
                state.SkipWithError("sort | uniq -c failed");
        });
        std::map<long, long> theirs;
        std::ifstream u(uniq);
        for (std::string l; std::getline(u, l);)
            ++theirs[std::atol(l.c_str())];
        const std::map<long, long> ours = CountsOfPage(page);
        for (const auto& [n, values] : ours)
            distinct += values;
        if (python < 0 || ours != theirs) {
            ++mismatches;
            for (const auto& [n, values] : ours)
                std::fprintf(stderr, "census: %ld values seen %ld times; python: %ld\n", values, n, theirs[n]);
        }
    }
    state.counters["entries"] = entries;
    state.counters["distinct"] = (double)distinct;
    state.counters["census_s"] = census;
    state.counters["python_s"] = python;
    state.counters["sort_uniq_s"] = sortUniq;
    state.counters["ratio"] = census / (python + sortUniq);
    state.counters["mismatches"] = (double)mismatches;
    if (mismatches)
        state.SkipWithError("the counts differ from Python's");
    fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_ChildValues)->Unit(benchmark::kMillisecond)->Iterations(1);
