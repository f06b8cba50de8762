#include "quendle/model/nodeidindex.h"

#include <algorithm>
#include <climits>

namespace {

constexpr uintptr_t kFarTag = 1;
constexpr size_t kWordBytes = 8;

bool IsFar(uintptr_t group) { return (group & kFarTag) != 0; }

// The distance of p from base in words, or 0 when it cannot be held as one (0 means no node).
int32_t DistanceOf(uintptr_t base, const zcNode* p) {
  const uintptr_t d = reinterpret_cast<uintptr_t>(p) - base;
  if (d & (kWordBytes - 1)) return 0;
  // The distance in words as a signed number, kept when it fits 32 bits (and is not 0).
  const auto words = static_cast<intptr_t>(d) >> 3;
  if (words <= INT32_MIN || words > INT32_MAX) return 0;
  return static_cast<int32_t>(words);
}

}  // namespace

zcNodeIDIndex::~zcNodeIDIndex() { Clear(); }

void zcNodeIDIndex::FreeGroup(uintptr_t group) {
  if (!group) return;
  if (IsFar(group)) delete reinterpret_cast<FarGroup*>(group & ~kFarTag);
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
    if (IsFar(g)) return reinterpret_cast<const FarGroup*>(g & ~kFarTag)->apNode[slot];
    const auto* near = reinterpret_cast<const NearGroup*>(g);
    const int32_t d = near->aDistance[slot];
    return d ? reinterpret_cast<zcNode*>(near->base + static_cast<uintptr_t>(static_cast<intptr_t>(d) * 8)) : nullptr;
  }
  auto it = m_mapSparse.find(id);
  return it == m_mapSparse.end() ? nullptr : it->second;
}

void zcNodeIDIndex::Store(uintptr_t& group, unsigned slot, zcNode* node) {
  if (!group) {
    if (!node) return;
    auto* near = new NearGroup();  // zeroed: no node anywhere
    // The first node sits one word above the base, so that its distance is not 0.
    near->base = reinterpret_cast<uintptr_t>(node) - kWordBytes;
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
    if (int32_t d = near->aDistance[i])
      far->apNode[i] = reinterpret_cast<zcNode*>(near->base + static_cast<uintptr_t>(static_cast<intptr_t>(d) * 8));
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
    if (node && g && !IsFar(g)) {  // the common case of a load: a node near its neighbours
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
    if (g) n += IsFar(g) ? sizeof(FarGroup) : sizeof(NearGroup);
  return n + m_mapSparse.size() * (sizeof(moID) + sizeof(zcNode*) + 2 * sizeof(void*));
}
