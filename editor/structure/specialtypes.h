#pragma once
// The special types as the structure dialog's Special types tab and the XRef boxes of its
// Structure tab show and change them: which fields play the role of translation equivalent,
// frequency, sense, display term, notes (per section), termbase language and term, lemma sign,
// cross-reference target and display (per document).
//
// A change refuses, doing nothing, while zMayEditStructure is false (no structure right, the
// reader). It holds the write lock for itself, brings the specials up to date
// (zcDocument::UpdateSpecialsBlock), announces zDTDStructureHasChanged and then triggers
// Evt_SpecialFieldsChanged (sender: the caller's `sender`).
#include <string>
#include <vector>

#include "quendle/model/modeldefs.h"

class zcAttribute;
class zcDocument;
class zcDTD;
class zcElement;

/// One row of the types list: its caption and the type number.
struct zsSpecialTypeRow
{
    std::wstring sCaption;
    int nType;
};
/// The types offered for the document: the five per-section types; the termbase language and
/// term in a termbase; the lemma sign when the document has that special type.
std::vector<zsSpecialTypeRow> zSpecialTypeRows(zcDocument* doc);

/// The section choice's texts: "%d. %s" with the 1-based number and the section's name, "-" for
/// a section without one.
std::vector<std::wstring> zSpecialTypeSectionTexts(zcDocument* doc);

/// One offered field: an element (null attribute) or an attribute, with its label.
struct zsSpecialField
{
    zcElement* pElement = nullptr;
    zcAttribute* pAttribute = nullptr;
    std::wstring sLabel;  ///< "Element" or "Element::Attribute", every "&" doubled
};
/// The fields offered for `type`: from the DTD's third element on, in DTD order, each element
/// (types 0, 2, 3, 4, 100) followed by its attributes (types 0, 1, 3, 4, 101, 200). None for an
/// unknown type.
std::vector<zsSpecialField> zSpecialTypeFields(zcDTD* dtd, int type);

/// Whether the field (attribute null: the element itself) has the role `type` in section
/// `section` (per-section types) or in the document.
bool zIsSpecialFieldSelected(zcDocument* doc, int section, int type, const zcElement* elem, const zcAttribute* attr);
/// Gives the field the role or takes it away. Frequency holds one field: ticking one replaces
/// the previous, unticking leaves none. Document types change only when the document has them,
/// except the cross-reference target and display (5, 6), which are created when missing.
bool zSetSpecialField(zcDocument* doc, int section, int type, const zcElement* elem, const zcAttribute* attr,
                      bool on, void* sender);
