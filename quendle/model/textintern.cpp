#include "quendle/model/textintern.h"

#include "quendle/model/dtd.h"
#include "quendle/model/nodepool.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <new>
#include <vector>

namespace zdmodel {
namespace {

struct Entry {
  uint32_t nRefs;  // changed only under the shard's lock
  uint32_t nLen;
  uint32_t nHash;
  wchar_t aText[1];
};

size_t EntryBytes(size_t len) { return offsetof(Entry, aText) + (len + 1) * sizeof(wchar_t); }

Entry* EntryOf(const wchar_t* text) {
  return reinterpret_cast<Entry*>(reinterpret_cast<char*>(const_cast<wchar_t*>(text)) - offsetof(Entry, aText));
}

uint32_t Hash(const wchar_t* text, size_t len) {
  uint32_t h = 2166136261u;  // FNV-1a over the characters
  for (size_t i = 0; i < len; ++i) {
    h ^= (uint32_t)text[i];
    h *= 16777619u;
  }
  h ^= h >> 15;  // spread the high bits into the low ones that pick the slot
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// An open-addressing table of entries (linear probing, deletion by shifting back), so that a
// distinct text costs its entry and a slot more. Slots keep the hash beside the entry, so probing
// touches no entry that cannot match.
struct Slot {
  Entry* pEntry;
  uint32_t nHash;
};

struct Shard {
  std::mutex mutex;
  std::vector<Slot> slots;
  size_t count = 0;

  size_t Mask() const { return slots.size() - 1; }

  void Grow() {
    std::vector<Slot> old;
    old.swap(slots);
    slots.assign(old.empty() ? 64 : old.size() * 2, Slot{nullptr, 0});
    for (const Slot& x : old)
      if (x.pEntry) Place(x.pEntry);
  }
  void Place(Entry* e) {
    size_t i = e->nHash & Mask();
    while (slots[i].pEntry) i = (i + 1) & Mask();
    slots[i] = {e, e->nHash};
  }
  Entry* Find(const wchar_t* text, size_t len, uint32_t hash, size_t& at) const {
    if (slots.empty()) return nullptr;
    for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
      const Slot& x = slots[i];
      if (!x.pEntry) {
        at = i;
        return nullptr;
      }
      if (x.nHash == hash && x.pEntry->nLen == len && std::wmemcmp(x.pEntry->aText, text, len) == 0) {
        at = i;
        return x.pEntry;
      }
    }
  }
  void Remove(size_t i) {
    slots[i] = {nullptr, 0};
    --count;
    // Entries after the gap that would no longer be found move back into it.
    for (size_t j = (i + 1) & Mask(); slots[j].pEntry; j = (j + 1) & Mask()) {
      size_t home = slots[j].nHash & Mask();
      bool movable = (i <= j) ? (home <= i || home > j) : (home <= i && home > j);
      if (movable) {
        slots[i] = slots[j];
        slots[j] = {nullptr, 0};
        i = j;
      }
    }
  }
};

constexpr size_t kShards = 64;

Shard* Shards() {
  static Shard* shards = new Shard[kShards];  // lives until exit: documents may go in static destructors
  return shards;
}

Shard& ShardFor(uint32_t hash) { return Shards()[(hash >> 26) % kShards]; }

}  // namespace

const wchar_t* InternText(const wchar_t* text, size_t len, bool* pFound) {
  if (pFound) *pFound = false;
  if (!text || len == 0 || len > kMaxInternedLength || std::wmemchr(text, L'\0', len)) return nullptr;
  uint32_t hash = Hash(text, len);
  Shard& s = ShardFor(hash);
  std::lock_guard<std::mutex> g(s.mutex);
  size_t at = 0;
  if (Entry* e = s.Find(text, len, hash, at)) {
    ++e->nRefs;
    if (pFound) *pFound = true;
    return e->aText;
  }
  auto* e = static_cast<Entry*>(PoolAlloc(EntryBytes(len)));
  e->nRefs = 1;
  e->nLen = (uint32_t)len;
  e->nHash = hash;
  std::wmemcpy(e->aText, text, len);
  e->aText[len] = 0;
  if ((s.count + 1) * 4 > s.slots.size() * 3) s.Grow();
  s.Place(e);
  ++s.count;
  return e->aText;
}

const wchar_t* HoldText(const wchar_t* shared) {
  if (!shared) return nullptr;
  Entry* e = EntryOf(shared);
  Shard& s = ShardFor(e->nHash);
  std::lock_guard<std::mutex> g(s.mutex);
  ++e->nRefs;
  return shared;
}

void ReleaseText(const wchar_t* shared) {
  if (!shared) return;
  Entry* e = EntryOf(shared);
  Shard& s = ShardFor(e->nHash);
  std::lock_guard<std::mutex> g(s.mutex);
  if (--e->nRefs) return;
  size_t at = 0;
  if (s.Find(e->aText, e->nLen, e->nHash, at) == e) s.Remove(at);
  PoolFree(e, EntryBytes(e->nLen));
}

const wchar_t* InternTextFor(const zcAttribute* attr, const wchar_t* text, size_t len) {
  if (!attr) return InternText(text, len);
  zsShareRecord& r = attr->ShareRecord();
  uint32_t seen = r.nTexts.load(std::memory_order_relaxed);
  if (seen >= kShareSample && r.nRepeats.load(std::memory_order_relaxed) * 4 < seen) return nullptr;
  bool found = false;
  const wchar_t* shared = InternText(text, len, &found);
  if (shared && seen < kShareSample) {
    // Counted until the sample is full (a few more when threads race: harmless).
    if (found) r.nRepeats.fetch_add(1, std::memory_order_relaxed);
    r.nTexts.fetch_add(1, std::memory_order_relaxed);
  }
  return shared;
}

bool ShareTextsOf(const zcAttribute* attr) {
  if (!attr || attr->GetID() != ATTRID_ENTRY_LEMMASIGN) return true;
  const zcElement* e = attr->GetOwnerElement();
  return !e || (e->GetClass() != NODE_ENTRY && e->GetClass() != NODE_SUBENTRY);
}

size_t InternedTextCount() {
  size_t n = 0;
  for (size_t i = 0; i < kShards; ++i) {
    std::lock_guard<std::mutex> g(Shards()[i].mutex);
    n += Shards()[i].count;
  }
  return n;
}

}  // namespace zdmodel
