/*
 * Turns documents, node references, element types and attribute types into text and back. Writers
 * get the document's handle text first and append a colon and the object's ID. Readers work in the
 * opposite order: they split at the colon and check the ID's form, and only a well-formed text
 * reaches the handle map. The readers of nodes, elements and attributes hold the map's lock over
 * both the document lookup and the lookup inside it, and release it on return.
 */
#include "quendle/model/noderef.h"

#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/runtime/handles.h"
#include "quendle/text/strings.h"

#include <algorithm>
#include <cstdint>

std::wstring zDocumentToHandleText(zcDocument* doc)
{
    if (!doc)
        return std::wstring();
    return zHandleToString(zGetHandleMap().Add(doc, zDOCUMENT_TYPETAG));
}

zcDocument* zDocumentFromHandleText(const std::wstring& text)
{
    return static_cast<zcDocument*>(zGetHandleMap().FindByText(text, zDOCUMENT_TYPETAG));
}

std::wstring zNodeToReference(const zcNode* node)
{
    zcDocument* doc = node ? zGetNodeDoc(node) : nullptr;
    // ID 0 gets no reference because ParseID refuses 0, so such a text could not be read back.
    if (!doc || node->GetID() == 0)
        return std::wstring();
    return zDocumentToHandleText(doc) + L":" + std::to_wstring(node->GetID());
}

namespace {

/// A positive 32-bit ID written as decimal digits only (no sign, blanks or leading text).
bool ParseID(const std::wstring& digits, moID& id)
{
    int64_t value = 0;
    // Ten digits are enough for the largest ID, 4294967295. A text such as "9999999999" passes the
    // length test, fits the 64-bit value and is then refused by the range test.
    if (digits.empty() || digits.size() > 10 ||
        !std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }) ||
        !zParseInt64(digits, value) || value <= 0 || value > 0xFFFFFFFFll)
        return false;
    id = static_cast<moID>(value);
    return true;
}

/// Splits "<document handle>:<rest>"; false without the colon.
bool SplitReference(const std::wstring& text, std::wstring& doc, std::wstring& rest)
{
    // Only the first colon splits; a later one stays in `rest` and fails the digit check.
    const size_t colon = text.find(L':');
    if (colon == std::wstring::npos)
        return false;
    doc = text.substr(0, colon);
    rest = text.substr(colon + 1);
    return true;
}

}  // namespace

zcNode* zNodeFromReference(const std::wstring& text)
{
    std::wstring docText, rest;
    moID id = 0;
    if (!SplitReference(text, docText, rest) || !ParseID(rest, id))
        return nullptr;
    // The map's lock keeps the document registered while its index is asked.
    zcHandleMapLocker lock(zGetHandleMap());
    zcDocument* doc = zDocumentFromHandleText(docText);
    return doc ? doc->FindNodeByID(id) : nullptr;
}

std::wstring zElementToReference(zcDocument* doc, const zcElement* elem)
{
    // Comparing the pointer found by ID, not just the ID, rejects an element of another structure
    // that happens to have the same ID.
    if (!doc || !elem || !doc->GetDTD() || doc->GetDTD()->GetElementByID(elem->GetID()) != elem)
        return std::wstring();
    return zDocumentToHandleText(doc) + L":e" + std::to_wstring(elem->GetID());
}

zcElement* zElementFromReference(const std::wstring& text)
{
    std::wstring docText, rest;
    moID id = 0;
    if (!SplitReference(text, docText, rest) || rest.size() < 2 || rest[0] != L'e' || !ParseID(rest.substr(1), id))
        return nullptr;
    zcHandleMapLocker lock(zGetHandleMap());
    zcDocument* doc = zDocumentFromHandleText(docText);
    return doc && doc->GetDTD() ? doc->GetDTD()->GetElementByID(id) : nullptr;
}

std::wstring zAttributeToReference(zcDocument* doc, const zcAttribute* attr)
{
    const zcElement* owner = attr ? attr->GetOwnerElement() : nullptr;
    // Called for its checks only: an empty result covers a null document, a null owner and an
    // owner outside this document's structure, so `owner` can be used after the test.
    const std::wstring elem = zElementToReference(doc, owner);
    if (elem.empty() || owner->FindAttributeByID(attr->GetID()) != attr)
        return std::wstring();
    return zDocumentToHandleText(doc) + L":a" + std::to_wstring(owner->GetID()) + L"." + std::to_wstring(attr->GetID());
}

zcAttribute* zAttributeFromReference(const std::wstring& text)
{
    std::wstring docText, rest;
    if (!SplitReference(text, docText, rest) || rest.size() < 2 || rest[0] != L'a')
        return nullptr;
    const size_t dot = rest.find(L'.');
    moID elemID = 0, attrID = 0;
    // For "a5.100" the dot is at 2, giving "5" and "100". The leading 'a' puts the dot at 1 or
    // later, so `dot - 1` cannot wrap; "a.100" yields an empty element ID, which ParseID refuses.
    if (dot == std::wstring::npos || !ParseID(rest.substr(1, dot - 1), elemID) || !ParseID(rest.substr(dot + 1), attrID))
        return nullptr;
    zcHandleMapLocker lock(zGetHandleMap());
    zcDocument* doc = zDocumentFromHandleText(docText);
    zcElement* elem = doc && doc->GetDTD() ? doc->GetDTD()->GetElementByID(elemID) : nullptr;
    return elem ? elem->FindAttributeByID(attrID) : nullptr;
}
