#pragma once
// Deleting an entry of a section: the questions (incoming cross-references, are you sure), the
// check-out of everything the deletion touches (the entry, the entries that refer to it, the
// homonyms whose numbers change) before anything changes, then the removal of the incoming
// references, the renumbering of the homonyms, the deletion and the new selection. A cancelled
// or refused deletion changes nothing. GUI thread.
#include <string>
#include <vector>

class zcEntry;
class zcSectionEntries;

/// The homonym numbers of the entries that remain when the entry at `deleted` leaves a group
/// whose numbers in list order are `numbers`: when one entry remains it has no number (0),
/// otherwise they are numbered from 1 in order. `deleted` out of range: the numbers unchanged.
std::vector<int> zHomonymNumbersAfterDelete(const std::vector<int>& numbers, size_t deleted);

/// The distinct entries that refer to `entry` (the entry itself not counted), in the order of
/// their references nodes.
std::vector<zcEntry*> zEntryReferrers(zcEntry* entry);

/// The question asked when other entries refer to the one being deleted: the first 20 lemma
/// signs of the referring entries, then "..." and the total when there are more.
std::wstring zDeleteReferencedQuestion(const std::vector<zcEntry*>& referrers);

/// Deletes `entry` from the section of `entries`. Asks first unless `noConfirmation` or the run
/// is unattended (then nothing is asked). True only when the entry was deleted. Nothing for a
/// TMX, XLIFF or XML document, without the delete privilege, or for a null entry.
bool zDeleteEntry(zcSectionEntries& entries, zcEntry* entry, bool noConfirmation);
