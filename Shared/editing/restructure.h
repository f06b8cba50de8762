#pragma once
// Restructuring every entry of a document by element-type names, all or nothing: the entries a
// restructuring will change are checked out before any is changed (one refusal: nothing changes),
// then the change runs in one span of the document's write lock; the changed entries are marked
// changed and stamped and get Evt_EntryChanged after the lock.
//
// The structure must already allow the result (the element types exist; the callers add the
// child relations first, through the structure editor's operations).
#include <string>
#include <vector>

class zcDocument;
class zcEntry;
class zcNode;

/// What a restructuring did.
struct zsRestructure
{
    int nChanged = 0;                ///< nodes changed; -1 for an unknown name (nothing changed)
    std::vector<zcEntry*> aRefused;  ///< entries whose check-out was refused (nothing changed)
    zcEntry* pLoses = nullptr;       ///< an entry holding a value the change has no place for (nothing changed)
};

/// The nodes a node-wise restructuring of `elem` works on: its nodes inside entries (entry nodes
/// themselves excluded), within `within`'s subtree when it is given (`within` itself included when
/// `withinToo`), in document order.
std::vector<zcNode*> zRestructuredNodes(zcDocument* doc, const wchar_t* elem, const zcNode* within, bool withinToo);

/// Under every node of type `parent`, each child of type `child` gets a node of its own of type
/// `wrap` between them, at the child's position. nChanged: the children wrapped.
zsRestructure zInsertParentBetweenEach(zcDocument* doc, const wchar_t* parent, const wchar_t* wrap,
                                       const wchar_t* child);
/// Children of type `child` of every node of type `elem` move to that node's parent, right after
/// it, in their order. A node of type `elem` at the top of an entry (no parent inside it) keeps its
/// children. nChanged: the children moved.
zsRestructure zMoveAllToGrandparent(zcDocument* doc, const wchar_t* elem, const wchar_t* child);
/// Under every node of type `parent`, the children of the types `children` share one new node of
/// type `wrap` at the first one's position, in their order. nChanged: the children moved; -1 when
/// a name is unknown or none is given.
zsRestructure zInsertParentBetweenAll(zcDocument* doc, const wchar_t* parent, const wchar_t* wrap,
                                      const std::vector<std::wstring>& children);
zsRestructure zInsertParentBetweenAll(zcDocument* doc, const wchar_t* parent, const wchar_t* wrap, const wchar_t* child);
/// In every node of type `elem` holding a value of `from`, that value's text is appended to the
/// text of `to` (after "; " when it has one) and `from` is reset to its default. nChanged: the
/// nodes changed; -1 for unknown names, the same attribute twice, or a `to` that is not a text
/// attribute (it could not hold both texts).
zsRestructure zMergeAttributes(zcDocument* doc, const wchar_t* elem, const wchar_t* from, const wchar_t* to);
/// Under every node of type `parent`, the children of type `child` are sorted stably by the display
/// text of their attribute `attr` in the section's sort order, keeping the positions they held
/// among the other children. nChanged: the children that changed place; -1 for unknown names.
zsRestructure zSortElementsByAttribute(zcDocument* doc, const wchar_t* parent, const wchar_t* child,
                                       const wchar_t* attr);
/// Every node of type `from` (within `within`'s subtree, the node itself included, when it is given;
/// entry nodes excluded) becomes a node of type `to` at its position among its siblings, with its
/// attribute values (see zDoReplaceNode) and its children. Refused, changing nothing, when a node holds a value `to` has
/// no attribute for (pLoses). nChanged: the nodes replaced; 0 when `from` is `to`; -1 for an
/// unknown name.
zsRestructure zReplaceElementInPlace(zcDocument* doc, const wchar_t* from, const wchar_t* to, const zcNode* within);
/// Every node of type `elem` below `within` (the node itself excluded; the whole document when it is
/// null) is unwrapped: its children take its place (zPullRug) and it is freed. nChanged: the nodes
/// unwrapped; -1 for an unknown name.
zsRestructure zPullRugAllOfElementType(zcDocument* doc, const zcNode* within, const wchar_t* elem);
