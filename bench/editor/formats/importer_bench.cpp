// The rule-based importer's stages on large input. Pre-processing: 100 MB of text through ten
// replacement rules, beside `perl -0pe` with the same rules on the same file in the same run
// (counter "perl_ratio": our time divided by perl's; target within 3). Segmentation: a file cut
// into 100,000 entries and one twice as large (counter "growth": the larger run's time divided by
// the smaller's; target within 2.2, i.e. no worse than linear with some slack). Parsing: 100,000
// entries of Cyrillic source text through a ten-rule grammar and twice as many ("entries_per_s",
// target at least 2,000; "growth" within 2.2), with `grep -P -c` of the flattened entry pattern
// over the same texts as a reference. Rule post-processing of the parsed entries with ten rules
// beside `perl -pe` with the same rules over the texts ("perl_ratio", target within 5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "Shared/editing/importhelpers.h"
#include "bench/common/cputime.h"
#include "editor/formats/importerdialogue.h"
#include "editor/formats/parserules.h"
#include "editor/formats/postprocessing.h"
#include "editor/formats/preprocessing.h"
#include "editor/formats/segmentation.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

// Lets the importer stages run unattended: every question is answered with yes, and messages go to
// stderr, where they don't mix with the benchmark's results on stdout.
class CYes : public zcImporterDialogue {
public:
  bool Ask(const std::wstring&) override { return true; }
  void Tell(const std::wstring& m) override { std::fprintf(stderr, "told: %ls\n", m.c_str()); }
  void Warn(const std::wstring& m) override { std::fprintf(stderr, "warned: %ls\n", m.c_str()); }
};

