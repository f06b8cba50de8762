#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "model_fixture.h"

namespace {

// Readers walk, look up and write out the document under the read lock while one writer
// inserts, renames and deletes entries under the write lock. Run under the sanitizers.
TEST(ModelLocking, ConcurrentReadersAndOneWriter) {
  zsBilingual b;
  for (int i = 0; i < 200; ++i) b.Add(b.en, (L"w" + std::to_wstring(i)).c_str(), L"x");
  zcEntry* target = b.en->GetEntry(0);
  b.Refer(b.en->GetEntry(1), target);
  std::atomic<bool> stop{false};
  std::atomic<long> reads{0};
  std::atomic<int> problems{0};

  auto reader = [&] {
    while (!stop) {
      zcDocumentReadLock lock(b.doc.get());
      int n = b.en->GetNumEntries();
      for (int i = 1; i < n; ++i)
        if (b.en->CmpLemmaSignsAndHomNum(b.en->GetEntry(i - 1), b.en->GetEntry(i)) > 0) ++problems;
      zcEntry* e = b.en->GetEntry(n / 2);
      if (b.doc->FindNodeByID(e->GetID()) != e) ++problems;
      if (b.en->FindEntries(e->GetLemmaSign()).empty()) ++problems;
      std::vector<zcReferences*> refs;
      LemmaFindReferrers(target, refs);  // may rebuild the referrer index under the read lock
      if (e->GenerateXML().empty()) ++problems;
      ++reads;
    }
  };
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) readers.emplace_back(reader);
  // Start writing only once the readers run, so that the rounds really overlap with reads.
  while (reads.load() == 0) std::this_thread::yield();

  for (int round = 0; round < 150; ++round) {
    zcDocumentWriteLock lock(b.doc.get());
    ASSERT_TRUE(lock.IsHeld());
    zcEntry* e = b.Add(b.en, (L"new" + std::to_wstring(round)).c_str());
    zcEntry* r = b.en->GetEntry(round % b.en->GetNumEntries());
    r->SetLemmaSign((L"renamed" + std::to_wstring(round)).c_str());
    std::vector<zcEntry*> affected;
    b.en->OnLemmaSignChanged(r, affected);
    b.Refer(e, target);
    if (round % 3 == 0) {
      zcEntry* gone = b.en->GetEntry(b.en->GetNumEntries() - 1);
      if (gone != target) {
        b.doc->DeleteTreeFromDoc(gone);
        b.doc->DeleteTreeFromMem(gone);
      }
    }
    {
      zcDocumentReadLock nested(b.doc.get());  // the writer may read again
      EXPECT_TRUE(nested.IsHeld());
    }
  }
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(problems.load(), 0);
  EXPECT_GT(reads.load(), 0);
  b.doc->ClearDeleted();
}

}  // namespace
