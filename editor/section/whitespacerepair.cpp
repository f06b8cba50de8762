/*
 * Removes redundant spaces from a list of entries: a dry check picks those that have some, each is
 * checked out, then repaired and flagged as changed under the write lock. Repairs and refusals are
 * gathered in the result, and a refused entry does not stop the others.
 */
#include "editor/section/whitespacerepair.h"

#include <string>

#include "Shared/editing/editgate.h"
#include "Shared/editing/entryanalysis.h"
#include "editor/filtering/markupcheck.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"

zsWhitespaceRepair zRepairRedundantWhitespace(zcDocument* doc, const std::vector<zcEntry*>& entries, bool batch)
{
    zsWhitespaceRepair result;
    if (!doc)
        return result;
    for (zcEntry* entry : entries) {
        if (!entry || !zCheckRedundantWhitespace(doc, entry, false))
            continue;
        // The check-out may wait for a server or ask the user: never under the lock.
        zeChangedStatus status = zeChangedStatus(0);
        if (!zRequestModify(entry, status, batch, nullptr)) {
            ++result.nRefused;
            result.aRefused.emplace_back(entry, status);
            continue;
        }
        // Copied before the repair, because only a comparison shows whether the headword changed.
        const std::wstring lemma = entry->GetLemmaSign();
        bool changed = false;
        {
            zcDocumentWriteLock lock(doc);
            // Checked afresh, since the entry may have changed while the check-out waited; with
            // nothing left to repair it counts as neither fixed nor refused.
            changed = zCheckRedundantWhitespace(doc, entry, true);
            if (changed) {
                zNodeModified(doc, entry, true, true);
                entry->SetChanged(true, true);
                doc->SetDirty();
            }
        }
        if (!changed)
            continue;
        ++result.nFixed;
        zsWhitespaceRepair::zsRepaired repaired;
        repaired.pEntry = entry;
        repaired.bLemmaChanged = lemma != entry->GetLemmaSign();
        if (repaired.bLemmaChanged)
            zResortAfterLemmaSignChange(entry, repaired.aRenumbered);
        result.aRepaired.push_back(std::move(repaired));
    }
    return result;
}