// Starts from an empty directory even if an earlier run left one behind. The process ID keeps
// concurrent runs apart, and the name keeps the benchmarks of one process apart; each benchmark
// removes its directory at the end.
fs::path Scratch(const std::string& name) {
  fs::path p = fs::temp_directory_path() / ("zd-bench-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The order matters, because each rule works on the result of those before it: "the" becomes "THE"
// by the fourth rule and then "CAPS" by the ninth, and "queen" becomes "kween" and then "kwen".
const std::vector<std::pair<std::string, std::string>> kRules = {
    {"colou?r", "hue"}, {"\\d+", "#"}, {"[ \\t]+", " "}, {"\\bthe\\b", "THE"}, {"(\\w+)@(\\w+)", "$2 at $1"},
    {"qu", "kw"}, {"ph", "f"}, {"([aeiou])\\1", "$1"}, {"[A-Z]{3,}", "CAPS"}, {"x+y", "xy"},
};

void BM_PreprocessBesidePerl(benchmark::State& state) {
  // The argument is in units of 2^20 bytes, so 100 gives 104,857,600.
  const size_t bytes = size_t(state.range(0)) << 20;
  const fs::path dir = Scratch("pre");
  {
    // Between them the four lines give every one of the ten rules something to replace, such as
    // "xxxy" for the last and "anna@example" for the swap.
    const char* lines[] = {"the colour of the sea is 42 and the color of the sky is 7\n",
                           "mail   anna@example or bob@host\tphone quick queen\n",
                           "NASA and the UN meet in xxxy at 1200 hours, good food\n",
                           "a plain line of dictionary text with phrases and words\n"};
    // The stream lives in its own block so that the file is flushed and closed before either
    // program reads it. Whole lines are written, so the size can pass `bytes` by part of a line.
    std::ofstream out(dir / "input.txt", std::ios::binary);
    size_t n = 0;
    for (size_t i = 0; n < bytes; ++i) {
      const std::string line = lines[i % 4];
      out << line;
      n += line.size();
    }
  }
  std::wstring ruleText;
  std::string perl;
  for (auto& r : kRules) {
    // Widening byte by byte is enough here because these rules are plain ASCII; a rule with other
    // characters would need zFromUTF8, as in the post-processing benchmark.
    ruleText += std::wstring(r.first.begin(), r.first.end()) + L"->" + std::wstring(r.second.begin(), r.second.end()) + L"\n";
    // The rules go between slashes unescaped, so none of them may contain a "/".
    perl += "s/" + r.first + "/" + r.second + "/g; ";
  }
  double ours = 0;
  for (auto _ : state) {
    CYes yes;
    const auto t0 = std::chrono::steady_clock::now();
    const zsPreprocessResult r = zRunPreprocessing(ruleText, dir.wstring() + L"/*.txt", yes, nullptr);
    ours = Seconds(t0);
    if (r.aWritten.size() != 1) state.SkipWithError("the file was not pre-processed");
  }
  const std::string script = (dir / "rules.pl").string();
  std::ofstream(script) << perl;
  const auto t0 = std::chrono::steady_clock::now();
  // The script is read from a file through `$(cat ...)` because the shell does not expand the
  // result again, which leaves "$1" and the backslashes for perl. With -0 perl splits records at
  // NUL bytes; the input has none, so the whole file is one record, held in memory at once.
  const std::string cmd = "perl -0pe \"$(cat '" + script + "')\" '" + (dir / "input.txt").string() + "' > '" +
                          (dir / "perl.out").string() + "'";
  const int rc = std::system(cmd.c_str());
  const double theirs = Seconds(t0);
  state.counters["MB"] = double(bytes >> 20);
  state.counters["ours_s"] = ours;
  // Without a working perl the benchmark still reports its own time and just leaves out the
  // comparison.
  if (rc == 0 && theirs > 0) {
    state.counters["perl_s"] = theirs;
    state.counters["perl_ratio"] = ours / theirs;
    std::ifstream a(dir / "input.txt.preprocessed", std::ios::binary), b(dir / "perl.out", std::ios::binary);
    // The form of std::equal with both ends given also compares lengths, so an output that is
    // merely the beginning of the other does not count as the same.
    const bool same = std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b), {});
    state.counters["same_as_perl"] = same ? 1 : 0;
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_PreprocessBesidePerl)->Arg(100)->Unit(benchmark::kSecond)->Iterations(1);

// Wall seconds of one segmentation run; its CPU seconds into `cpu` (see ParseSeconds).
double SegmentSeconds(const fs::path& dir, int entries, double& cpu) {
  {
    // Opening the stream truncates the file, so the second, larger run replaces the input of the
    // first. The run below is given the pattern "*.txt", although the file written here carries
    // the ".preprocessed" suffix that pre-processing adds.
    std::ofstream out(dir / "a.txt.preprocessed", std::ios::binary);
    for (int i = 0; i < entries; ++i) out << "headword" << i << " (n.) a sense of entry " << i << "\n";
  }
  zcDocument doc;
  doc.CreateDoc(L"Zedra");
  doc.CreateDefaultZedraDTD();
  doc.SetupDefaultSorting();
  auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
  doc.SetDictionary(dict);
  dict->SetDoc(&doc);
  dict->Create(L"Bench", L"English", 0, L"French", 0, L"", L"");
  CYes yes;
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = zdbench::ProcessCPU();
  // The expression takes one line with its line break, so every line written above should become
  // one entry.
  const zsSegmentResult r = zRunSegmentation(&doc, false, 0, L"[^\\n]*\\n", dir.wstring() + L"/*.txt", yes);
  cpu = zdbench::ProcessCPU() - c0;
  const double s = Seconds(t0);
  // A wrong number of entries comes back as -1, which the caller recognises by testing for a time
  // not above zero.
  return r.nEntries == entries ? s : -1;
}

void BM_SegmentGrowth(benchmark::State& state) {
  const int n = (int)state.range(0);
  const fs::path dir = Scratch("seg");
  double small = 0, large = 0, smallCPU = 0, largeCPU = 0;
  for (auto _ : state) {
    // The two runs must follow one another, since they share the directory and the file name in
    // it.
    small = SegmentSeconds(dir, n, smallCPU);
    large = SegmentSeconds(dir, 2 * n, largeCPU);
  }
  if (small <= 0 || large <= 0) state.SkipWithError("the segmentation did not make every entry");
  state.counters["entries_per_s"] = n / small;
  state.counters["small_s"] = small;
  state.counters["large_s"] = large;
  // Linear work gives about 2: with 1.0 s for 100,000 entries and 2.1 s for 200,000, the growth is
  // 2.1 and within the target.
  state.counters["growth"] = large / small;
  state.counters["growth_cpu"] = smallCPU > 0 ? largeCPU / smallCPU : 0;
  fs::remove_all(dir);
}
BENCHMARK(BM_SegmentGrowth)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

// A dictionary whose first section holds `entries` unparsed entries of Cyrillic text, also
// written one per line to `lines`.
struct CParseDoc {
  zcDocument doc;
  explicit CParseDoc(int entries, const fs::path& lines) {
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    doc.SetupDefaultSorting();
    auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
    doc.SetDictionary(dict);
    dict->SetDoc(&doc);
    dict->Create(L"Bench", L"Russian", 0, L"English", 0, L"", L"");
    // The attribute has to exist before the loop, which stores each entry's source text in it for
    // the parser to read.
    zcAttribute* input = zEnsureAttributeExists(&doc, doc.GetDTD()->GetElementByID(ELEMID_ENTRY), L"SourceInput");
    std::ofstream out(lines, std::ios::binary);
    for (int i = 0; i < entries; ++i) {
      // Each text is a headword with its number, a bracketed abbreviation, a definition ending in
      // the same number, and a line break. The grammar's last rule needs that break, and in the
      // file it puts each entry on a line of its own for grep and perl.
      const std::wstring text = L"\u0441\u043b\u043e\u0432\u043e" + std::to_wstring(i) +
                                L" (\u0441\u0443\u0449.) \u0437\u043d\u0430\u0447\u0435\u043d\u0438\u0435 "
                                L"\u0441\u043b\u043e\u0432\u0430 " + std::to_wstring(i) + L"\n";
      auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY, true, false));
      e->SetAttributeDisplayByString(input, text.c_str());
      dict->GetLanguage(0)->AddChildLast(e);
      out << zToUTF8(text);
    }
  }
};

