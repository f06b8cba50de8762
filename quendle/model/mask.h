#pragma once
// zcMask / zcMasks: a style set's masks. A mask names one list of the structure definition
// and the IDs of its items whose values are hidden when that style set is in use.

#include <memory>
#include <vector>

class zcAttrList;

class zcMask {
public:
    zcMask() = default;
    explicit zcMask(zcAttrList* list) : pList(list) {}

    bool bIncluded = false;     // stored with the mask; no meaning to the core
    zcAttrList* pList = nullptr;  // not owned
    std::vector<int> aMasked;   // masked item IDs, in the order they were added

    bool IsMasked(int itemID) const;
    // Adds the ID unless present; returns false when it was already there.
    bool AddMasked(int itemID);
    // Removes the ID; returns false when it was absent.
    bool RemoveMasked(int itemID);
};

// The ordered, owned list of masks of one style set.
class zcMasks {
public:
    zcMasks() = default;
    zcMasks(const zcMasks& other);             // deep copy
    zcMasks& operator=(const zcMasks& other);  // deep copy

    unsigned GetNumMasks() const { return unsigned(m_apMasks.size()); }
    zcMask* GetMask(unsigned i) const { return i < m_apMasks.size() ? m_apMasks[i].get() : nullptr; }
    // Takes ownership; returns the mask (null when given null).
    zcMask* AddMask(zcMask* mask);
    // Deletes the mask at `i`; false when out of range.
    bool DeleteMask(unsigned i);
    // Deletes every mask of `list` (when the list leaves the structure definition).
    void RemoveList(const zcAttrList* list);
    // The first mask of `list`, or null.
    zcMask* FindMask(const zcAttrList* list) const;
    // True when some mask of `list` masks `itemID`.
    bool IsMasked(const zcAttrList* list, int itemID) const;
    void Clear() { m_apMasks.clear(); }

private:
    std::vector<std::unique_ptr<zcMask>> m_apMasks;
};

class zcNode;
class zcAttribute;
class zcStyles;
class zcDocument;
class zcInStream;
class zcOutStream;

// True when the element node carries a list value that a mask of `styles` masks (for a
// multiple list, any masked item counts). Null node or style set: false.
bool zIsMasked(zcNode* node, const zcStyles* styles);
// True unless the node or an ancestor is masked or its element style is hidden.
bool zIsVisible(zcNode* node, const zcStyles* styles);
// True unless the attribute's style is hidden or its order item is invisible.
bool zIsAttributeVisible(zcNode* node, const zcAttribute* attr, const zcStyles* styles);
// The same, with `showHidden` counting hidden styles and hidden order items as visible (only
// masks hide then), as the preview's show-all mode does.
bool zIsVisible(zcNode* node, const zcStyles* styles, bool showHidden);
bool zIsAttributeVisible(zcNode* node, const zcAttribute* attr, const zcStyles* styles, bool showHidden);
// The same in a document: a null style set means the document's current one.
bool zIsVisible(zcNode* node, zcDocument* doc, const zcStyles* styles, bool showHidden);
bool zIsAttributeVisible(zcNode* node, zcDocument* doc, const zcAttribute* attr, const zcStyles* styles,
                         bool showHidden);
// True when the node has an attribute for which zIsAttributeVisible holds.
bool zHasVisibleAttributes(zcNode* node, const zcStyles* styles);
// The nearest sibling after (Next) or before (Previous) the node that is visible, masked or
// unmasked; null when none.
zcNode* zGetNextVisibleSibling(zcNode* node, const zcStyles* styles);
zcNode* zGetPreviousVisibleSibling(zcNode* node, const zcStyles* styles);
zcNode* zGetNextMaskedSibling(zcNode* node, const zcStyles* styles);
zcNode* zGetPreviousMaskedSibling(zcNode* node, const zcStyles* styles);
zcNode* zGetNextUnmaskedSibling(zcNode* node, const zcStyles* styles);
zcNode* zGetPreviousUnmaskedSibling(zcNode* node, const zcStyles* styles);

// The masks block of a document: Int32 version 1, Int32 number of style sets, then per set
// Int32 number of masks and per mask Bool included, Int32 list ID, Int32 count, Int32 item
// IDs. Read refuses truncated or lying input and then changes nothing; masks of lists the
// structure definition lacks are skipped; sets beyond the document's are ignored.
bool SaveBlock_Masks(zcOutStream& out, zcDocument* doc);
bool ReadBlock_Masks(zcInStream& in, unsigned size, zcDocument* doc);
