#include "editor/tools/xrefvalueindex.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <new>

// What stands before each value in the buffer. The buffer keeps only characters: a record is
// copied out of it, never read in place.
struct zcXrefValueIndex::zsHead
{
    zcEntry* pEntry;
    moID nID;
    uint32_t nHash;
    uint32_t nLength;
    uint32_t nGroup;
};

// A slot gives the place it wants by its hash modulo the table's size.
struct zcXrefValueIndex::zsSlot
{
    uint32_t nHash;
    uint32_t nPlace;  // 1 + where the value's record begins in the buffer; 0: free
};

namespace
{
// The characters of the buffer a record takes before its value.
constexpr size_t kHeadChars = 24 / sizeof(wchar_t);
// How many records ahead of its insertion a slot is asked for.
constexpr size_t kAhead = 16;
} // namespace

void zcXrefValueIndex::zsFree::operator()(void* p) const
{
    std::free(p);
}

zcXrefValueIndex::zcXrefValueIndex() = default;
zcXrefValueIndex::~zcXrefValueIndex() = default;

uint32_t zcXrefValueIndex::Hash(std::wstring_view value)
{
    const uint64_t h = std::hash<std::wstring_view>()(value);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

zcXrefValueIndex::zsHead zcXrefValueIndex::Head(size_t place) const
{
    zsHead head;
    std::memcpy(&head, m_pBuffer.get() + place, sizeof head);
    return head;
}

size_t zcXrefValueIndex::Next(size_t place) const
{
    uint32_t length;
    std::memcpy(&length, reinterpret_cast<const char*>(m_pBuffer.get() + place) + offsetof(zsHead, nLength),
                sizeof length);
    return place + kHeadChars + length;
}

void zcXrefValueIndex::Store(std::wstring_view value, uint32_t hash, const zsXrefTarget& target, uint32_t group)
{
    const size_t chars = kHeadChars + value.size();
    // A slot holds the record's place, plus one, in 32 bits.
    if (value.size() > UINT32_MAX || m_nChars + chars >= UINT32_MAX)
        throw std::bad_alloc();
    static_assert(sizeof(zsHead) == kHeadChars * sizeof(wchar_t), "a record fills its characters");
    Room(chars);
    zsHead head{};
    head.pEntry = target.pEntry;
    head.nID = target.nID;
    head.nHash = hash;
    head.nLength = static_cast<uint32_t>(value.size());
    head.nGroup = group;
    wchar_t* at = m_pBuffer.get() + m_nChars;
    std::memcpy(at, &head, sizeof head);
    std::wmemcpy(at + kHeadChars, value.data(), value.size());
    m_nChars += chars;
    ++m_nRecords;
}

void zcXrefValueIndex::Build(uint32_t groups)
{
    size_t capacity = 16;
    while (capacity < 2 * m_nRecords)
        capacity *= 2;
    m_pSlots.reset(static_cast<zsSlot*>(std::calloc(capacity, sizeof(zsSlot))));
    if (!m_pSlots) {
        m_nSlots = 0;
        throw std::bad_alloc();
    }
    m_nSlots = capacity;
    // A record's slot lies anywhere in the table: it is asked for a few records ahead.
    auto ask = [&](size_t place, uint32_t group) {
        if (const zsHead head = Head(place); head.nGroup == group)
            Prefetch(head.nHash);
    };
    for (uint32_t group = 0; group < groups; ++group) {
        size_t lead = 0;
        for (size_t k = 0; k < kAhead && lead < m_nChars; ++k, lead = Next(lead))
            ask(lead, group);
        for (size_t at = 0; at < m_nChars; at = Next(at)) {
            if (lead < m_nChars) {
                ask(lead, group);
                lead = Next(lead);
            }
            if (Head(at).nGroup == group)
                Insert(at);
        }
    }
}

bool zcXrefValueIndex::Matches(const zsSlot& slot, uint32_t hash, std::wstring_view value) const
{
    if (slot.nHash != hash)
        return false;
    const size_t place = slot.nPlace - 1;
    const zsHead head = Head(place);
    return head.nLength == value.size() &&
           std::wmemcmp(m_pBuffer.get() + place + kHeadChars, value.data(), value.size()) == 0;
}

void zcXrefValueIndex::Insert(size_t place)
{
    const zsHead head = Head(place);
    const std::wstring_view value(m_pBuffer.get() + place + kHeadChars, head.nLength);
    zsSlot* slots = m_pSlots.get();
    size_t i = head.nHash & (m_nSlots - 1);
    for (; slots[i].nPlace; i = (i + 1) & (m_nSlots - 1))
        if (Matches(slots[i], head.nHash, value))
            return;
    slots[i] = {head.nHash, static_cast<uint32_t>(place + 1)};
}

bool zcXrefValueIndex::Find(std::wstring_view value, uint32_t hash, zsXrefTarget& target) const
{
    if (!m_nSlots)
        return false;
    const zsSlot* slots = m_pSlots.get();
    for (size_t i = hash & (m_nSlots - 1); slots[i].nPlace; i = (i + 1) & (m_nSlots - 1))
        if (Matches(slots[i], hash, value)) {
            const zsHead head = Head(slots[i].nPlace - 1);
            target = {head.pEntry, head.nID};
            return true;
        }
    return false;
}

void zcXrefValueIndex::Prefetch(uint32_t hash) const
{
    if (m_nSlots)
        __builtin_prefetch(m_pSlots.get() + (hash & (m_nSlots - 1)));
}

void zcXrefValueIndex::PrefetchValue(uint32_t hash) const
{
    if (!m_nSlots)
        return;
    const zsSlot& slot = m_pSlots.get()[hash & (m_nSlots - 1)];
    if (slot.nPlace && slot.nHash == hash) {
        const wchar_t* record = m_pBuffer.get() + slot.nPlace - 1;
        __builtin_prefetch(record);
        __builtin_prefetch(record + kHeadChars);
    }
}

void zcXrefValueIndex::Room(size_t chars)
{
    if (m_nChars + chars <= m_nCapacity)
        return;
    // Plain memory: on huge pages the look-ups of half a million references took some 80 ms less,
    // but the first writes to a million values' pages from 0 to 400 ms more, the more the busier
    // the machine. A grown buffer is remapped by the allocator rather than copied.
    const size_t capacity = std::max(m_nChars + chars, 2 * m_nCapacity);
    void* grown = std::realloc(m_pBuffer.get(), capacity * sizeof(wchar_t));
    if (!grown)
        throw std::bad_alloc();
    m_pBuffer.release();
    m_pBuffer.reset(static_cast<wchar_t*>(grown));
    m_nCapacity = capacity;
}
