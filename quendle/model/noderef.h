#pragma once
// The one text form of objects that travel in command strings, links and script arguments:
// documents by their checked handle, nodes by a reference made of their document's handle text, a
// colon and the node ID in decimal ("h00000000000000A3:1207"), element types by the document's
// handle text, ":e" and the element ID ("h00000000000000A3:e5"), attribute types by ":a", the
// element ID, "." and the attribute ID ("h00000000000000A3:a5.100"). Parsing resolves only through the
// handle map and the document's ID index, so forged, stale or malformed text yields null and text
// never becomes a pointer. A document is entered in the handle map the first time it is named and
// leaves it when it is destroyed.
#include <string>

class zcDocument;
class zcNode;

/// Handle-map type tag of documents.
inline constexpr const char* zDOCUMENT_TYPETAG = "zcDocument";

/// The document's handle text (entering the document in the handle map); "" for null.
std::wstring zDocumentToHandleText(zcDocument* doc);
/// The live document of that handle text; null for anything else.
zcDocument* zDocumentFromHandleText(const std::wstring& text);

/// The node's reference text; "" for null, for a node outside any document and for ID 0.
std::wstring zNodeToReference(const zcNode* node);
/// The node a reference names, or null when the text is not exactly that form, the document is
/// gone or holds no node of that ID.
zcNode* zNodeFromReference(const std::wstring& text);

class zcElement;
class zcAttribute;

/// The element type's reference in `doc`; "" for null arguments or an element not in its structure.
std::wstring zElementToReference(zcDocument* doc, const zcElement* elem);
/// The element type a reference names, or null (see zNodeFromReference).
zcElement* zElementFromReference(const std::wstring& text);
/// The attribute type's reference in `doc`; "" for null arguments or one without an owner element.
std::wstring zAttributeToReference(zcDocument* doc, const zcAttribute* attr);
/// The attribute type a reference names, or null.
zcAttribute* zAttributeFromReference(const std::wstring& text);
