#include "quendle/model/elementtag.h"

#include <mutex>
#include <stdexcept>
#include <deque>
#include <string>

namespace zdmodel {

// Zero-filled and never resident beyond the pages tags use.
zcElement* g_apElementsOfTags[kMaxElementTags];

namespace {
std::mutex g_TagMutex;
uint32_t g_nNextTag = 1;          // tags from here on were never given
std::deque<uint32_t> g_FreeTags;  // tags of destroyed element types, oldest first
}  // namespace

uint32_t GiveTag(const zcElement* e, std::atomic<uint32_t>& slot) {
  if (!e) return 0;
  std::lock_guard<std::mutex> lock(g_TagMutex);
  if (uint32_t t = slot.load(std::memory_order_relaxed)) return t;
  // Tags never given go first: a node left behind by its element type then reads as no element
  // type for as long as possible rather than as another one.
  uint32_t t;
  if (g_nNextTag < kMaxElementTags) {
    t = g_nNextTag++;
  } else if (!g_FreeTags.empty()) {
    t = g_FreeTags.front();
    g_FreeTags.pop_front();
  } else {
    // Never a tag already given: a node would then read as another element type.
    throw std::length_error("more than " + std::to_string(kMaxElementTags - 1) +
                            " element types are in use at once (every open document's element types count); "
                            "close a document and try again");
  }
  g_apElementsOfTags[t] = const_cast<zcElement*>(e);
  slot.store(t, std::memory_order_release);
  return t;
}

void ReleaseTag(std::atomic<uint32_t>& slot) {
  if (!slot.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(g_TagMutex);
  uint32_t t = slot.exchange(0, std::memory_order_relaxed);
  if (!t) return;
  g_apElementsOfTags[t] = nullptr;
  g_FreeTags.push_back(t);
}

}  // namespace zdmodel
