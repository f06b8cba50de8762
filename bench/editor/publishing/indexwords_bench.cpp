// Search-index words of 100,000 generated entries (the rich fixture shape: Latin, Greek and Hebrew
// headwords, entries of one to eight senses; the short shape: about five nodes an entry) beside
// rendering the same entries as published HTML fragments (COnlineExport through one
// COnlineGenerator per section), in the same run. Index work per entry: the headword as a field
// value and the entry's text (every value of the entry, gathered before the clock starts) with
// the default stop words, suffixes and replacements. Counter "index_ratio": index time / HTML
// time, goal at most 1.0. Timings are printed, never asserted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Shared/testdata/fixture.h"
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

void IndexWordsBesideHTML(benchmark::State& state, zeFixtureShape shape)
{
    const int entries = (int)state.range(0);
    zcDocument doc;
    zBuildFixtureDictionary(doc, entries, 1, shape);
    zcDictionary* dict = doc.GetDictionary();

    SOnlineExportOptions options;
    zcOnlineExportController::GetDefaultReplacements(options.Replacements);
    zGetLines(L"!\r?", options.Suffixes);
    std::set<std::wstring> stopWords;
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
        auto t0 = std::chrono::steady_clock::now();
        for (const Row& row : rows) {
            std::set<zsIndexWord> set;
            zGenerateIndexWords(&doc, row.entry, 1, row.entry, lemma, row.headword, set, options, stopWords, true);
            zGenerateIndexWords(&doc, row.entry, 1, nullptr, nullptr, row.text, set, options, stopWords, false);
            words += set.size();
        }
        const double indexSeconds = Seconds(t0);

        size_t bytes = 0;
        zcOnlineEntryIDMap map;
        for (const Row& row : rows)
            map[(unsigned)row.entry->GetID()] = 10000000 + (int)map.size();
        t0 = std::chrono::steady_clock::now();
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

        state.counters["entries"] = (double)rows.size();
        state.counters["index_s"] = indexSeconds;
        state.counters["html_s"] = htmlSeconds;
        state.counters["index_ratio"] = htmlSeconds > 0 ? indexSeconds / htmlSeconds : 0;
        state.counters["index_words"] = (double)words;
        state.counters["html_bytes"] = (double)bytes;
    }
}

void BM_IndexWordsRich(benchmark::State& state) { IndexWordsBesideHTML(state, zeFixtureShape::Rich); }
void BM_IndexWordsShort(benchmark::State& state) { IndexWordsBesideHTML(state, zeFixtureShape::Short); }

BENCHMARK(BM_IndexWordsRich)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IndexWordsShort)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

