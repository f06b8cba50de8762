// The section preview page of one entry and of a page of 100 entries (the selected entry and 99
// following rows, with their widgets), beside the core's native XML writer on a document holding
// exactly the same entries (counter "xml_writer_ratio": the page's time divided by the writer's).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "Shared/htmlview/widgets.h"
#include "editor/preview/fanoutcache.h"
#include "editor/preview/previewpage.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/model/dictionary.h"
#include "Shared/testdata/fixture.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"
#include "quendle/xml/nativexml.h"
#include "Shared/editing/entryanalysis.h"
#include "quendle/model/highlight.h"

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

// The page of an entry with 100 following entries with the fan-outs, the tagged block, the
// real-time checks, the status marks and the notices on, beside the same page with them off,
// alternating in one run (counters "off_ms", "on_ms" and "on_off_ratio"). The fan-outs come from
// the section window's kept lists as in the editor; "after_edit_ms" is the page with everything
// on drawn right after a change of the document (the lists searched again), "after_edit_ratio"
// that page beside the page with them off.
void BM_PreviewPageExtras(benchmark::State& state)
{
    if (!g_FormattedExporterRegistry.IsValidExporterID(0))
        g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Default", [] { return new zcExportFormatted; });
    auto doc = MakeDocument(400);
    zcLanguage* language = doc->GetDictionary()->GetLanguage(0);
    zsPreviewPageState off;
    off.pDoc = doc.get();
    off.pLanguage = language;
    // The selected entry shares its first translation equivalent with three entries further on
    // (the fixture's texts are all different): those are its fan-outs.
    const int first = 0;
    if (language->m_aTEDesc.empty())
        language->m_aTEDesc.emplace_back(ELEMID_TE, 0);
    auto firstTE = [](zcEntry* entry) -> zcText* {
        zcNode* te = entry->GetNthDescendantOfElementType(ELEMID_TE, 0);
        for (int i = 0; te && i < te->GetNumChildren(); ++i)
            if (te->GetChild(i)->IsKindOfClass(NODE_TEXTNODE))
                return static_cast<zcText*>(te->GetChild(i));
        return nullptr;
    };
    const std::wstring shared = firstTE(language->GetEntry(first)) ? firstTE(language->GetEntry(first))->GetText() : L"";
    for (int i : {200, 250, 300})
        if (zcText* text = firstTE(language->GetEntry(i)))
            text->SetText(shared.c_str());
    off.pSelectedEntry = language->GetEntry(first);
    off.pSelectedNode = off.pSelectedEntry;
    for (int i = first + 1; i <= first + 150 && i < language->GetNumEntries(); ++i)
        off.aFollowing.push_back(language->GetEntry(i));
    off.nScreenHeight = 2160;  // 120 rows, capped at 100 by MaxPreviewEntries
    off.options.nMaxRefreshTime = 120000;
    off.options.bRealTimeErrorChecks = false;
    off.sDataFolder = L"/data";
    zsPreviewPageState on = off;
    on.options.bRealTimeErrorChecks = true;
    on.options.bShowFanouts = true;
    on.options.bShowTagged = true;
    on.bNoUpdateTimestamps = true;
    zcFanoutCache fanoutCache;
    on.fnFanouts = [&](zcEntry* entry, std::vector<zcEntry*>& out) {
        return fanoutCache.Find(doc.get(), nullptr, entry, out);
    };
    for (int i = 10; i < 15; ++i)
        on.aTaggedEntries.push_back(language->GetEntry(i));
    on.fnIsTagged = [](const zcEntry* e) { return e->GetID() % 7 == 0; };
    on.fnAddRealtimeCheckErrors = [](zcEntry* entry, std::vector<zcError>& errors) {
        zcError e;
        e.SetError(L"Filter auto-check condition match");
        e.SetNode(entry);
        errors.push_back(e);
    };
    zcPreviewElementIDs ids;
    zcPageCallLinks links;
    RowHost host;
    double offTime = 0, onTime = 0, editedTime = 0;
    int runs = 0;
    size_t fanouts = 0;
    for (auto _ : state) {
        {
            // An edit announced: this page searches the fan-outs again, the next one reuses them.
            doc->SetDirty();
            zsPreviewPageTools tools{&ids, &links, nullptr, nullptr, &host};
            const auto t0 = std::chrono::steady_clock::now();
            const std::string html = zCreatePreviewHtml(on, tools, false);
            editedTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            benchmark::DoNotOptimize(html.data());
        }
        for (zsPreviewPageState* page : {&off, &on}) {
            zsPreviewPageTools tools{&ids, &links, nullptr, nullptr, &host};
            const auto t0 = std::chrono::steady_clock::now();
            const std::string html = zCreatePreviewHtml(*page, tools, false);
            (page == &on ? onTime : offTime) += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            benchmark::DoNotOptimize(html.data());
        }
        ++runs;
    }
    std::vector<zcEntry*> found;
    FindFanouts(doc.get(), nullptr, on.pSelectedEntry, found);
    fanouts = found.size();
    state.counters["off_ms"] = runs ? offTime * 1000 / runs : 0;
    state.counters["on_ms"] = runs ? onTime * 1000 / runs : 0;
    state.counters["on_off_ratio"] = offTime > 0 ? onTime / offTime : 0;
    state.counters["after_edit_ms"] = runs ? editedTime * 1000 / runs : 0;
    state.counters["after_edit_ratio"] = offTime > 0 ? editedTime / offTime : 0;
    state.counters["fanouts"] = (double)fanouts;
    state.counters["following"] = (double)off.aFollowing.size();
}
BENCHMARK(BM_PreviewPageExtras)->Unit(benchmark::kMillisecond);

}  // namespace
