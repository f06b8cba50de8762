#pragma once
// Output orders: for every element type, the order in which its child elements, its
// attributes and its own text are written out, each of which can be hidden. A style set
// owns one order.

#include <memory>
#include <vector>

#include "quendle/base/objectlife.h"

class zcDTD;
class zcElement;
class zcAttribute;

enum { ORDER_ELEMENT = 0, ORDER_ATTRIBUTE = 1, ORDER_PCDATA = 2 };

class zcOrderItem {
public:
    zcOrderItem() = default;
    zcOrderItem(const zcOrderItem&) = default;
    virtual ~zcOrderItem() { zNotifyObjectDestroyed(this); }
    virtual int GetType() const = 0;
    virtual zcOrderItem* Clone() const = 0;

    bool bVisible = true;
    bool IsVisible() const { return bVisible; }
    void SetVisible(bool v) { bVisible = v; }
};

class zcOrderElement : public zcOrderItem {
public:
    explicit zcOrderElement(zcElement* elem = nullptr) : pElement(elem) {}
    int GetType() const override { return ORDER_ELEMENT; }
    zcOrderItem* Clone() const override { return new zcOrderElement(*this); }
    zcElement* GetElement() const { return pElement; }

    zcElement* pElement;  // the child element type; not owned
};

class zcOrderAttribute : public zcOrderItem {
public:
    explicit zcOrderAttribute(zcAttribute* attr = nullptr) : pAttribute(attr) {}
    int GetType() const override { return ORDER_ATTRIBUTE; }
    zcOrderItem* Clone() const override { return new zcOrderAttribute(*this); }
    zcAttribute* GetAttribute() const { return pAttribute; }

    zcAttribute* pAttribute;  // not owned
};

class zcOrderPCDATA : public zcOrderItem {
public:
    int GetType() const override { return ORDER_PCDATA; }
    zcOrderItem* Clone() const override { return new zcOrderPCDATA(*this); }
};

// The items of one element type within an order; owns its items.
class zcElementOrderItems {
public:
    explicit zcElementOrderItems(zcElement* elem = nullptr) : pElement(elem) {}
    zcElementOrderItems(const zcElementOrderItems& other);             // deep copy
    zcElementOrderItems& operator=(const zcElementOrderItems& other);  // deep copy
    ~zcElementOrderItems() { zNotifyObjectDestroyed(this); }

    zcElement* pElement;  // not owned
    zcElement* GetElement() const { return pElement; }
    void SetElement(zcElement* e) { pElement = e; }

    unsigned GetNumOrderItems() const { return unsigned(m_apItems.size()); }
    // Null when out of range.
    zcOrderItem* GetOrderItem(unsigned pos) const;
    // Same, taking a signed position (negative gives null), so a Find* result can be used
    // directly.
    zcOrderItem* GetElementItem(int pos) const;
    // Takes ownership (null is ignored).
    void AddOrderItem(zcOrderItem* item);
    // Deletes the item at `pos`; out of range does nothing.
    void RemoveOrderItem(unsigned pos);
    // Exchanges two positions; out of range does nothing.
    void SwopItems(unsigned a, unsigned b);
    // Moves the item at `pos` to the end, the ones after it one place up; out of range does nothing.
    void MoveItemToEnd(unsigned pos);

    // Positions, or -1 when absent.
    int FindIndexPCDATA() const;
    int FindIndexAttribute(unsigned attrID) const;
    int FindIndexElement(unsigned elemID) const;
    // The position of the item that refers to `elem` for the `occurrence`-th time (1 =
    // first); occurrence 0 means the last one. -1 when absent.
    int FindIndexChild(const zcElement* elem, int occurrence) const;
    int FindIndexAttributePtr(const zcAttribute* attr) const;

    // A copy of the items (caller owns them) and the reverse, which takes ownership.
    std::vector<zcOrderItem*> GetItemsArrayCopy() const;
    void SetItemsArray(const std::vector<zcOrderItem*>& items);

private:
    std::vector<std::unique_ptr<zcOrderItem>> m_apItems;
};

class zcOrder {
public:
    zcOrder() = default;
    zcOrder(const zcOrder& other);             // deep copy
    zcOrder& operator=(const zcOrder& other);  // deep copy
    ~zcOrder() { zNotifyObjectDestroyed(this); }

    void Destroy();
    // Rebuilds the order from the structure definition: for every element type, its
    // attributes, its text when it allows text, then its permitted children in relation
    // order; all visible.
    void Init(zcDTD* dtd);

    // The Add* calls create the element's list when missing and append an item with the
    // given visibility. They return the new item (null for a null element).
    zcOrderItem* AddElementOrderPCDATA(zcElement* elem, bool visible);
    zcOrderItem* AddElementOrderChild(zcElement* parent, zcElement* child, bool visible = true);
    zcOrderItem* AddElementOrderAttribute(zcElement* elem, zcAttribute* attr, bool visible = true);
    void RemoveElementOrderPCDATA(zcElement* elem);
    // Removes the `occurrence`-th item for `child` (1 = first; 0 = the last one).
    void RemoveElementOrderChild(zcElement* parent, zcElement* child, int occurrence = 0);

    unsigned GetNumElements() const { return unsigned(m_aElements.size()); }
    zcElementOrderItems* GetOrderElement(const zcElement* elem) const;
    zcElementOrderItems* GetOrderElementByIndex(unsigned i) const;
    // Creates the element's list when missing.
    zcElementOrderItems* EnsureOrderElement(zcElement* elem);
    void RemoveOrderElement(unsigned i);
    // Removes the element's own list and every item that refers to it.
    void RemoveElementCompletely(const zcElement* elem);
    // Removes every item that refers to the attribute.
    void RemoveAttributeCompletely(const zcAttribute* attr);

private:
    std::vector<std::unique_ptr<zcElementOrderItems>> m_aElements;
};

class zcDocument;

// Makes the child-element items of `elem` follow the element's permitted children in order:
// items of children no longer permitted go, missing ones are added (visible), attribute and
// text items stay where they are, and each kept item keeps its visibility. With a null order,
// every style set's order of `doc` is synchronised. True when anything changed.
bool zSyncStyleOrderWithElementChildOrder(zcDocument* doc, zcElement* elem, zcOrder* order);
// Rebuilds the items of `elem` in structure order (attributes, text, children), keeping the
// visibility of items that stay. With a null order, every order of `doc`. True when changed.
bool zSetStyleOrderToDTDOrder(zcDocument* doc, zcElement* elem, zcOrder* order);
class zcStyles;
// The same for every element type of `dtd` in the order of `styles`. Nothing for nulls.
void zSetStyleOrderToDTDOrder(zcStyles* styles, zcDTD* dtd);
