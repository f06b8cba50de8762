// The node-by-ID table of a document: the node attached under an ID, found in constant time.
//
// Contract:
// - Find(id) answers what the last Set(id, ...) stored (null when nothing or null was stored);
//   nodes are never read through, only their addresses kept.
// - IDs below a dense range (about four times the number of nodes held, and at least a million)
//   are looked up by position, the rest in a map; which part holds an ID changes no answer.
// - Dense IDs cost two to four bytes each: the nodes under 256 neighbouring IDs are kept as 16-bit
//   distances (in words) from one address, since nodes made one after the other lie close
//   together; farther apart, as 32-bit distances, and beyond that as full addresses.
// - Not thread-safe for writers; readers may share it while no one writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "quendle/model/modeldefs.h"

class zcNode;

class zcNodeIDIndex {
public:
  zcNodeIDIndex() = default;
  ~zcNodeIDIndex();
  zcNodeIDIndex(const zcNodeIDIndex&) = delete;
  zcNodeIDIndex& operator=(const zcNodeIDIndex&) = delete;

  zcNode* Find(moID id) const;
  // Stores node under id (null forgets it). nHeld is how many IDs the caller holds, which sets
  // how far the dense range may reach.
  void Set(moID id, zcNode* node, size_t nHeld);
  // Room in the dense range for IDs up to maxID without moving the table of groups later.
  void Reserve(moID maxID);
  void Clear();
  // Bytes the index holds outside itself; for statistics and tests.
  size_t HeapBytes() const;
  // True when the ID is held in the dense range (for tests).
  bool IsDense(moID id) const { return (id >> kGroupBits) < m_aGroups.size(); }

private:
  static constexpr unsigned kGroupBits = 8;
  static constexpr size_t kGroupSize = size_t(1) << kGroupBits;
  // A group of kGroupSize IDs: distances from a base (0: no node; 16-bit ones in the .cpp), or,
  // once some node lay too far, full addresses. The table's word is the group's address, tagged in
  // its low bits for the other two kinds.
  struct NearGroup {
    uintptr_t base;
    int32_t aDistance[kGroupSize];
  };
  struct FarGroup {
    zcNode* apNode[kGroupSize];
  };
  // The group's slot for id written, the group made or widened as needed.
  void Store(uintptr_t& group, unsigned slot, zcNode* node);
  void GrowDense(size_t groups);
  static void FreeGroup(uintptr_t group);

  std::vector<uintptr_t> m_aGroups;
  std::unordered_map<moID, zcNode*> m_mapSparse;
};
