#pragma once
// A table of records kept per object, found by the object's address (the edit gate's record of
// the entries a run changed).
#include <deque>

#include "scripting/runtime/addressmap.h"

/// Records found by an object's address, made on first use. For a record per object of a large
/// document (a script may change every entry of a dictionary, and a node-based map costs it a
/// division and a cache miss or two per entry). Records stay where they were made.
template <class Record>
class zcAddressTable
{
public:
    Record* Find(const void* object) const { return m_Index.Find(object); }
    /// The object's record, made empty when it had none (`added`).
    Record& Get(const void* object, bool& added)
    {
        added = false;
        if (Record* found = Find(object))
            return *found;
        m_aRecords.emplace_back();
        m_Index.Add(object, &m_aRecords.back());
        added = true;
        return m_aRecords.back();
    }
    /// Forgets the object (its record stays in place, unreached).
    void Erase(const void* object) { m_Index.Remove(object); }

private:
    zcAddressMap<Record*> m_Index;
    std::deque<Record> m_aRecords;
};
