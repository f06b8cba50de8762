// The section preview page of one entry and of a page of 100 entries (the selected entry and 99
// following rows, with their widgets), beside the core's native XML writer on a document holding
// exactly the same entries (counter "xml_writer_ratio": the page's time divided by the writer's).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "Shared/htmlview/widgets.h"
#include "editor/preview/previewpage.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"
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

class RowHost : public IPreviewRowHost
{
public:
    std::string GetEntryContentHTML(zcEntry* entry, const zcStyles* styles) override
    {
        return zGenerateEntryContentHTML(entry, zsFormatSettings(), styles, true);
    }
    std::string GetEntryStatusIconsHTML(zcNode* entry, bool) override
    {
        return zGetEntryStatusIconsHTML(entry, false, L"/data");
    }
};

void BM_PreviewPage(benchmark::State& state)
{
    if (!g_FormattedExporterRegistry.IsValidExporterID(0))
        g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Default", [] { return new zcExportFormatted; });
    const int n = (int)state.range(0);
    auto doc = MakeDocument(n);
    zcLanguage* language = doc->GetDictionary()->GetLanguage(0);
    zsPreviewPageState page;
    page.pDoc = doc.get();
    page.pLanguage = language;
    page.pSelectedEntry = language->GetEntry(0);
    page.pSelectedNode = page.pSelectedEntry;
    for (int i = 1; i < n; ++i)
        page.aFollowing.push_back(language->GetEntry(i));
    page.options.nMaxPreviewEntries = n - 1;
    page.options.nMaxRefreshTime = 120000;
    page.sDataFolder = L"/data";
    zcPreviewElementIDs ids;
    zcPageCallLinks links;
    CHTMLWidgetManager widgets;
    widgets.Init([](const std::string&) {});
    std::map<unsigned, std::vector<zcWidget*>> entryWidgets;
    RowHost host;
    double total = 0;
    int runs = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        widgets.Reset();
        entryWidgets.clear();
        zsPreviewPageTools tools{&ids, &links, &widgets, &entryWidgets, &host};
        const std::string html = zCreatePreviewHtml(page, tools, false);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        bytes = html.size();
        ++runs;
    }
    state.counters["page_KB"] = (double)bytes / 1e3;
    std::string xml;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) {
        xml.clear();
        zWriteNativeXML(doc.get(), xml);
    }
    const double writer = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["xml_writer_ms"] = runs ? writer * 1000 / runs : 0;
    if (writer > 0)
        state.counters["xml_writer_ratio"] = total / writer;
}
BENCHMARK(BM_PreviewPage)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
