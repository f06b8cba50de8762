/*
 * Fills an open-addressing hash table once and searches it by linear probing; filling and lookup
 * must use the same hash, mask and step, or stored names would be missed.
 */
#include "scripting/core/namesets.h"

#include <cstring>

namespace {

uint32_t Hash(const char* s)
{
    uint32_t h = 2166136261u;
    for (; *s; ++s)
        h = (h ^ static_cast<unsigned char>(*s)) * 16777619u;
    return h;
}

}  // namespace

zcNameSet::zcNameSet(std::initializer_list<const char*> names)
{
    size_t size = 8;
    // At most half the slots fill, so a probe ends at a null slot: ten names give 32 slots and
    // mask 31.
    while (size < 2 * names.size())
        size *= 2;
    m_aSlots.assign(size, nullptr);
    m_nMask = static_cast<uint32_t>(size - 1);
    for (const char* name : names) {
        if (Has(name))
            continue;
        uint32_t i = Hash(name) & m_nMask;
        while (m_aSlots[i])
            i = (i + 1) & m_nMask;
        m_aSlots[i] = name;
    }
}

bool zcNameSet::Has(const char* name) const
{
    if (!name)
        return false;
    for (uint32_t i = Hash(name) & m_nMask; m_aSlots[i]; i = (i + 1) & m_nMask)
        if (m_aSlots[i][0] == name[0] && std::strcmp(m_aSlots[i], name) == 0)
            return true;
    return false;
}
