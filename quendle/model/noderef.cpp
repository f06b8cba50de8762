#include "quendle/model/noderef.h"

#include "quendle/model/document.h"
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
    if (!doc || node->GetID() == 0)
        return std::wstring();
    return zDocumentToHandleText(doc) + L":" + std::to_wstring(node->GetID());
}

zcNode* zNodeFromReference(const std::wstring& text)
{
    const size_t colon = text.find(L':');
    if (colon == std::wstring::npos)
        return nullptr;
    // Decimal digits only, no sign or blanks, at most the 10 digits of a 32-bit ID.
    const std::wstring digits = text.substr(colon + 1);
    if (digits.empty() || digits.size() > 10)
        return nullptr;
    int64_t id = 0;
    if (!std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }) ||
        !zParseInt64(digits, id) || id <= 0 || id > 0xFFFFFFFFll)
        return nullptr;
    // The map's lock keeps the document registered while its index is asked.
    zcHandleMapLocker lock(zGetHandleMap());
    zcDocument* doc = zDocumentFromHandleText(text.substr(0, colon));
    return doc ? doc->FindNodeByID(static_cast<moID>(id)) : nullptr;
}
