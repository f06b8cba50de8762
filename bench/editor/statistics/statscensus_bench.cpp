// The statistics censuses on the benchmark fixture, in its short and its rich shape, its
// structure given 200 more element types that no entry uses, each beside its reference measured
// in the same run on the same data:
// - the plain and the extended census of the whole dictionary (the first section as the own set)
//   beside Python counting every element name and attribute value of the native XML export in
//   one streaming pass (xml.etree.ElementTree.iterparse, elements cleared as they are counted):
//   counters "plain_ratio" (target 0.5 or less) and "extended_ratio" (1 or less); the counts of
//   every element type and text attribute must equal Python's ("mismatches" 0);
// - the value census of the headwords beside LC_ALL=C sort | uniq -c of the same values:
//   "values_ratio" (1 or less); the counts must be equal; "values_memory_pct" is the peak the
//   census adds beyond the list it hands back, beside what the document holds;
// - the peak memory each census adds beside what the document holds: "census_memory_pct"
//   (5 or less).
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
#include <sstream>
#include <string>

#include "Shared/testdata/fixture.h"
#include "bench/common/memory.h"
#include "bench/editor/statistics/statsbench.h"
#include "editor/statistics/statscensus.h"
#include "editor/statistics/statsvalues.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace fs = std::filesystem;

namespace {

int Entries() { return zdbench::EntriesFrom("ZD_BENCH_STATS_ENTRIES"); }

using zdbench::Seconds;

const char* const kCountScript = R"py(
import sys, time, xml.etree.ElementTree as ET
t0 = time.perf_counter()
elements, attributes, inside = {}, {}, 0
for event, el in ET.iterparse(sys.argv[1], events=('start', 'end')):
    if event == 'start':
        if el.tag == 'Database':
            inside = 1
        continue
    if el.tag == 'Database':
        break
    if inside:
        elements[el.tag] = elements.get(el.tag, 0) + 1
        for k, v in el.attrib.items():
            if v:
                key = el.tag + '::' + k
                attributes[key] = attributes.get(key, 0) + 1
        el.clear()
seconds = time.perf_counter() - t0
with open(sys.argv[2], 'w', encoding='utf-8') as out:
    for k, n in elements.items():
        out.write('E\t%s\t%d\n' % (k, n))
    for k, n in attributes.items():
        out.write('A\t%s\t%d\n' % (k, n))
print(seconds)
)py";

fs::path Dir()
{
    const fs::path dir = fs::temp_directory_path() / ("zd-bench-stats-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

double RunPython(const fs::path& script, const fs::path& xml, const fs::path& out)
{
    FILE* pipe = ::popen(("python3 '" + script.string() + "' '" + xml.string() + "' '" + out.string() + "'").c_str(), "r");
    char line[64] = {};
    double seconds = -1;
    if (pipe && std::fgets(line, sizeof line, pipe))
        seconds = std::atof(line);
    if (pipe)
        ::pclose(pipe);
    return seconds;
}

void BM_Census(benchmark::State& state, zeFixtureShape shape)
{
    const int entries = Entries();
    const fs::path dir = Dir();
    const fs::path xml = dir / (std::string(zFixtureShapeName(shape)) + ".xml");
    const fs::path script = dir / "count.py", counted = dir / "counted.tsv";
    std::ofstream(script) << kCountScript;

    zdbench::TrimHeap();
    const long before = zdbench::AnonResidentKB();
    auto doc = std::make_unique<zcDocument>();
    const zsFixtureStats stats = zBuildFixtureDictionary(*doc, entries, 1, shape);
    zdbench::AddUnusedElementTypes(*doc);
    const double documentMB = (zdbench::AnonResidentKB() - before) / 1024.0;
    if (!zWriteNativeXMLFile(doc.get(), xml.wstring())) {
        state.SkipWithError("the native XML could not be written");
        return;
    }
    zcDictionary* dict = doc->GetDictionary();
    zcNode* first = dict->GetSection(0);

    double plain = 0, extended = 0, python = 0, values = 0, sortUniq = 0, peakMB = 0, valuesPeakMB = 0, valuesListMB = 0;
    long mismatches = 0;
    for (auto _ : state) {
        zsStatsCensus census;
        std::vector<zsStatsElement> records;
        int own = 0, all = 0;
        plain = Seconds([&] { statsCalc(dict, nullptr, first, &census, &records, false, &own, &all); });
        census.Clear();
        records.clear();
        own = all = 0;
        zdbench::PeakMeter meter;
        meter.Start();
        extended = Seconds([&] { statsCalc(dict, nullptr, first, &census, &records, true, &own, &all); });
        peakMB = meter.PeakBeyondKB() / 1024.0;
        python = RunPython(script, xml, counted);
        if (python <= 0) {
            state.SkipWithError("python3 could not count the XML");
            return;
        }
        // Python's counts beside the census's totals.
        std::map<std::string, long> theirs;
        std::ifstream in(counted);
        for (std::string kind, key, n; std::getline(in, kind, '\t') && std::getline(in, key, '\t') && std::getline(in, n);)
            theirs[kind + key] = std::atol(n.c_str());
        for (const zsStatsElement& r : records) {
            const std::string name = zToUTF8(r.m_pElement->GetName());
            if (r.m_nCountAll != theirs["E" + name]) {
                ++mismatches;
                std::fprintf(stderr, "%s: census %d, python %ld\n", name.c_str(), r.m_nCountAll, theirs["E" + name]);
            }
            for (unsigned i = 0; i < r.m_pElement->GetNumAttributes(); ++i) {
                const zcAttribute* a = r.m_pElement->GetAttribute(i);
                if (a->GetType() != ATTR_CDATA)
                    continue;
                const std::string key = "A" + name + "::" + zToUTF8(a->GetName());
                if (r.m_vAttributes[i].m_nCountAll != theirs[key]) {
                    ++mismatches;
                    std::fprintf(stderr, "%s: census %d, python %ld\n", key.c_str(), r.m_vAttributes[i].m_nCountAll, theirs[key]);
                }
            }
        }
        // The headwords' value census beside sort | uniq -c of the same values.
        zcElement* lemma = doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
        zcAttribute* sign = lemma->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
        const fs::path words = dir / "headwords.txt", uniq = dir / "uniq.txt";
        {
            std::ofstream w(words, std::ios::binary);
            for (int s = 0; s < dict->GetNumLanguages(); ++s)
                for (zcNode* e : dict->GetSection(s)->GetChildren())
                    if (e->GetElement() == lemma)
                        w << zToUTF8(e->GetAttributeDisplayAsString(sign, L",")) << '\n';
        }
        std::vector<zsStatsValue> list;
        zdbench::PeakMeter valuesMeter;
        valuesMeter.Start();
        values = Seconds([&] { statsGAV(doc.get(), 0, 1, entries, lemma, sign, list, nullptr); });
        valuesPeakMB = valuesMeter.PeakBeyondKB() / 1024.0;
        zdbench::TrimHeap();
        valuesListMB = (zdbench::ResidentKB() - valuesMeter.StartKB()) / 1024.0;
        sortUniq = Seconds([&] {
            if (std::system(("LC_ALL=C sort '" + words.string() + "' | uniq -c > '" + uniq.string() + "'").c_str()))
                state.SkipWithError("sort | uniq -c failed");
        });
        std::map<std::string, long> counts;
        std::ifstream u(uniq);
        for (std::string line; std::getline(u, line);) {
            const size_t start = line.find_first_not_of(' ');
            const size_t space = line.find(' ', start);
            counts[line.substr(space + 1)] = std::atol(line.c_str() + start);
        }
        if (counts.size() != list.size())
            ++mismatches;
        for (const zsStatsValue& v : list)
            if (counts[zToUTF8(v.m_strValue)] != v.m_nCount)
                ++mismatches;
    }
    state.counters["entries"] = (double)stats.nEntries;
    state.counters["nodes"] = (double)stats.nNodes;
    state.counters["plain_s"] = plain;
    state.counters["extended_s"] = extended;
    state.counters["python_s"] = python;
    state.counters["plain_ratio"] = plain / python;
    state.counters["extended_ratio"] = extended / python;
    state.counters["values_s"] = values;
    state.counters["sort_uniq_s"] = sortUniq;
    state.counters["values_ratio"] = values / sortUniq;
    state.counters["document_MB"] = documentMB;
    state.counters["census_peak_MB"] = peakMB;
    state.counters["census_memory_pct"] = documentMB > 0 ? peakMB / documentMB * 100 : 0;
    // The value census's peak beside the document, without the finished list it hands back.
    state.counters["values_list_MB"] = valuesListMB;
    state.counters["values_memory_pct"] = documentMB > 0 ? (valuesPeakMB - valuesListMB) / documentMB * 100 : 0;
    state.counters["mismatches"] = (double)mismatches;
    if (mismatches)
        state.SkipWithError("the counts differ from the references");
    fs::remove_all(dir);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Census, short, zeFixtureShape::Short)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Census, rich, zeFixtureShape::Rich)->Unit(benchmark::kMillisecond)->Iterations(1);
