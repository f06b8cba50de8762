/*
 * Brings the item lists of output orders into line with the structure definition. SyncOne fits the
 * permitted children into the places child items already hold, while ResetOne rebuilds the list in
 * structure order. Both build a fresh list while the old one is still readable, carry visibility
 * over by occurrence, and compare descriptions from before and after to tell whether anything
 * changed. ForOrders runs either of them on one given order or on the order of each style set.
 * Nothing here marks a style set as changed.
 */
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/styles.h"

namespace {

// A comparable description of an item list: (kind, pointer, visible).
std::vector<std::tuple<int, const void*, bool>> Describe(const zcElementOrderItems& items)
{
    std::vector<std::tuple<int, const void*, bool>> out;
    for (unsigned i = 0; i < items.GetNumOrderItems(); ++i) {
        const zcOrderItem* it = items.GetOrderItem(i);
        const void* p = nullptr;
        if (it->GetType() == ORDER_ELEMENT)
            p = static_cast<const zcOrderElement*>(it)->pElement;
        else if (it->GetType() == ORDER_ATTRIBUTE)
            p = static_cast<const zcOrderAttribute*>(it)->pAttribute;
        // Item addresses are left out, so replacing an item by an equal clone does not count as a
        // change.
        out.emplace_back(it->GetType(), p, it->IsVisible());
    }
    return out;
}

// The visibility of the n-th existing item of a kind and target (true when absent).
bool VisibleOf(const zcElementOrderItems& items, int kind, const void* target, int occurrence)
{
    // Only items of the same kind and target are counted. With X shown, Y, X hidden, occurrence 2
    // of X gives false, and occurrence 3 gives true, the default for a new item.
    int seen = 0;
    for (unsigned i = 0; i < items.GetNumOrderItems(); ++i) {
        const zcOrderItem* it = items.GetOrderItem(i);
        if (it->GetType() != kind)
            continue;
        const void* p = kind == ORDER_ELEMENT ? static_cast<const void*>(static_cast<const zcOrderElement*>(it)->pElement)
                        : kind == ORDER_ATTRIBUTE ? static_cast<const void*>(static_cast<const zcOrderAttribute*>(it)->pAttribute)
                                                  : nullptr;
        if (p == target && ++seen == occurrence)
            return it->IsVisible();
    }
    return true;
}

// Walks the old list slot by slot: a child slot takes the next wanted child, anything else is
// cloned in place. Old items @a X Y text with permitted children Y Z X become @a Y Z text X.
bool SyncOne(zcElement* elem, zcOrder* order)
{
    zcElementOrderItems* items = order->EnsureOrderElement(elem);
    if (!items)
        return false;
    const auto before = Describe(*items);

    std::vector<zcOrderItem*> children;  // the wanted child items, in relation order
    std::map<const zcElement*, int> occurrences;
    for (unsigned c = 0; c < elem->GetNumChildren(); ++c) {
        zcElement* child = elem->GetChildElement(c);
        if (!child)
            continue;
        auto* item = new zcOrderElement(child);
        // Incrementing first makes the occurrence 1-based. This reads the old items, so it has to
        // happen before SetItemsArray destroys them.
        item->bVisible = VisibleOf(*items, ORDER_ELEMENT, child, ++occurrences[child]);
        children.push_back(item);
    }
    std::vector<zcOrderItem*> result;
    size_t next = 0;
    for (unsigned i = 0; i < items->GetNumOrderItems(); ++i) {
        const zcOrderItem* it = items->GetOrderItem(i);
        if (it->GetType() == ORDER_ELEMENT) {
            // When fewer children are permitted than there are child slots, the surplus slots
            // disappear.
            if (next < children.size())
                result.push_back(children[next++]);
        } else {
            result.push_back(it->Clone());
        }
    }
    // Children beyond the number of old slots go to the end, after any attribute or text items
    // there.
    while (next < children.size())
        result.push_back(children[next++]);
    items->SetItemsArray(result);
    return Describe(*items) != before;
}

bool ResetOne(zcElement* elem, zcOrder* order)
{
    zcElementOrderItems* items = order->EnsureOrderElement(elem);
    if (!items)
        return false;
    const auto before = Describe(*items);
    // Old positions are ignored here, and only visibility survives. Repeated items for one
    // attribute or for the text shrink to one, with the visibility of the first.
    std::vector<zcOrderItem*> result;
    for (unsigned a = 0; a < elem->GetNumAttributes(); ++a) {
        zcAttribute* attr = elem->GetAttribute(a);
        auto* item = new zcOrderAttribute(attr);
        item->bVisible = VisibleOf(*items, ORDER_ATTRIBUTE, attr, 1);
        result.push_back(item);
    }
    if (elem->AllowsPCDATA()) {
        auto* item = new zcOrderPCDATA();
        item->bVisible = VisibleOf(*items, ORDER_PCDATA, nullptr, 1);
        result.push_back(item);
    }
    std::map<const zcElement*, int> occurrences;
    for (unsigned c = 0; c < elem->GetNumChildren(); ++c)
        if (zcElement* child = elem->GetChildElement(c)) {
            auto* item = new zcOrderElement(child);
            item->bVisible = VisibleOf(*items, ORDER_ELEMENT, child, ++occurrences[child]);
            result.push_back(item);
        }
    items->SetItemsArray(result);
    return Describe(*items) != before;
}

template <typename Fn>
bool ForOrders(zcDocument* doc, zcElement* elem, zcOrder* order, Fn fn)
{
    if (!elem)
        return false;
    // With an explicit order `doc` is not used, so it may be null.
    if (order)
        return fn(elem, order);
    bool changed = false;
    // The |= always evaluates the call, so the remaining style sets are still processed after one
    // has changed.
    for (unsigned i = 0; doc && i < doc->GetNumStyleSets(); ++i)
        if (zcStyles* set = doc->GetStyleSet(i); set && set->GetOrder())
            changed |= fn(elem, set->GetOrder());
    return changed;
}

}  // namespace

bool zSyncStyleOrderWithElementChildOrder(zcDocument* doc, zcElement* elem, zcOrder* order)
{
    return ForOrders(doc, elem, order, SyncOne);
}

bool zSetStyleOrderToDTDOrder(zcDocument* doc, zcElement* elem, zcOrder* order)
{
    return ForOrders(doc, elem, order, ResetOne);
}

void zSetStyleOrderToDTDOrder(zcStyles* styles, zcDTD* dtd)
{
    zcOrder* order = styles ? styles->GetOrder() : nullptr;
    for (unsigned i = 0; order && dtd && i < dtd->GetNumElements(); ++i)
        if (zcElement* elem = dtd->GetElement(i))
            zSetStyleOrderToDTDOrder(nullptr, elem, order);
}
