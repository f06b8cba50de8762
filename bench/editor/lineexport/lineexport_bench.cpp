// The batch actions that write one record a line (plain text, HTML, native XML) and the XML regex
// replace, over 100,000 generated entries of both fixture shapes (the rich one with Greek and
// Hebrew headwords, the short bilingual one with Greek and Hebrew translations). Beside each, a
// reference run on the same data: the core's native XML writer for the exports (counter
// "writer_ratio": our time divided by its; the goal is at most 2 for the XML lines), Python's
// `re.sub` and `sed -E` over the dictionary's native XML for the replace ("python_ratio",
// "sed_ratio"; the goal is at most 4). Timings are printed, never asserted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Shared/testdata/fixture.h"
#include "editor/filtering/entryactions.h"
#include "editor/filtering/exportactions.h"
#include "editor/preview/previewpage.h"
#include "editor/section/entrytext.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// Seconds a shell command takes; 0 when it fails.
double CommandSeconds(const std::string& cmd)
{
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0)
        return 0;
    return Seconds(t0);
}

/// The section window's part of the actions: entries rendered as the preview and the plain-text
/// copy do, with the document's current style set; nothing asks.
struct BenchHost : zcBatchActionHost
{
    bool Tag(zcNode*) override { return false; }
    bool Untag(zcNode*) override { return false; }
    zcSnapshots* GetSnapshotStore() override { return nullptr; }
    void CreateSnapshotOfEntry(zcNode*) override {}
    std::string GenerateNodeHTML(zcNode* node) override
    {
        auto* entry = static_cast<zcEntry*>(node);
        return zGenerateEntryContentHTML(entry, zsFormatSettings(), zGetNodeDoc(entry)->GetCurrentStyles(), true);
    }
    std::wstring GetEntryText(zcEntry* entry) override { return zGetEntryAsText(entry, zsFormatSettings(), 2); }
    zcNode* GetSelectedNode() const override { return nullptr; }
    void RefreshPreview() override {}
    void RequestRowsRedraw() override {}
    std::wstring AskSavePath(const std::wstring&, const std::wstring&) override { return {}; }
    bool AskTexts(const std::wstring&, const std::wstring&, std::vector<std::pair<std::wstring, std::wstring>>&) override
    {
        return false;
    }
    bool Confirm(const std::wstring&, const std::wstring&) override { return true; }
    void Tell(const std::wstring& text) override { std::fprintf(stderr, "told: %s\n", zToUTF8(text).c_str()); }
    int AskChoice(const std::wstring&, const std::vector<std::wstring>&) override { return -1; }
    void EntryLeavesSection(zcEntry*) override {}
    std::vector<std::wstring> AskScriptFiles() override { return {}; }
    bool RunEntryScript(const std::wstring&, bool, zcEntry*, std::wstring&) override { return false; }
};

struct Fixture
{
    zcDocument doc;
    std::vector<zcEntry*> entries;
    std::string xmlPath;
    double writerSeconds = 0;  // the native writer over the whole document, to a file
};

/// The shape's dictionary of `n` entries, with the default style set, written once as native XML
/// (timed: the reference of the exports).
Fixture& Build(zeFixtureShape shape, int n)
{
    static Fixture* fixtures[2] = {nullptr, nullptr};
    Fixture*& f = fixtures[shape == zeFixtureShape::Short];
    if (f)
        return *f;
    if (!g_FormattedExporterRegistry.IsValidExporterID(0))
        g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Default", [] { return new zcExportFormatted; });
    f = new Fixture;
    f->doc.CreateDoc(L"Zedra");
    zBuildFixtureDictionary(f->doc, n, 1, shape);
    auto* styles = new zcStyles(L"Default");
    f->doc.AddStyleSet(styles);
    zCreateDefaultStyles(&f->doc, styles);
    zcDictionary* dict = f->doc.GetDictionary();
    for (int l = 0; l < dict->GetNumLanguages(); ++l)
        for (int i = 0; i < dict->GetLanguage(l)->GetNumEntries(); ++i)
            f->entries.push_back(dict->GetLanguage(l)->GetEntry(i));
    f->xmlPath = std::string("/tmp/bench_lineexport_") + zFixtureShapeName(shape) + ".xml";
    const auto t0 = std::chrono::steady_clock::now();
    zWriteNativeXMLFile(&f->doc, zFromUTF8(f->xmlPath));
    f->writerSeconds = Seconds(t0);
    return *f;
}

