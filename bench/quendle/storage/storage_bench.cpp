// Opening and saving a native file of 100,000 entries, and node-stream encoding and decoding.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/storage/nodestream.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

namespace {

// Times writing a whole dictionary to a file, opening it, saving it after one entry changed, and
// encoding and decoding entries in memory. All of them start from a generated document; the file
// benchmarks use this many entries, the codec ones 10,000. The files lie in /tmp and are removed
// when their benchmark ends. Decoding first encodes the entries into separate records and only
// then empties the section they came from, so that order has to stay.
constexpr int kEntries = 100000;

// A two-section dictionary; every entry has three senses with a translation and an example.
std::unique_ptr<zcDocument> Build(int n) {
  auto doc = std::make_unique<zcDocument>();
  doc->CreateDoc(L"Zedra");
  doc->CreateDefaultZedraDTD();
  doc->CreatePOSAndLabelLists();
  doc->CreateDefaultRefLabels();
  auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
  doc->SetDictionary(dict);
  dict->Create(L"Bench", L"English", 0, L"French", 0, L"", L"");
  zcLanguage* en = dict->GetLanguage(0);
  for (int i = 0; i < n; ++i) {
    auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
    // 7919 is prime and divides neither 10,000 nor 100,000, so the lemmas are all different but
    // come out of order: with n = 10,000 the first are 0, 7919 and 5838. The product is an int and
    // would overflow for n above about 271,000.
    e->SetLemmaSign((L"lemma" + std::to_wstring(i * 7919 % n)).c_str());
    for (int s = 0; s < 3; ++s) {
      zcNode* sense = doc->AllocateElementByID(ELEMID_SENSE);
      zcNode* te = doc->AllocateElementByID(ELEMID_TE);
      te->AddChildLast(doc->AllocateTextNodeWithValue(L"translation number " + std::to_wstring(s)));
      sense->AddChildLast(te);
      zcNode* ex = doc->AllocateElementByID(ELEMID_EXAMPLE);
      ex->SetAttributeSByID(1, L"An example sentence that shows the word in use.");
      ex->SetAttributeSByID(2, L"Une phrase d'exemple qui montre le mot.");
      sense->AddChildLast(ex);
      e->AddChildLast(sense);
    }
    en->AddChildLast(e);
  }
  // One sort after the last entry, as they were appended in the scattered order of their numbers.
  en->ResortEntries(false, false, false);
  return doc;
}

std::string TempPath(const char* name) {
  // The process ID keeps simultaneous runs apart, the name keeps the benchmarks of one run apart.
  return "/tmp/zdbench-" + std::to_string(getpid()) + "-" + name;
}

void BM_SaveAs100k(benchmark::State& state) {
  auto doc = Build(kEntries);
  std::string path = TempPath("saveas.zddict");
  for (auto _ : state) {
    // A new file object each time, but the same path: from the second iteration on, the save meets
    // the file left by the one before.
    zcZedraFile io;
    io.SetDoc(doc.get());
    if (io.SaveAs(zFromUTF8(path)) < 0) state.SkipWithError("save failed");
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveAs100k)->Unit(benchmark::kMillisecond);

void BM_Open100k(benchmark::State& state) {
  std::string path = TempPath("open.zddict");
  {
    // The source document lives only in this block, so it is freed before the first timed open.
    auto doc = Build(kEntries);
    zcZedraFile io;
    io.SetDoc(doc.get());
    io.SaveAs(zFromUTF8(path));
  }
  for (auto _ : state) {
    zcDocument doc;
    zcZedraFile io;
    io.AttachDoc(&doc);
    int progress = 0;
    std::wstring status;
    if (io.OpenDatasource(zFromUTF8(path)) < 0 || io.LoadDictionary(progress, status) != 0)
      state.SkipWithError("open failed");
    state.PauseTiming();  // freeing the document is not part of opening
    // The file is closed while the document attached to it still exists. Both destructors run
    // after the timer has resumed, which is why the document is emptied explicitly here.
    io.Close();
    doc.Destroy();
    state.ResumeTiming();
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_Open100k)->Unit(benchmark::kMillisecond);

void BM_SaveOneChanged100k(benchmark::State& state) {
  std::string path = TempPath("one.zddict");
  auto doc = Build(kEntries);
  // The same object does the full write and then the timed saves, so these go to the file it
  // already has open.
  zcZedraFile io;
  io.SetDoc(doc.get());
  io.SaveAs(zFromUTF8(path));
  zcEntry* e = doc->GetDictionary()->GetLanguage(0)->GetEntry(kEntries / 2);
  std::vector<zcEntry*> none;
  int i = 0;
  for (auto _ : state) {
    // The counter gives the entry a new pronunciation each time, so no save meets the value
    // already stored. The entry is marked as changed before each save.
    e->SetAttributeSByID(ATTRID_ENTRY_PRONUNCIATION, std::to_wstring(++i).c_str());
    e->SetChanged(true, false);
    if (io.Save(none) < 0) state.SkipWithError("save failed");
  }
  io.Close();
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveOneChanged100k)->Unit(benchmark::kMillisecond);

void BM_NodeStreamEncode(benchmark::State& state) {
  auto doc = Build(10000);
  zcLanguage* en = doc->GetDictionary()->GetLanguage(0);
  zcNodeStreamCodec codec(doc.get());
  size_t bytes = 0;
  for (auto _ : state) {
    // The stream starts empty in each iteration, so the growth of its buffer is part of the
    // encoding time.
    zcMemoryOutStream out;
    for (int i = 0; i < en->GetNumEntries(); ++i) codec.WriteNode(out, en->GetEntry(i), true);
    bytes += out.GetSize();
  }
  state.SetBytesProcessed((int64_t)bytes);
}
BENCHMARK(BM_NodeStreamEncode)->Unit(benchmark::kMillisecond);

void BM_NodeStreamDecode(benchmark::State& state) {
  auto doc = Build(10000);
  zcLanguage* en = doc->GetDictionary()->GetLanguage(0);
  zcNodeStreamCodec codec(doc.get());
  std::vector<std::string> records;
  size_t total = 0;
  for (int i = 0; i < en->GetNumEntries(); ++i) {
    // One stream per entry, so that each record starts at offset 0 and its section index can be
    // overwritten at a fixed place.
    zcMemoryOutStream out;
    codec.WriteNode(out, en->GetEntry(i), true);
    total += out.GetSize();
    records.push_back(out.TakeData());
  }
  // Entries are read detached (section index -1) so their IDs stay free for the next round.
  for (std::string& r : records) r[4] = r[5] = r[6] = r[7] = '\xFF';
  // Has to follow the encoding loop, which reads these entries; the records hold their own bytes
  // by now.
  en->DeleteAllChildren();
  size_t bytes = 0;
  std::vector<zcNode*> read;
  // Room for a full round, so that the timed loop does not reallocate the vector.
  read.reserve(records.size());
  for (auto _ : state) {
    for (const std::string& r : records) {
      zcMemoryInStream in(r.data(), r.size());
      read.push_back(codec.ReadNode(in, nullptr));
    }
    bytes += total;
    state.PauseTiming();
    // The decoded trees have no parent to free them, so they are deleted here, with the timer
    // stopped.
    for (zcNode* e : read) {
      if (!e) state.SkipWithError("decode failed");
      zDeleteTree(e);
    }
    read.clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed((int64_t)bytes);
}
BENCHMARK(BM_NodeStreamDecode)->Unit(benchmark::kMillisecond);

}  // namespace
