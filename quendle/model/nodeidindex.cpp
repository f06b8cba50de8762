#include "quendle/model/nodeidindex.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// The table's word for a group: a group of 32-bit distances as it is, the other kinds with a tag
// in the low bits (groups are word-aligned).
constexpr uintptr_t kFarTag = 1;     // full addresses
constexpr uintptr_t kNarrowTag = 2;  // 16-bit distances
constexpr uintptr_t kTags = kFarTag | kNarrowTag;
constexpr size_t kWordBytes = 8;
constexpr size_t kSlots = 256;

// A group whose nodes all lie within 256 KiB of its base, as those of a tree read in one go do:
// half the bytes of 32-bit distances.
struct NarrowGroup {
  uintptr_t base;
  int16_t aDistance[kSlots];
};

bool IsFar(uintptr_t group) { return (group & kFarTag) != 0; }
bool IsNarrow(uintptr_t group) { return (group & kNarrowTag) != 0; }
NarrowGroup* Narrow(uintptr_t group) { return reinterpret_cast<NarrowGroup*>(group & ~kTags); }

// The distance of p from base in words, or 0 when it cannot be held as one (0 means no node).
int32_t DistanceOf(uintptr_t base, const zcNode* p) {
  const uintptr_t d = reinterpret_cast<uintptr_t>(p) - base;
  if (d & (kWordBytes - 1)) return 0;
  // The distance in words as a signed number, kept when it fits 32 bits (and is not 0).
  const auto words = static_cast<intptr_t>(d) >> 3;
  if (words <= INT32_MIN || words > INT32_MAX) return 0;
  return static_cast<int32_t>(words);
}

bool FitsNarrow(int32_t d) { return d > INT16_MIN && d <= INT16_MAX; }

zcNode* NodeAt(uintptr_t base, int32_t d) {
  return reinterpret_cast<zcNode*>(base + static_cast<uintptr_t>(static_cast<intptr_t>(d) * 8));
}

}  // namespace

zcNodeIDIndex::~zcNodeIDIndex() { Clear(); }

void zcNodeIDIndex::FreeGroup(uintptr_t group) {
  if (!group) return;
  if (IsFar(group)) delete reinterpret_cast<FarGroup*>(group & ~kFarTag);
  else if (IsNarrow(group)) delete Narrow(group);
  else delete reinterpret_cast<NearGroup*>(group);
}

void zcNodeIDIndex::Clear() {
  for (uintptr_t g : m_aGroups) FreeGroup(g);
  m_aGroups.clear();
  m_mapSparse.clear();
}

zcNode* zcNodeIDIndex::Find(moID id) const {
  const size_t gi = id >> kGroupBits;
  if (gi < m_aGroups.size()) {
    const uintptr_t g = m_aGroups[gi];
    if (!g) return nullptr;
    const unsigned slot = id & (kGroupSize - 1);
    if (IsNarrow(g)) {
      const NarrowGroup* narrow = Narrow(g);
      const int32_t d = narrow->aDistance[slot];
      return d ? NodeAt(narrow->base, d) : nullptr;
    }
    if (IsFar(g)) return reinterpret_cast<const FarGroup*>(g & ~kFarTag)->apNode[slot];
    const auto* near = reinterpret_cast<const NearGroup*>(g);
    const int32_t d = near->aDistance[slot];
    return d ? NodeAt(near->base, d) : nullptr;
  }
  auto it = m_mapSparse.find(id);
  return it == m_mapSparse.end() ? nullptr : it->second;
}