// Later rules use earlier ones through (?$name). In the generated text `hw` takes everything up to
// the first space, `gram` the brackets with `pos` inside them, `def` the rest of the line, and
// `nl` the break that ends the entry. A change to the text built in CParseDoc has to be matched
// here.
const wchar_t* const kGrammar =
    L"text:w=[^ (]+\nnode:hw=(?$w)\nattr:pos=[^)]+\nnode:gram=\\((?$pos)\\)\ntext:d=[^\\n]+\n"
    L"node:def=(?$d)\nregex:sp= +\nregex:nl=\\n\nregex:body=(?$gram)(?$sp)(?$def)\n"
    L"entry:e=(?$hw)(?$sp)(?$body)(?$nl)\n";
// The same shape as the grammar's entry rule written out in one expression. It has no line break
// at the end because grep matches lines without theirs.
const char* const kFlatPattern = "^[^ (]+ +\\([^)]+\\) +.+$";

// Wall seconds of one parse run; its CPU seconds into `cpu` (the growth is judged by these,
// which a busy machine does not inflate).
double ParseSeconds(int entries, const fs::path& lines, zsParseResult& r, double& cpu) {
  // A new document for every run, because the parse needs entries that are still unparsed. It is
  // built before the clock starts, so its cost is not measured.
  CParseDoc d(entries, lines);
  CYes yes;
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = zdbench::ProcessCPU();
  r = zRunParse(&d.doc, false, 0, 0, entries, kGrammar, yes);
  cpu = zdbench::ProcessCPU() - c0;
  return Seconds(t0);
}

