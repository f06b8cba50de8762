/*
 * Decides which text a highlight applies to and whether it has anything to draw, and builds node
 * frames from the same border fields that HasStyle reads.
 */
#include "quendle/model/highlight.h"

#include "quendle/model/dtd.h"
#include "quendle/model/node.h"

bool zsHighlight::HasStyle() const
{
    // A border needs both a positive width and a style above BORDER_HIDDEN; a width alone draws
    // nothing.
    auto side = [](const zcBorder& b) { return b.width > 0 && b.style > BORDER_HIDDEN; };
    return !style.sColourF.empty() || !style.sColourB.empty() || !style.sBeforeI.empty() ||
           !style.sAfterI.empty() || side(style.BorderT) || side(style.BorderB) || side(style.BorderL) ||
           side(style.BorderR);
}

bool zsHighlight::IsOn(const zcNode* n, const zcAttribute* a) const
{
    // A null n matches nothing, not even a highlight whose own node is null.
    if (!n || node != n)
        return false;
    if (!attr || !a)
        return !attr && !a;
    // Within one element an attribute is known by its ID, whichever descriptor object names it.
    return attr == a || attr->GetID() == a->GetID();
}

void zsHighlight::SetBorder(float width, const std::wstring& colour, int borderStyle)
{
    for (zcBorder* border : {&style.BorderT, &style.BorderB, &style.BorderL, &style.BorderR}) {
        border->SetWidth(width);
        border->SetColour(colour);
        border->SetBorderStyle(borderStyle);
    }
}

std::vector<zsHighlight> g_SearchHighlights;
bool g_bShowAllFieldsDuringFind = true;

zsHighlight zMakeNodeFrame(zcNode* node, const std::wstring& colour, int borderStyle)
{
    zsHighlight h(node, nullptr);
    h.SetBorder(1, colour, borderStyle);
    // Text and CDATA nodes keep the flag off, so their border goes on the text itself.
    h.bFrameNode = node && !node->IsKindOfClass(NODE_TEXTNODE) && !node->IsKindOfClass(NODE_CDATA);
    return h;
}
