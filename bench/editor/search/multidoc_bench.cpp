// One multi-document search over the sample and side documents of 500,000 units: a TMX, an XLIFF
// and a TBX written by translate-toolkit (po2tmx, po2xliff, csv2tbx; 400,000 units together) and a
// 100,000-entry fixture dictionary. Beside it `grep -ci` over the same files (counter
// "grep_ratio": our time divided by grep's; target within 3x and under 1 s). Then the results
// page of that search (200 boxes shown, entries rendered with their text-command arrows; target
// under 0.5 s). The side files are written once into /tmp and kept for later runs
// (ZD_BENCH_MULTIDOC_UNITS changes the toolkit files' unit count).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Shared/htmlview/entryhtml.h"
#include "Shared/testdata/fixture.h"
#include "editor/search/multidocmanager.h"
#include "editor/search/multidocsearch.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {
namespace fs = std::filesystem;

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Occurs in the generated sources and not in the targets. It goes unescaped into a single-quoted
// shell argument and a grep pattern, so it must stay free of quotes and pattern characters.
const char* const kWord = "lanternfish";

// Text that is not a number, zero and negative values all fall back to 400000, because atoi gives
// 0 for "abc".
int Units() {
  const char* env = std::getenv("ZD_BENCH_MULTIDOC_UNITS");
  return env && std::atoi(env) > 0 ? std::atoi(env) : 400000;
}

/// A unit's source and target text; every 997th holds the searched word.
std::string Source(int i) {
  // Indexes 0, 997, 1994 and so on get the word, which makes 402 of the default 400,000 units.
  return "unit " + std::to_string(i) + (i % 997 == 0 ? std::string(" the ") + kWord : " of the open file");
}
std::string Target(int i) { return "Einheit " + std::to_string(i) + " der Datei"; }

// True only when the shell reports exit status 0; the tool's output is discarded, so callers set
// their own error text.
bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Everything both benchmarks search, prepared once. The constructor returns early with `error` set
// when a step fails, and `ok` turns true only after the last side file has loaded, so a benchmark
// must test `ok` before using `doc`.
struct Fixture {
  std::string dir, sample;
  std::vector<std::string> files;  // the side files, then the sample
  zcDocument doc;
  bool ok = false;
  std::string error;
  Fixture() {
    if (g_FormattedExporterRegistry.GetNumExporters() == 0)
      g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Dictionary", [] { return new zcExportFormatted; });
    const int units = Units();
    // The unit count is part of the directory name, so a run with another count does not pick up
    // files of the wrong size.
    dir = "/tmp/zd_bench_multidoc_" + std::to_string(units) + "/";
    fs::create_directories(dir);
    const std::string tmx = dir + "memory.tmx", xliff = dir + "memory.xliff", tbx = dir + "terms.tbx";
    const std::string dict = dir + "fixture.zddict";
    const int perFile = units / 3;
    // Both files come from the same generated text, so if either is missing both are made again.
    // With 400,000 units perFile is 133,333, leaving 266,667 units here: 133,333 for the TMX and
    // 133,334 for the XLIFF.
    if (!fs::exists(tmx) || !fs::exists(xliff)) {
      // One PO, split in two halves: the TMX takes the first, the XLIFF the second.
      const int half = (units - perFile) / 2;
      std::ofstream a(dir + "a.po", std::ios::binary), b(dir + "b.po", std::ios::binary);
      // The entry with an empty msgid is the PO header, which declares the character set.
      for (std::ostream* o : {static_cast<std::ostream*>(&a), static_cast<std::ostream*>(&b)})
        *o << "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
      for (int i = 0; i < units - perFile; ++i)
        (i < half ? a : b) << "msgid \"" << Source(i) << "\"\nmsgstr \"" << Target(i) << "\"\n\n";
      // The streams must be closed before the converters start, or the tail of the text could
      // still be in their buffers.
      a.close();
      b.close();
      // The converter writes under a temporary name and the file is renamed only on success, so an
      // interrupted run leaves nothing that a later run would take for a finished file.
      if (!Run("po2tmx -l de '" + dir + "a.po' '" + tmx + ".new'") || !fs::exists(tmx + ".new")) {
        error = "po2tmx failed";
        return;
      }
      fs::rename(tmx + ".new", tmx);
      if (!Run("po2xliff '" + dir + "b.po' '" + dir + "memory.xlf'")) {
        error = "po2xliff failed";
        return;
      }
      fs::rename(dir + "memory.xlf", xliff);
    }
    if (!fs::exists(tbx)) {
      std::ofstream csv(dir + "terms.csv", std::ios::binary);
      csv << "\"source\",\"target\"\n";
      // Source numbers continue where the PO units ended, 266,667 to 399,999 by default, so the
      // three files together hold each source unit once. Target numbers start again at 0.
      for (int i = 0; i < perFile; ++i) csv << "\"" << Source(units - perFile + i) << "\",\"" << Target(i) << "\"\n";
      csv.close();
      if (!Run("csv2tbx '" + dir + "terms.csv' '" + tbx + ".new'")) {
        error = "csv2tbx failed";
        return;
      }
      fs::rename(tbx + ".new", tbx);
    }
    if (!fs::exists(dict) && !zWriteFixtureFiles(100000, dir + "fixture", nullptr, nullptr, 11, zeFixtureShape::Short)) {
      error = "the fixture dictionary could not be written";
      return;
    }
    sample = std::string(ZD_SOURCE_DIR) + "/data/samples/sample.xml";
    doc.CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest r;
    r.pDoc = &doc;
    r.pErrors = &errors;
    if (zReadNativeXMLFile(r, zFromUTF8(sample)) != 0) {
      error = "the sample did not load";
      return;
    }
    // The sample must stay last: the loop below stops one short of the end because the sample is
    // already open in `doc`, while grep reads the whole list.
    files = {tmx, xliff, tbx, dict, sample};
    for (size_t i = 0; i + 1 < files.size(); ++i) {
      std::wstring why;
      if (!CMultiDocumentController::LoadDocument(zFromUTF8(files[i]), &why)) {
        error = "could not load " + files[i] + ": " + zToUTF8(why);
        return;
      }
    }
    ok = true;
  }
};

