#pragma once
// Deleting an entry of a section: the questions (incoming cross-references, are you sure), the
// check-out of everything the deletion touches (the entry, the entries that refer to it, the
// homonyms whose numbers change) before anything changes, then the removal of the incoming
// references, the renumbering of the homonyms, the deletion (the shared core in
// editor/control/entrydelete.h) and the new selection. A cancelled or refused deletion changes
// nothing. GUI thread.
#include <string>
#include <vector>

#include "editor/control/entrydelete.h"

class zcEntry;
class zcSectionEntries;

/// The question asked when other entries refer to the one being deleted: the first 20 lemma
/// signs of the referring entries, then "..." and the total when there are more.
std::wstring zDeleteReferencedQuestion(const std::vector<zcEntry*>& referrers);

/// Deletes `entry` from the section of `entries`. Asks first unless `noConfirmation` or the run
/// is unattended (then nothing is asked). True only when the entry was deleted. Nothing for a
/// TMX, XLIFF or XML document, without the delete privilege, or for a null entry.
bool zDeleteEntry(zcSectionEntries& entries, zcEntry* entry, bool noConfirmation);
