/*
 * Translates between the ID texts of page elements and the document's nodes. Parsing checks only
 * the form of an ID, and resolving then walks from the entry to the node and on to its attribute
 * or text child, testing at each step that the part belongs to the one before. In the other
 * direction an ID is built from a node, and the IDs present in a finished page can be collected.
 */
#include "editor/preview/pageids.h"

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/modeldefs.h"
#include "quendle/model/node.h"
#include "quendle/text/utf.h"

namespace
{
// Reads 1 to 9 digits at `pos`; moves `pos` past them.
bool ReadNumber(const std::wstring& text, size_t& pos, unsigned& value)
{
    size_t start = pos;
    unsigned v = 0;
    // Nine digits give at most 999999999, which fits a 32-bit unsigned. If a tenth follows, the
    // number is refused below rather than split. `value` is set only on success, though `pos` may
    // have moved.
    while (pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9' && pos - start < 9)
        v = v * 10 + unsigned(text[pos++] - L'0');
    if (pos == start || (pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9'))
        return false;
    value = v;
    return true;
}

bool Expect(const std::wstring& text, size_t& pos, wchar_t c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}
} // namespace

// Works on a local result and copies it to `out` only on success, so a refused ID leaves `out` as
// it was.
bool zParsePageID(const std::wstring& id, zsPageID& out)
{
    zsPageID r;
    size_t pos = 0;
    if (id.rfind(L"ri", 0) == 0) {
        pos = 2;
        unsigned n = 0;
        if (!ReadNumber(id, pos, n) || pos != id.size())
            return false;
        r.eKind = zPAGEID_ROW;
        r.nNode = n;
        out = r;
        return true;
    }
    bool sub = false;
    // The order of the prefixes matters: "el5-7" also begins with "e", so "el" has to be tried
    // first.
    if (id.rfind(L"ref", 0) == 0) {
        r.eKind = zPAGEID_REFERENCE;
        pos = 3;
    } else if (id.rfind(L"el", 0) == 0) {
        r.eKind = zPAGEID_ELEMENT_L;
        pos = 2;
    } else if (id.rfind(L"e", 0) == 0) {
        r.eKind = zPAGEID_ELEMENT;
        pos = 1;
    } else if (id.rfind(L"a", 0) == 0) {
        r.eKind = zPAGEID_ATTRIBUTE;
        pos = 1;
        sub = true;
    } else if (id.rfind(L"t", 0) == 0) {
        r.eKind = zPAGEID_TEXT;
        pos = 1;
        sub = true;
    } else {
        return false;
    }
    if (!ReadNumber(id, pos, r.nEntry) || !Expect(id, pos, L'-') || !ReadNumber(id, pos, r.nNode))
        return false;
    if (sub && (!Expect(id, pos, L'_') || !ReadNumber(id, pos, r.nSub)))
        return false;
    // Only the plain "e" form may carry the suffix: "e5-7end" is an end marker, while "el5-7end"
    // fails the length test below.
    if (r.eKind == zPAGEID_ELEMENT && id.compare(pos, std::wstring::npos, L"end") == 0) {
        r.eKind = zPAGEID_END;
        pos = id.size();
    }
    // Entry and node 0 are refused, but `nSub` may be 0: "t5-7_0" is the first child of node 7.
    if (pos != id.size() || r.nEntry == 0 || r.nNode == 0)
        return false;
    out = r;
    return true;
}

bool zResolvePageID(zcDocument* doc, zcNode* section, const zsPageID& id, zsPageTarget& out)
{
    out = zsPageTarget();
    if (!doc || !doc->GetDictionary() || id.eKind == zPAGEID_ROW || id.eKind == zPAGEID_END)
        return false;
    zcNode* found = doc->GetDictionary()->FindDescendantByID(id.nEntry);
    // The number could belong to some other node, so the find must be an entry, lie in this
    // document and be its own enclosing entry.
    if (!found || !found->IsClass(NODE_ENTRY) || zGetNodeDoc(found) != doc || zGetNodeEntry(found, true) != found)
        return false;
    auto* entry = static_cast<zcEntry*>(found);
    if (section && zGetNodeSection(entry) != section)
        return false;
    out.pEntry = entry;
    // The entry's own ID is handled apart, as the other lookup searches for nodes below the entry.
    zcNode* node = id.nNode == id.nEntry ? entry : entry->FindDescendantByID(id.nNode);
    if (!node || zGetNodeEntry(node, true) != entry)
        return false;
    out.pNode = node;
    switch (id.eKind) {
    case zPAGEID_ATTRIBUTE: {
        zcElement* elem = node->GetElement();
        zcAttribute* attr = elem ? elem->FindAttributeByID(id.nSub) : nullptr;
        if (!attr)
            return false;
        out.pAttribute = attr;
        return true;
    }
    case zPAGEID_TEXT: {
        // The index comes from the page, so it is compared with the child count before use.
        zcNode* child = id.nSub < (unsigned)node->GetNumChildren() ? node->GetChild((int)id.nSub) : nullptr;
        if (!child || !child->IsClass(NODE_TEXTNODE))
            return false;
        out.pText = child;
        return true;
    }
    case zPAGEID_REFERENCE:
        return node->IsClass(NODE_REFERENCES);
    // Both element forms end here; row and end-marker IDs were turned away at the top.
    default:
        return node->IsElementNode();
    }
}

std::wstring zPageIDOfNode(zcNode* node)
{
    zcEntry* entry = node ? zGetNodeEntry(node, true) : nullptr;
    if (!entry)
        return std::wstring();
    if (node->IsClass(NODE_TEXTNODE)) {
        zcNode* parent = node->GetParent();
        if (!parent)
            return std::wstring();
        // A text node is named by its parent and position, so the ID holds only while the siblings
        // before it stay the same. The third child of node 7 in entry 5 gives "t5-7_2".
        return L"t" + std::to_wstring(entry->GetID()) + L"-" + std::to_wstring(parent->GetID()) + L"_" +
               std::to_wstring(node->FindOurIndex());
    }
    if (node->IsElementNode())
        return (node->IsKindOfClass(NODE_REFERENCES) ? L"ref" : L"e") + std::to_wstring(entry->GetID()) + L"-" +
               std::to_wstring(node->GetID());
    return std::wstring();
}

std::set<std::wstring> zCollectPageIDs(std::string_view html)
{
    std::set<std::wstring> ids;
    // The leading blank keeps attributes such as data-id="..." from matching.
    constexpr std::string_view mark = " id=\"";
    for (size_t at = html.find(mark); at != std::string_view::npos; at = html.find(mark, at + 1)) {
        const size_t start = at + mark.size();
        const size_t end = html.find('"', start);
        // An unclosed quote ends the scan, and the IDs found so far are returned.
        if (end == std::string_view::npos)
            break;
        const std::wstring id = zFromUTF8(std::string(html.substr(start, end - start)));
        zsPageID parsed;
        if (zParsePageID(id, parsed) && parsed.eKind != zPAGEID_ROW && parsed.eKind != zPAGEID_END)
            ids.insert(id);
    }
    return ids;
}
