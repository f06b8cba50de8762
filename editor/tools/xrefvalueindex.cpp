#include "editor/tools/xrefvalueindex.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
// What stands before each value in the buffer. The buffer keeps only characters: a record is
// copied out of it, never read in place.
struct zsHead
{
    zcEntry* pEntry;
    moID nID;
    uint32_t nHash;
    uint32_t nLength;
    uint32_t nGroup;
};

// The characters of the buffer a record takes before its value.
constexpr size_t kHeadChars = sizeof(zsHead) / sizeof(wchar_t);
static_assert(sizeof(zsHead) % sizeof(wchar_t) == 0, "a record fills its characters");

// How many records ahead of its insertion a slot is asked for.
constexpr size_t kAhead = 16;

// The table size from which its pages are made before the first probe.
constexpr size_t kPopulateFrom = size_t(1) << 20;

zsHead Head(const wchar_t* buffer, size_t place)
{
    zsHead head;
    std::memcpy(&head, buffer + place, sizeof head);
    return head;
}

// Where the record after the one at `place` begins.
size_t Next(const wchar_t* buffer, size_t place)
{
    uint32_t length;
    std::memcpy(&length, reinterpret_cast<const char*>(buffer + place) + offsetof(zsHead, nLength), sizeof length);
    return place + kHeadChars + length;
}

// Whether the record a slot of hash `slotHash` and place `slotPlace` points at holds `value`.
bool Matches(const wchar_t* buffer, uint32_t slotHash, uint32_t slotPlace, uint32_t hash, std::wstring_view value)
{
    if (slotHash != hash)
        return false;
    const size_t place = slotPlace - 1;
    return Head(buffer, place).nLength == value.size() &&
           std::wmemcmp(buffer + place + kHeadChars, value.data(), value.size()) == 0;
}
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

void zcXrefValueIndex::Store(std::wstring_view value, uint32_t hash, const zsXrefTarget& target, uint32_t group)
{
    const size_t chars = kHeadChars + value.size();
    // A slot holds the record's place, plus one, in 32 bits.
    if (value.size() > UINT32_MAX || m_nChars + chars >= UINT32_MAX)
        throw std::bad_alloc();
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
    // A large table comes as fresh pages, which the probes below would first read (the shared
    // zero page) and then write: two faults a page, in no order. The pages are made at once
    // instead; where the system cannot, they are made as before.
    if (const size_t bytes = capacity * sizeof(zsSlot); bytes >= kPopulateFrom) {
        const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
        const uintptr_t from = (reinterpret_cast<uintptr_t>(m_pSlots.get()) + page - 1) & ~(page - 1);
        const uintptr_t to = (reinterpret_cast<uintptr_t>(m_pSlots.get()) + bytes) & ~(page - 1);
        if (to > from)
            ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    }
    const wchar_t* buffer = m_pBuffer.get();
    zsSlot* slots = m_pSlots.get();
    const size_t mask = capacity - 1;
    // A record's slot lies anywhere in the table: it is asked for a few records ahead.
    auto ask = [&](size_t place, uint32_t group) {
        if (const zsHead head = Head(buffer, place); head.nGroup == group)
            __builtin_prefetch(slots + (head.nHash & mask));
    };
    for (uint32_t group = 0; group < groups; ++group) {
        size_t lead = 0;
        for (size_t k = 0; k < kAhead && lead < m_nChars; ++k, lead = Next(buffer, lead))
            ask(lead, group);
        for (size_t at = 0; at < m_nChars; at = Next(buffer, at)) {
            if (lead < m_nChars) {
                ask(lead, group);
                lead = Next(buffer, lead);
            }
            const zsHead head = Head(buffer, at);
            if (head.nGroup != group)
                continue;
            // The table is at most half full: a free slot follows. An equal value met first stays.
            const std::wstring_view value(buffer + at + kHeadChars, head.nLength);
            size_t i = head.nHash & mask;
            while (slots[i].nPlace && !Matches(buffer, slots[i].nHash, slots[i].nPlace, head.nHash, value))
                i = (i + 1) & mask;
            if (!slots[i].nPlace)
                slots[i] = {head.nHash, static_cast<uint32_t>(at + 1)};
        }
    }
}

bool zcXrefValueIndex::Find(std::wstring_view value, uint32_t hash, zsXrefTarget& target) const
{
    if (!m_nSlots)
        return false;
    const wchar_t* buffer = m_pBuffer.get();
    const zsSlot* slots = m_pSlots.get();
    for (size_t i = hash & (m_nSlots - 1); slots[i].nPlace; i = (i + 1) & (m_nSlots - 1))
        if (Matches(buffer, slots[i].nHash, slots[i].nPlace, hash, value)) {
            const zsHead head = Head(buffer, slots[i].nPlace - 1);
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
