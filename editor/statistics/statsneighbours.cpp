/*
 * Counts which node types stand above, below and beside each other in a document tree, and which
 * entity references its text holds. Recursive walkers fill maps passed in by reference, while the
 * public functions hold one read lock around the whole walk. Parents and child/parent pairs that
 * the DTD allows but the walk didn't meet get a count of 0. Counts are added to what the maps
 * already hold, so fresh figures need empty maps.
 */
#include "editor/statistics/statsneighbours.h"

#include "quendle/base/assert.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/text/regex.h"

namespace
{

// Treats a node in two roles: as an instance of elem (parent and children) and as the parent of
// instances (siblings). Siblings are counted from the parent, where positions are known, so the
// start node gets no sibling counts of its own.
void WalkDetails(zcNode* node, zcElement* elem, zsElementDetails& d)
{
    const int n = node->GetNumChildren();
    if (node->GetElement() == elem) {
        zcNode* parent = node->GetParent();
        // An instance without a parent is counted under the null key.
        ++d.m_Parents[parent ? parent->GetElement() : nullptr];
        std::set<zcElement*> set;
        for (zcNode* child : node->GetChildren()) {
            ++d.m_Children[child->GetElement()];
            set.insert(child->GetElement());
        }
        // The set drops order and repeats: children a, b, a and children b, a count as the same
        // set. An instance without children counts under the empty set.
        ++d.m_ChildSets[set];
    }
    bool hasE = false;
    for (int c = 0; c < n; ++c) {
        if (node->GetChild(c)->GetElement() != elem)
            continue;
        hasE = true;
        // Among children x, e, e, y the first e has left x, right e and second right y; the second
        // e has left e, right y and no second right. A first child counts a null left neighbour,
        // while a last child adds nothing on the right.
        ++d.m_LeftSiblings[zcNodeTypeDescriptor(c > 0 ? node->GetChild(c - 1) : nullptr)];
        if (c < n - 1)
            ++d.m_RightSiblings[zcNodeTypeDescriptor(node->GetChild(c + 1))];
        if (c < n - 2)
            ++d.m_RightSiblings2[zcNodeTypeDescriptor(node->GetChild(c + 2))];
    }
    for (zcNode* child : node->GetChildren()) {
        // This needs hasE from the finished loop above. A sibling counts once, not once per
        // instance beside it: x, e, e, y gives x 1 and y 1.
        if (hasE && child->GetElement() != elem)
            ++d.m_Siblings[child->GetElement()];
        WalkDetails(child, elem, d);
    }
}

void WalkChildParent(zcNode* node, zcNode* parent, int column, zsChildParentCounts& counts)
{
    ++counts[zcNodeTypeDescriptor(node)][zcNodeTypeDescriptor(parent)][column];
    for (zcNode* child : node->GetChildren())
        WalkChildParent(child, node, column, counts);
}

void CountEntities(const std::wstring& text, zsEntityCensus& census)
{
    // At least one character must stand between "&" and ";", and no space: "&alpha;" is counted as
    // "alpha", "R & D;" not at all.
    static const zcRegEx pattern(L"&[^&; ]+;");
    if (text.find(L'&') == std::wstring::npos)
        return;
    for (const zcMatch& m : pattern.SearchAll(text)) {
        const std::wstring whole = m.GetText();
        if (whole.size() >= 2)
            ++census[whole.substr(1, whole.size() - 2)];
    }
}

// A text attribute's plain text is its display text taken as a copy, so every type reads that.
void FindEntitiesIn(zcNode* node, zsEntityCensus& census)
{
    // Error nodes have their attributes left out, but their children are still walked below.
    if (node->IsClass(NODE_TEXTNODE))
        CountEntities(static_cast<zcText*>(node)->GetText(), census);
    else if (!node->IsClass(NODE_ERROR) && node->GetElement())
        for (unsigned i = 0; i < node->GetNumAttributes(); ++i)
            CountEntities(node->GetAttributeDeprecatedAsStringByIndex(i, L","), census);
    for (zcNode* child : node->GetChildren())
        FindEntitiesIn(child, census);
}

}  // namespace

void statsCED(zcDocument* doc, zcElement* elem, zcNode* root, zsElementDetails& details)
{
    if (ZASSERT(elem != nullptr))
        return;
    // A given root limits the counts to its subtree; the parents allowed by the DTD are added
    // below all the same.
    if (!root)
        root = doc ? doc->GetDocumentRoot() : nullptr;
    zcDocumentReadLock lock(doc ? doc : zGetNodeDoc(root));
    if (root)
        WalkDetails(root, elem, details);
    zcDTD* dtd = doc ? doc->GetDTD() : elem->GetDTD();
    zcChildRelation rel;
    // emplace leaves an existing key alone, so parents met in the walk keep their counts.
    for (unsigned i = 0; dtd && i < dtd->GetNumElements(); ++i)
        if (zcElement* p = dtd->GetElement(i); p && p->GetChildByID(elem->GetID(), rel))
            details.m_Parents.emplace(p, 0);
}

void zDoStatsCountChildParent(zcDocument* doc, zsChildParentCounts& counts)
{
    if (!doc)
        return;
    zcDocumentReadLock lock(doc);
    const int sections = doc->GetNumSections();
    auto zero = [&](const zcNodeTypeDescriptor& child, const zcNodeTypeDescriptor& parent) {
        // Three sections give columns 0, 1 and 2 plus column 3 for the whole document; a single
        // section gives just column 1.
        std::map<int, int>& columns = counts[child][parent];
        if (sections > 1)
            for (int s = 0; s < sections; ++s)
                columns.emplace(s, 0);
        columns.emplace(sections, 0);
    };
    zcDTD* dtd = doc->GetDTD();
    for (unsigned i = 0; dtd && i < dtd->GetNumElements(); ++i) {
        zcElement* p = dtd->GetElement(i);
        if (!p)
            continue;
        const zcNodeTypeDescriptor parent(p->GetClass(), p);
        for (unsigned k = 0; k < p->GetNumChildren(); ++k)
            if (zcElement* child = p->GetChildElement(k))
                zero(zcNodeTypeDescriptor(child->GetClass(), child), parent);
        if (p->AllowsPCDATA())
            zero(zcNodeTypeDescriptor(NODE_TEXTNODE, nullptr), parent);
    }
    // Pairs the DTD doesn't declare get no zero columns, so they have only those in which they
    // occurred.
    if (sections >= 2)
        for (int s = 0; s < sections; ++s)
            if (zcNode* section = doc->GetSection((unsigned)s))
                WalkChildParent(section, section->GetParent(), s, counts);
    // The total comes from its own walk, not from adding the sections, so the root and nodes
    // outside the sections count too.
    if (zcNode* root = doc->GetDocumentRoot())
        WalkChildParent(root, nullptr, sections, counts);
}

void zFindEntities(zcNode* node, zsEntityCensus& census)
{
    if (!node)
        return;
    // Locking here instead of in the recursive helper lets one lock span the whole subtree.
    zcDocumentReadLock lock(zGetNodeDoc(node));
    FindEntitiesIn(node, census);
}
