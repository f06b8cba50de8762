// CEDICT import of generated files the size of the published dictionary (117,000 lines) into a new
// document, beside a plain Python parse of the same file (a `re` match per line and the glosses
// split), in two shapes:
// - "uniform": two BMP characters a headword, two glosses a line, each headword on six lines;
// - "published": the published file's shape: its "#" header block, headwords of one to four
//   characters, traditional forms that differ, one line in 97 with a character outside the BMP,
//   "u:" and capitalised pinyin, one to sixteen glosses with classifiers and cross-references,
//   and about one line in twenty sharing its headword with others (groups of two and of five).
// Counters: "lines_per_s"; "python_ratio", the best of our import times over the best of
// Python's (target within 1.5); "python_cpu_ratio", the same in CPU seconds, which a shared
// machine disturbs less.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/common/cputime.h"
#include "editor/formats/cedictimporter.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"

namespace {
using zdbench::ChildrenCPU;
using zdbench::ProcessCPU;

constexpr int kLines = 117000;
constexpr int kRuns = 3;

std::string Utf8(int cp) {
  std::string s;
  if (cp < 0x10000) {
    s += char(0xE0 | (cp >> 12));
  } else {
    s += char(0xF0 | (cp >> 18));
    s += char(0x80 | ((cp >> 12) & 0x3F));
  }
  s += char(0x80 | ((cp >> 6) & 0x3F));
  s += char(0x80 | (cp & 0x3F));
  return s;
}

const char* const kInitials[] = {"b", "p", "m", "f", "d", "t", "n", "l", "g", "k", "h", "j", "q", "x", "zh", "sh"};
const char* const kFinals[] = {"a", "ai", "ao", "an", "ang", "e", "ei", "en", "i", "ie", "iu", "o", "ou", "u", "u:", "u:e"};

std::string Syllable(int k) {
  return std::string(kInitials[k % 16]) + kFinals[(k / 16) % 16] + std::to_string(1 + (k / 7) % 5);
}

std::string UniformLines(int lines) {
  std::string out = "# CC-CEDICT\n#! generated\n";
  for (int i = 0; i < lines; ++i) {
    const std::string word = Utf8(0x4E00 + (i * 7) % 20000) + Utf8(0x4E00 + (i * 13) % 20000);
    out += word + " " + word + " [" + Syllable(i) + " " + Syllable(i / 3 + 5) + "] /gloss number " + std::to_string(i) +
           "/second sense/\n";
  }
  return out;
}

// Line i's simplified headword as code points: the first two characters name i alone, so that
// headwords repeat only where the shape asks for it.
std::u32string PublishedWord(int i) {
  const int low = i % 20000, high = i / 20000;
  std::u32string word{char32_t(0x4E00 + (low * 7919) % 20902)};
  if (!(i < 20000 && i % 8 == 0)) word += char32_t(0x4E00 + (high * 3331 + low * 17) % 20902);
  if (i % 5 == 0) word += char32_t(0x4E00 + (i * 31) % 20902);
  if (i % 11 == 0) word += char32_t(0x4E00 + (i * 43) % 20902);
  if (i % 97 == 0) word += char32_t(0x20000 + (i * 13) % 40000);
  return word;
}

std::string PublishedGloss(int i, int k) {
  switch ((i + k) % 6) {
    case 0: return "to walk " + std::to_string(i);
    case 1: return "(completed action marker)";
    case 2: return "CL:" + Utf8(0x500B) + "|" + Utf8(0x4E2A) + "[ge4]";
    case 3: return "variant of " + Utf8(0x884C) + "[xing2]";
    case 4: return "lit. a long gloss of line " + std::to_string(i) + "; fig. another reading of it";
    default: return "surname " + std::to_string(k);
  }
}

std::string PublishedLines(int lines) {
  std::string out;
  const char* header[] = {"# CC-CEDICT", "# Community maintained free Chinese-English dictionary.", "#",
                          "# License:", "# Creative Commons Attribution-ShareAlike 4.0 International License", "#",
                          "#! version=1", "#! subversion=0", "#! format=ts", "#! charset=UTF-8",
                          "#! entries=117000", "#! date=2024-01-01T00:00:00Z"};
  for (const char* h : header) out += std::string(h) + "\n";
  for (int i = 0; i < lines; ++i) {
    // Groups: each twentieth line shares the headword before it, five lines in each thousand one.
    int from = i;
    if (i % 20 == 19) from = i - 1;
    if (i % 1000 > 500 && i % 1000 <= 504) from = i - i % 1000 + 500;
    const std::u32string simplified = PublishedWord(from);
    std::string simp, trad, pinyin;
    for (size_t c = 0; c < simplified.size(); ++c) {
      simp += Utf8((int)simplified[c]);
      trad += Utf8((int)simplified[c] + ((i + (int)c) % 2 == 0 && simplified[c] < 0x10000 ? 1 : 0));
      std::string syllable = Syllable(i * 3 + (int)c);
      if (c == 0 && i % 9 == 0) syllable[0] = char(syllable[0] - 'a' + 'A');
      pinyin += (c ? " " : "") + syllable;
    }
    const int glosses = i % 33 == 0 ? 16 : i % 8 == 0 ? 4 + i % 5 : 1 + (i % 7) % 3;
    out += trad + " " + simp + " [" + pinyin + "] /";
    for (int k = 0; k < glosses; ++k) out += PublishedGloss(i, k) + "/";
    out += "\n";
  }
  return out;
}

/// The best wall seconds of `runs` Python parses of `path`, their CPU seconds' best into `cpu`.
double PythonSeconds(const std::string& path, int runs, double& cpu) {
  const std::string script = path + ".py";
  std::ofstream(script) << "import re, sys\n"
                           "rx = re.compile(r'^(\\S+) (\\S+) \\[([^\\]]*)\\] /(.*)/$')\n"
                           "n = 0\n"
                           "for line in open(sys.argv[1], encoding='utf-8'):\n"
                           "    m = rx.match(line.rstrip('\\n'))\n"
                           "    if m:\n"
                           "        n += len(m.group(4).split('/'))\n";
  double best = 0;
  cpu = 0;
  for (int r = 0; r < runs; ++r) {
    const double cpu0 = ChildrenCPU();
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(("python3 '" + script + "' '" + path + "' > /dev/null 2>&1").c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double used = ChildrenCPU() - cpu0;
    if (rc != 0) {
      best = 0;
      break;
    }
    best = r == 0 ? seconds : std::min(best, seconds);
    cpu = r == 0 ? used : std::min(cpu, used);
  }
  std::remove(script.c_str());
  return best;
}

void BM_CEDICTImport(benchmark::State& state) {
  const bool published = state.range(0) == 1;
  const std::string path = "/tmp/bench_cedict_" + std::to_string(::getpid()) + (published ? "_published" : "_uniform") + ".u8";
  std::ofstream(path, std::ios::binary) << (published ? PublishedLines(kLines) : UniformLines(kLines));
  double best = 0, bestCPU = 0;
  int runs = 0, entries = 0;
  for (auto _ : state) {
    zcDocument doc;
    doc.CreateDoc(L"");
    CImporterCEDICT io;
    io.SetDoc(&doc);
    io.OpenDatasource(std::wstring(path.begin(), path.end()));
    int progress = 0;
    std::wstring status;
    const double cpu0 = ProcessCPU();
    const auto t0 = std::chrono::steady_clock::now();
    if (io.LoadDictionary(progress, status) != 0) state.SkipWithError("the import failed");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = ProcessCPU() - cpu0;
    best = runs == 0 ? seconds : std::min(best, seconds);
    bestCPU = runs == 0 ? cpu : std::min(bestCPU, cpu);
    ++runs;
    entries = doc.GetDictionary() ? doc.GetDictionary()->GetLanguage(0)->GetNumEntries() : 0;
    io.SetDoc(nullptr);
  }
  if (entries != kLines) state.SkipWithError("not every line became an entry");
  state.counters["lines_per_s"] = kLines / best;
  state.counters["import_s"] = best;
  double pyCPU = 0;
  const double py = PythonSeconds(path, kRuns, pyCPU);
  if (py > 0) {
    state.counters["python_s"] = py;
    state.counters["python_ratio"] = best / py;
    if (pyCPU > 0) state.counters["python_cpu_ratio"] = bestCPU / pyCPU;
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_CEDICTImport)->Arg(0)->Arg(1)->ArgName("published")->Unit(benchmark::kMillisecond)->Iterations(kRuns);

}  // namespace
