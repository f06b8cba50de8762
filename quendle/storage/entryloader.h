// Decoding of many entry records at once: records are decoded into detached entries on worker
// threads of a work queue, in batches, and handed back in the order they were added, so that the
// loading thread attaches them (IDs registered, entries appended to their sections) in file
// order while the next batches are decoded.
//
// Contract:
// - Workers only read the document's structure definition; they never change the document or
//   look up its nodes. The caller holds the document's write lock from construction to
//   destruction and changes no structure meanwhile.
// - Every added record comes back from Next exactly once, in order, with its entry (or null and
//   why) and the warnings its decoding gave. Entries not taken are freed by the destructor.
// - The workers are not held back by a background-processing locker (the open that decodes holds
//   one). A worker held back all the same (paused queue) never stalls the loader: Next decodes a
//   batch nobody has started itself.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class zcDocument;
class zcNode;
class zcWorkQueue;

class zcEntryLoader {
public:
  struct SResult {
    int64_t nKey = 0;           // as given to Add
    zcNode* pEntry = nullptr;   // the detached entry, owned by the caller once taken; null: refused
    int32_t nSection = -1;      // the section index its header names
    std::wstring sError;        // why the record was refused
    std::vector<std::wstring> aWarnings;
    // The element IDs of the entry (zcNodeStreamCodec::GetRecordIDs), for AttachEntry; valid until
    // the next call to Next.
    const uint32_t* pIDs = nullptr;
    size_t nIDs = 0;
  };

  // threads < 1 decodes on the calling thread only. batchSize: records per work item.
  zcEntryLoader(zcDocument* doc, int threads, size_t batchSize = 256);
  ~zcEntryLoader();
  zcEntryLoader(const zcEntryLoader&) = delete;
  zcEntryLoader& operator=(const zcEntryLoader&) = delete;

  // The worker count a load uses: one fewer than the cores the process may run on, at most 7 (0
  // on a single core).
  static int DefaultThreads();

  // Adds a record (the bytes are copied). Full batches go to the workers at once.
  void Add(int64_t key, const void* data, size_t size);
  // Records added and not yet returned by Next.
  size_t GetNumPending() const { return m_nPending; }
  // The next result in the order of Add; false when every added record was returned.
  bool Next(SResult& out);

private:
  struct Batch;
  void Submit();
  void Decode(Batch& b);

  zcDocument* m_pDoc;
  size_t m_nBatchSize;
  std::unique_ptr<zcWorkQueue> m_pQueue;
  std::shared_ptr<Batch> m_pFilling;
  std::deque<std::shared_ptr<Batch>> m_aBatches;  // submitted, in order
  std::shared_ptr<Batch> m_pTaken;                 // every result given: kept for the last one's IDs
  size_t m_nNextInFront = 0;
  size_t m_nPending = 0;
  size_t m_nBatchBytes = 0;  // the bytes of the last batch submitted: room for the next
  size_t m_nBatchIDs = 0;    // the element IDs of the last batch taken: room for the next
};
