#pragma once
// Structure censuses of the statistics pages: what stands around one element type (parents,
// children, child sets, siblings and the nodes just before and after it), which node types occur
// under which parents per section, and the entity references written in the text.
//
// Contract: each census walks a tree under the document's read lock, adds to a record its caller
// made empty, changes nothing and never loads entries (the caller asks for a full load first).
// GUI thread; nothing here throws.
#include <map>
#include <set>
#include <string>

#include "quendle/filter/nodetype.h"

class zcDocument;
class zcElement;
class zcNode;

/// The neighbourhood of one element type E.
struct zsElementDetails
{
    /// Parent element type of an E instance -> instances. Every element type the structure lets
    /// contain E is present, with 0 when never seen.
    std::map<zcElement*, int> m_Parents;
    /// Element type of a child of an E instance (null for a child without one, such as text).
    std::map<zcElement*, int> m_Children;
    /// The distinct child element types of an instance -> instances (the empty set included).
    std::map<std::set<zcElement*>, int> m_ChildSets;
    /// Element types of the other children of a node with at least one E child -> occurrences.
    std::map<zcElement*, int> m_Siblings;
    /// The node just before an E child (the default descriptor when E is first), just after it,
    /// and two places after it -> occurrences.
    std::map<zcNodeTypeDescriptor, int> m_LeftSiblings;
    std::map<zcNodeTypeDescriptor, int> m_RightSiblings;
    std::map<zcNodeTypeDescriptor, int> m_RightSiblings2;
};

/// Fills the details of `elem` over the tree under `root` (null: the document's root). Nothing
/// for a null element type.
void statsCED(zcDocument* doc, zcElement* elem, zcNode* root, zsElementDetails& details);

/// Child node type -> parent node type -> column -> count. With S sections, columns 0 to S-1
/// count per section (only when S is at least 2) and column S the whole document.
using zsChildParentCounts =
    std::map<zcNodeTypeDescriptor, std::map<zcNodeTypeDescriptor, std::map<int, int>>>;

/// Fills the child/parent census of the whole document. Every child relation the structure
/// permits (and text where it allows text) is present, with 0 when never seen, under the same
/// keys as the counts of real nodes.
void zDoStatsCountChildParent(zcDocument* doc, zsChildParentCounts& counts);

/// Entity name -> references written as "&name;" (a name holds no "&", ";" or space).
using zsEntityCensus = std::map<std::wstring, int>;

/// Adds the entity references of the tree under the node: in the text of text nodes, and in the
/// attribute values of element nodes (a text attribute's plain text, the display text of others).
void zFindEntities(zcNode* node, zsEntityCensus& census);
