// Shows whether a change takes the document's write lock: a background reader holds the read
// lock while the change runs on a thread of its own. A change under the lock waits for the
// reader (seen as a writer waiting: no new reader gets in) and nothing of it is visible while
// the reader reads; a change without the lock finishes under the reader's eyes.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "quendle/model/document.h"

struct zsLockProbe {
  bool waitedForReader = false;  // the change waited while the reader held the read lock
  std::string seenByReader;      // the state the reader saw while the change waited
  std::string after;             // the state after the change
};

// Runs `change` while a reader thread holds `doc`'s read lock; `state` describes what the change
// alters (called by the reader, and once the change has ended).
inline zsLockProbe zProbeWriteLock(zcDocument* doc, const std::function<void()>& change,
                                   const std::function<std::string()>& state) {
  zsLockProbe probe;
  std::mutex mx;
  std::condition_variable cv;
  bool readerHolds = false, releaseReader = false;
  std::atomic<bool> changeDone{false};
  std::thread reader([&] {
    zcDocumentReadLock lock(doc);
    std::unique_lock<std::mutex> guard(mx);
    readerHolds = true;
    cv.notify_all();
    cv.wait(guard, [&] { return releaseReader; });
    probe.seenByReader = state();
  });
  {
    std::unique_lock<std::mutex> guard(mx);
    cv.wait(guard, [&] { return readerHolds; });
  }
  std::thread writer([&] {
    change();
    changeDone = true;
  });
  // Until the change either ends or waits for the lock: a waiting writer keeps new readers out.
  // The bound only stops a hung run; the condition decides.
  zcReadersWriterLock& lock = doc->GetLock();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!changeDone && std::chrono::steady_clock::now() < giveUp) {
    if (!lock.TryReadLock()) {
      probe.waitedForReader = !changeDone;
      break;
    }
    lock.ReadUnlock();
    std::this_thread::yield();
  }
  {
    std::lock_guard<std::mutex> guard(mx);
    releaseReader = true;
  }
  cv.notify_all();
  reader.join();
  writer.join();
  probe.after = state();
  return probe;
}
