/*
 * Keeps the item IDs masked for a list, and an ordered, owning collection of such masks that is
 * searched by list pointer. Lookups are linear scans, and several masks may name the same list:
 * IsMasked asks them in turn until one matches, while FindMask stops at the first mask of the
 * list.
 */
#include "quendle/model/mask.h"

#include <algorithm>

bool zcMask::IsMasked(int itemID) const
{
    return std::find(aMasked.begin(), aMasked.end(), itemID) != aMasked.end();
}

bool zcMask::AddMasked(int itemID)
{
    if (IsMasked(itemID))
        return false;
    aMasked.push_back(itemID);
    return true;
}

bool zcMask::RemoveMasked(int itemID)
{
    auto it = std::find(aMasked.begin(), aMasked.end(), itemID);
    if (it == aMasked.end())
        return false;
    aMasked.erase(it);
    return true;
}

zcMasks::zcMasks(const zcMasks& other)
{
    *this = other;
}

zcMasks& zcMasks::operator=(const zcMasks& other)
{
    if (this == &other)
        return *this;
    // The copies are complete before the swap, so an allocation that throws leaves the present
    // masks as they were; the old ones go with the local vector.
    std::vector<std::unique_ptr<zcMask>> copy;
    copy.reserve(other.m_apMasks.size());
    for (const auto& m : other.m_apMasks)
        copy.push_back(std::make_unique<zcMask>(*m));
    m_apMasks.swap(copy);
    return *this;
}

zcMask* zcMasks::AddMask(zcMask* mask)
{
    if (!mask)
        return nullptr;
    m_apMasks.emplace_back(mask);
    return mask;
}

bool zcMasks::DeleteMask(unsigned i)
{
    if (i >= m_apMasks.size())
        return false;
    m_apMasks.erase(m_apMasks.begin() + i);
    return true;
}

void zcMasks::RemoveList(const zcAttrList* list)
{
    std::erase_if(m_apMasks, [list](const auto& m) { return m->pList == list; });
}

zcMask* zcMasks::FindMask(const zcAttrList* list) const
{
    for (const auto& m : m_apMasks)
        if (m->pList == list)
            return m.get();
    return nullptr;
}

bool zcMasks::IsMasked(const zcAttrList* list, int itemID) const
{
    for (const auto& m : m_apMasks)
        if (m->pList == list && m->IsMasked(itemID))
            return true;
    return false;
}
