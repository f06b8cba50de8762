// Native XML import speed in entries per second, beside `xmllint --stream --noout` on the same
// file (counter "xmllint_ratio": our time divided by xmllint's).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/xml/nativexml.h"

namespace {

std::string MakeXML(int entries) {
  zcDocument doc;
  doc.CreateDoc(L"Zedra");
  doc.CreateDefaultZedraDTD();
  auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
  doc.SetDictionary(dict);
  dict->CreateMonolingual(L"Bench", L"English", 0, L"", L"");
  zcLanguage* en = dict->GetLanguage(0);
  for (int i = 0; i < entries; ++i) {
    auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
    e->SetLemmaSign((L"word" + std::to_wstring(i)).c_str());
    for (int s = 0; s < 2; ++s) {
      zcNode* sense = doc.AllocateElementByID(ELEMID_SENSE);
      zcNode* te = doc.AllocateElementByID(ELEMID_TE);
      te->AddChildLast(doc.AllocateTextNodeWithValue(L"translation " + std::to_wstring(s)));
      sense->AddChildLast(te);
      e->AddChildLast(sense);
    }
    en->AddChildLast(e);
  }
  std::string out;
  zWriteNativeXML(&doc, out);
  return out;
}

double XmllintSeconds(const std::string& path) {
  auto t0 = std::chrono::steady_clock::now();
  std::string cmd = "xmllint --stream --noout '" + path + "' > /dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_NativeXMLImport(benchmark::State& state) {
  const int n = (int)state.range(0);
  std::string xml = MakeXML(n);
  std::string path = "/tmp/bench_native_xml_" + std::to_string(n) + ".xml";
  std::ofstream(path, std::ios::binary) << xml;
  double ours = 0;
  int runs = 0;
  for (auto _ : state) {
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest r;
    r.pDoc = &doc;
    r.pErrors = &errors;
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(zReadNativeXMLText(r, xml));
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++runs;
  }
  state.counters["entries_per_s"] = benchmark::Counter((double)n * runs, benchmark::Counter::kIsRate);
  double lint = XmllintSeconds(path);
  if (lint > 0 && runs) state.counters["xmllint_ratio"] = (ours / runs) / lint;
  std::remove(path.c_str());
}
BENCHMARK(BM_NativeXMLImport)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
