#include "quendle/storage/entryloader.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "quendle/base/thread.h"
#include "quendle/model/node.h"
#include "quendle/runtime/work.h"
#include "quendle/storage/nodestream.h"
#include "quendle/text/stream.h"

struct zcEntryLoader::Batch {
  enum : int { WAITING = 0, DECODING = 1, DONE = 2 };
  // The batch's records one after the other in one buffer (one allocation per batch).
  struct Record {
    int64_t nKey;
    size_t nAt, nSize;
  };
  std::vector<Record> aRecords;
  std::string sBytes;
  std::vector<SResult> aResults;
  // The entries' element IDs one after the other; result i's begin at aIDsAt[i].
  std::vector<uint32_t> aIDs;
  std::vector<size_t> aIDsAt;
  std::atomic<int> nState{WAITING};
  std::mutex mutex;
  std::condition_variable cvDone;

  bool Claim() {
    int expected = WAITING;
    return nState.compare_exchange_strong(expected, DECODING);
  }
  void MarkDone() {
    {
      std::lock_guard<std::mutex> g(mutex);
      nState.store(DONE);
    }
    cvDone.notify_all();
  }
  void WaitDone() {
    std::unique_lock<std::mutex> g(mutex);
    cvDone.wait(g, [this] { return nState.load() == DONE; });
  }
  ~Batch() {
    for (SResult& r : aResults) zDeleteTree(r.pEntry);
  }
};

namespace {

template <class Records>
void DecodeBatch(zcDocument* doc, Records& records, std::string& bytes, std::vector<zcEntryLoader::SResult>& results,
                 std::vector<uint32_t>& ids, std::vector<size_t>& idsAt) {
  results.resize(records.size());
  idsAt.assign(records.size(), 0);
  std::vector<std::wstring>* warnings = nullptr;
  zcNodeStreamCodec codec(doc, [&warnings](const std::wstring& w) {
    if (warnings) warnings->push_back(w);
  });
  for (size_t i = 0; i < records.size(); ++i) {
    zcEntryLoader::SResult& r = results[i];
    r.nKey = records[i].nKey;
    warnings = &r.aWarnings;
    zcMemoryViewInStream in(bytes.data() + records[i].nAt, records[i].nSize);
    r.pEntry = codec.DecodeEntry(in, r.nSection);
    idsAt[i] = ids.size();
    if (r.pEntry) {
      const std::vector<uint32_t>& own = codec.GetRecordIDs();
      ids.insert(ids.end(), own.begin(), own.end());
      r.nIDs = own.size();
    } else {
      r.sError = codec.GetLastError();
    }
  }
  records.clear();
  records.shrink_to_fit();
  std::string().swap(bytes);
}

// A batch handed to a worker; whoever claims the batch first decodes it.
class zcDecodeWork : public zcWork {
public:
  zcDecodeWork(std::shared_ptr<void> batch, zcDocument* doc, bool (*run)(void*, zcDocument*))
      : m_pBatch(std::move(batch)), m_pDoc(doc), m_fnRun(run) {}
  bool DoWork() override { return m_fnRun(m_pBatch.get(), m_pDoc); }

private:
  std::shared_ptr<void> m_pBatch;
  zcDocument* m_pDoc;
  bool (*m_fnRun)(void*, zcDocument*);
};

}  // namespace

zcEntryLoader::zcEntryLoader(zcDocument* doc, int threads, size_t batchSize)
    : m_pDoc(doc), m_nBatchSize(std::max<size_t>(1, batchSize)) {
  if (threads > 0) {
    m_pQueue = std::make_unique<zcWorkQueue>();
    // The decoding is the load's own work: a load runs under a background-processing locker.
    m_pQueue->Start(threads, zcWorkQueue::kForeground);
  }
}

zcEntryLoader::~zcEntryLoader() {
  // Workers finish (or drop) their items before the batches and the entries in them go.
  if (m_pQueue) m_pQueue->Stop();
  m_pQueue.reset();
  for (auto& b : m_aBatches)
    if (b->nState.load() == Batch::DECODING) b->WaitDone();
}

int zcEntryLoader::DefaultThreads() {
  const unsigned n = zcThreads::UsableCores();
  return n <= 1 ? 0 : (int)std::min(n - 1, 7u);
}

void zcEntryLoader::Add(int64_t key, const void* data, size_t size) {
  if (!m_pFilling) {
    m_pFilling = std::make_shared<Batch>();
    m_pFilling->aRecords.reserve(m_nBatchSize);
    m_pFilling->sBytes.reserve(m_nBatchBytes + m_nBatchBytes / 8);
  }
  m_pFilling->aRecords.push_back({key, m_pFilling->sBytes.size(), size});
  m_pFilling->sBytes.append(static_cast<const char*>(data), size);
  ++m_nPending;
  if (m_pFilling->aRecords.size() >= m_nBatchSize) Submit();
}

void zcEntryLoader::Decode(Batch& b) {
  DecodeBatch(m_pDoc, b.aRecords, b.sBytes, b.aResults, b.aIDs, b.aIDsAt);
  b.MarkDone();
}

void zcEntryLoader::Submit() {
  if (!m_pFilling) return;
  std::shared_ptr<Batch> b = std::move(m_pFilling);
  m_nBatchBytes = b->sBytes.size();
  // The results and their ID lists are made here, on the loading thread, for the worker to fill:
  // what a worker allocates stays in its own arena of the general allocator, whose top pages stay
  // resident after the load, while the loading thread's are given back when it is over.
  b->aResults.resize(b->aRecords.size());
  b->aIDsAt.assign(b->aRecords.size(), 0);
  // Until a batch was taken, as many IDs as the bytes could hold: an element node's record takes
  // at least 17 bytes (its class, ID, element type and the counts of its values and children).
  b->aIDs.reserve(m_nBatchIDs ? m_nBatchIDs + m_nBatchIDs / 8 : b->sBytes.size() / 17);
  m_aBatches.push_back(b);
  if (m_pQueue) {
    m_pQueue->EnqueueWork(new zcDecodeWork(b, m_pDoc, [](void* p, zcDocument* doc) {
      auto* batch = static_cast<Batch*>(p);
      if (batch->Claim()) {
        DecodeBatch(doc, batch->aRecords, batch->sBytes, batch->aResults, batch->aIDs, batch->aIDsAt);
        batch->MarkDone();
      }
      return true;
    }));
    // Finished work items are only shells: drop them as they come.
    while (zcWork* w = m_pQueue->PopResult()) delete w;
  }
}

bool zcEntryLoader::Next(SResult& out) {
  m_pTaken.reset();  // the IDs of the last result it gave were valid until now
  if (m_aBatches.empty()) Submit();
  if (m_aBatches.empty()) return false;
  Batch& front = *m_aBatches.front();
  if (front.Claim()) Decode(front);
  else front.WaitDone();
  SResult& r = front.aResults[m_nNextInFront];
  out = std::move(r);
  out.pIDs = out.pEntry ? front.aIDs.data() + front.aIDsAt[m_nNextInFront] : nullptr;
  r.pEntry = nullptr;
  --m_nPending;
  if (++m_nNextInFront == front.aResults.size()) {
    m_nBatchIDs = front.aIDs.size();
    m_pTaken = std::move(m_aBatches.front());
    m_aBatches.pop_front();
    m_nNextInFront = 0;
  }
  return true;
}
