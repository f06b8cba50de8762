// Find next and the whole-entry search modes without windows over the 100,000 entries of the
// benchmark fixture: Find next from the first entry to a headword among the last entries (a Latin
// one and a Greek or Hebrew one), and scans of every entry in XML mode and in formatted-text mode
// for a text no entry holds. Beside each, `grep -c` over the same dictionary's native XML
// (counter "grep_ratio": our time divided by grep's). Targets: Find next under 1 s, the XML scan
// under 10 s, the formatted scan under 30 s.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Shared/testdata/fixture.h"
#include "editor/search/searchengine.h"
#include "editor/section/entrytext.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// The fixture, built once for all the runs, with its native XML on disk.
struct Fixture {
  zcDocument doc;
  std::vector<zcEntry*> entries;  // both sections, in order
  std::string xmlPath;
  Fixture() {
    // The program registers its formatted exporters at start-up; here the core's own stands in.
    if (g_FormattedExporterRegistry.GetNumExporters() == 0)
      g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Dictionary", [] { return new zcExportFormatted; });
    doc.CreateDoc(L"Zedra");
    zBuildFixtureDictionary(doc, 100000);
    zcDictionary* dict = doc.GetDictionary();
    for (int l = 0; l < dict->GetNumLanguages(); ++l)
      for (int i = 0; i < dict->GetLanguage(l)->GetNumEntries(); ++i) entries.push_back(dict->GetLanguage(l)->GetEntry(i));
    xmlPath = "/tmp/bench_find_" + std::to_string(getpid()) + ".xml";
    std::string xml;
    zWriteNativeXML(&doc, xml);
    std::ofstream(xmlPath, std::ios::binary) << xml;
  }
  ~Fixture() { std::remove(xmlPath.c_str()); }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

/// The headword of the last entry from the end whose script is (or is not) Latin.
std::wstring LateHeadword(const Fixture& f, bool latin) {
  for (size_t i = f.entries.size(); i-- > 0;) {
    const std::wstring lemma = f.entries[i]->GetLemmaSignL();
    bool ascii = !lemma.empty();
    for (wchar_t c : lemma) ascii = ascii && c < 0x250;
    if (lemma.size() > 3 && ascii == latin) return lemma;
  }
  return std::wstring();
}

double GrepSeconds(const std::string& text, const std::string& path) {
  const std::string cmd = "grep -c -- '" + text + "' '" + path + "' > /dev/null";
  auto t0 = std::chrono::steady_clock::now();
  std::system(cmd.c_str());
  return Seconds(t0);
}

void Report(benchmark::State& state, double ours, double grep, int found) {
  state.counters["ours_s"] = ours;
  state.counters["grep_s"] = grep;
  state.counters["found_entry"] = found;
  if (grep > 0) state.counters["grep_ratio"] = ours / grep;
}

void FindNextToALateHeadword(benchmark::State& state, bool latin) {
  Fixture& f = TheFixture();
  const std::wstring word = LateHeadword(f, latin);
  double ours = 0;
  int found = -1;
  for (auto _ : state) {
    zsSearchContext ctx;
    ctx.bCaseSensitive = true;
    ctx.bWholeWord = true;
    zsFindPosition pos;
    pos.StartAtEntry(0);
    auto t0 = std::chrono::steady_clock::now();
    const zsFindOutcome out = zFindNext(f.entries, word, ctx, pos);
    ours = Seconds(t0);
    found = out.eResult == zeFindResult::Found ? pos.nEntry : -1;
  }
  Report(state, ours, GrepSeconds(zToUTF8(word), f.xmlPath), found);
  state.SetLabel("\"" + zToUTF8(word) + "\" of " + std::to_string(f.entries.size()) + " entries");
}

void ScanInMode(benchmark::State& state, zeSearchMode mode) {
  Fixture& f = TheFixture();
  const std::wstring nowhere = mode == SEARCHMODE_XML ? L"<TE>qzxv" : L"qzxv \u03c9\u05d0";
  double ours = 0;
  int found = -1;
  if (mode == SEARCHMODE_FORMATTED) {
    // The formatted text must be there, or the scan measures nothing.
    const size_t chars = zGetEntryAsText(f.entries.back(), zsFormatSettings(), 0).size();
    state.counters["last_entry_chars"] = static_cast<double>(chars);
    if (chars == 0) {
      state.SkipWithError("no formatted text");
      return;
    }
  }
  for (auto _ : state) {
    zsSearchContext ctx;
    zsFindScope scope;
    scope.eMode = mode;
    scope.formattedText = [](zcEntry* e) { return zGetEntryAsText(e, zsFormatSettings(), 0); };
    zsFindPosition pos;
    auto t0 = std::chrono::steady_clock::now();
    const zsFindOutcome out = zFindNext(f.entries, nowhere, ctx, scope, pos);
    ours = Seconds(t0);
    found = out.eResult == zeFindResult::Found ? pos.nEntry : -1;
  }
  Report(state, ours, GrepSeconds(zToUTF8(nowhere), f.xmlPath), found);
  state.SetLabel(mode == SEARCHMODE_XML ? "XML mode, every entry" : "formatted mode, every entry");
}

void BM_FindNextLatin(benchmark::State& state) { FindNextToALateHeadword(state, true); }
void BM_FindNextNonLatin(benchmark::State& state) { FindNextToALateHeadword(state, false); }
void BM_ScanXML(benchmark::State& state) { ScanInMode(state, SEARCHMODE_XML); }
void BM_ScanFormatted(benchmark::State& state) { ScanInMode(state, SEARCHMODE_FORMATTED); }
BENCHMARK(BM_FindNextLatin)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FindNextNonLatin)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ScanXML)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ScanFormatted)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
