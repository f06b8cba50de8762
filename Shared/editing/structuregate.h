#pragma once
// The gate before a change of a document's structure definition, shared by the structure editor
// and scripts: no unsaved entry deletions, the document lock held where the driver needs one,
// every entry in memory. Window-free, exception-free.
#include <string>

/// Why structure editing may not start; None when it may.
enum class zeStructureEditRefusal
{
    None,
    UnsavedDeletions,  ///< the document holds unsaved entry deletions
    NotLocked,         ///< a driver that needs the document lock does not hold it
    IncompleteLoad,    ///< loading every entry did not complete: a change could lose data
};
struct zsStructureEditState
{
    unsigned nUnsavedDeletions = 0;
    bool bHasDriver = false;
    bool bDriverHoldsLock = true;
    /// The result of loading every entry (1 complete); only consulted after the other checks.
    int nFullLoadResult = 1;
};
zeStructureEditRefusal zStructureEditRefusal(const zsStructureEditState& state);
/// The text shown for a refusal (empty for None).
std::wstring zStructureEditRefusalText(zeStructureEditRefusal refusal);
