// The Word integration window's poll on a three-section dictionary of the fixture's 15,000 entries
// with its second section copied as a third, beside ten side documents (eight fixture dictionaries
// of 5,000 entries, a TMX of 5,000 units written by po2tmx and a TBX of
// 5,000 terms written by csv2tbx). Goals: a tick after a sentence change at most 1.5 times one
// zRunMultiDocSearch of the same word in the same run (counter "ratio") and under 300 ms in all;
// a tick with nothing changed under 5% of the changed tick (counter "share"), also when the
// reading goes through the office bridge with no LibreOffice accepting on its pipe. The side files
// are written once into /tmp and kept for later runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Shared/testdata/fixture.h"
#include "editor/search/multidocmanager.h"
#include "editor/search/multidocsearch.h"
#include "editor/wordlink/wordpoll.h"
#include "platform/msword.h"
#include "platform/officebridge.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/model/clone.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

/// A word processor whose reading the bench sets.
class CFixedReading : public zcWordSource {
public:
  zsWordReading reading;
  bool WordReady() override { return true; }
  bool ReadWord(zsWordReading& out) override {
    out = reading;
    return true;
  }
  bool ReadCell(std::wstring&) override { return false; }
};

/// The office bridge's reading, as the window makes it.
class CBridgeReading : public zcWordSource {
public:
  explicit CBridgeReading(CMSWord& word) : m_Word(word) {}
  bool WordReady() override { return m_Word.IsInitialised(); }
  bool ReadWord(zsWordReading& r) override {
    std::vector<wxString> words;
    if (!m_Word.GetWordText(words, r.sSentence, r.nStart, r.nEnd, r.nRelPos)) return false;
    r.sWord = words.empty() ? std::wstring() : words.front().ToStdWstring();
    return true;
  }
  bool ReadCell(std::wstring&) override { return false; }

private:
  CMSWord& m_Word;
};

struct Fixture {
  zcDocument doc;
  std::wstring word;
  std::wstring sentence;
  bool ok = false;
  std::string error;

  Fixture() {
    if (g_FormattedExporterRegistry.GetNumExporters() == 0)
      g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Dictionary", [] { return new zcExportFormatted; });
    const std::string dir = "/tmp/zd_bench_wordpoll_5000/";
    fs::create_directories(dir);
    std::vector<std::string> side;
    for (int i = 0; i < 8; ++i) {
      const std::string base = dir + "side" + std::to_string(i);
      if (!fs::exists(base + ".zddict") &&
          !zWriteFixtureFiles(5000, base, nullptr, nullptr, 100 + i, zeFixtureShape::Short)) {
        error = "a side dictionary could not be written";
        return;
      }
      side.push_back(base + ".zddict");
    }
    const std::string tmx = dir + "memory.tmx", tbx = dir + "terms.tbx";
    if (!fs::exists(tmx)) {
      std::ofstream po(dir + "memory.po", std::ios::binary);
      po << "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
      for (int i = 0; i < 5000; ++i) po << "msgid \"unit " << i << " of the file\"\nmsgstr \"Einheit " << i << "\"\n\n";
      po.close();
      if (!Run("po2tmx -l de '" + dir + "memory.po' '" + tmx + ".new'")) {
        error = "po2tmx failed (translate-toolkit)";
        return;
      }
      fs::rename(tmx + ".new", tmx);
    }
    if (!fs::exists(tbx)) {
      std::ofstream csv(dir + "terms.csv", std::ios::binary);
      csv << "\"source\",\"target\"\n";
      for (int i = 0; i < 5000; ++i) csv << "\"term " << i << "\",\"Begriff " << i << "\"\n";
      csv.close();
      if (!Run("csv2tbx '" + dir + "terms.csv' '" + tbx + ".new'")) {
        error = "csv2tbx failed (translate-toolkit)";
        return;
      }
      fs::rename(tbx + ".new", tbx);
    }
    side.push_back(tmx);
    side.push_back(tbx);
    for (const std::string& path : side) {
      std::wstring why;
      if (!CMultiDocumentController::LoadDocument(zFromUTF8(path), &why)) {
        error = "could not load " + path + ": " + zToUTF8(why);
        return;
      }
    }

    // The open document: the fixture's two sections and a third holding copies of the second's entries.
    zBuildFixtureDictionary(doc, 15000, 7, zeFixtureShape::Short);
    zcLanguage* third = doc.GetDictionary()->AddLanguage(L"Third", 0);
    zcLanguage* second = doc.GetSection(1);
    if (!third || !second) {
      error = "no third section";
      return;
    }
    for (int i = 0; i < second->GetNumEntries(); ++i) {
      auto* copy = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY, true, false));
      zcCloneContext context;
      context.pSourceDoc = context.pTargetDoc = &doc;
      copy->CloneTree(second->GetEntry(i), context);
      third->InsertEntry(copy);
    }
    // The word: the first three letters of a first-section headword (some hundred matches, so
    // that the page renders its 200), in a sentence of ten words.
    word = doc.GetSection(0)->GetEntry(doc.GetSection(0)->GetNumEntries() / 3)->GetLemmaSignL().substr(0, 3);
    sentence = L"yesterday we talked about the " + word + L" near the old mill";
    ok = doc.GetNumSections() == 3 && !word.empty();
  }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

