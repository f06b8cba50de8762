/*
 * Holds output orders at two levels: a zcOrder keeps one list per element type, and each list owns
 * its items through unique_ptr. Finders return positions or raw pointers into that storage, so a
 * position goes stale after a removal or move, and a pointer once its item or list is gone. Items
 * refer to element types and attributes without owning them and are matched by pointer, except in
 * the two finders that take an ID. Those two dereference the pointers, so a deleted attribute or
 * element type must have left the order before they run.
 */
#include "quendle/model/outputorder.h"

#include <algorithm>

#include "quendle/model/dtd.h"

// --- zcElementOrderItems ------------------------------------------------------------------

zcElementOrderItems::zcElementOrderItems(const zcElementOrderItems& other) : pElement(other.pElement)
{
    // Clone keeps each item's dynamic type and visibility. The copies still point at the same
    // element types and attributes.
    for (const auto& it : other.m_apItems)
        m_apItems.emplace_back(it->Clone());
}

zcElementOrderItems& zcElementOrderItems::operator=(const zcElementOrderItems& other)
{
    if (this != &other) {
        // The copy is complete before anything here changes, so an exception while cloning leaves
        // this list as it was. The old items die with the temporary, and pointers to them become
        // invalid.
        zcElementOrderItems copy(other);
        pElement = copy.pElement;
        m_apItems.swap(copy.m_apItems);
    }
    return *this;
}

zcOrderItem* zcElementOrderItems::GetOrderItem(unsigned pos) const
{
    return pos < m_apItems.size() ? m_apItems[pos].get() : nullptr;
}

zcOrderItem* zcElementOrderItems::GetElementItem(int pos) const
{
    return pos < 0 ? nullptr : GetOrderItem(unsigned(pos));
}

void zcElementOrderItems::AddOrderItem(zcOrderItem* item)
{
    // From here on the list owns the item, so the caller must not delete it or add it to a second
    // list.
    if (item)
        m_apItems.emplace_back(item);
}

void zcElementOrderItems::RemoveOrderItem(unsigned pos)
{
    if (pos < m_apItems.size())
        m_apItems.erase(m_apItems.begin() + pos);
}

void zcElementOrderItems::SwopItems(unsigned a, unsigned b)
{
    if (a < m_apItems.size() && b < m_apItems.size())
        std::swap(m_apItems[a], m_apItems[b]);
}

void zcElementOrderItems::MoveItemToEnd(unsigned pos)
{
    // Rotating the range from `pos` keeps the order of the others: A B C D with pos 1 becomes A C
    // D B.
    if (pos < m_apItems.size())
        std::rotate(m_apItems.begin() + pos, m_apItems.begin() + pos + 1, m_apItems.end());
}

int zcElementOrderItems::FindIndexPCDATA() const
{
    for (size_t i = 0; i < m_apItems.size(); ++i)
        if (m_apItems[i]->GetType() == ORDER_PCDATA)
            return int(i);
    return -1;
}

int zcElementOrderItems::FindIndexAttribute(unsigned attrID) const
{
    for (size_t i = 0; i < m_apItems.size(); ++i)
        if (m_apItems[i]->GetType() == ORDER_ATTRIBUTE) {
            // The type test above is what makes this static_cast valid. An item without an
            // attribute is passed over.
            const zcAttribute* a = static_cast<const zcOrderAttribute*>(m_apItems[i].get())->pAttribute;
            if (a && a->GetID() == attrID)
                return int(i);
        }
    return -1;
}

int zcElementOrderItems::FindIndexElement(unsigned elemID) const
{
    for (size_t i = 0; i < m_apItems.size(); ++i)
        if (m_apItems[i]->GetType() == ORDER_ELEMENT) {
            const zcElement* e = static_cast<const zcOrderElement*>(m_apItems[i].get())->pElement;
            if (e && e->GetID() == elemID)
                return int(i);
        }
    return -1;
}

int zcElementOrderItems::FindIndexChild(const zcElement* elem, int occurrence) const
{
    // One pass serves both uses, because `found` keeps the latest match. For items X Y X,
    // occurrence 1 gives position 0, occurrences 2 and 0 both give 2, and occurrence 3 gives -1.
    int found = -1, seen = 0;
    for (size_t i = 0; i < m_apItems.size(); ++i)
        if (m_apItems[i]->GetType() == ORDER_ELEMENT &&
            static_cast<const zcOrderElement*>(m_apItems[i].get())->pElement == elem) {
            found = int(i);
            if (++seen == occurrence)
                return found;
        }
    return occurrence <= 0 ? found : -1;
}

int zcElementOrderItems::FindIndexAttributePtr(const zcAttribute* attr) const
{
    for (size_t i = 0; i < m_apItems.size(); ++i)
        if (m_apItems[i]->GetType() == ORDER_ATTRIBUTE &&
            static_cast<const zcOrderAttribute*>(m_apItems[i].get())->pAttribute == attr)
            return int(i);
    return -1;
}

std::vector<zcOrderItem*> zcElementOrderItems::GetItemsArrayCopy() const
{
    std::vector<zcOrderItem*> out;
    out.reserve(m_apItems.size());
    for (const auto& it : m_apItems)
        out.push_back(it->Clone());
    return out;
}

