// A style change on the styles page followed by the section preview page of one entry, with a
// structure of 300 element types and 2,000 attribute types, beside the core's HTML export of the
// same entry (counter "html_export_ratio": the change and page divided by the export).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "Shared/editing/structure.h"
#include "Shared/htmlview/widgets.h"
#include "Shared/testdata/fixture.h"
#include "editor/preview/previewpage.h"
#include "editor/structure/styleedit.h"
#include "quendle/export/exportformatted.h"
#include "quendle/export/htmlgenerator.h"
#include "quendle/io/exporter.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/text/stream.h"

namespace {

// Builds the document once, outside the timed loop. The fixture's own structure is kept, and the
// two loops below only top it up to the wanted totals.
std::unique_ptr<zcDocument> MakeDocument()
{
    auto doc = std::make_unique<zcDocument>();
    zBuildFixtureDictionary(*doc, 200);
    auto* styles = new zcStyles(L"Default");
    doc->AddStyleSet(styles);
    zCreateDefaultStyles(doc.get(), styles);
    // Grow the structure to 300 element types and 2,000 attribute types.
    zcDTD* dtd = doc->GetDTD();
    unsigned attributes = 0;
    // Attributes the fixture already has count towards the 2,000, so the last loop adds just the
    // difference.
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i)
        attributes += dtd->GetElement(i)->GetNumAttributes();
    // The end test reads the DTD's own count, not n. A DTD that starts with 40 types gets extra0
    // to extra259 if every name is accepted, and a refused name just moves on to the next number.
    for (int n = 0; dtd->GetNumElements() < 300; ++n)
        zAddElement(doc.get(), (L"extra" + std::to_wstring(n)).c_str(), false);
    // The index wraps round, so the new attributes are spread over the element types instead of
    // piling up on one. The name comes from the running count, which rises only on success: if a57
    // is refused by one element, a57 is tried on the next. At least one element must go on
    // accepting attributes for the loop to end.
    for (unsigned i = 0; attributes < 2000; i = (i + 1) % dtd->GetNumElements()) {
        zcElement* elem = dtd->GetElement(i);
        if (elem->GetClass() == 1 || elem->GetClass() == 2)
            continue;
        if (zAddAttribute(doc.get(), elem, (L"a" + std::to_wstring(attributes)).c_str(), ATTR_CDATA, ATTRDEF_IMPLIED,
                          L""))
            ++attributes;
    }
    return doc;
}

// Supplies the row content that the preview page asks its host for. Entry content comes from the
// export code with default format settings, and the duplicate ID check does nothing, so no time
// for it enters the measurement.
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

void BM_StyleChangeAndPreview(benchmark::State& state)
{
    // The registry is global and the library may call this function several times while it settles
    // on an iteration count, so ID 0 is registered only when it is not there yet.
    if (!g_FormattedExporterRegistry.IsValidExporterID(0))
        g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Default", [] { return new zcExportFormatted; });
    auto doc = MakeDocument();
    zcLanguage* language = doc->GetDictionary()->GetLanguage(0);
    zcEntry* entry = language->GetEntry(0);
    zcStyles* set = doc->GetCurrentStyles();
    zcStyle* style = set->FindElementStyle(doc->GetDTD()->GetElementByID(ELEMID_ENTRY));
    zsPreviewPageState page;
    page.pDoc = doc.get();
    page.pLanguage = language;
    page.pSelectedEntry = entry;
    page.pSelectedNode = entry;
    page.options.nMaxPreviewEntries = 0;
    page.options.nMaxRefreshTime = 120000;
    page.sDataFolder = L"/data";
    zcPreviewElementIDs ids;
    zcPageCallLinks links;
    CHTMLWidgetManager widgets;
    widgets.Init([](const std::string&) {});
    // Holds raw widget pointers, so it is emptied together with the widget manager before each
    // page.
    std::map<unsigned, std::vector<zcWidget*>> entryWidgets;
    RowHost host;
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // runs is captured by value and its parity is written: 0, 1, 0, 1. From the second pass
        // on, each edit therefore sets a value different from the one before.
        zEditStyle(doc.get(), style, [runs](zcStyle& s) { s.nB = runs % 2; });
        widgets.Reset();
        entryWidgets.clear();
        zsPreviewPageTools tools{&ids, &links, &widgets, &entryWidgets, &host};
        const std::string html = zCreatePreviewHtml(page, tools, false);
        benchmark::DoNotOptimize(html.data());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    // The export runs as often as the loop above did, so the two sums can be divided directly. It
    // stands outside the state loop to keep it out of the library's own reported time.
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) {
        zcMemoryOutStream out;
        // The walk gets a pointer to this generator, so the generator is declared first and is
        // destroyed after it.
        zcHTMLGenerator gen;
        gen.SetDoc(doc.get());
        gen.SetStyles(set);
        zcExportFormatted walk;
        walk.Init(out, SExportOptions{}, &gen);
        walk.SetLanguage(language);
        walk.WriteArticle(entry);
        walk.Done();
        benchmark::DoNotOptimize(out.GetData());
    }
    const double exportTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["elements"] = doc->GetDTD()->GetNumElements();
    state.counters["html_export_ms"] = runs ? exportTime * 1000 / runs : 0;
    if (exportTime > 0)
        state.counters["html_export_ratio"] = total / exportTime;
}
BENCHMARK(BM_StyleChangeAndPreview)->Unit(benchmark::kMillisecond);

}  // namespace