zeFixtureShape ShapeOf(const benchmark::State& state)
{
    return state.range(1) ? zeFixtureShape::Short : zeFixtureShape::Rich;
}

void Export(benchmark::State& state, int mode)
{
    Fixture& f = Build(ShapeOf(state), static_cast<int>(state.range(0)));
    BenchHost host;
    const std::string out = f.xmlPath + ".lines";
    double ours = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        zcEntryListActionExport action(&host, mode, true);
        if (!action.CreateOutput(zFromUTF8(out))) {
            state.SkipWithError("the output could not be made");
            return;
        }
        for (zcEntry* e : f.entries)
            action.DoStuffToEntry(&f.doc, e, 0);
        action.DoStuffPostAll(&f.doc);
        ours += Seconds(t0);
    }
    const int runs = static_cast<int>(state.iterations());
    std::ifstream written(out, std::ios::binary | std::ios::ate);
    state.counters["entries"] = static_cast<double>(f.entries.size());
    state.counters["bytes"] = static_cast<double>(written.tellg());
    state.counters["writer_s"] = f.writerSeconds;
    if (runs)
        state.counters["export_s"] = ours / runs;
    if (runs && f.writerSeconds > 0)
        state.counters["writer_ratio"] = ours / runs / f.writerSeconds;
    state.SetLabel(zFixtureShapeName(ShapeOf(state)));
    std::remove(out.c_str());
}

void BM_TextLines(benchmark::State& state) { Export(state, zEXPORT_TEXT); }
void BM_HTMLLines(benchmark::State& state) { Export(state, zEXPORT_HTML); }
void BM_XMLLines(benchmark::State& state) { Export(state, zEXPORT_XML); }

/// The XML regex replace with groups: every translation equivalent gets an "x" at its end (the
/// entries holding one change and are parsed back), beside the same substitution over the whole
/// native XML.
void BM_RegexReplace(benchmark::State& state)
{
    Fixture& f = Build(ShapeOf(state), static_cast<int>(state.range(0)));
    BenchHost host;
    double ours = 0;
    int changed = 0, failed = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        zcActionEntriesXMLRegexReplace action(&host);
        action.SetPattern(L"(<TE [^>]*>)([^<]*)</TE>", L"\\1\\2x</TE>");
        for (zcEntry* e : f.entries)
            action.DoStuffToEntry(&f.doc, e, 0);
        action.DoStuffPostAll(&f.doc);
        ours += Seconds(t0);
        changed = action.GetNumChanged();
        failed = static_cast<int>(action.GetFailedIDs().size());
    }
    const std::string script = f.xmlPath + ".re.py";
    std::ofstream(script) << "import re, sys\n"
                             "t = open(sys.argv[1], encoding='utf-8').read()\n"
                             "t, n = re.subn(r'(<TE [^>]*>)([^<]*)</TE>', r'\\1\\2x</TE>', t)\n"
                             "open(sys.argv[1] + '.py', 'w', encoding='utf-8').write(t)\n"
                             "print('python re.subn: %d translations' % n, file=sys.stderr)\n";
    const double python = CommandSeconds("python3 '" + script + "' '" + f.xmlPath + "'");
    const double sed = CommandSeconds("sed -E 's/(<TE [^>]*>)([^<]*)<\\/TE>/\\1\\2x<\\/TE>/g' '" + f.xmlPath +
                                      "' > '" + f.xmlPath + ".sed'");
    const int runs = static_cast<int>(state.iterations());
    state.counters["entries"] = static_cast<double>(f.entries.size());
    state.counters["entries_changed"] = changed;
    state.counters["entries_failed"] = failed;
    state.counters["python_s"] = python;
    state.counters["sed_s"] = sed;
    if (runs)
        state.counters["replace_s"] = ours / runs;
    if (runs && python > 0)
        state.counters["python_ratio"] = ours / runs / python;
    if (runs && sed > 0)
        state.counters["sed_ratio"] = ours / runs / sed;
    state.SetLabel(zFixtureShapeName(ShapeOf(state)));
    for (const char* ext : {".py", ".sed", ".re.py"})
        std::remove((f.xmlPath + ext).c_str());
}

// Arguments: entries, shape (0 rich, 1 short).
#define ZD_LINE_BENCH(fn)                                                                                       \
    BENCHMARK(fn)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond)->Iterations(1)
ZD_LINE_BENCH(BM_TextLines);
ZD_LINE_BENCH(BM_HTMLLines);
ZD_LINE_BENCH(BM_XMLLines);
ZD_LINE_BENCH(BM_RegexReplace);

} // namespace
