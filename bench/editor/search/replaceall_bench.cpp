// Replace all without windows over the 100,000 entries of the benchmark fixture: a word held by
// about one entry in ten, replaced as plain text and through an expression with a group, then
// the changed document written as native XML. Beside it `sed -E` and Python's `re.sub` over the
// same dictionary's native XML (counters "python_ratio" and "sed_ratio": our time divided by
// theirs; the target is at most 3 for Python), and the entries written per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Shared/testdata/fixture.h"
#include "editor/search/replaceall.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::vector<zcEntry*> AllEntries(zcDocument& doc) {
  std::vector<zcEntry*> all;
  zcDictionary* dict = doc.GetDictionary();
  for (int l = 0; l < dict->GetNumLanguages(); ++l)
    for (int i = 0; i < dict->GetLanguage(l)->GetNumEntries(); ++i) all.push_back(dict->GetLanguage(l)->GetEntry(i));
  return all;
}

/// A word of at least four letters of the entries' texts and values (never of the markup) held
/// by the number of entries nearest to a tenth of them.
std::wstring WordInATenth(const std::vector<zcEntry*>& entries) {
  std::map<std::wstring, int> held;
  for (zcEntry* e : entries) {
    std::map<std::wstring, bool> seen;
    std::wstring word;
    bool inTag = false, inValue = false;
    for (wchar_t c : e->GenerateXML(true, false, true) + L" ") {
      if (c == L'<' && !inValue) inTag = true;
      else if (c == L'>' && !inValue) inTag = false;
      else if (c == L'"' && inTag) inValue = !inValue;
      const bool content = !inTag || inValue;
      if (content && iswalpha(c)) { word += c; continue; }
      if (word.size() >= 4) seen[word] = true;
      word.clear();
    }
    for (const auto& [w, _] : seen) ++held[w];
  }
  std::wstring best;
  int bestDistance = 1 << 30;
  const int target = static_cast<int>(entries.size()) / 10;
  for (const auto& [w, n] : held)
    if (std::abs(n - target) < bestDistance) bestDistance = std::abs(n - target), best = w;
  return best;
}

/// Seconds a shell command takes; 0 when it fails.
double CommandSeconds(const std::string& cmd) {
  auto t0 = std::chrono::steady_clock::now();
  if (std::system(cmd.c_str()) != 0) return 0;
  return Seconds(t0);
}

void Run(benchmark::State& state, bool regex) {
  const int n = static_cast<int>(state.range(0));
  double ours = 0, save = 0;
  int changed = 0, written = 0;
  std::wstring word;
  std::string xmlPath;
  for (auto _ : state) {
    state.PauseTiming();
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    zBuildFixtureDictionary(doc, n);
    const std::vector<zcEntry*> entries = AllEntries(doc);
    if (word.empty()) word = WordInATenth(entries);
    xmlPath = "/tmp/bench_replaceall_" + std::to_string(n) + ".xml";
    std::string xml;
    zWriteNativeXML(&doc, xml);
    std::ofstream(xmlPath, std::ios::binary) << xml;
    state.ResumeTiming();

    auto t0 = std::chrono::steady_clock::now();
    zsSearchContext ctx;
    ctx.bCaseSensitive = true;
    ctx.bRegEx = regex;
    const std::wstring find = regex ? L"(" + word + L")(\\w*)" : word;
    const std::wstring repl = regex ? L"[$1]$2" : word + L"X";
    std::vector<zcEntry*> matching, failed;
    std::wstring error;
    zCollectMatchingEntries(entries, find, ctx, matching, failed, nullptr, error);
    const zsReplaceAllCounts counts = zReplaceAll(&doc, matching, find, repl, ctx, nullptr);
    ours += Seconds(t0);
    changed = counts.nChanged;

    auto t1 = std::chrono::steady_clock::now();
    std::string out;
    zWriteNativeXML(&doc, out);
    std::ofstream(xmlPath + ".saved", std::ios::binary) << out;
    save += Seconds(t1);
    written += static_cast<int>(entries.size());
  }
  const std::string w = zToUTF8(word);
  const std::string pyPattern = regex ? "(" + w + ")(\\\\w*)" : w;
  const std::string pyRepl = regex ? "[\\\\1]\\\\2" : w + "X";
  const double python = CommandSeconds(
      "python3 -c \"import re,sys; t=open(sys.argv[1],encoding='utf-8').read(); "
      "open(sys.argv[1]+'.py','w',encoding='utf-8').write(re.sub(r'" + pyPattern + "', r'" + pyRepl + "', t))\" '" +
      xmlPath + "'");
  const std::string sedPattern = regex ? "(" + w + ")(\\w*)" : w;
  const std::string sedRepl = regex ? "[\\1]\\2" : w + "X";
  const double sed = CommandSeconds("sed -E 's/" + sedPattern + "/" + sedRepl + "/g' '" + xmlPath + "' > '" +
                                    xmlPath + ".sed'");
  const int runs = static_cast<int>(state.iterations());
  state.counters["entries_changed"] = changed;
  if (runs) state.counters["replace_s"] = ours / runs;
  state.counters["python_s"] = python;
  state.counters["sed_s"] = sed;
  state.counters["save_entries_per_s"] = save > 0 ? written / save : 0;
  if (python > 0 && runs) state.counters["python_ratio"] = (ours / runs) / python;
  if (sed > 0 && runs) state.counters["sed_ratio"] = (ours / runs) / sed;
  state.SetLabel("word \"" + w + "\"");
  for (const char* ext : {"", ".saved", ".py", ".sed"}) std::remove((xmlPath + ext).c_str());
}

void BM_ReplaceAllPlain(benchmark::State& state) { Run(state, false); }
void BM_ReplaceAllGroup(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_ReplaceAllPlain)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReplaceAllGroup)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
