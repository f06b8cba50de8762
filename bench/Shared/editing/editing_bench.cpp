// Fan-outs and the duplicate-ID check over a section of 100,000 entries of 13 nodes each.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Shared/editing/duplicateids.h"
#include "Shared/editing/entryanalysis.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"

namespace {

struct Built {
  std::unique_ptr<zcDocument> doc{new zcDocument};
  zcLanguage* lang = nullptr;
};

std::wstring Word(std::mt19937& rng) {
  std::wstring w;
  for (int k = 0; k < 5; ++k) w += (wchar_t)(L'a' + rng() % 26);
  return w;
}

// Each entry: three senses, each with two translation equivalents holding text.
Built& Section() {
  static Built b = [] {
    Built built;
    zcDocument* doc = built.doc.get();
    doc->CreateDoc(L"Zedra");
    doc->CreateDefaultZedraDTD();
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->Create(L"Bench", L"A", 0, L"B", 0, L"", L"");
    built.lang = dict->GetLanguage(0);
    built.lang->m_aTEDesc = {zcAttributeDesc(ELEMID_TE, 0)};
    std::mt19937 rng(7);
    for (int i = 0; i < 100000; ++i) {
      auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY, true, true));
      e->SetLemmaSign(Word(rng).c_str());
      for (int s = 0; s < 3; ++s) {
        zcNode* sense = doc->AllocateElementByID(ELEMID_SENSE, true, true);
        for (int t = 0; t < 2; ++t) {
          zcNode* te = doc->AllocateElementByID(ELEMID_TE, true, true);
          te->AddChildLast(doc->AllocateTextNodeWithValue(Word(rng)));
          sense->AddChildLast(te);
        }
        e->AddChildLast(sense);
      }
      built.lang->AddChildLast(e);
    }
    return built;
  }();
  return b;
}

void BM_FanoutsOver100kEntries(benchmark::State& state) {
  Built& b = Section();
  zcEntry* probe = b.lang->GetEntry(50000);
  for (auto _ : state) {
    std::vector<zcEntry*> out;
    FindFanouts(b.doc.get(), nullptr, probe, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_FanoutsOver100kEntries)->Unit(benchmark::kMillisecond);

void BM_DuplicateIDsOver100kEntries(benchmark::State& state) {
  Built& b = Section();
  for (auto _ : state) {
    std::vector<zcNode*> out;
    zFindDuplicateIDsWithinEntry(b.lang, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_DuplicateIDsOver100kEntries)->Unit(benchmark::kMillisecond);

}  // namespace
