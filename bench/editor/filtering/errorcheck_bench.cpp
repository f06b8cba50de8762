// The error check of one section of the generated fixture dictionary (100,000 entries), beside
// `xmllint --valid --noout` over the same dictionary written as native XML (counter
// "xmllint_ratio": our time divided by xmllint's; the target is at most 3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Shared/testdata/fixture.h"
#include "editor/filtering/errorcheck.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/xml/nativexml.h"

namespace {

double XmllintSeconds(const std::string& path) {
  auto t0 = std::chrono::steady_clock::now();
  const std::string cmd = "xmllint --valid --noout --huge '" + path + "' > /dev/null 2>&1";
  // Validity errors give a non-zero status too; only a missing program says nothing was timed.
  if (std::system("xmllint --version > /dev/null 2>&1") != 0) return 0;
  std::system(cmd.c_str());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ErrorCheck(benchmark::State& state) {
  const int n = (int)state.range(0);
  zcDocument doc;
  doc.CreateDoc(L"Zedra");
  zBuildFixtureDictionary(doc, n);
  zcDictionary* dict = doc.GetDictionary();
  double ours = 0;
  int runs = 0;
  int checked = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int l = 0; l < dict->GetNumLanguages(); ++l) {
      zsErrorCheckResult r;
      zRunErrorCheck(dict->GetLanguage(l), nullptr, r);
      checked += dict->GetLanguage(l)->GetNumEntries();
      benchmark::DoNotOptimize(r.Total());
    }
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++runs;
  }
  state.counters["entries_per_s"] = benchmark::Counter((double)checked, benchmark::Counter::kIsRate);
  zsNativeXMLWriteOptions options;
  options.bIDs = false;
  std::string xml;
  zWriteNativeXML(&doc, xml, options);
  const std::string path = "/tmp/bench_errorcheck_" + std::to_string(n) + ".xml";
  std::ofstream(path, std::ios::binary) << xml;
  const double lint = XmllintSeconds(path);
  if (lint > 0 && runs) state.counters["xmllint_ratio"] = (ours / runs) / lint;
  std::remove(path.c_str());
}
BENCHMARK(BM_ErrorCheck)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
