#pragma once
// The Welsh digraph sort: Welsh alphabetical order, in which ch, dd, ff, ng, ll, ph, rh and th are
// letters of their own.
#include "quendle/sort/sortplugin.h"
#include "quendle/text/guid.h"
#include "quendle/sort/sorttable.h"

#include <cstdint>
#include <map>
#include <string>

/// Compares Welsh words by the Welsh alphabet: every digraph (capitalised or lower-case form) is
/// replaced by a private-use substitute character, then a four-level table decides (letters,
/// accents, punctuation, case). Ready after InitializeSort; const afterwards, so any thread may
/// compare.
class CWelshSort : public zcSort
{
public:
    CWelshSort() = default;
    ~CWelshSort() override;

    /// Builds the tables; the block is ignored. Returns 0.
    int InitializeSort(const void* block, unsigned size) override;
    int Cmp(const wchar_t* a, const wchar_t* b) override;

    /// The text with every digraph form replaced by its substitute.
    std::wstring Substitute(const wchar_t* text) const;

    zcSortTable m_SortTable;
    int32_t m_lPrivatechar = 0x100001;
    std::map<std::wstring, char32_t> m_mapDigraphs;

private:
    char32_t GetNextPrivateChar();
};

/// The registry GUID of the Welsh digraph sort.
extern const zGUID zWELSH_SORT_GUID;
/// Registers the sort in g_pSortRegistry ("Welsh Digraph Sort", "Welsh digraph sorting").
bool zRegisterWelshSort();
bool zUnregisterWelshSort();
