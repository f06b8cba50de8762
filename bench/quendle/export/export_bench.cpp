// The core's export writers on a generated dictionary, each writing its file: HTML, RTF, text and
// native XML. Counters: "entries_per_s", "file_MB", "peak_MB" (the highest resident size the export
// reached beyond the resident size before it) beside "document_MB" (what the document holds:
// anonymous resident size after building it minus before), so an export that held its whole
// output shows a peak of the output's size. The HTML export also shows "xml_writer_ratio": its
// time divided by the native XML writer's on the same document. The native XML writer runs at
// 100,000 and 1,000,000 entries.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bench/common/memory.h"
#include "quendle/export/htmlexport.h"
#include "quendle/export/rtfexport.h"
#include "quendle/export/textexport.h"
#include "quendle/io/exportoptions.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"
#include "quendle/xml/nativexml.h"

namespace fs = std::filesystem;

namespace {

struct Built {
    std::unique_ptr<zcDocument> doc;
    double documentMB = 0;
};

Built MakeDocument(int entries)
{
    Built b;
    zdbench::TrimHeap();
    const long before = zdbench::AnonResidentKB();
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
    b.doc = std::move(doc);
    b.documentMB = (zdbench::AnonResidentKB() - before) / 1024.0;
    return b;
}

// The document of `entries` entries, built once and kept (its memory is measured as it is built).
const Built& Document(int entries)
{
    static std::map<int, Built> built;
    auto it = built.find(entries);
    if (it == built.end())
        it = built.emplace(entries, MakeDocument(entries)).first;
    return it->second;
}

fs::path Scratch(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / ("zd-bench-export-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

double Seconds(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

using Writer = std::function<bool(zcDocument*, const std::wstring&)>;

// Runs the export `runs` times (the benchmark's iterations) into `file` and sets the counters.
// Returns the mean seconds of one export.
double Measure(benchmark::State& state, const Built& built, const Writer& write, const std::string& name)
{
    const int n = (int)state.range(0);
    const fs::path dir = Scratch(name);
    const fs::path file = dir / ("out." + name);
    double seconds = 0, peak = 0;
    int runs = 0;
    for (auto _ : state) {
        zdbench::PeakMeter meter;
        meter.Start();
        bool ok = false;
        seconds += Seconds([&] { ok = write(built.doc.get(), file.wstring()); });
        peak = std::max(peak, meter.PeakBeyondKB() / 1024.0);
        if (!ok)
            state.SkipWithError("the export failed");
        ++runs;
    }
    state.counters["entries_per_s"] = benchmark::Counter((double)n * runs / seconds);
    state.counters["file_MB"] = fs::exists(file) ? fs::file_size(file) / 1e6 : 0.0;
    state.counters["peak_MB"] = peak;
    state.counters["document_MB"] = built.documentMB;
    fs::remove_all(dir);
    return runs ? seconds / runs : 0;
}

bool WriteNativeXML(zcDocument* doc, const std::wstring& path)
{
    zsExportRequest request{path, nullptr, nullptr};
    return Export_XML(doc, SExportOptions{}, &request) == 0;
}

void BM_HTMLExport(benchmark::State& state)
{
    const Built& built = Document((int)state.range(0));
    const double html = Measure(
        state, built,
        [](zcDocument* doc, const std::wstring& path) {
            return Test_ExportHTML(doc, doc->GetDictionary()->GetLanguage(0), path);
        },
        "html");
    // The native XML writer on the same document, once, for the ratio.
    const fs::path dir = Scratch("xml");
    const double writer = Seconds([&] { WriteNativeXML(built.doc.get(), (dir / "out.xml").wstring()); });
    fs::remove_all(dir);
    state.counters["xml_writer_entries_per_s"] = state.range(0) / writer;
    if (writer > 0)
        state.counters["xml_writer_ratio"] = html / writer;
}
BENCHMARK(BM_HTMLExport)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RTFExport(benchmark::State& state)
{
    const Built& built = Document((int)state.range(0));
    Measure(
        state, built,
        [](zcDocument* doc, const std::wstring& path) {
            return Test_ExportRTF(doc, doc->GetDictionary()->GetLanguage(0), path);
        },
        "rtf");
}
BENCHMARK(BM_RTFExport)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextExport(benchmark::State& state)
{
    const Built& built = Document((int)state.range(0));
    Measure(
        state, built,
        [](zcDocument* doc, const std::wstring& path) { return zExportTextFile(doc, path, nullptr, SExportOptions{}); },
        "txt");
}
BENCHMARK(BM_TextExport)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NativeXMLExport(benchmark::State& state)
{
    const Built& built = Document((int)state.range(0));
    Measure(state, built, WriteNativeXML, "xml");
}
BENCHMARK(BM_NativeXMLExport)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
