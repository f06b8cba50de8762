// The compare window's batch "add all" of the entries only in the other dictionary, beside merging
// the same entries from a native XML file as File > Import (merge) does, in the same run: the
// benchmark fixture (rich and short shapes) with every fifth entry left out of the current
// dictionary (in the first section, the one compared), the other dictionary holding all of them.
// - "batch_s": the batch over every row (the section's entry side takes up each new entry);
// - "import_s": the merge of a native XML file of the left-out entries;
// - "batch_ratio": batch_s / import_s; target at most 1.5.
// With the third argument 1 the batch is "replace always" over the pairs of which every fifth
// differs (the current dictionary whole): target at most 2 times the same import.
// The first section's entries counted afterwards must be the fixture's in both documents.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Shared/testdata/fixture.h"
#include "editor/compare/mergeactions.h"
#include "editor/formats/xmlimporter.h"
#include "editor/section/sectionentries.h"
#include "editor/shell/mergeimport.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/guid.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace fs = std::filesystem;

namespace {
template <class F>
double Seconds(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

fs::path Scratch()
{
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / ("zd-bench-merge-" + std::to_string(::getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

std::unique_ptr<zcDocument> Read(const fs::path& path)
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest request;
    request.pDoc = doc.get();
    request.pErrors = &errors;
    zcDocumentWriteLock lock(doc.get());
    if (zReadNativeXMLFile(request, path.wstring()) != 0)
        return nullptr;
    return doc;
}

/// Keeps the entries whose index is a multiple of five (`fifths`) or all the others.
void Keep(zcDocument* doc, bool fifths)
{
    zcLanguage* section = doc->GetDictionary()->GetLanguage(0);
    std::vector<zcEntry*> drop;
    for (int i = 0; i < section->GetNumEntries(); ++i)
        if ((i % 5 == 0) != fifths)
            drop.push_back(section->GetEntry(i));
    zcDocumentWriteLock lock(doc);
    for (zcEntry* e : drop) {
        section->RemoveLemma(e);
        zDeleteTree(e);
    }
}

struct zsNullView : zcSectionEntriesView
{
    void SetRowCount(size_t) override {}
    void RefreshRows(long, long) override {}
    long GetSelectedRow() const override { return -1; }
    void SelectRow(long) override {}
};

struct zsSectionHost : zcMergeHost
{
    zsNullView view;
    zcSectionEntries entries;
    zsSectionHost(zcDocument* doc, zcLanguage* section) : entries(doc, section, this, &view) { entries.RebuildLemmaList(); }
    void EntryInserted(zcEntry* entry, bool select) override { entries.OnInsertNewLemma(entry, select); }
    void BatchEnded(zcEntry* last) override
    {
        if (last)
            entries.SetSelectedEntry(static_cast<unsigned>(last->GetID()), true);
    }
    void EntryContentChanged(zcEntry* entry) override { entries.OnAttributeEdited(entry, nullptr, nullptr); }
    void ShowMessage(const std::wstring&, bool) override {}
};

void BM_BatchAddAll(benchmark::State& state)
{
    const zeFixtureShape shape = state.range(0) ? zeFixtureShape::Short : zeFixtureShape::Rich;
    const int total = static_cast<int>(state.range(1));
    const bool replacing = state.range(2) != 0;
    const std::string base = (Scratch() / (std::string(zFixtureShapeName(shape)) + std::to_string(total))).string();
    {
        zcDocument full;
        full.CreateDoc(L"Zedra");
        zBuildFixtureDictionary(full, total, 1, shape);
        if (!zWriteNativeXMLFile(&full, zFromUTF8(base + "-full.xml"))) {
            state.SkipWithError("the fixture could not be written");
            return;
        }
    }
    std::unique_ptr<zcDocument> added = Read(base + "-full.xml");
    if (!added) {
        state.SkipWithError("the fixture could not be read");
        return;
    }
    Keep(added.get(), true);
    zWriteNativeXMLFile(added.get(), zFromUTF8(base + "-added.xml"));
    added.reset();
    zcIORegistry registry;
    zRegisterXMLImporter(&registry);
    double batchSeconds = 0, importSeconds = 0;
    int batchEntries = 0, importEntries = 0, addedCount = 0, sectionEntries = 0;
    for (auto _ : state) {
        std::unique_ptr<zcDocument> current = Read(base + "-full.xml"), other = Read(base + "-full.xml"),
                                    merged = Read(base + "-full.xml");
        sectionEntries = current->GetDictionary()->GetLanguage(0)->GetNumEntries();
        if (replacing) {
            // Every fifth entry of the other dictionary differs in its first text.
            zcLanguage* theirs = other->GetDictionary()->GetLanguage(0);
            for (int i = 0; i < theirs->GetNumEntries(); i += 5) {
                std::vector<zcNode*> texts;
                theirs->GetEntry(i)->FindDescendantsOfClassType(NODE_TEXTNODE, texts);
                if (!texts.empty())
                    static_cast<zcText*>(texts[0])->SetText(static_cast<zcText*>(texts[0])->GetText() + L" (other)");
            }
        } else {
            Keep(current.get(), false);
        }
        Keep(merged.get(), false);
        zcCompareEngine engine(current.get());
        engine.SetOther(std::move(other));
        zcCompareHost compareHost;
        engine.CompareDatabases(compareHost);
        std::vector<zsCompareItem*> rows;
        for (const auto& item : engine.Items())
            rows.push_back(item.get());
        zcLanguage* section = current->GetDictionary()->GetLanguage(0);
        zsSectionHost host(current.get(), section);
        zcMergeActions actions(engine, host);
        zsBatchSummary summary;
        zsBatchOptions options;
        if (replacing) {
            options.bAddAll = false;
            options.bReplaceAlways = true;
        }
        batchSeconds = Seconds([&] { summary = actions.Batch(options, rows, {}); });
        addedCount = replacing ? summary.nReplaced : summary.nAdded;
        batchEntries = section->GetNumEntries();
        importSeconds = Seconds([&] {
            zMergeIntoDocument({&registry, zStringToGUID(XMLIMPORTER_GUID), merged.get(), zFromUTF8(base + "-added.xml")});
        });
        importEntries = merged->GetDictionary()->GetLanguage(0)->GetNumEntries();
    }
    if (batchEntries != sectionEntries || importEntries != sectionEntries) {
        const std::string why = "the entries afterwards are not the fixture's: batch " + std::to_string(batchEntries) +
                                ", import " + std::to_string(importEntries) + " of " + std::to_string(sectionEntries) +
                                " (added " + std::to_string(addedCount) + ")";
        state.SkipWithError(why.c_str());
        return;
    }
    state.counters[replacing ? "replaced" : "added"] = addedCount;
    state.counters["batch_s"] = batchSeconds;
    state.counters["import_s"] = importSeconds;
    if (importSeconds > 0)
        state.counters["batch_ratio"] = batchSeconds / importSeconds;
}
} // namespace

// Shape (0 rich, 1 short), entries of the fixture (333,334 put about 200,000 into the current
// first section and 50,000 only into the other one, or 50,000 differing pairs among 250,000),
// add all (0) or replace always (1).
BENCHMARK(BM_BatchAddAll)
    ->Args({0, 25000, 0})
    ->Args({0, 25000, 1})
    ->Args({0, 333334, 0})
    ->Args({1, 333334, 0})
    ->Args({0, 333334, 1})
    ->Args({1, 333334, 1})->Iterations(1)->Unit(benchmark::kSecond);