void BM_ParseGrowth(benchmark::State& state) {
  const int n = (int)state.range(0);
  const fs::path dir = Scratch("parse");
  double small = 0, large = 0, smallCPU = 0, largeCPU = 0;
  zsParseResult r;
  for (auto _ : state) {
    small = ParseSeconds(n, dir / "small.txt", r, smallCPU);
    // Tested before the larger run, which writes its own result over `r`.
    if (!r.bRan || r.nFailed != 0) state.SkipWithError("the grammar did not match every entry");
    large = ParseSeconds(2 * n, dir / "large.txt", r, largeCPU);
  }
  state.counters["entries_per_s"] = n / small;
  state.counters["small_s"] = small;
  state.counters["large_s"] = large;
  state.counters["growth"] = large / small;
  state.counters["growth_cpu"] = largeCPU / smallCPU;
  const auto t0 = std::chrono::steady_clock::now();
  // The single quotes keep the shell from reading the "$" and the brackets of the pattern, so the
  // pattern itself must not contain one.
  const std::string cmd = std::string("grep -P -c '") + kFlatPattern + "' '" + (dir / "small.txt").string() + "' > '" +
                          (dir / "grep.out").string() + "'";
  // grep also returns a non-zero status when no line matches, and both grep counters are then left
  // out. Its time includes starting the process.
  if (std::system(cmd.c_str()) == 0) {
    state.counters["grep_s"] = Seconds(t0);
    std::ifstream in(dir / "grep.out");
    int count = 0;
    in >> count;
    state.counters["grep_matched"] = count;
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_ParseGrowth)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

// Whole words come before single letters on purpose: were the letter rules first, they would
// replace letters inside the words, and the first and fourth rules would no longer match. The last
// rule finds nothing in these texts, so it costs only the search.
const std::vector<std::pair<std::string, std::string>> kPostRules = {
    {"\u0441\u043b\u043e\u0432\u043e", "WORD"}, {"\\d+", "#"}, {"\u0441\u0443\u0449", "n"},
    {"\u0437\u043d\u0430\u0447\u0435\u043d\u0438\u0435", "sense"}, {" +", " "}, {"(\\w)\\1", "$1"},
    {"\u0430", "a"}, {"\u043e", "o"}, {"\u0435", "e"}, {"x+y", "xy"},
};

void BM_PostprocessBesidePerl(benchmark::State& state) {
  const int n = (int)state.range(0);
  const fs::path dir = Scratch("post");
  CParseDoc d(n, dir / "lines.txt");
  CYes yes;
  // Post-processing works on parsed entries, so the parse comes first and stays outside the timed
  // loop.
  zsParseResult parsed = zRunParse(&d.doc, false, 0, 0, n, kGrammar, yes);
  if (!parsed.bRan) state.SkipWithError("the grammar did not run");
  std::wstring ruleText;
  // Tells perl that the rules themselves are UTF-8, while -CSD below does the same for the
  // streams. Without both, Cyrillic letters would be handled as separate bytes, and "(\w)\1" would
  // not see them as letters.
  std::string perl = "use utf8; ";
  for (auto& r : kPostRules) {
    ruleText += zFromUTF8(r.first) + L"->" + zFromUTF8(r.second) + L"\n";
    perl += "s/" + r.first + "/" + r.second + "/g; ";
  }
  double ours = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const zsPostprocessResult r = zRunPostprocessing(&d.doc, false, 0, ruleText, yes);
    ours = Seconds(t0);
    // Every text holds digits and the headword, so each of the n entries has to change; a smaller
    // number means that rules were not applied.
    if (r.nChanged != n) state.SkipWithError("not every entry was changed");
  }
  const std::string script = (dir / "rules.pl").string();
  std::ofstream(script, std::ios::binary) << perl;
  const auto t0 = std::chrono::steady_clock::now();
  // Unlike the pre-processing command this one has no -0, so perl works line by line, which here
  // means entry by entry.
  const std::string cmd = "perl -CSD -pe \"$(cat '" + script + "')\" '" + (dir / "lines.txt").string() + "' > '" +
                          (dir / "perl.out").string() + "'";
  const int rc = std::system(cmd.c_str());
  const double theirs = Seconds(t0);
  state.counters["ours_s"] = ours;
  if (rc == 0 && theirs > 0) {
    state.counters["perl_s"] = theirs;
    state.counters["perl_ratio"] = ours / theirs;
  }
  fs::remove_all(dir);
}
// A single iteration, because the document is made once outside the loop: a second pass would
// start from texts the rules had already rewritten and could not change every entry again.
BENCHMARK(BM_PostprocessBesidePerl)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
