/*
 * Works out what a translation equivalent turns into when a dictionary entry is reversed.
 * zUsableTEFields tells which element and attribute pairs carry equivalents, and such an attribute
 * ID is what zGetReverseNodeText needs to read a node's text. The headword comes from climbing the
 * parents to the nearest entry or sub-entry. No state is kept between calls, and missing input
 * gives an empty string, an empty list or null.
 */
#include "Shared/editing/reversetext.h"

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/strings.h"

namespace
{
zcElement* Element(zcDocument* doc, moID id)
{
    return doc && doc->GetDTD() ? doc->GetDTD()->GetElementByID(id) : nullptr;
}

/// The field exists in the structure: its element, and its attribute when the ID is not 0.
bool FieldExists(zcDocument* doc, const zcAttributeDesc& d)
{
    zcElement* e = Element(doc, d.elemID);
    return e && (d.attrID == 0 || e->FindAttributeByID(d.attrID));
}

/// The entry or sub-entry that holds the node (the node itself when it is one).
zcEntry* ClosestLemmaParent(zcNode* node)
{
    // The climb starts at the node and stops at the first match, so a sub-entry wins over the main
    // entry around it.
    for (zcNode* n = node; n; n = n->GetParent())
        if (n->IsKindOfClass(NODE_ENTRY))
            return static_cast<zcEntry*>(n);
    return nullptr;
}
} // namespace

std::wstring zGetReverseNodeText(zcNode* node, moID attrID)
{
    if (!node || !node->GetElement())
        return {};
    zcElement* elem = node->GetElement();
    if (attrID) {
        zcAttribute* attr = elem->FindAttributeByID(attrID);
        return attr ? std::wstring(node->GetAttributeS(attr)) : std::wstring();
    }
    if (!elem->AllowsPCDATA())
        return {};
    // Only direct text children are joined; text inside nested elements is left out.
    std::wstring text;
    for (zcNode* child : node->GetChildren())
        if (child->IsClass(NODE_TEXTNODE))
            text += static_cast<zcText*>(child)->GetText();
    return zStrTrimmed(text);
}

zcLanguage* zGetReversalTargetSection(zcDocument* doc, zcLanguage* section)
{
    if (!doc || !section || doc->GetNumSections() < 2)
        return nullptr;
    if (doc->GetSection(0) == section)
        return doc->GetSection(1);
    // The loop proves that the section belongs to this document before section 0 is returned for
    // it.
    for (int i = 1; i < doc->GetNumSections(); ++i)
        if (doc->GetSection(static_cast<unsigned>(i)) == section)
            return doc->GetSection(0);
    return nullptr;
}

std::vector<zcAttributeDesc> zUsableTEFields(zcDocument* doc, zcLanguage* section)
{
    std::vector<zcAttributeDesc> out;
    if (section)
        for (const zcAttributeDesc& d : section->m_aTEDesc)
            if (FieldExists(doc, d))
                out.push_back(d);
    // Also reached with a null section. Attribute ID 0 makes zGetReverseNodeText read the
    // element's own text.
    if (out.empty())
        if (zcElement* te = Element(doc, ELEMID_TE); te && te->AllowsPCDATA())
            out.emplace_back(ELEMID_TE, 0);
    return out;
}

zcEntry* zGetReversalLemma(zcNode* te)
{
    return ClosestLemmaParent(te);
}

std::wstring zGetReversalHeadword(zcNode* te)
{
    zcEntry* lemma = ClosestLemmaParent(te);
    if (!lemma)
        return {};
    std::wstring text = lemma->GetLemmaSignL();
    if (lemma->IsClass(NODE_SUBENTRY) && text.find(L'~') != std::wstring::npos) {
        zcEntry* top = zGetNodeEntry(lemma, true);
        // A main sign "run" turns "~ up" into "run up". Without a separate main entry, each "~" is
        // dropped.
        const std::wstring main = top && top != lemma ? top->GetLemmaSignL() : std::wstring();
        // Built apart from the source, so a "~" inside the main sign is not expanded again.
        std::wstring expanded;
        for (wchar_t c : text)
            if (c == L'~')
                expanded += main;
            else
                expanded += c;
        text.swap(expanded);
    }
    return text;
}
