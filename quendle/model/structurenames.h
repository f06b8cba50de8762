#pragma once
// Look-ups of a structure definition by names and of a section's special fields by IDs.
#include <vector>

#include "quendle/model/modeldefs.h"

class zcAttribute;
class zcDTD;
class zcDocument;
class zcLanguage;

/// The attribute type `attr` of the element type `elem`, both by name; null when either is missing.
zcAttribute* zFindAttributeByName(const zcDTD* dtd, const wchar_t* elem, const wchar_t* attr);
/// Whether the section names the field (element type ID, attribute type ID; 0: the element's own
/// text) among its notes fields. False for no section.
bool zIsNotesField(const zcLanguage* section, moID elemID, moID attrID);
/// The attributes the document's special type `type` selects, in its order; those whose element
/// or attribute the structure lacks are left out. Empty when the document has no such type.
std::vector<zcAttribute*> zFindSpecialAttributes(zcDocument* doc, zeSpecialType type);