zsWordPollEnv Env(Fixture& f) {
  zsWordPollEnv env;
  env.pDoc = &f.doc;
  env.pManager = &zGetMultiDocumentManager();
  return env;
}

void BM_TickAfterSentenceChange(benchmark::State& state) {
  Fixture& f = TheFixture();
  if (!f.ok) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  zcWordWindowState window;
  window.m_SearchOptions.bWordOn = true;
  zcWordPoll poll;
  zsResultsTest results;
  CFixedReading source;
  source.reading.sWord = f.word;
  source.reading.sSentence = f.sentence;
  source.reading.nStart = 0;
  source.reading.nEnd = static_cast<int>(f.sentence.size());
  const int at = static_cast<int>(f.sentence.find(f.word));
  const zsWordPollEnv env = Env(f);
  std::string page;
  double slowest = 0, ticks = 0, searches = 0;
  int n = 0;
  for (auto _ : state) {
    source.reading.nRelPos = at + 1 + (n % 2);  // the cursor moved: a sentence change
    auto t0 = Clock::now();
    const zeWordTick outcome = poll.Tick(window, results, source, env, page);
    const double tick = Ms(t0);
    if (outcome != zeWordTick::PAGE) {
      state.SkipWithError("the tick did not rebuild");
      return;
    }
    zsResultsTest alone;
    t0 = Clock::now();
    zRunMultiDocSearch(&f.doc, zGetMultiDocumentManager(), f.word, alone, window.m_SearchOptions);
    searches += Ms(t0);
    ticks += tick;
    slowest = std::max(slowest, tick);
    ++n;
  }
  state.counters["tick_ms"] = ticks / n;
  state.counters["slowest_tick_ms"] = slowest;
  state.counters["search_ms"] = searches / n;
  state.counters["ratio"] = searches > 0 ? ticks / searches : 0;
  state.counters["matches"] = static_cast<double>(results.aMatches.size());
  state.counters["searched"] = static_cast<double>(poll.m_asSearched.size());
  state.SetLabel("3 sections, 10 side documents, \"" + zToUTF8(f.word) + "\"");
}

/// Mean milliseconds of `rounds` ticks that find nothing changed (or, without the bridge, read
/// nothing at all).
double UnchangedTicks(zcWordPoll& poll, zcWordWindowState& window, zcWordSource& source, const zsWordPollEnv& env,
                      int rounds, bool& allUnchanged) {
  zsResultsTest results;
  std::string page;
  poll.Tick(window, results, source, env, page);  // the first reading may rebuild
  allUnchanged = true;
  const auto t0 = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    const zeWordTick outcome = poll.Tick(window, results, source, env, page);
    allUnchanged = allUnchanged && (outcome == zeWordTick::UNCHANGED || outcome == zeWordTick::SKIPPED);
  }
  return Ms(t0) / rounds;
}

void BM_TickUnchanged(benchmark::State& state) {
  Fixture& f = TheFixture();
  if (!f.ok) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  const zsWordPollEnv env = Env(f);
  // The changed tick it is held against, in this run.
  zcWordWindowState window;
  window.m_SearchOptions.bWordOn = true;
  zcWordPoll poll;
  CFixedReading scripted;
  scripted.reading.sWord = f.word;
  scripted.reading.sSentence = f.sentence;
  scripted.reading.nRelPos = static_cast<int>(f.sentence.find(f.word)) + 1;
  zsResultsTest results;
  std::string page;
  auto t0 = Clock::now();
  poll.Tick(window, results, scripted, env, page);
  const double changed = Ms(t0);

  // The program's bridge on a pipe no LibreOffice accepts on.
  zcOfficeBridge::zsSettings settings;
  settings.sScript = std::string(ZD_SOURCE_DIR) + "/data/Scripts/officebridge.py";
  zcOfficeBridge officeBridge(settings);
  CMSWord office(L"zd_bench_nobody_" + std::to_wstring(getpid()), &officeBridge);
  const bool bridge = office.Init();
  CBridgeReading reading(office);
  double fixed = 0, empty = 0;
  bool unchanged = true, unchangedBridge = true;
  for (auto _ : state) {
    fixed = UnchangedTicks(poll, window, scripted, env, 50, unchanged);
    zcWordPoll fresh;
    zcWordWindowState other;
    other.m_SearchOptions.bWordOn = true;
    empty = UnchangedTicks(fresh, other, reading, env, 20, unchangedBridge);
  }
  if (!unchanged || !unchangedBridge) {
    state.SkipWithError("a tick rebuilt although nothing changed");
    return;
  }
  state.counters["changed_ms"] = changed;
  state.counters["unchanged_ms"] = fixed;
  state.counters["share"] = fixed / changed;
  state.counters["nooffice_ms"] = empty;
  state.counters["nooffice_share"] = empty / changed;
  state.SetLabel(bridge ? "bridge running, nobody on its pipe" : "the bridge could not start (no UNO): readings refused at once");
}

BENCHMARK(BM_TickAfterSentenceChange)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TickUnchanged)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
