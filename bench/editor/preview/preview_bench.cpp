// The section preview page of one entry and of a page of 100 entries (the selected entry and 99
// following rows, with their widgets), beside the core's native XML writer on a document holding
// exactly the same entries (counter "xml_writer_ratio": the page's time divided by the writer's).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "Shared/htmlview/widgets.h"
#include "editor/preview/previewpage.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/model/dictionary.h"
#include "Shared/testdata/fixture.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"
#include "quendle/xml/nativexml.h"

namespace {

// The realistic fixture (senses, examples, non-Latin headwords) with the default style set the
// preview renders with; both sections together hold twice the entries asked for.
std::unique_ptr<zcDocument> MakeDocument(int entries)
{
    auto doc = std::make_unique<zcDocument>();
    zBuildFixtureDictionary(*doc, 2 * entries);
    auto* styles = new zcStyles(L"Default");
    doc->AddStyleSet(styles);
    zCreateDefaultStyles(doc.get(), styles);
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
    void CheckEntryDuplicateIDs(zcEntry*, const char*) override {}
};

void BM_PreviewPage(benchmark::State& state)
{
    if (!g_FormattedExporterRegistry.IsValidExporterID(0))
        g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Default", [] { return new zcExportFormatted; });
    auto doc = MakeDocument((int)state.range(0));
    zcLanguage* language = doc->GetDictionary()->GetLanguage(0);
    const int n = std::min((int)state.range(0), (int)language->GetNumEntries());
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