void zcElementOrderItems::SetItemsArray(const std::vector<zcOrderItem*>& items)
{
    // The new list is built aside and swapped in, and the old items are destroyed when `fresh`
    // goes out of scope. Pass only new items or clones, because an item this list already owns
    // would be destroyed with the old ones.
    std::vector<std::unique_ptr<zcOrderItem>> fresh;
    fresh.reserve(items.size());
    // Null and repeated pointers are skipped, since two unique_ptrs on one item would delete it
    // twice: {p, null, p} yields one item.
    for (zcOrderItem* it : items)
        if (it && std::none_of(fresh.begin(), fresh.end(), [it](const auto& p) { return p.get() == it; }))
            fresh.emplace_back(it);
    m_apItems.swap(fresh);
}

// --- zcOrder ---------------------------------------------------------------------------------

zcOrder::zcOrder(const zcOrder& other)
{
    for (const auto& e : other.m_aElements)
        m_aElements.push_back(std::make_unique<zcElementOrderItems>(*e));
}

zcOrder& zcOrder::operator=(const zcOrder& other)
{
    if (this != &other) {
        zcOrder copy(other);
        m_aElements.swap(copy.m_aElements);
    }
    return *this;
}

void zcOrder::Destroy()
{
    m_aElements.clear();
}

void zcOrder::Init(zcDTD* dtd)
{
    // The old lists go before the null test, so a null `dtd` leaves an empty order.
    Destroy();
    if (!dtd)
        return;
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
        zcElement* e = dtd->GetElement(i);
        if (!e)
            continue;
        zcElementOrderItems* items = EnsureOrderElement(e);
        for (unsigned a = 0; a < e->GetNumAttributes(); ++a)
            items->AddOrderItem(new zcOrderAttribute(e->GetAttribute(a)));
        if (e->AllowsPCDATA())
            items->AddOrderItem(new zcOrderPCDATA());
        // A child type that occurs twice among the permitted children gets two items, which
        // FindIndexChild tells apart by occurrence.
        for (unsigned c = 0; c < e->GetNumChildren(); ++c)
            if (zcElement* child = e->GetChildElement(c))
                items->AddOrderItem(new zcOrderElement(child));
    }
}

zcElementOrderItems* zcOrder::GetOrderElement(const zcElement* elem) const
{
    for (const auto& e : m_aElements)
        if (e->pElement == elem)
            return e.get();
    return nullptr;
}

zcElementOrderItems* zcOrder::GetOrderElementByIndex(unsigned i) const
{
    return i < m_aElements.size() ? m_aElements[i].get() : nullptr;
}

zcElementOrderItems* zcOrder::EnsureOrderElement(zcElement* elem)
{
    if (!elem)
        return nullptr;
    // Reusing an existing list keeps one list per element type, which matters because
    // GetOrderElement returns only the first match.
    if (zcElementOrderItems* e = GetOrderElement(elem))
        return e;
    // Lists live on the heap, so pointers to earlier ones survive when the vector grows.
    m_aElements.push_back(std::make_unique<zcElementOrderItems>(elem));
    return m_aElements.back().get();
}

zcOrderItem* zcOrder::AddElementOrderPCDATA(zcElement* elem, bool visible)
{
    zcElementOrderItems* items = EnsureOrderElement(elem);
    if (!items)
        return nullptr;
    auto* item = new zcOrderPCDATA();
    item->bVisible = visible;
    items->AddOrderItem(item);
    return item;
}

zcOrderItem* zcOrder::AddElementOrderChild(zcElement* parent, zcElement* child, bool visible)
{
    zcElementOrderItems* items = EnsureOrderElement(parent);
    if (!items || !child)
        return nullptr;
    auto* item = new zcOrderElement(child);
    item->bVisible = visible;
    items->AddOrderItem(item);
    return item;
}

zcOrderItem* zcOrder::AddElementOrderAttribute(zcElement* elem, zcAttribute* attr, bool visible)
{
    zcElementOrderItems* items = EnsureOrderElement(elem);
    if (!items || !attr)
        return nullptr;
    auto* item = new zcOrderAttribute(attr);
    item->bVisible = visible;
    items->AddOrderItem(item);
    return item;
}

void zcOrder::RemoveElementOrderPCDATA(zcElement* elem)
{
    if (zcElementOrderItems* items = GetOrderElement(elem)) {
        int i;
        // An element can have several text items, as adding does not look for an existing one. The
        // search restarts each time because a removal shifts the later positions.
        while ((i = items->FindIndexPCDATA()) >= 0)
            items->RemoveOrderItem(unsigned(i));
    }
}

void zcOrder::RemoveElementOrderChild(zcElement* parent, zcElement* child, int occurrence)
{
    if (zcElementOrderItems* items = GetOrderElement(parent)) {
        int i = items->FindIndexChild(child, occurrence);
        if (i >= 0)
            items->RemoveOrderItem(unsigned(i));
    }
}

void zcOrder::RemoveOrderElement(unsigned i)
{
    if (i < m_aElements.size())
        m_aElements.erase(m_aElements.begin() + i);
}

void zcOrder::RemoveElementCompletely(const zcElement* elem)
{
    // The element's own list goes first, then the items for it in the lists of other parents. Only
    // pointers are compared, so `elem` is never dereferenced.
    std::erase_if(m_aElements, [elem](const auto& e) { return e->pElement == elem; });
    for (auto& e : m_aElements) {
        int i;
        while ((i = e->FindIndexChild(elem, 1)) >= 0)
            e->RemoveOrderItem(unsigned(i));
    }
}

void zcOrder::RemoveAttributeCompletely(const zcAttribute* attr)
{
    // Every list is searched, and the match is by pointer, so a different attribute with an equal
    // ID keeps its items.
    for (auto& e : m_aElements) {
        int i;
        while ((i = e->FindIndexAttributePtr(attr)) >= 0)
            e->RemoveOrderItem(unsigned(i));
    }
}
