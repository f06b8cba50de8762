#pragma once
// The text rules both reversals share (one entry, a whole section): what a translation equivalent
// (TE) reverses to, the headword it translates, the section it reverses into and the fields that
// carry a section's TEs. Window-free; read-only on the document.
#include <string>
#include <vector>

#include "quendle/model/dtd.h"
#include "quendle/model/modeldefs.h"

class zcDocument;
class zcEntry;
class zcLanguage;
class zcNode;

/// The text a TE reverses to: with an attribute ID the node's value of that attribute (empty when
/// its element has none); without, the node's text children joined and trimmed, when its element
/// allows text; otherwise empty.
std::wstring zGetReverseNodeText(zcNode* node, moID attrID);

/// The headword a TE translates: the lemma sign of the entry or sub-entry that holds it, a
/// sub-entry's with every "~" standing for its main entry's lemma sign. Empty outside entries.
std::wstring zGetReversalHeadword(zcNode* te);
/// The entry or sub-entry whose headword zGetReversalHeadword gives for `te`; null outside entries.
zcEntry* zGetReversalLemma(zcNode* te);

/// The section a section reverses into: section 1 for section 0, section 0 for any other; null
/// when the document has fewer than two sections or `section` is not one of them.
zcLanguage* zGetReversalTargetSection(zcDocument* doc, zcLanguage* section);

/// The usable TE fields of a section: its descriptors whose element (and attribute, when not 0)
/// the structure has; when none is usable, element 8 with its text if that element exists and
/// allows text; else nothing.
std::vector<zcAttributeDesc> zUsableTEFields(zcDocument* doc, zcLanguage* section);
