// Tagging every entry a two-condition filter passes (definition and a sense with a usage, "all
// of") over the 100,000 entries of the benchmark fixture, beside `xmllint --xpath 'count(...)'`
// over the same dictionary's native XML (counter "xmllint_ratio", target at most 1.5; "tagged"
// must equal "xmllint_count"). And the text-difference quick filter over 10,000 snapshots (one in
// ten differs) beside rendering the same entries alone (counter "render_ratio", target at most 2;
// "differing" must be 1,000).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Shared/htmlview/entryhtml.h"
#include "Shared/testdata/fixture.h"
#include "editor/entry/tagset.h"
#include "editor/filtering/filtertool.h"
#include "editor/filtering/quickfilters.h"
#include "editor/preview/previewpage.h"
#include "quendle/export/exportformatted.h"
#include "quendle/filter/elementfilters.h"
#include "quendle/io/exporter.h"
#include "quendle/filter/snapshots.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/filter.h"
#include "quendle/model/styles.h"

namespace
{
// The fixture writer gets this base and the xmllint command appends ".xml" to it, so both have to
// keep using the same constant.
const std::string kTagBase = "/tmp/bench_quickfilter_fixture";

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_TagByTwoConditionFilter(benchmark::State& state)
{
    constexpr int kEntries = 100000;
    // The static local is built on the first call only. The library may enter this function
    // several times while it settles the iteration count, and 100,000 entries and their files need
    // not be made again.
    static zcDocument* doc = [] {
        auto* d = new zcDocument;
        zBuildFixtureDictionary(*d, kEntries, 1);
        // Both calls take the same entry count and the same last argument, so that the files
        // describe the dictionary held in memory; "tagged" can equal "xmllint_count" only then.
        zWriteFixtureFiles(kEntries, kTagBase, nullptr, nullptr, 1);
        return d;
    }();
    zcDTD* dtd = doc->GetDTD();
    zcElement* sense = dtd->GetElementByID(ELEMID_SENSE);
    zcFilterElement definition(dtd->GetElementByID(ELEMID_DEFINITION));
    zcFilterAttribute usage(sense, sense->FindAttributeByName(L"Usage"));
    zcFilterTool tool;
    // The mode has to agree with the `and` in the XPath expression below, or the two counts would
    // answer different questions.
    tool.m_nModeI = 2;
    tool.SelectFilterConditionI(&definition, true);
    tool.SelectFilterConditionI(&usage, true);
    zcLanguage* section = doc->GetDictionary()->GetLanguage(0);
    double ours = 0;
    int runs = 0, tagged = 0;
    for (auto _ : state) {
        // A new tag set for each run, so that no entry is already tagged when the walk starts.
        zcEntryTagSet tags;
        std::vector<zcFilter*> built;
        const auto t0 = std::chrono::steady_clock::now();
        // Building the filter tree is timed together with the walk; freeing it, below, is not.
        zcFilter* filter = BuildFilterTree(tool, built);
        tagged = zTagByFilter(section, filter, [&](zcNode* e) { return tags.Tag(e->GetID()); }, {});
        ours += Seconds(t0);
        ++runs;
        zDeleteBuiltFilters(built);
    }
    // xmllint runs once, after the loop, and its time includes starting the process and parsing
    // the XML file.
    const auto t0 = std::chrono::steady_clock::now();
    const std::string cmd =
        "xmllint --xpath 'count(//Section[1]/Lemma[.//Definition and .//Sense[@Usage]])' " + kTagBase + ".xml 2>/dev/null";
    // Stays -1 when the pipe can't be opened or xmllint prints nothing, and the ratio is then left
    // out.
    int count = -1;
    if (FILE* pipe = popen(cmd.c_str(), "r")) {
        char buf[64] = {};
        if (std::fgets(buf, sizeof buf, pipe))
            count = std::atoi(buf);
        pclose(pipe);
    }
    const double lint = Seconds(t0);
    state.counters["tagged"] = tagged;
    state.counters["xmllint_count"] = count;
    // Our side is the mean over the runs, set against the single xmllint run.
    if (count >= 0 && runs)
        state.counters["xmllint_ratio"] = (ours / runs) / lint;
}

void BM_TextDiffsFilter(benchmark::State& state)
{
    // The fixture's first section gets about half of the entries; its first 10,000 get snapshots.
    constexpr int kSnapshots = 10000;
    // Registered only when ID 0 is still free, since this function can be entered more than once
    // in a process.
    if (!g_FormattedExporterRegistry.IsValidExporterID(0))
        g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Default", [] { return new zcExportFormatted; });
    static zcDocument* doc = [] {
        auto* d = new zcDocument;
        // Three times the snapshots needed: of 30,000 entries about 15,000 fall in the first
        // section, enough for 10,000 snapshots.
        zBuildFixtureDictionary(*d, 3 * kSnapshots, 1);
        auto* set = new zcStyles(L"Default");
        d->AddStyleSet(set);
        zCreateDefaultStyles(d, set);
        return d;
    }();
    zcLanguage* section = doc->GetDictionary()->GetLanguage(0);
    const zsFormatSettings format;
    const zcStyles* styles = doc->GetStyleSet(0);
    // The snapshots, the filter and the reference loop share this one renderer. If one of them
    // rendered differently, unchanged entries would count as differing or the times would not
    // compare.
    auto render = [&](zcEntry* e) { return zGenerateEntryContentHTML(e, format, styles, true); };
    // Every entry's snapshot as the preview renders it; one in ten gets a word more.
    zcSnapshots snapshots;
    int entries = 0;
    size_t snapshotBytes = 0;
    for (int i = 0; i < section->GetNumEntries() && entries < kSnapshots; ++i, ++entries) {
        zcEntry* e = section->GetEntry(i);
        std::string html = render(e);
        // Entries 0, 10, 20 up to 9,990 get the extra paragraph, which makes 1,000 of 10,000.
        if (i % 10 == 0)
            html += "<p>changed</p>";
        snapshotBytes += html.size();
        snapshots.CreateSnapshot(e->GetID(), html);
    }
    double ours = 0, alone = 0;
    int runs = 0, differing = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // Only the making of the filter goes into `ours`; the Pass calls below run off the clock.
        std::unique_ptr<zcFilter> filter = zNewTextDiffsFilter(section, snapshots, render, true);
        ours += Seconds(t0);
        differing = 0;
        // Covers the whole section, including the entries past the first 10,000 that have no
        // snapshot; those must not pass if the count is to be 1,000.
        for (int i = 0; i < section->GetNumEntries(); ++i)
            differing += filter->Pass(section->GetEntry(i), nullptr) ? 1 : 0;
        t0 = std::chrono::steady_clock::now();
        size_t bytes = 0;
        // Renders just the entries that have snapshots, the same ones `render_ratio` is about.
        for (int i = 0; i < entries; ++i)
            bytes += render(section->GetEntry(i)).size();
        alone += Seconds(t0);
        // Keeps the compiler from dropping the rendering as work whose result nobody reads.
        benchmark::DoNotOptimize(bytes);
        ++runs;
    }
    state.counters["snapshots"] = entries;
    state.counters["html_bytes_per_entry"] = entries ? static_cast<double>(snapshotBytes) / entries : 0;
    state.counters["differing"] = differing;
    // Both sums cover the same number of runs, so they divide without averaging first.
    if (alone > 0)
        state.counters["render_ratio"] = ours / alone;
}
} // namespace

BENCHMARK(BM_TagByTwoConditionFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextDiffsFilter)->Unit(benchmark::kMillisecond);
