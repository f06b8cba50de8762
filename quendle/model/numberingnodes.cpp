/*
 * Keeps automatic numbers stored in nodes equal to their positions among siblings, and turns
 * stored numbers into display text. Renumbering walks down the tree and handles each numbered
 * element type once per parent. Display takes a separate path: it finds the attribute's style,
 * picks a rule by nesting depth and formats the number through AutoNumberHelper_GetString. Display
 * uses the value stored in the node, so renumbering has to run first after a change to the tree.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/numbering.h"
#include "quendle/model/styles.h"

namespace {

bool IsAutoNumber(const zcAttribute* a)
{
    return a && a->GetDefaultType() == ATTRDEF_AUTONUMBER;
}

bool HasAutoNumber(const zcElement* e)
{
    if (!e)
        return false;
    for (unsigned i = 0; i < e->GetNumAttributes(); ++i)
        if (IsAutoNumber(e->GetAttribute(i)))
            return true;
    return false;
}

int Depth(zcNode* node)
{
    // Ancestors of other element types are passed over without ending the count, unlike in
    // zEditNumberingStyle.
    int depth = 1;
    const zcElement* e = node->GetElement();
    for (zcNode* p = node->GetParent(); p; p = p->GetParent())
        if (p->GetElement() == e)
            ++depth;
    return depth;
}

bool HasSiblingOfSameType(zcNode* node)
{
    zcNode* parent = node->GetParent();
    if (!parent)
        return false;
    for (zcNode* c : parent->GetChildren())
        if (c != node && c->GetElement() == node->GetElement())
            return true;
    return false;
}

}  // namespace

bool CalculateAutoNumberingForElement(zcNode* parent, unsigned elemID)
{
    if (!parent)
        return false;
    bool changed = false;
    int n = 0;
    for (zcNode* c : parent->GetChildren()) {
        zcElement* e = c->GetElement();
        if (!e || e->GetID() != elemID)
            continue;
        // Counts only children of this element type: among A, B, A the two A nodes get 1 and 2.
        // Every numbering attribute of one child receives the same number.
        ++n;
        for (unsigned i = 0; i < c->GetNumAttributes(); ++i) {
            const zcAttribute* a = c->GetAttributeDescriptor(int(i));
            // Writing only on a difference keeps the result honest: a second run over an unchanged
            // tree returns false and sets nothing.
            if (IsAutoNumber(a) && c->GetAttributeI(a) != n) {
                c->SetAttributeI(a, n);
                changed = true;
            }
        }
    }
    return changed;
}

bool CalculateAutoNumbering(zcNode* node)
{
    if (!node)
        return false;
    bool changed = false;
    // The element types numbered so far among the children: a few, held without the heap (this
    // runs for every node an edit touches).
    unsigned few[8];
    size_t nFew = 0;
    std::vector<unsigned> more;
    const auto done = [&](unsigned id) {
        return std::find(few, few + nFew, id) != few + nFew || std::find(more.begin(), more.end(), id) != more.end();
    };
    for (zcNode* c : node->GetChildren()) {
        zcElement* e = c->GetElement();
        // One call numbers all siblings of the type, so later children of that type are skipped
        // rather than causing the same pass again.
        if (e && HasAutoNumber(e) && !done(e->GetID())) {
            // The ninth and later distinct types go to the vector, which allocates nothing until
            // then.
            if (nFew < 8)
                few[nFew++] = e->GetID();
            else
                more.push_back(e->GetID());
            changed |= CalculateAutoNumberingForElement(node, e->GetID());
        }
    }
    // `|=` does not short-circuit, so every subtree is visited even after a change was found. The
    // recursion goes as deep as the tree.
    for (zcNode* c : node->GetChildren())
        changed |= CalculateAutoNumbering(c);
    return changed;
}

bool zFixAutoNumbering(zcNode* entryOrDictionary)
{
    return CalculateAutoNumbering(entryOrDictionary);
}

std::wstring zGetAutoNumberStringOverrideNumber(zcNode* node, const zcAttribute* attr,
                                                const zcStyleAttribute* styleAttr, int number, bool force)
{
    if (!node || !attr)
        return std::wstring();
    // Without rules the number appears even when `force` is false.
    if (!styleAttr || styleAttr->aAutoNumber.empty())
        return std::to_wstring(number);
    const int depth = Depth(node);
    const auto& rules = styleAttr->aAutoNumber;
    // Depth is at least 1 and the list is not empty, so the index is valid. Depth 3 with two rules
    // gives min(3, 2) - 1 = 1, the last rule.
    const zcAutoNumber& rule = rules[std::min(size_t(depth), rules.size()) - 1];
    const bool show = force || rule.bAlways || (rule.bBreadth && HasSiblingOfSameType(node)) ||
                      (rule.bDepth && depth >= 2);
    // `force` overrides the conditions but not the style: a hiding rule still gives "".
    return show ? AutoNumberHelper_GetString(number, rule.eStyle) : std::wstring();
}

std::wstring zGetAutoNumberString(zcNode* node, const zcAttribute* attr, const zcStyleAttribute* styleAttr,
                                  bool force, const zcStyles* styles)
{
    if (!node || !attr)
        return std::wstring();
    if (!styleAttr && styles)
        styleAttr = styles->FindAttributeStyle(node->GetElement(), attr);
    return zGetAutoNumberStringOverrideNumber(node, attr, styleAttr, node->GetAttributeI(attr), force);
}

int zEditNumberingStyle(zcNode* node, const zcAttribute* attr, const zcStyles* styles)
{
    if (!node || !attr || !styles || attr->GetType() != ATTR_NDATA || !node->GetElement())
        return 0;
    const zcStyleAttribute* style = styles->FindAttributeStyle(node->GetElement(), attr);
    if (!style || style->aAutoNumber.empty())
        return 0;
    // Counted from 0 here, so it indexes the rules directly. The count stops at an entry or at the
    // first ancestor of another element type; two matching parents in a row select the third rule,
    // or the last one.
    size_t depth = 0;
    for (zcNode* p = node->GetParent(); p && !p->IsKindOfClass(NODE_ENTRY) && p->GetElementTypeID() == node->GetElementTypeID();
         p = p->GetParent())
        ++depth;
    const zcAutoNumber& rule = style->aAutoNumber[std::min(depth, style->aAutoNumber.size() - 1)];
    // A hiding rule returns 0 too, as AUTONUMBER_HIDE is 0, so callers cannot tell it from having
    // no style.
    return rule.eStyle;
}

std::wstring zGetAutoNumbersString(zcNode* node, const zcStyles* styles, bool force)
{
    std::wstring out;
    if (!node)
        return out;
    for (unsigned i = 0; i < node->GetNumAttributes(); ++i) {
        const zcAttribute* a = node->GetAttributeDescriptor(int(i));
        if (IsAutoNumber(a))
            out += zGetAutoNumberString(node, a, nullptr, force, styles);
    }
    return out;
}

int GetSenseNumber(const zcNode* node)
{
    if (!node || !node->IsClass(NODE_SENSE) || !node->GetParent())
        return 0;
    int n = 0;
    for (zcNode* c : node->GetParent()->GetChildren()) {
        // Siblings are counted by node class, not by element ID. The node itself is counted before
        // the comparison below, so the first sense gives 1.
        if (c->IsClass(NODE_SENSE))
            ++n;
        if (c == node)
            return n;
    }
    return 0;
}
