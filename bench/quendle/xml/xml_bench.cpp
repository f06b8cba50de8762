// Native XML import speed in entries per second, and the generic import of record-style XML
// (non-Latin text, about 1 KB a record) in records per second, each beside
// `xmllint --stream --noout` on the same file (counter "xmllint_ratio": our time divided by
// xmllint's; "xmllint_cpu_ratio" the same in CPU seconds, which a busy machine distorts less).
// The generic import reads 100,000 records (about 90 MB; target within 4x xmllint) and then twice
// as many: "growth" is the larger read's time divided by the smaller's (target within 2.2),
// "growth_cpu" the same in CPU seconds, "xmllint_growth" xmllint's own for comparison.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/common/cputime.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/xml/nativexml.h"

namespace {
using zdbench::ChildrenCPU;
using zdbench::ProcessCPU;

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

// Wall seconds of xmllint on the file (0 when it failed); its CPU seconds into `cpu`.
double XmllintSeconds(const std::string& path, double* cpu = nullptr) {
  const double cpu0 = ChildrenCPU();
  auto t0 = std::chrono::steady_clock::now();
  std::string cmd = "xmllint --stream --noout '" + path + "' > /dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return 0;
  if (cpu) *cpu = ChildrenCPU() - cpu0;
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

// Record-style XML outside the native vocabulary: a root with `records` children of mixed
// Greek, Cyrillic and CJK text and attributes.
std::string MakeRecords(int records) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<corpus lang=\"el ru zh\">\n";
  out.reserve((size_t)records * 1100);
  const std::string greek = "\xCE\xBB\xCE\xB5\xCE\xBE\xCE\xB9\xCE\xBA\xCF\x8C ";          // λεξικό
  const std::string russian = "\xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x80\xD1\x8C ";  // словарь
  const std::string chinese = "\xE8\xAF\x8D\xE5\x85\xB8 ";                                          // 词典
  for (int i = 0; i < records; ++i) {
    out += "<record n=\"" + std::to_string(i) + "\" kind=\"" + (i % 3 ? "noun" : "verb") + "\">";
    out += "<head>" + greek + std::to_string(i) + "</head>";
    for (int k = 0; k < 4; ++k) {
      out += "<sense id=\"s" + std::to_string(k) + "\"><gloss>";
      for (int w = 0; w < 6; ++w) out += russian;
      out += "</gloss><example>";
      for (int w = 0; w < 8; ++w) out += chinese;
      out += "</example></sense>";
    }
    out += "</record>\n";
  }
  out += "</corpus>\n";
  return out;
}

struct GenericRead {
  double wall = 0, cpu = 0, lintWall = 0, lintCPU = 0, mb = 0;
  bool ok = false;
};

/// One generic read of `records` records and xmllint over the same file.
GenericRead ReadGeneric(int records) {
  GenericRead g;
  const std::string path = "/tmp/bench_generic_xml_" + std::to_string(records) + "_" + std::to_string(::getpid()) + ".xml";
  {
    const std::string xml = MakeRecords(records);
    g.mb = xml.size() / 1e6;
    std::ofstream(path, std::ios::binary) << xml;
  }
  {
    zcDocument doc;
    doc.CreateDoc(L"XML");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest r;
    r.pDoc = &doc;
    r.pErrors = &errors;
    r.eMode = zeNativeXMLMode::Generic;
    const double cpu0 = ProcessCPU();
    auto t0 = std::chrono::steady_clock::now();
    g.ok = zReadNativeXMLFile(r, std::wstring(path.begin(), path.end())) == 0 && doc.GetDictionary() &&
           doc.GetDictionary()->GetNumChildren() == records;
    g.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    g.cpu = ProcessCPU() - cpu0;
  }
  g.lintWall = XmllintSeconds(path, &g.lintCPU);
  std::remove(path.c_str());
  return g;
}

void BM_GenericXMLImport(benchmark::State& state) {
  const int n = (int)state.range(0);
  GenericRead small, large;
  for (auto _ : state) {
    small = ReadGeneric(n);
    large = ReadGeneric(2 * n);
  }
  if (!small.ok || !large.ok) {
    state.SkipWithError("a generic read failed or did not make one node per record");
    return;
  }
  state.counters["records_per_s"] = n / small.wall;
  state.counters["MB"] = small.mb;
  state.counters["load_cpu_s"] = small.cpu;
  if (small.lintWall > 0) state.counters["xmllint_ratio"] = small.wall / small.lintWall;
  if (small.lintCPU > 0) state.counters["xmllint_cpu_ratio"] = small.cpu / small.lintCPU;
  state.counters["growth"] = large.wall / small.wall;
  state.counters["growth_cpu"] = large.cpu / small.cpu;
  if (small.lintCPU > 0 && large.lintCPU > 0) state.counters["xmllint_growth"] = large.lintCPU / small.lintCPU;
}
BENCHMARK(BM_GenericXMLImport)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
