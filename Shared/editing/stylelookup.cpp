/*
 * Looks up the colour and font that apply to an element or attribute, and switches the visibility
 * of items in the document's current output order. Lookups try the most specific style first and
 * fall back to broader ones, with an empty string meaning "not set" between the steps. Visibility
 * changes walk the order's items first and announce the result once at the end.
 */
#include "Shared/editing/stylelookup.h"

#include <functional>

#include "Shared/editing/structure.h"
#include "Shared/fonts/fontcheck.h"
#include "quendle/model/announce.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/encoding.h"

namespace {

constexpr int kUTF8Encoding = zENCODING_UTF8;

zcStyle* FindStyle(zcStyles* styles, int elemID, int attrID)
{
    zcDocument* doc = zApp()->GetCurrentDoc();
    // IDs are resolved through the current document's definition, so the styles passed in should
    // belong to that document.
    if (!doc || !styles || !doc->GetDTD()) return nullptr;
    zcElement* elem = doc->GetDTD()->GetElementByID((moID)elemID);
    if (!elem) return nullptr;
    // A negative attribute ID asks for the element's own style.
    if (attrID < 0) return styles->FindElementStyle(elem);
    zcAttribute* attr = elem->FindAttributeByID((moID)attrID);
    return attr ? styles->FindAttributeStyle(elem, attr) : nullptr;
}

void ForEachItem(zcDocument* doc, const std::function<void(zcElementOrderItems&)>& fn, zcElement* only)
{
    zcOrder* order = doc->GetCurrentOrder();
    if (!order) return;
    for (unsigned i = 0; i < order->GetNumElements(); ++i) {
        zcElementOrderItems* items = order->GetOrderElementByIndex(i);
        // A null filter visits the items of every element in the order.
        if (items && (!only || items->GetElement() == only)) fn(*items);
    }
}

void Announce(zcDocument* doc, void* sender)
{
    zStyleSetsChanged(doc, true, false);
    // Without a sender, only the style set change is announced.
    if (sender) Evt_OutputOrderChanged.Trigger(sender, nullptr);
}

void SetElementItems(zcDocument* doc, zcElement* parent, zcElement* elem, bool toggle, bool visible)
{
    ForEachItem(doc, [&](zcElementOrderItems& items) {
        for (unsigned k = 0; k < items.GetNumOrderItems(); ++k) {
            zcOrderItem* item = items.GetOrderItem(k);
            if (item->GetType() != ORDER_ELEMENT || static_cast<zcOrderElement*>(item)->GetElement() != elem) continue;
            // Each item is flipped by itself: one visible and one hidden item become hidden and
            // visible, not alike.
            item->SetVisible(toggle ? !item->IsVisible() : visible);
        }
    }, parent);
}

}  // namespace

std::string GetStyleColourHelper(zcStyles* styles, int elemID, int attrID, bool foreground)
{
    zcStyle* style = FindStyle(styles, elemID, attrID);
    if (!style) return std::string();
    const std::wstring& colour = foreground ? style->sColourF : style->sColourB;
    // Only a six-character value counts as a colour; anything else is treated as unset, so the
    // caller goes on to its next fallback.
    if (colour.size() != 6) return std::string();
    return moWCToMB(colour, kUTF8Encoding);
}

std::string GetStyleColour(zcStyles* styles, int elemID, int attrID, const std::string& defaultColour, bool foreground)
{
    if (!styles) return std::string();
    std::string colour = GetStyleColourHelper(styles, elemID, attrID, foreground);
    if (colour.empty() && attrID >= 0) colour = GetStyleColourHelper(styles, elemID, -1, foreground);
    int current = elemID;
    // Climbs through the first listed parent of each element. The limit of 10 steps ends the climb
    // in a recursive definition: an element whose first parent is itself would otherwise repeat
    // forever.
    for (int i = 0; colour.empty() && i < 10; ++i) {
        int parent = GetParentID((moID)current);
        if (parent < 0) break;
        current = parent;
        colour = GetStyleColourHelper(styles, current, attrID, foreground);
    }
    if (colour.empty() && current != (int)ELEMID_ENTRY) colour = GetStyleColourHelper(styles, ELEMID_ENTRY, -1, foreground);
    return colour.empty() ? defaultColour : colour;
}

std::string GetStyleFontHelper(zcStyles* styles, int elemID, int attrID)
{
    zcStyle* style = FindStyle(styles, elemID, attrID);
    // A font that fails the existence check counts as unset, so a broader style can still supply
    // one.
    if (!style || style->sFont.empty() || !moFontExists(style->sFont)) return std::string();
    return moWCToMB(style->sFont, kUTF8Encoding);
}

std::string GetStyleFont(zcStyles* styles, int elemID, int attrID)
{
    std::string font = GetStyleFontHelper(styles, elemID, attrID);
    // Fonts go from the attribute to its element and then straight to the entry element, without
    // the climb through parents used for colours.
    if (font.empty() && attrID >= 0) font = GetStyleFontHelper(styles, elemID, -1);
    if (font.empty() && elemID != (int)ELEMID_ENTRY) font = GetStyleFontHelper(styles, ELEMID_ENTRY, -1);
    return font.empty() ? "Arial" : font;
}

void zSetAttributeStyleVisibility(zcElement* elem, zcAttribute* attr, zcDocument* doc, bool visible, void* sender)
{
    if (!doc || !doc->GetCurrentOrder() || !elem) return;
    ForEachItem(doc, [&](zcElementOrderItems& items) {
        for (unsigned k = 0; k < items.GetNumOrderItems(); ++k) {
            zcOrderItem* item = items.GetOrderItem(k);
            // Items of other types are skipped before the cast, which is valid only for attribute
            // items.
            if (item->GetType() == ORDER_ATTRIBUTE && static_cast<zcOrderAttribute*>(item)->GetAttribute() == attr)
                item->SetVisible(visible);
        }
    }, elem);
    Announce(doc, sender);
}

void zSetElementStyleVisibility(zcElement* parent, zcElement* elem, zcDocument* doc, bool visible, void* sender)
{
    if (!doc || !doc->GetCurrentOrder() || !parent) return;
    // Changes the element only where it is listed under this parent; its items under other parents
    // keep their state.
    SetElementItems(doc, parent, elem, false, visible);
    Announce(doc, sender);
}

void zSetElementStyleVisibility(zcElement* elem, zcDocument* doc, bool visible, void* sender)
{
    if (!doc || !doc->GetCurrentOrder()) return;
    // The null parent applies the change wherever the element is listed.
    SetElementItems(doc, nullptr, elem, false, visible);
    Announce(doc, sender);
}

void zToggleElementStyleVisibility(zcElement* elem, zcDocument* doc, void* sender)
{
    if (!doc || !doc->GetCurrentOrder()) return;
    // The last argument is ignored when toggling.
    SetElementItems(doc, nullptr, elem, true, false);
    Announce(doc, sender);
}