// Built on the first call, before the caller's timed loop, and shared by both benchmarks. A failed
// build is kept too, so both then skip with the same error.
Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

// Times one grep process, shell start included, and sets `count` to the sum of matching lines. The
// output goes to a file named by process ID and is parsed after the clock stops.
double GrepSeconds(const std::vector<std::string>& files, long& count) {
  std::string cmd = "grep -ci -- '" + std::string(kWord) + "'";
  for (const std::string& f : files) cmd += " '" + f + "'";
  const std::string out = "/tmp/zd_bench_multidoc_grep_" + std::to_string(getpid());
  auto t0 = std::chrono::steady_clock::now();
  std::system((cmd + " > '" + out + "'").c_str());
  const double s = Seconds(t0);
  count = 0;
  std::ifstream in(out);
  // Given several files, grep prints "path:count", so the digits after the last colon are taken:
  // "memory.tmx:12" adds 12.
  for (std::string line; std::getline(in, line);) count += std::atol(line.substr(line.rfind(':') + 1).c_str());
  std::remove(out.c_str());
  return s;
}

void BM_SearchBesideGrep(benchmark::State& state) {
  Fixture& f = TheFixture();
  if (!f.ok) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  double ours = 0;
  zsResultsTest results;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    zRunMultiDocSearch(&f.doc, zGetMultiDocumentManager(), zFromUTF8(kWord), results,
                       zGetMultiDocumentManager().GetSearchOptions());
    // Overwritten on each pass, so ours_s and grep_ratio describe the last iteration, not the
    // average.
    ours = Seconds(t0);
  }
  long lines = 0;
  const double grep = GrepSeconds(f.files, lines);
  state.counters["ours_s"] = ours;
  state.counters["grep_s"] = grep;
  state.counters["matches"] = static_cast<double>(results.aMatches.size());
  // Counts lines, whereas "matches" counts search results, so the two need not be equal.
  state.counters["grep_lines"] = static_cast<double>(lines);
  if (grep > 0) state.counters["grep_ratio"] = ours / grep;
  state.SetLabel(std::to_string(Units() + 100000) + " side units, \"" + kWord + "\"");
}

void BM_ResultsPage(benchmark::State& state) {
  Fixture& f = TheFixture();
  if (!f.ok) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  zsResultsTest results;
  zRunMultiDocSearch(&f.doc, zGetMultiDocumentManager(), zFromUTF8(kWord), results,
                     zGetMultiDocumentManager().GetSearchOptions());
  // Entries of the sample among the shown boxes, so that rendering with arrows is measured too.
  zcLanguage* section = f.doc.GetDictionary()->GetLanguage(0);
  // Each insertion goes to the very front, so the entries end up in reverse order, ahead of the
  // real matches and within the boxes shown.
  for (int i = 0; i < 40 && i < section->GetNumEntries(); ++i)
    results.aMatches.insert(results.aMatches.begin(), zsMatchInfo{&f.doc, section->GetEntry(i), section->GetEntry(i)->GetLemmaSignL(), {}});
  size_t bytes = 0;
  // Not reset between iterations: link numbers run on from page to page, and the counter is the
  // total over all passes.
  int arrows = 0;
  for (auto _ : state) {
    std::string page;
    zsResultsPageParts parts;
    parts.fnRenderEntry = [&arrows](std::string& out, zcEntry* entry) {
      // Supplies a numbered link address for each call, whatever the node; the object lives on the
      // stack just for this one rendering.
      zcCustomTest walk([&arrows](zcNode*, const std::wstring&) { return "zedra://COMMANDS_HEX/" + std::to_string(arrows++); });
      zsFormatSettings settings;
      settings.bExpandTildes = settings.bEntities = true;
      Entry2HTML(out, entry, settings, nullptr, false, false, false, &walk);
    };
    // The added 1 stands for the sample in `f.doc`, which was not loaded through the controller.
    zGenerateResultsHTMLHelper(page, results, zFromUTF8(kWord), &zGetMultiDocumentManager().GetSearchOptions(),
                               static_cast<int>(zGetMultiDocumentManager().GetCount()) + 1, &parts,
                               zGetMultiDocumentManager());
    bytes = page.size();
  }
  state.counters["matches"] = static_cast<double>(results.aMatches.size());
  state.counters["page_bytes"] = static_cast<double>(bytes);
  state.counters["arrows"] = arrows;
  state.SetLabel("200 boxes of " + std::to_string(results.aMatches.size()) + " matches, 40 rendered entries");
}

BENCHMARK(BM_SearchBesideGrep)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ResultsPage)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
