// The cross-reference resolver's index of destination values: each value with the entry of the
// first node holding it, looked up by the whole value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "quendle/model/modeldefs.h"

class zcEntry;

/// A destination's entry with its ID, read when the value was stored.
struct zsXrefTarget
{
    zcEntry* pEntry;  ///< null: the value's node lies outside any entry
    moID nID;
};

/// Destination values to their first node's entry. The values are stored one after another
/// (Store), then made findable at once (Build). Each value is kept once, after a short record
/// of its entry, hash and length; a table slot holds 32 bits of the hash and the record's place
/// in 8 bytes, so a look-up reads one slot and one record. `hash` is given by the caller: any
/// function of the value, the same for Store and Find (Hash in use); equal hashes of unequal
/// values are told apart by the values.
class zcXrefValueIndex
{
public:
    zcXrefValueIndex();
    ~zcXrefValueIndex();
    zcXrefValueIndex(const zcXrefValueIndex&) = delete;
    zcXrefValueIndex& operator=(const zcXrefValueIndex&) = delete;

    /// The hash the resolver uses.
    static uint32_t Hash(std::wstring_view value);

    /// Stores `value` with its node's entry in group `group`, after the values stored before.
    /// Not findable before Build. Throws std::bad_alloc when memory, or the room of the index
    /// (some four thousand million characters of values in all), runs out.
    void Store(std::wstring_view value, uint32_t hash, const zsXrefTarget& target, uint32_t group);

    /// Makes every value stored so far findable: group 0 first, then group 1, ... up to
    /// `groups` - 1 (values of other groups stay unfindable), each group in the order stored.
    /// Of equal values the first made findable is the one found. Called once, after the last Store.
    void Build(uint32_t groups);

    /// True when a value equal to `value` (of hash `hash`) was made findable; `target` is then
    /// the entry stored with it.
    bool Find(std::wstring_view value, uint32_t hash, zsXrefTarget& target) const;

    /// Asks memory ahead for the slot that finding a value of hash `hash` reads first.
    void Prefetch(uint32_t hash) const;
    /// Asks memory ahead for the record that slot points at; the slot should have been asked
    /// for a while before (Prefetch).
    void PrefetchValue(uint32_t hash) const;

private:
    struct zsSlot
    {
        uint32_t nHash;   // also gives the slot it wants: the hash modulo the table's size
        uint32_t nPlace;  // 1 + where the value's record begins in the buffer; 0: free
    };
    struct zsFree
    {
        void operator()(void* p) const;
    };

    void Room(size_t chars);

    std::unique_ptr<zsSlot, zsFree> m_pSlots;  // m_nSlots slots (zero: free), a power of two, at most half used
    size_t m_nSlots = 0;
    std::unique_ptr<wchar_t, zsFree> m_pBuffer;  // the records, one after another
    size_t m_nCapacity = 0;  // characters the buffer holds
    size_t m_nChars = 0;     // characters of the buffer in use
    size_t m_nRecords = 0;
};
