#pragma once
// Repairs of a section's homonyms that scripts ask for: the number an entry's group gives it,
// renumbering every group, combining duplicate entries of one lemma sign into one; and the
// automatic numbers of a whole dictionary.
//
// Contract: the changing functions check out every entry they will change first (through the
// current driver and the document's check-out controller, without asking); one refusal changes
// nothing and is reported as a visible warning naming the entry. The changes run under the
// document's write lock; changed entries are marked changed and stamped, the document dirty.
// GUI thread.
#include <vector>

class zcAttribute;
class zcDictionary;
class zcDocument;
class zcEntry;
class zcLanguage;
class zcStyles;

/// The homonym number the entry has once its lemma group is numbered in section order: 1..n by
/// place, 0 for a lemma sign that is alone, 0 for an entry outside `section` (its own when null).
/// The attribute and the style set do not change the number (the group is the lemma sign's).
int zGetRecalculatedHomNum(zcLanguage* section, zcEntry* entry, const zcAttribute* attr, const zcStyles* styles);

/// Renumbers every lemma group of the section 1..n in section order (0 alone), the section put
/// in order first when it is not; the entries whose number changes are marked changed, stamped
/// when `stamp`, and announced with Evt_LemmaHomNumChanged (as combining does). False when nothing could be renumbered (a refused check-out, no section).
bool zFixLangHomonymNumbers(zcLanguage* section, bool stamp);

/// Combines the entries of equal lemma sign whose homonym numbers are equal, or missing (0) on
/// one of them: the children of each later entry move, in order, to the end of the first one,
/// its field values the first one lacks are copied, then the emptied entry is deleted from the
/// document (recorded for the next save); the groups are renumbered. When an entry other entries
/// refer to would go, or two entries hold different values of one field, nothing is combined (a
/// warning names the entry): content and references are never dropped. True when entries were
/// combined; false when there was nothing to combine or it was refused. `doc` may be null (the
/// section's document).
bool zCombineHomonyms(zcLanguage* section, zcDocument* doc);

/// Renumbers the automatic numbers of every entry of the dictionary, each entry checked out
/// first; the entries whose numbers changed are announced as zEntryHasChanged does. False when a
/// check-out was refused (nothing changed) or for a dictionary of no document.
bool zFixDictionaryAutoNumbering(zcDictionary* dict);
