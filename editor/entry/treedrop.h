#pragma once
// Where a node dragged in the entry tree lands and the move itself, as the structure definition
// allows: under the target when the target may hold it, else beside the target (just before it
// when both are text, both CDATA or both the same element; else at the end of the target's
// parent), never into the dragged node's own subtree, beside an entry or into another section.
// "At the end" of an element's children is the last place the structure's order allows there.
//
// zDropDraggedNode is the drop as the tree (and the stress tester) makes it: the user's rights and
// the check-out of every entry it changes are asked first, outside the lock; then, under the
// document's write lock, the move, the joining of text nodes the move left side by side (the
// file would read them back as one), the numbering of both parents, references to moved senses
// following them into their new entry, and one announcement per changed entry. Window-free.
#include <set>
#include <vector>

#include "quendle/model/checkout.h"
#include "quendle/model/modeldefs.h"

class zcDocument;
class zcEntry;
class zcLanguage;
class zcNode;
class zcNodeEditViews;

/// A drop place: the new parent and the position among its children (-1: at the end).
struct zsDropPlace
{
    zcNode* pParent = nullptr;
    int nIndex = -1;
};

/// The place `source` would go when dropped on `target`; false when it may go nowhere.
bool zGetDropPlace(zcNode* source, zcNode* target, zsDropPlace& place);

/// The outcome of a move.
struct zsDropMove
{
    bool bMoved = false;
    zcNode* pOldParent = nullptr;
    zcNode* pNewParent = nullptr;
    bool bReferencesChanged = false;  ///< cross-references moved or moved into
};

/// Moves `source` to its drop place on `target` within one section: marks it modified, renumbers
/// the old and the new parent and sets the document's references-changed flag when
/// cross-references are involved. The rights are the caller's to ask; the caller holds the
/// document's write lock.
zsDropMove zMoveDraggedNode(zcNode* source, zcNode* target);

/// Keeps the cross-reference cache of a section right while a drop rewrites one of its entries:
/// while it lives it follows the document's deletions, and a references node deleted from the
/// target entry, or any other node of it (a sense a reference may name), marks the caches of the
/// section and of the entries referring to it for rebuilding. Holds the document and IDs only
/// (the IDs of the target entry's nodes as it was made), never node addresses. A drop that does
/// not reach Commit (cancelled half way) leaves the section's cache marked for rebuilding.
class zcRefCacheChangeTrackingHelper
{
public:
    /// `doc` is required.
    zcRefCacheChangeTrackingHelper(zcDocument* doc, zcLanguage* section, zcNode* entry);
    ~zcRefCacheChangeTrackingHelper();
    zcRefCacheChangeTrackingHelper(const zcRefCacheChangeTrackingHelper&) = delete;
    zcRefCacheChangeTrackingHelper& operator=(const zcRefCacheChangeTrackingHelper&) = delete;

    /// The drop went through to its end.
    void Commit() { m_bCommitted = true; }
    /// `node` left the document (its subtree with it).
    void OnNodeDeleteFromDoc(zcNode* node);

private:
    void MarkSectionStale();

    zcDocument* m_pDoc;
    moID m_nSectionID = 0;
    moID m_nEntryID = 0;
    std::set<moID> m_EntryNodes;
    bool m_bCommitted = false;
};

/// The outcome of a drop.
struct zsDropOutcome
{
    bool bMoved = false;
    /// The user may not edit, or an entry could not be checked out (`pRefusedEntry`, `eStatus`).
    bool bRefused = false;
    zeChangedStatus eStatus = CHANGEDSTATUS_NONE;
    zcEntry* pRefusedEntry = nullptr;
    zcNode* pOldParent = nullptr;
    zcNode* pNewParent = nullptr;
    /// The moved node, or the text node it was joined into.
    zcNode* pSelect = nullptr;
    /// Every entry the drop changed (marked changed and announced), the source's first.
    std::vector<zcEntry*> aChanged;
    int nJoined = 0;  ///< text nodes joined into a neighbour and deleted
};

/// Drops `source` on `target` as a drop in the tree does (see above). `autoCheckout` and
/// `parent` go to the check-out requests; `views` let go of nodes the drop deletes (joined
/// texts) before they are freed. Nothing changes unless the drop is allowed and granted.
zsDropOutcome zDropDraggedNode(zcNode* source, zcNode* target, bool autoCheckout, void* parent,
                               zcNodeEditViews* views);
