// Small numbers standing for element types inside nodes, so that a node keeps its element type in
// bits it has spare rather than in a pointer of its own.
//
// Contract:
// - TagOf(e) (zcElement::GetNodeTag) is a number from 1 to kMaxElementTags - 1, the same for e for as long as e lives
//   (given on first use); TagOf(nullptr) is 0. Thread-safe.
// - ElementOfTag(TagOf(e)) is e while e lives and null after (ReleaseTag, from the element type's
//   destructor) until the tag is given again, which happens only once every tag was given;
//   ElementOfTag(0) is null.
// - More live element types than tags throws std::length_error.
#pragma once

#include <atomic>
#include <cstdint>

class zcElement;

namespace zdmodel {

constexpr uint32_t kElementTagBits = 19;
constexpr uint32_t kMaxElementTags = uint32_t(1) << kElementTagBits;

// The element type of each tag given (null where none is).
extern zcElement* g_apElementsOfTags[kMaxElementTags];

// The tag of e, given now when e has none yet; `slot` is e's own record of it.
uint32_t GiveTag(const zcElement* e, std::atomic<uint32_t>& slot);
// Frees the tag of the record (the element type is going); nothing when it has none.
void ReleaseTag(std::atomic<uint32_t>& slot);

inline zcElement* ElementOfTag(uint32_t tag) { return g_apElementsOfTags[tag]; }

}  // namespace zdmodel
