// Text search over a dictionary in entries per second (the search filter run over every entry),
// beside `grep -c` for the same text over the dictionary's native XML (counter "grep_ratio": our
// time divided by grep's; grep only counts matching lines, it knows nothing of fields or entries).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "quendle/filter/searchfilter.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/xml/nativexml.h"

namespace {

// Entries with two senses each; one entry in 50 has the word "harbour" in a translation.
struct Dictionary {
  explicit Dictionary(int entries) {
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
    doc.SetDictionary(dict);
    dict->CreateMonolingual(L"Bench", L"English", 0, L"", L"");
    section = dict->GetLanguage(0);
    // Entry i gets "harbour" only in its second sense and only when i is a multiple of 50 (0, 50,
    // 100...), so 100,000 entries hold it 2,000 times.
    for (int i = 0; i < entries; ++i) {
      auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
      e->SetLemmaSign((L"word" + std::to_wstring(i)).c_str());
      for (int s = 0; s < 2; ++s) {
        zcNode* sense = doc.AllocateElementByID(ELEMID_SENSE);
        zcNode* te = doc.AllocateElementByID(ELEMID_TE);
        std::wstring text = L"a translation of word " + std::to_wstring(i);
        if (s == 1 && i % 50 == 0) text += L" near the harbour";
        te->AddChildLast(doc.AllocateTextNodeWithValue(text));
        sense->AddChildLast(te);
        e->AddChildLast(sense);
      }
      section->AddChildLast(e);
    }
  }
  zcDocument doc;
  // Points into the dictionary set on doc, so it is usable only as long as doc lives.
  zcLanguage* section = nullptr;
};

// Wall time of one grep, including the start of its shell. The text and path go between single
// quotes, so neither may contain one.
double GrepSeconds(const std::string& path, const char* text) {
  auto t0 = std::chrono::steady_clock::now();
  std::string cmd = std::string("grep -c '") + text + "' '" + path + "' > /dev/null 2>&1";
  // A negative result means no child process could be started; 0 then tells the caller to leave
  // out the ratio. Grep's status 1 for no match is still timed.
  if (std::system(cmd.c_str()) < 0) return 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void SearchBench(benchmark::State& state, bool regex, const wchar_t* text, const char* grepText) {
  const int n = (int)state.range(0);
  // Kept for the process, since the library may call the function several times while it settles
  // the iteration count. The first call fixes the size, so every registration must pass the same
  // one, as both do with 100,000.
  static Dictionary* dict = nullptr;
  if (!dict) dict = new Dictionary(n);
  std::string xml;
  zWriteNativeXML(&dict->doc, xml);
  std::string path = "/tmp/bench_filter_search_" + std::to_string(getpid()) + ".xml";
  // The temporary stream closes at the end of this statement, so the text is flushed before grep
  // reads the file.
  std::ofstream(path, std::ios::binary) << xml;

  zcFilterSearchSection f;
  f.m_sText = text;
  f.m_bRegEx = regex;
  // Called once the text and regex flag are set and before the first Pass. After SkipWithError the
  // loop below runs no iterations, so runs stays 0.
  if (!f.ApplySearchSettings()) state.SkipWithError("the search did not prepare");
  double ours = 0;
  int runs = 0, found = 0;
  for (auto _ : state) {
    // Reset for each pass, so the counter shows the matches of one pass, not their sum.
    found = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < dict->section->GetNumEntries(); ++i)
      if (f.Pass(dict->section->GetEntry(i))) ++found;
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++runs;
  }
  state.counters["entries_per_s"] = benchmark::Counter((double)n * runs, benchmark::Counter::kIsRate);
  state.counters["found"] = found;
  double grep = GrepSeconds(path, grepText);
  // Skipped when grep gave no time or no pass ran, as either would divide by zero.
  if (grep > 0 && runs) state.counters["grep_ratio"] = (ours / runs) / grep;
  std::remove(path.c_str());
}

void BM_SearchPlainText(benchmark::State& state) { SearchBench(state, false, L"Harbour", "harbour"); }
// Grep's basic syntax takes + as a plain character, hence the *; on this data both patterns match
// "near the harbour".
void BM_SearchRegex(benchmark::State& state) { SearchBench(state, true, L"near the h[a-z]+r", "near the h[a-z]*r"); }
BENCHMARK(BM_SearchPlainText)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchRegex)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
