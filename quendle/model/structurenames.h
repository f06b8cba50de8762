#pragma once
// Look-ups of a structure definition by names and of a section's special fields by IDs.
#include "quendle/model/modeldefs.h"

class zcAttribute;
class zcDTD;
class zcLanguage;

/// The attribute type `attr` of the element type `elem`, both by name; null when either is missing.
zcAttribute* zFindAttributeByName(const zcDTD* dtd, const wchar_t* elem, const wchar_t* attr);
/// Whether the section names the field (element type ID, attribute type ID; 0: the element's own
/// text) among its notes fields. False for no section.
bool zIsNotesField(const zcLanguage* section, moID elemID, moID attrID);
