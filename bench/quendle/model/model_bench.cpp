// Building, sorting and looking up large sections: 100,000 and 1,000,000 entries of 20 nodes.
// Checking a password at the default strength, beside the crypto library's own PBKDF2 on the
// same password, salt and rounds (ratio_to_library).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <openssl/evp.h>

#include <chrono>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/nodepool.h"
#include "quendle/model/references.h"
#include "quendle/model/user.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/sort/sortwindows.h"

namespace {

struct Built {
  std::unique_ptr<zcDocument> doc{new zcDocument};
  zcLanguage* lang = nullptr;
  std::vector<std::wstring> lemmas;
  size_t nodes = 0;
};

std::wstring Word(std::mt19937& rng, int minLen, int maxLen) {
  static const wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyzäéêô";
  std::wstring w;
  int len = minLen + (int)(rng() % (unsigned)(maxLen - minLen + 1));
  for (int k = 0; k < len; ++k) w += letters[rng() % (sizeof(letters) / sizeof(wchar_t) - 1)];
  return w;
}

// An entry: lemma, three senses each with a translation equivalent, a definition and an example,
// and a references node: 20 nodes.
zcEntry* MakeEntry(zcDocument* doc, std::mt19937& rng, const std::wstring& lemma, size_t& nodes) {
  zcEntry* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY, true, true));
  e->SetLemmaSign(lemma.c_str());
  e->ReserveSpaceForChildren(4);
  for (int s = 0; s < 3; ++s) {
    zcNode* sense = doc->AllocateElementByID(ELEMID_SENSE, true, true);
    sense->ReserveSpaceForChildren(3);
    zcNode* te = doc->AllocateElementByID(ELEMID_TE, true, true);
    te->AddChildLast(doc->AllocateTextNodeWithValue(Word(rng, 4, 10)));
    zcNode* def = doc->AllocateElementByID(ELEMID_DEFINITION, true, true);
    def->AddChildLast(doc->AllocateTextNodeWithValue(Word(rng, 10, 30)));
    zcNode* ex = doc->AllocateElementByID(ELEMID_EXAMPLE, true, true);
    ex->SetAttributeSByID(1, Word(rng, 10, 30).c_str());
    sense->AddChildLast(def);
    sense->AddChildLast(te);
    sense->AddChildLast(ex);
    e->AddChildLast(sense);
  }
  e->AddChildLast(doc->AllocateElementByID(ELEMID_REFERENCES, true, true));
  nodes += 20;
  return e;
}

// Loader-style build: entries appended, then one re-sort with the locale collation.
void Build(Built& b, int n, bool sort) {
  b.doc->CreateDoc(L"Zedra");
  b.doc->CreateDefaultZedraDTD();
  zcDictionary* dict = static_cast<zcDictionary*>(b.doc->AllocateElementByID(ELEMID_DICTIONARY));
  b.doc->SetDictionary(dict);
  dict->CreateMonolingual(L"Bench", L"English", 0, L"", L"");
  b.lang = dict->GetLanguage(0);
  zcSortMethod* m = new zcSortMethod;
  m->SetSort(new zcSortWindows("en"));
  b.doc->AddSortMethod(m);
  b.lang->SetSortMethod(m);
  std::mt19937 rng(7);
  b.lang->ReserveSpaceForChildren(n);
  b.lemmas.reserve(n);
  for (int i = 0; i < n; ++i) {
    b.lemmas.push_back(Word(rng, 3, 12));
    b.lang->AddChildLast(MakeEntry(b.doc.get(), rng, b.lemmas.back(), b.nodes));
  }
  if (sort) b.lang->ResortEntries(true, false, false);
}

