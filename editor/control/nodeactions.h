#pragma once
// The node actions of the node commands: merge a node with its next or previous sibling, and
// replace a node by a node of another element. Each applies only where CanApply holds and
// reports through Apply whether it changed anything (zApplyNodeActionChecked marks the entry
// changed only then). Callers hold the document's write lock and have checked out every entry
// zNodeActionReach names; a deleted top-level entry goes through the entry deletion (its rows,
// the references to it, its homonyms' numbers) and waits for the next save.
#include "quendle/filter/nodeaction.h"

#include <vector>

class zcElement;
class zcEntry;

/// What an action will change when applied to a node, known before it runs: the node that stays
/// and takes the change, and the node it deletes (null when none). Actions of other kinds change
/// the node itself and delete nothing.
struct zsNodeActionReach
{
    zcNode* pKept = nullptr;
    zcNode* pDeleted = nullptr;
    /// The entries holding references to the deleted node (for a merge, also into its subtree),
    /// which the action rewrites.
    std::vector<zcEntry*> aReferring;
};
zsNodeActionReach zNodeActionReach(zcNodeAction& action, zcNode* node);

/// Moves the children of the next sibling to the end of the node and deletes that sibling. Both
/// must be elements, so a text sibling is never deleted. References to the deleted sibling as a
/// sense follow to the node when it is a sense (otherwise they go); references to the senses that
/// moved name the entry they are in now.
class zcNodeActionMergeNext : public zcNodeAction
{
public:
    bool CanApply(zcDocument* doc, zcNode* entry, zcNode* node) override;

protected:
    bool DoApply(zcDocument* doc, zcNode* node) override;
};

/// Moves the node's children to the end of its previous sibling and deletes the node. Both must
/// be elements and the node must have children (without, it does not apply). References follow
/// as for zcNodeActionMergeNext.
class zcNodeActionMergePrev : public zcNodeAction
{
public:
    bool CanApply(zcDocument* doc, zcNode* entry, zcNode* node) override;

protected:
    bool DoApply(zcDocument* doc, zcNode* node) override;
};

/// Replaces the node by a new node of the target element in its place, carrying over the
/// same-named attributes and the children (zDoReplaceNode). Needs a node with a parent. References
/// to the node follow to the new node when it is a sense, otherwise they are removed.
class zcNodeActionReplaceWith : public zcNodeAction
{
public:
    explicit zcNodeActionReplaceWith(zcElement* target) : m_pTarget(target) {}
    bool CanApply(zcDocument* doc, zcNode* entry, zcNode* node) override;
    /// The node made by the last successful Apply.
    zcNode* GetNewNode() const { return m_pNewNode; }

protected:
    bool DoApply(zcDocument* doc, zcNode* node) override;

private:
    zcElement* m_pTarget;
    zcNode* m_pNewNode = nullptr;
};
