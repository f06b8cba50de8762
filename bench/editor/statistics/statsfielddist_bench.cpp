// The field distribution report on the benchmark fixture (short and rich shape, 1,000,000
// entries by default; ZD_BENCH_STATS_ENTRIES sets another size), beside Python computing the same
// strip columns from the native XML export in the same run (parsing included: one streaming pass
// with xml.etree.ElementTree.iterparse, the occurrences of every element type and attribute kept
// per entry, then binned into the columns). Counters: "ratio" (ours over Python's, target 1 or
// less), "page_MB" (target 10 or less) and "mismatches": Python decodes every strip picture of
// our page afterwards (untimed) and compares each column's colour with the colour of its own
// count (must be 0).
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
#include "editor/statistics/statsfielddist.h"
#include "quendle/model/document.h"
#include "quendle/xml/nativexml.h"

namespace fs = std::filesystem;

namespace
{

int Entries() { return zdbench::EntriesFrom("ZD_BENCH_STATS_ENTRIES"); }

// Entry i of a section of n falls in column int(i / (n - 1) * (w - 1)), with w being 1400 for an
// empty section or one above 1400 entries, otherwise max(2, n - 1). With n = 2801, entry 1400
// gives 0.5 * 1399 = 699.5, so column 699. Empty attributes count nowhere, nor does "0" in a field
// the head marks NDATA. A count c under a strip's highest count top is shaded 255 - int(c / top *
// 205 + 50): c = 1, top = 2 gives 103, so red becomes FF6767. The f32 calls repeat
// single-precision rounding, since one unit of difference is a mismatch.
const char* const kColumnsScript = R"py(
import base64, io, re, struct, sys, time
from array import array
import xml.etree.ElementTree as ET

def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]

t0 = time.perf_counter()
head = open(sys.argv[1], encoding='utf-8').read(1 << 20)
numbers = set(re.findall(r'<!-- ATTDATA NDATA,[^>]*-->\s*<!ATTLIST (\S+ \S+)', head))
sections = []          # per section: entry count, key -> array of entry indexes
depth, entry, occ = 0, -1, None
for event, el in ET.iterparse(sys.argv[1], events=('start', 'end')):
    if event == 'start':
        depth += 1
        if el.tag == 'Section' and depth == 3:
            occ, entry = {}, -1
            sections.append(occ)
        elif occ is not None and depth >= 4:
            if depth == 4:
                entry += 1
            occ.setdefault(el.tag, array('i')).append(entry)
            for k, v in el.attrib.items():
                if v and not (v == '0' and el.tag + ' ' + k in numbers):
                    occ.setdefault(el.tag + '::' + k, array('i')).append(entry)
        continue
    depth -= 1
    if depth == 3 and occ is not None:
        el.clear()
    if el.tag == 'Section' and depth == 2:
        occ['#entries'] = entry + 1
        occ = None
columns = []
for occ in sections:
    n = occ.pop('#entries')
    w = 1400 if n <= 0 or n > 1400 else max(2, n - 1)
    span = float(n - 1)
    col = [int((i / span if span > f32(1e-6) else 0.0) * (w - 1)) for i in range(n)]
    strips = {}
    for key, idx in occ.items():
        counts = [0] * w
        for i in idx:
            counts[col[i]] += 1
        strips[key] = counts
    columns.append((w, strips))
seconds = time.perf_counter() - t0

# Untimed: our page's pictures against these columns.
page = open(sys.argv[2], encoding='utf-8').read()
from PIL import Image
mismatches, checked = 0, 0
row = re.compile(r'<tr><td[^>]*><font>(.*?)</font></td><td[^>]*><font>(.*?)</font></td></tr>')
for s, table in enumerate(page.split('border:1px solid blue')[1:]):
    w, strips = columns[s]
    element = None
    for first, label in row.findall(table):
        m = re.search(r'src="data:image/png;base64,([^"]*)"', first)
        if not m:
            continue
        name = label.replace('&nbsp;', '')
        indent = (len(label) - len(label.lstrip('&nbsp;'))) // 6
        if indent == 0:
            element, key, base = name, name, 0xFF0000
        elif indent == 3:
            key, base = element + '::' + name, 0x00FF00
        else:
            continue
        counts = strips.get(key, [0] * w)
        top = max(counts + [1])
        im = Image.open(io.BytesIO(base64.b64decode(m.group(1)))).convert('RGB')
        px = im.load()
        for x in range(w):
            c = counts[x]
            if c == 0:
                want = (255, 255, 255)
            else:
                shade = 255 - min(255, int(f32(f32(f32(f32(c) / f32(top)) * 205.0) + 50.0)))
                rgb = base | shade * 0x010101
                want = (rgb >> 16, (rgb >> 8) & 255, rgb & 255)
            if im.size != (w, 16) or px[x, 0] != want:
                mismatches += 1
                break
        checked += 1