void BM_BuildAndSort(benchmark::State& state) {
  const int n = (int)state.range(0);
  double bytesPerNode = 0;
  for (auto _ : state) {
    malloc_trim(0);
    // The node pool's blocks come from chunks of their own, outside the allocator.
    size_t before = mallinfo2().uordblks + zdmodel::PoolBytesReserved();
    Built b;
    Build(b, n, true);
    bytesPerNode = double(mallinfo2().uordblks + zdmodel::PoolBytesReserved() - before) / double(b.nodes);
    state.PauseTiming();
    b.doc.reset();
    state.ResumeTiming();
  }
  state.counters["bytes_per_node"] = bytesPerNode;
  state.counters["entries_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BuildAndSort)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Resort(benchmark::State& state) {
  Built b;
  Build(b, (int)state.range(0), false);
  for (auto _ : state) {
    state.PauseTiming();
    std::mt19937 rng(3);
    for (int i = 0; i < b.lang->GetNumChildren(); ++i) b.lang->SwopChildren(i, (int)(rng() % (unsigned)b.lang->GetNumChildren()));
    state.ResumeTiming();
    b.lang->ResortEntries(true, false, false);
  }
}
BENCHMARK(BM_Resort)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Deleting every entry of a section one at a time, last first (as a long run of single deletions
// does), and freeing what waits for the save: beside building the same entries in this run
// (ratio_to_build), which a deletion that stays linear does not exceed. The section sorted, and
// as a loader left it before its sort (no binary search finds an entry's place there).
void BM_DeleteEntriesOneByOne(benchmark::State& state) {
  const int n = (int)state.range(0);
  const bool sorted = state.range(1) != 0;
  double buildMs = 0, deleteMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto start = std::chrono::steady_clock::now();
    Built b;
    Build(b, n, sorted);
    const auto built = std::chrono::steady_clock::now();
    state.ResumeTiming();
    for (int i = b.lang->GetNumChildren() - 1; i >= 0; --i) {
      zcNode* e = b.lang->GetChild(i);
      b.doc->DeleteTreeFromDoc(e);
      b.doc->DeleteTreeFromMem(e);
    }
    b.doc->ClearDeleted();
    const auto deleted = std::chrono::steady_clock::now();
    buildMs = std::chrono::duration<double, std::milli>(built - start).count();
    deleteMs = std::chrono::duration<double, std::milli>(deleted - built).count();
    state.PauseTiming();
    b.doc.reset();
    state.ResumeTiming();
  }
  state.counters["build_ms"] = buildMs;
  state.counters["delete_ms"] = deleteMs;
  state.counters["ratio_to_build"] = buildMs > 0 ? deleteMs / buildMs : 0;
}
BENCHMARK(BM_DeleteEntriesOneByOne)
    ->ArgsProduct({{100000, 300000}, {1, 0}})
    ->ArgNames({"entries", "sorted"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

Built* Shared() {
  static Built* b = [] {
    Built* x = new Built;
    Build(*x, 1000000, true);
    return x;
  }();
  return b;
}

void BM_LookupByID(benchmark::State& state) {
  Built* b = Shared();
  std::mt19937 rng(5);
  moID maxID = b->doc->GetIDAssigner()->GetNextID();
  size_t found = 0;
  for (auto _ : state) {
    zcNode* n = b->doc->FindNodeByID(1 + rng() % (maxID - 1));
    found += n != nullptr;
    benchmark::DoNotOptimize(n);
  }
  state.counters["hit_rate"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_LookupByID);

void BM_LookupByLemma(benchmark::State& state) {
  Built* b = Shared();
  std::mt19937 rng(6);
  size_t found = 0;
  std::vector<zcEntry*> out;
  for (auto _ : state) {
    out.clear();
    b->lang->FindEntries(b->lemmas[rng() % b->lemmas.size()].c_str(), out);
    found += !out.empty();
  }
  state.counters["hit_rate"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_LookupByLemma);

void BM_ReferrersOfEntry(benchmark::State& state) {
  Built* b = Shared();
  static bool linked = [&] {
    // Every entry refers to its next neighbour.
    for (int i = 0; i + 1 < b->lang->GetNumEntries(); ++i) {
      zcEntry* e = b->lang->GetEntry(i);
      static_cast<zcReferences*>(e->GetNthChildOfElementType(ELEMID_REFERENCES, 0))->AddRefEntry(b->lang->GetEntry(i + 1), 1);
    }
    std::vector<zcReferences*> first;
    LemmaFindReferrers(b->lang->GetEntry(1), first);  // builds the referrer index once
    return true;
  }();
  (void)linked;
  std::mt19937 rng(8);
  std::vector<zcReferences*> out;
  for (auto _ : state) {
    out.clear();
    LemmaFindReferrers(b->lang->GetEntry(1 + (int)(rng() % (unsigned)(b->lang->GetNumEntries() - 1))), out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ReferrersOfEntry);

void BM_VerifyPassword(benchmark::State& state) {
  const std::string stored = zHashPassword(L"Vortu");
  // The salt as the stored text gives it: "$pbkdf2-sha256$<rounds>$<salt>$<hash>".
  const size_t s1 = stored.find('$', 15), s2 = stored.find('$', s1 + 1);
  std::string salt;
  for (size_t i = s1 + 1; i < s2; i += 2) salt += char(std::stoi(stored.substr(i, 2), nullptr, 16));
  double ours = 0, library = 0;
  const auto seconds = [](auto&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  for (auto _ : state) {
    bool ok = false;
    const double t = seconds([&] { ok = zVerifyPassword(L"Vortu", stored); });
    if (!ok) {
      state.SkipWithError("the password did not verify");
      break;
    }
    ours += t;
    state.SetIterationTime(t);
    unsigned char out[32];
    library += seconds([&] {
      PKCS5_PBKDF2_HMAC("Vortu", 5, reinterpret_cast<const unsigned char*>(salt.data()), int(salt.size()),
                        int(zPASSWORD_ITERATIONS_DEFAULT), EVP_sha256(), int(sizeof out), out);
    });
  }
  state.counters["ratio_to_library"] = library > 0 ? ours / library : 0;
}
BENCHMARK(BM_VerifyPassword)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace
