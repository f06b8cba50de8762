#pragma once
// A fixed set of binding names (operations, variables, type names) that the edit gate tests a
// call against: one hash of the name and a probe, however many names the set holds.
#include <cstdint>
#include <initializer_list>
#include <vector>

/// Names fixed when the set is made; they must outlive it (string literals).
class zcNameSet
{
public:
    zcNameSet(std::initializer_list<const char*> names);
    /// Whether the text of `name` is one of the set's (null: no).
    bool Has(const char* name) const;

private:
    std::vector<const char*> m_aSlots;  // open addressing, a power of two at least twice the names
    uint32_t m_nMask = 0;
};
