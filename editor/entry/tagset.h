#pragma once
// Tag sets. zcTagSet: the nodes a user tagged in the entry tree, in tag order, to move them
// together; membership is decided by a node watch list, so a tagged node deleted anywhere drops
// out by itself. zcEntryTagSet: the entries tagged in a section window, as sorted entry IDs.
// Window-free; GUI thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class zcNode;
class zcNodeSet;

class zcTagSet
{
public:
    zcTagSet();
    ~zcTagSet();
    zcTagSet(const zcTagSet&) = delete;
    zcTagSet& operator=(const zcTagSet&) = delete;

    /// Tags the node (once); false for null.
    bool Tag(zcNode* node);
    /// Untags the node (its first place in the order); false when it was not tagged.
    bool Untag(zcNode* node);
    bool IsTagged(const zcNode* node) const;
    /// The tagged nodes in tag order, each once, deleted ones left out (the order is rewritten so).
    const std::vector<zcNode*>& Compact();
    /// Untags everything and returns the nodes that were tagged.
    std::vector<zcNode*> Clear();
    bool HasSet() const { return m_pSet != nullptr; }

private:
    std::vector<zcNode*> m_apOrder;
    std::unique_ptr<zcNodeSet> m_pSet;
};

/// The entry tree's sibling-tag commands: the context node and its following siblings, its
/// siblings from the first up to it, or all of them.
enum class zeSiblingTag { ToEndOfRow, ToHere, All };
/// The nodes a sibling-tag command tags for `node` in a tree whose root item shows `root`, in
/// sibling order: only siblings the tree shows. The root item has none there (an entry's
/// neighbours in its section are not in its tree): ToEndOfRow and All give the root alone, ToHere
/// nothing. Empty for a null node.
std::vector<zcNode*> zSiblingsToTag(zcNode* node, const zcNode* root, zeSiblingTag how);

class zcEntry;

/// What a move of tagged nodes did.
struct zsTaggedMove
{
    int nMoved = 0;                  ///< nodes moved
    int nRefused = 0;                ///< entries left out because their check-out was refused
    std::vector<zcEntry*> aChanged;  ///< entries that gained or lost a node, `context`'s first
};

/// Moves the tagged nodes, in tag order, to the end of `context`'s children (`asChildren`) or
/// just after `context` among its siblings. Needs the edit-entries right and `mayModify` of
/// `context`'s entry (nothing moves otherwise; that entry counts as refused), `mayModify` of each
/// other entry a tagged node comes from and of each entry whose references to a moved node follow
/// it into another entry (the node stays when one is refused; each refused entry counts once).
/// Skips nodes that may not go there by the structure definition, and `context` itself and its
/// ancestors. Marks every entry that gained or lost a node or whose references changed changed.
/// The caller holds the write lock.
zsTaggedMove zMoveTaggedNodes(zcTagSet& tags, zcNode* context, bool asChildren,
                              const std::function<bool(zcEntry*)>& mayModify);
/// The entries whose check-out a move of the tagged nodes to `context` needs, context's first
/// (the holders of references to the tagged nodes among them).
std::vector<zcEntry*> zTaggedMoveEntries(zcTagSet& tags, zcNode* context);

/// The entries tagged in one section window: their node IDs, ascending by unsigned value, each
/// once. Tags are the window's working selection and are not stored with the document; an ID
/// stays in the set until it is untagged, cleared or toggled, whether or not its entry still
/// exists (callers resolve IDs through the section and skip the missing ones). Window-free; GUI
/// thread.
class zcEntryTagSet
{
public:
    /// Inserts the ID at its sorted place; false when it was tagged already (or is 0).
    bool Tag(uint32_t id);
    /// Removes the ID; false when it was not tagged.
    bool Untag(uint32_t id);
    bool IsTagged(uint32_t id) const;
    void Clear() { m_anIDs.clear(); }
    size_t GetCount() const { return m_anIDs.size(); }
    /// The tagged IDs, ascending.
    const std::vector<uint32_t>& GetIDs() const { return m_anIDs; }
    /// Tags every ID of `ids` in one pass (any order, duplicates allowed).
    void TagAll(const std::vector<uint32_t>& ids);
    /// Toggles every distinct ID of `ids` in one pass: tagged ones are untagged, the others
    /// tagged; IDs not in `ids` keep their state. Linear in both sizes after sorting `ids`.
    void Toggle(const std::vector<uint32_t>& ids);

private:
    std::vector<uint32_t> m_anIDs;
};
