// Upgrading a document from the old text model, in which an element's text was the value of its
// attribute with ID 0, to the current one, in which the element allows text (ELEMENTFLAG_PCDATA)
// and holds it as a text node.
//
// Contract:
// - Every element type with an attribute of ID 0 is converted: each node of that type anywhere
//   in the document that holds a value gets the value as a new text node before its other
//   children; the attribute's value slot, its styles and its output-order items go; each output
//   order shows the element's text where it showed the attribute (with its visibility), or at
//   the end when it did not show it; the element type allows text and loses the attribute type.
// - Only a text attribute (ATTR_CDATA) can be converted. When any element type has an ID 0
//   attribute of another data type, nothing is changed and the result is false with `error`
//   naming the element type and its data type.
// - Nothing else changes: IDs, other attributes and values, special types and entries' flags stay
//   as they are (an upgraded document is written out as a whole). The structure and style sets
//   are marked changed. No node events are triggered.
// - The caller holds the document's write lock and has every entry in memory.
#pragma once

#include <string>

class zcDocument;

// True when converted (also when there was nothing to convert); `converted` (when given)
// receives the number of values that became text nodes.
bool zConvertDocumentFromOldAttrPCDATAModel(zcDocument* doc, std::wstring* error = nullptr, int* converted = nullptr);