print(seconds, checked, mismatches)
)py";

// Two clocks are compared: the page is timed here in process, while Python reports the seconds its
// own script measured, so its interpreter start and the picture check stay out of the ratio. The
// fixture and its XML export are made before the loop and belong to neither time.
void BM_FieldDistribution(benchmark::State& state, zeFixtureShape shape)
{
    const int entries = Entries();
    // The process ID keeps two simultaneous runs from overwriting each other's files. The short
    // and rich runs of one process share the name, one after the other, and the first removes the
    // directory before the second creates it again.
    const fs::path dir = fs::temp_directory_path() / ("zd-bench-fielddist-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path xml = dir / (std::string(zFixtureShapeName(shape)) + ".xml");
    const fs::path script = dir / "columns.py", pagePath = dir / "page.html";
    // The stream is a temporary, destroyed at the end of the statement, so the script is flushed
    // and closed before the shell starts Python on it.
    std::ofstream(script) << kColumnsScript;
    auto doc = std::make_unique<zcDocument>();
    const zsFixtureStats stats = zBuildFixtureDictionary(*doc, entries, 1, shape);
    if (!zWriteNativeXMLFile(doc.get(), xml.wstring())) {
        state.SkipWithError("the native XML could not be written");
        return;
    }
    // A negative time stands for "no answer from Python" and survives if the script prints
    // nothing; the check after the loop relies on it.
    double ours = 0, python = -1, pageMB = 0;
    long checked = 0, mismatches = 0;
    for (auto _ : state) {
        std::string page;
        const auto t0 = std::chrono::steady_clock::now();
        page = zStatsFieldDistributionPage(doc.get());
        ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        pageMB = (double)page.size() / (1024.0 * 1024.0);
        // Written after the clock has stopped and closed before popen, because the script opens
        // this file as argv[2]. Binary mode keeps the bytes as the page function built them.
        std::ofstream(pagePath, std::ios::binary) << page;
        FILE* pipe = ::popen(("/usr/bin/python3 '" + script.string() + "' '" + xml.string() + "' '" + pagePath.string() + "'").c_str(), "r");
        char line[128] = {};
        // The script prints one line, seconds, strips compared and strips that differ, such as
        // "41.7 120 0". It leaves a strip at its first wrong column, so the last number counts
        // strips and not columns.
        if (pipe && std::fgets(line, sizeof line, pipe))
            std::sscanf(line, "%lf %ld %ld", &python, &checked, &mismatches);
        if (pipe)
            ::pclose(pipe);
    }
    state.counters["entries"] = (double)stats.nEntries;
    state.counters["ours_s"] = ours;
    state.counters["python_s"] = python;
    state.counters["ratio"] = python > 0 ? ours / python : 0;
    state.counters["page_MB"] = pageMB;
    state.counters["strips"] = (double)checked;
    state.counters["mismatches"] = (double)mismatches;
    // Zero strips compared is a failure too: a page whose rows the script's pattern did not match
    // would otherwise pass with 0 mismatches.
    if (python <= 0 || checked == 0)
        state.SkipWithError("Python's count did not run");
    else if (mismatches)
        state.SkipWithError("the strips differ from Python's columns");
    fs::remove_all(dir);
}

}  // namespace

// The macro only turns the case name into text, so the keyword short can stand here. The time the
// library prints covers the whole loop body, Python included; the page's own time is the counter
// ours_s.
BENCHMARK_CAPTURE(BM_FieldDistribution, short, zeFixtureShape::Short)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_FieldDistribution, rich, zeFixtureShape::Rich)->Unit(benchmark::kMillisecond)->Iterations(1);
