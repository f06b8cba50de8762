/*
 * Keeps one process-wide list of observers and passes entry events on to them. The list changes
 * only under the mutex, and each change refreshes an atomic count that lets the frequent calls
 * with no observer return without locking.
 */
#include "quendle/model/entryobserver.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "quendle/model/dictionary.h"

namespace {

std::mutex g_Mutex;
std::vector<zcEntryObserver*> g_apObservers;
std::atomic<int> g_nObservers{0};

}  // namespace

void zAddEntryObserver(zcEntryObserver* observer) {
  std::lock_guard<std::mutex> lock(g_Mutex);
  if (!observer || std::find(g_apObservers.begin(), g_apObservers.end(), observer) != g_apObservers.end()) return;
  g_apObservers.push_back(observer);
  g_nObservers = (int)g_apObservers.size();
}

void zRemoveEntryObserver(zcEntryObserver* observer) {
  std::lock_guard<std::mutex> lock(g_Mutex);
  g_apObservers.erase(std::remove(g_apObservers.begin(), g_apObservers.end(), observer), g_apObservers.end());
  g_nObservers = (int)g_apObservers.size();
}

void zTellEntryObservers(zcDocument* doc, zcNode* node, moID id, bool flagged) {
  if (g_nObservers.load(std::memory_order_relaxed) == 0 || !node || !node->IsKindOfClass(NODE_ENTRY)) return;
  // The calls work on a copy made under the lock, since an observer that adds or removes one from
  // EntryTouched would otherwise deadlock on g_Mutex.
  std::vector<zcEntryObserver*> observers;
  {
    std::lock_guard<std::mutex> lock(g_Mutex);
    observers = g_apObservers;
  }
  for (zcEntryObserver* o : observers) o->EntryTouched(doc, static_cast<zcEntry*>(node), id, flagged);
}
