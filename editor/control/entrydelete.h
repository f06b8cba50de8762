#pragma once
// The core of deleting an entry, shared by the section window's deletion and the batch deletion of
// tagged entries: what the deletion touches (the entries that refer to it, the homonyms whose
// numbers change), their check-out before anything changes, and the change itself. Asks nothing
// and shows nothing; the callers add their questions and messages. GUI thread.
#include <functional>
#include <utility>
#include <vector>

#include "quendle/model/modeldefs.h"

class zcDocument;
class zcEntry;
class zcLanguage;

/// The homonym numbers of the entries that remain when the entry at `deleted` leaves a group
/// whose numbers in list order are `numbers`: when one entry remains it has no number (0),
/// otherwise they are numbered from 1 in order. `deleted` out of range: the numbers unchanged.
std::vector<int> zHomonymNumbersAfterDelete(const std::vector<int>& numbers, size_t deleted);

/// The distinct entries that refer to `entry` (the entry itself not counted), in the order of
/// their references nodes.
std::vector<zcEntry*> zEntryReferrers(zcEntry* entry);

/// What deleting one entry changes besides the entry.
struct zsEntryDeletion
{
    zcEntry* pEntry = nullptr;
    /// The entries whose references to the entry are removed.
    std::vector<zcEntry*> aReferrers;
    /// The homonyms whose number changes, with their new number.
    std::vector<std::pair<zcEntry*, int>> aRenumber;
};

/// What deleting `entry` changes, as the document stands now.
zsEntryDeletion zPlanEntryDeletion(zcEntry* entry);

enum class zeEntryDeletionCheckout
{
    Granted,
    EntryGone,        ///< the entry was deleted meanwhile (another user, a reload)
    ReferrerRefused,  ///< an entry that refers to it could not be checked out or is gone
    HomonymRefused,   ///< a homonym whose number changes could not be checked out or is gone
};

/// Checks out, without asking, every entry of the plan besides the entry itself (the caller has
/// checked that one out already). The existence of all of them is tested after every request,
/// since a request may reload or delete entries. Nothing changes unless it answers Granted.
zeEntryDeletionCheckout zCheckOutForEntryDeletion(const zsEntryDeletion& plan);

/// Removes every reference of `referrer` to the entry `entryID` (a references node left without
/// any goes with them) and marks the referrer changed.
void zRemoveReferencesTo(zcEntry* referrer, moID entryID);

/// Carries a checked-out plan out under the document's write lock: removes the references to the
/// entry (a references node left without any goes with them), renumbers the homonyms, marks those entries changed (telling `changed` of each), then
/// announces the deletion (Evt_EntryPreDelete from `sender`, then `preDelete`) and takes the
/// entry out of the document (kept for the next save). The document is marked dirty.
void zApplyEntryDeletion(zcDocument* doc, const zsEntryDeletion& plan, void* sender,
                         const std::function<void(zcEntry*)>& changed = {},
                         const std::function<void(zcEntry*)>& preDelete = {});

/// Deletes `entry` from `section` as a script asks for it: nothing is asked; the entry and
/// everything the deletion touches are checked out first (the driver's check-out and the
/// document's controller). An entry other entries refer to is deleted only with
/// `evenIfReferred` (the references to it go with it). False, with a visible warning and nothing
/// changed, when refused; false for an entry outside the section or without the delete right.
bool zDeleteEntryUnattended(zcLanguage* section, zcEntry* entry, bool evenIfReferred);