void zcNodeIDIndex::Store(uintptr_t& group, unsigned slot, zcNode* node) {
  static_assert(kSlots == kGroupSize, "a narrow group has a slot per ID of a group");
  if (!group) {
    if (!node) return;
    auto* narrow = new NarrowGroup();  // zeroed: no node anywhere
    // The first node sits one word above the base, so that its distance is not 0.
    narrow->base = reinterpret_cast<uintptr_t>(node) - kWordBytes;
    group = reinterpret_cast<uintptr_t>(narrow) | kNarrowTag;
  }
  if (IsNarrow(group)) {
    NarrowGroup* narrow = Narrow(group);
    const int32_t d = node ? DistanceOf(narrow->base, node) : 0;
    if (!node || (d && FitsNarrow(d))) {
      narrow->aDistance[slot] = static_cast<int16_t>(d);
      return;
    }
    // Too far for 16 bits: the group takes 32-bit distances from the same base.
    auto* near = new NearGroup();
    near->base = narrow->base;
    for (size_t i = 0; i < kGroupSize; ++i) near->aDistance[i] = narrow->aDistance[i];
    delete narrow;
    group = reinterpret_cast<uintptr_t>(near);
  }
  if (IsFar(group)) {
    reinterpret_cast<FarGroup*>(group & ~kFarTag)->apNode[slot] = node;
    return;
  }
  auto* near = reinterpret_cast<NearGroup*>(group);
  if (!node) {
    near->aDistance[slot] = 0;
    return;
  }
  if (int32_t d = DistanceOf(near->base, node)) {
    near->aDistance[slot] = d;
    return;
  }
  // Too far from the others: the group keeps full addresses from now on.
  auto* far = new FarGroup();
  for (size_t i = 0; i < kGroupSize; ++i)
    if (int32_t d = near->aDistance[i]) far->apNode[i] = NodeAt(near->base, d);
  far->apNode[slot] = node;
  delete near;
  group = reinterpret_cast<uintptr_t>(far) | kFarTag;
}

void zcNodeIDIndex::GrowDense(size_t groups) {
  m_aGroups.resize(groups, 0);
  // IDs kept aside while the dense range was smaller now fall inside it, where they are looked up.
  const size_t limit = groups << kGroupBits;
  for (auto it = m_mapSparse.begin(); it != m_mapSparse.end();) {
    if (it->first < limit) {
      Store(m_aGroups[it->first >> kGroupBits], it->first & (kGroupSize - 1), it->second);
      it = m_mapSparse.erase(it);
    } else {
      ++it;
    }
  }
}

void zcNodeIDIndex::Set(moID id, zcNode* node, size_t nHeld) {
  const size_t gi = id >> kGroupBits;
  if (gi < m_aGroups.size()) {
    uintptr_t& g = m_aGroups[gi];
    const unsigned slot = id & (kGroupSize - 1);
    if (node && IsNarrow(g)) {  // the common case of a load: a node near its neighbours
      NarrowGroup* narrow = Narrow(g);
      const int32_t d = DistanceOf(narrow->base, node);
      if (d && FitsNarrow(d)) {
        narrow->aDistance[slot] = static_cast<int16_t>(d);
        return;
      }
    } else if (node && g && !IsFar(g)) {
      auto* near = reinterpret_cast<NearGroup*>(g);
      if (const int32_t d = DistanceOf(near->base, node)) {
        near->aDistance[slot] = d;
        return;
      }
    }
    Store(g, slot, node);
    return;
  }
  if (node) {
    const size_t denseLimit = 4 * (nHeld + 1) + (size_t(1) << 20);
    if (id < denseLimit) {
      // Growth by a quarter at least, so that IDs handed out in order seldom move the table (and
      // IDs kept aside are looked at a few times, not once per group).
      const size_t limitGroups = (denseLimit + kGroupSize - 1) >> kGroupBits;
      GrowDense(std::min(std::max(gi + 1, m_aGroups.size() + m_aGroups.size() / 4), limitGroups));
    }
  }
  if (gi < m_aGroups.size()) {
    Store(m_aGroups[gi], id & (kGroupSize - 1), node);
    return;
  }
  if (node) m_mapSparse[id] = node;
  else m_mapSparse.erase(id);
}

void zcNodeIDIndex::Reserve(moID maxID) {
  const size_t want = std::min<size_t>((size_t)maxID + 1, size_t(1) << 26);
  m_aGroups.reserve((want + kGroupSize - 1) >> kGroupBits);
}

size_t zcNodeIDIndex::HeapBytes() const {
  size_t n = m_aGroups.capacity() * sizeof(uintptr_t);
  for (uintptr_t g : m_aGroups)
    if (g) n += IsFar(g) ? sizeof(FarGroup) : IsNarrow(g) ? sizeof(NarrowGroup) : sizeof(NearGroup);
  return n + m_mapSparse.size() * (sizeof(moID) + sizeof(zcNode*) + 2 * sizeof(void*));
}
