// Plain-text listings of a structure definition (what the structure dialog's copy buttons put
// on the clipboard).
#pragma once

#include <string>

class zcDTD;

// The element type names in definition order, one a line; with bAttributes each name is followed
// by its attribute type names, one a line, each after a tab. Empty for a null definition.
std::wstring zElementListText(zcDTD* dtd, bool bAttributes);

class zcElement;

// The element's attribute type names in order, one a line. Empty for a null element.
std::wstring zAttributeListText(const zcElement* elem);
// The element's permitted child element names in order, one a line. Empty for a null element.
std::wstring zAllowedChildElementsListText(const zcElement* elem);
