#pragma once
// Structure and entry operations that importers share: getting or creating an attribute, a child
// element or a cross-reference type by name, setting an entry's notes, repairing a section's
// homonym numbers after a bulk insert, and finding the references into entries an import is about
// to clear or delete.
#include <string>
#include <vector>

#include "quendle/model/modeldefs.h"

class zcDocument;
class zcElement;
class zcAttribute;
class zcEntry;
class zcLanguage;

/// The attribute of that name on the element, added (with styles in every style set, see
/// zAddAttribute) with the default type and data type given when missing (default: an implied
/// text attribute). Null without document, element or name, or when a check-out needed to add it
/// was refused.
zcAttribute* zEnsureAttributeExists(zcDocument* doc, zcElement* elem, const std::wstring& name,
                              zeDefaultType defaultType = ATTRDEF_IMPLIED, zeType type = ATTR_CDATA);

/// The element of that name, created when the structure lacks it, and made a permitted child
/// (zero or more) of `parent` when it is not one yet (no parent: no relation). Null without
/// document or name.
zcElement* zEnsureElementExists(zcDocument* doc, const std::wstring& name, zcElement* parent, bool notify);

/// The ID of the cross-reference type of that name (names compared exactly), added when missing.
/// 0 without document or structure.
unsigned zCreateCrossRefType(zcDocument* doc, const std::wstring& name);

/// Writes the text into the entry's notes field: the section's first notes special field, on the
/// entry itself or on its first node of that element (one is added when the entry has none and the
/// structure permits it). False when the section has no notes field or it cannot be placed.
bool zSetNotes(zcEntry* entry, zcLanguage* section, const std::wstring& text);

/// Puts the section back in sort order when it is not, then renumbers the homonyms of the lemma
/// groups of `entries` 1..n (0 for a lemma sign that is alone); every entry whose number changed
/// is marked changed. Other lemma groups are left as they are.
void zFixLangHomonymNumbers(zcLanguage* section, const std::vector<zcEntry*>& entries);

/// The cross-references from outside the entries `first` to `last` - 1 of the section into them:
/// what clearing those entries' trees, or deleting the entries, would leave pointing at nothing.
/// A reference counts when a references node that lies in no entry of the range names a node of
/// one of their trees as a sense or, with `entriesGo`, names one of the entries themselves.
struct zsReferencesInto
{
    /// Referenced entries, each counted once per references node that names it.
    int nReferences = 0;
    /// The main entries holding those references nodes, each once, in the order found.
    std::vector<zcEntry*> aHolders;
    /// The holders' headwords quoted (an entry without one by its ID) and separated by commas,
    /// the first few of them followed by "and N more" when there are more ("" when there are none).
    std::wstring HoldersText() const;
};
zsReferencesInto zReferencesIntoEntries(zcLanguage* section, int first, int last, bool entriesGo);
