// CEDICT import of generated lines (the size of the full dictionary, about 120,000 lines) into a
// new document, in lines per second, beside a Python `re` parse of the same file (counter
// "python_ratio": our time divided by Python's). Target: under 10 s and within 5x.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "editor/formats/cedictimporter.h"
#include "quendle/model/document.h"

namespace {

std::string MakeLines(int lines) {
  const char* initials[] = {"b", "p", "m", "f", "d", "t", "n", "l", "g", "k", "h", "j", "q", "x", "zh", "sh"};
  const char* finals[] = {"a", "ai", "ao", "an", "ang", "e", "ei", "en", "i", "ie", "iu", "o", "ou", "u", "ui", "u:e"};
  std::string out = "# CC-CEDICT\n#! generated\n";
  for (int i = 0; i < lines; ++i) {
    // Two CJK characters from the unified block, picked from the line number.
    auto cjk = [](int cp) {
      std::string s;
      s += char(0xE0 | (cp >> 12));
      s += char(0x80 | ((cp >> 6) & 0x3F));
      s += char(0x80 | (cp & 0x3F));
      return s;
    };
    const std::string word = cjk(0x4E00 + (i * 7) % 20000) + cjk(0x4E00 + (i * 13) % 20000);
    std::string pinyin = std::string(initials[i % 16]) + finals[(i / 16) % 16] + std::to_string(1 + i % 5) + " " +
                         initials[(i / 7) % 16] + finals[(i / 3) % 16] + std::to_string(1 + (i / 5) % 5);
    out += word + " " + word + " [" + pinyin + "] /gloss number " + std::to_string(i) + "/second sense/\n";
  }
  return out;
}

double PythonSeconds(const std::string& path) {
  const std::string script = path + ".py";
  std::ofstream(script) << "import re, sys\n"
                           "rx = re.compile(r'^(\\S+) (\\S+) \\[([^\\]]*)\\] /(.*)/$')\n"
                           "n = 0\n"
                           "for line in open(sys.argv[1], encoding='utf-8'):\n"
                           "    m = rx.match(line.rstrip('\\n'))\n"
                           "    if m:\n"
                           "        n += len(m.group(4).split('/'))\n";
  auto t0 = std::chrono::steady_clock::now();
  const int rc = std::system(("python3 '" + script + "' '" + path + "' > /dev/null 2>&1").c_str());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::remove(script.c_str());
  return rc == 0 ? seconds : 0;
}

void BM_CEDICTImport(benchmark::State& state) {
  const int n = (int)state.range(0);
  const std::string path = "/tmp/bench_cedict_" + std::to_string(n) + ".u8";
  std::ofstream(path, std::ios::binary) << MakeLines(n);
  double ours = 0;
  int runs = 0;
  for (auto _ : state) {
    zcDocument doc;
    doc.CreateDoc(L"");
    CImporterCEDICT io;
    io.SetDoc(&doc);
    io.OpenDatasource(std::wstring(path.begin(), path.end()));
    int progress = 0;
    std::wstring status;
    auto t0 = std::chrono::steady_clock::now();
    if (io.LoadDictionary(progress, status) != 0) state.SkipWithError("the import failed");
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++runs;
    io.SetDoc(nullptr);
  }
  state.counters["lines_per_s"] = benchmark::Counter((double)n * runs, benchmark::Counter::kIsRate);
  const double py = PythonSeconds(path);
  if (py > 0 && runs) state.counters["python_ratio"] = (ours / runs) / py;
  std::remove(path.c_str());
}
BENCHMARK(BM_CEDICTImport)->Arg(120000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
