// Search-index words of 100,000 generated entries (the rich fixture shape: Latin, Greek and Hebrew
// headwords, entries of one to eight senses; the short shape: about five nodes an entry) beside
// rendering the same entries as published HTML fragments (COnlineExport through one
// COnlineGenerator per section), in the same run. Index work per entry: the headword as a field
// value and the entry's text (every value of the entry, gathered before the clock starts) with
// the default stop words, suffixes and replacements. Counter "index_ratio": index time / HTML
// time, goal at most 1.0; "index_cpu_ratio" the same in CPU seconds (fairer on a shared machine).
// Timings are printed, never asserted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Shared/testdata/fixture.h"
#include "bench/common/cputime.h"
#include "editor/publishing/indexwords.h"
#include "editor/publishing/onlinegenerator.h"
#include "editor/publishing/onlineoptions.h"
#include "editor/publishing/onlinesettings.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/text/stream.h"
#include "quendle/text/strings.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Every attribute value below and at the node, separated by spaces.
void GatherText(const zcNode* node, std::wstring& out)
{
    for (unsigned i = 0; i < node->GetNumAttributes(); ++i) {
        const std::wstring value = node->GetAttributeDisplayAsStringByIndex(i);
        if (!value.empty()) {
            out += value;
            out += L' ';
        }
    }
    for (int c = 0; c < node->GetNumChildren(); ++c)
        GatherText(node->GetChild(c), out);
}

// FNV-1a over the index words in their order, so a change that alters any word shows.
void Digest(uint64_t& h, uint64_t v)
{
    for (int i = 0; i < 8; ++i, v >>= 8)
        h = (h ^ (v & 0xff)) * 1099511628211ULL;
}

void IndexWordsBesideHTML(benchmark::State& state, zeFixtureShape shape)
{
    const int entries = (int)state.range(0);
    zcDocument doc;
    zBuildFixtureDictionary(doc, entries, 1, shape);
    zcDictionary* dict = doc.GetDictionary();

    SOnlineExportOptions options;
    zcOnlineExportController::GetDefaultReplacements(options.Replacements);
    zGetLines(L"!\r?", options.Suffixes);
    zcStopWords stopWords;
    {
        std::vector<std::wstring> words;
        zStrTok(options.StopWords, words, L",");
        stopWords.insert(words.begin(), words.end());
    }
    const zcAttribute* lemma = doc.GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);

    struct Row {
        zcEntry* entry;
        zcLanguage* section;
        std::wstring headword, text;
    };
    std::vector<Row> rows;
    for (int s = 0; s < dict->GetNumLanguages(); ++s) {
        zcLanguage* section = dict->GetLanguage(s);
        for (int e = 0; e < section->GetNumEntries(); ++e) {
            zcEntry* entry = section->GetEntry(e);
            Row row{entry, section, entry->GetLemmaSignL(), L""};
            GatherText(entry, row.text);
            rows.push_back(std::move(row));
        }
    }

    for (auto _ : state) {
        size_t words = 0;
        uint64_t digest = 14695981039346656037ULL;
        double digestSeconds = 0;  // left out of the index time
        double digestCPU = 0;
        double c0 = zdbench::ProcessCPU();
        auto t0 = std::chrono::steady_clock::now();
        zcIndexWords set;
        for (const Row& row : rows) {
            set.Clear();
            zGenerateIndexWords(&doc, row.entry, 1, row.entry, lemma, row.headword, set, options, stopWords, true);
            zGenerateIndexWords(&doc, row.entry, 1, nullptr, nullptr, row.text, set, options, stopWords, false);
            const std::span<const zsIndexWord> sorted = set.Sorted();
            words += sorted.size();
            const auto d0 = std::chrono::steady_clock::now();
            const double dc0 = zdbench::ProcessCPU();
            for (const zsIndexWord& w : sorted) {
                for (wchar_t c : w.sWord)
                    Digest(digest, (uint64_t)c);
                Digest(digest, ((uint64_t)w.nScore << 32) | w.nSubelement);
            }
            digestSeconds += Seconds(d0);
            digestCPU += zdbench::ProcessCPU() - dc0;
        }
        const double indexSeconds = Seconds(t0) - digestSeconds;
        const double indexCPU = zdbench::ProcessCPU() - c0 - digestCPU;
        std::printf("%s index words digest: %016llx\n", shape == zeFixtureShape::Rich ? "rich" : "short",
                    (unsigned long long)digest);

        size_t bytes = 0;
        zcOnlineEntryIDMap map;
        for (const Row& row : rows)
            map[(unsigned)row.entry->GetID()] = 10000000 + (int)map.size();
        t0 = std::chrono::steady_clock::now();
        c0 = zdbench::ProcessCPU();
        zcLanguage* current = nullptr;
        std::unique_ptr<COnlineGenerator> gen;
        for (const Row& row : rows) {
            if (row.section != current) {
                current = row.section;
                gen = std::make_unique<COnlineGenerator>(options);
                gen->ApplyExportSwitches();
                gen->SetEntryIDMap(&map);
            }
            zcMemoryOutStream out;
            COnlineExport exporter;
            exporter.Init(out, options.ExportOptions, gen.get());
            exporter.SetLanguage(row.section);
            exporter.WriteArticle(row.entry);
            exporter.Done();
            bytes += out.GetSize();
        }
        const double htmlSeconds = Seconds(t0);
        const double htmlCPU = zdbench::ProcessCPU() - c0;

        state.counters["entries"] = (double)rows.size();
        state.counters["index_s"] = indexSeconds;
        state.counters["html_s"] = htmlSeconds;
        state.counters["index_ratio"] = htmlSeconds > 0 ? indexSeconds / htmlSeconds : 0;
        state.counters["index_cpu_ratio"] = htmlCPU > 0 ? indexCPU / htmlCPU : 0;
        state.counters["index_cpu_s"] = indexCPU;
        state.counters["html_cpu_s"] = htmlCPU;
        state.counters["index_words"] = (double)words;
        state.counters["html_bytes"] = (double)bytes;
    }
}

void BM_IndexWordsRich(benchmark::State& state) { IndexWordsBesideHTML(state, zeFixtureShape::Rich); }
void BM_IndexWordsShort(benchmark::State& state) { IndexWordsBesideHTML(state, zeFixtureShape::Short); }

BENCHMARK(BM_IndexWordsRich)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IndexWordsShort)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

