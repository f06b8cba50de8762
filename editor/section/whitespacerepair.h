#pragma once
// The error report's repair of redundant spaces, for one entry or a whole section.
#include <utility>
#include <vector>

#include "quendle/model/checkout.h"

class zcDocument;
class zcEntry;

/// What a repair did. `aRepaired` holds each repaired entry with the entries whose homonym number
/// changed because its headword changed (empty when the headword stayed).
struct zsWhitespaceRepair
{
    struct zsRepaired
    {
        zcEntry* pEntry = nullptr;
        bool bLemmaChanged = false;
        std::vector<zcEntry*> aRenumbered;
    };
    int nFixed = 0;
    int nRefused = 0;
    std::vector<zsRepaired> aRepaired;
    std::vector<std::pair<zcEntry*, zeChangedStatus>> aRefused;  ///< with the status the check-out gave
};

/// Repairs the redundant spaces (zCheckRedundantWhitespace) of those `entries` that have some:
/// each is checked out (zRequestModify; `batch` for a repair of many, which asks nothing), repaired
/// under the document's write lock and marked changed. An entry whose headword changed goes on as
/// a rename in the entry editor does (zResortAfterLemmaSignChange): it moves to its place and its
/// old and new homonym groups are numbered again.
zsWhitespaceRepair zRepairRedundantWhitespace(zcDocument* doc, const std::vector<zcEntry*>& entries, bool batch);
