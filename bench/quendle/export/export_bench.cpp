// HTML export speed in entries per second on a generated dictionary of 100,000 entries, beside
// the native XML writer on the same document (counter "xml_writer_ratio": the HTML export's time
// divided by the writer's).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "quendle/export/exportformatted.h"
#include "quendle/export/htmlgenerator.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"
#include "quendle/text/stream.h"
#include "quendle/xml/nativexml.h"

namespace {

std::unique_ptr<zcDocument> MakeDocument(int entries)
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    doc->CreateDefaultZedraDTD();
    doc->SetupDefaultSorting();
    auto* styles = new zcStyles(L"Default");
    doc->AddStyleSet(styles);
    zCreateDefaultStyles(doc.get(), styles);
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->CreateMonolingual(L"Bench", L"English", 0, L"", L"");
    zcLanguage* en = dict->GetLanguage(0);
    zcElement* example = doc->GetDTD()->GetElementByID(ELEMID_EXAMPLE);
    zcAttribute* sentence = example->FindAttributeByName(L"Sentence");
    for (int i = 0; i < entries; ++i) {
        auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign((L"word" + std::to_wstring(i)).c_str());
        for (int s = 0; s < 2; ++s) {
            zcNode* sense = doc->AllocateElementByID(ELEMID_SENSE);
            zcNode* te = doc->AllocateElementByID(ELEMID_TE);
            te->AddChildLast(doc->AllocateTextNodeWithValue(L"translation <" + std::to_wstring(s) + L"> & more"));
            sense->AddChildLast(te);
            zcNode* ex = doc->AllocateElementByID(ELEMID_EXAMPLE);
            ex->SetAttributeS(sentence, L"An %iexample%i sentence with \"quotes\".");
            sense->AddChildLast(ex);
            e->AddChildLast(sense);
        }
        en->AddChildLast(e);
    }
    return doc;
}

void BM_HTMLExport(benchmark::State& state)
{
    const int n = (int)state.range(0);
    auto doc = MakeDocument(n);
    double html = 0;
    int runs = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        zcMemoryOutStream out;
        zcHTMLGenerator gen;
        gen.SetDoc(doc.get());
        gen.SetStyles(doc->GetCurrentStyles());
        zcExportFormatted walk;
        walk.Init(out, SExportOptions{}, &gen);
        walk.Export(doc->GetDictionary()->GetLanguage(0));
        walk.Done();
        html += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        bytes = out.GetSize();
        ++runs;
    }
    state.counters["entries_per_s"] = benchmark::Counter((double)n * runs, benchmark::Counter::kIsRate);
    state.counters["html_MB"] = (double)bytes / 1e6;
    // The native XML writer on the same document, timed once per run for the ratio.
    auto t0 = std::chrono::steady_clock::now();
    std::string xml;
    zWriteNativeXML(doc.get(), xml);
    double writer = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["xml_writer_entries_per_s"] = n / writer;
    if (writer > 0 && runs)
        state.counters["xml_writer_ratio"] = (html / runs) / writer;
}
BENCHMARK(BM_HTMLExport)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
