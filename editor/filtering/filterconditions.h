#pragma once
// The program's own filter conditions: small tests on an entry or on one node of an entry tree,
// each with a fixed display text. They are leaves of a section's condition catalogue beside the
// library's filters. Also the "pull rug" node action (unwraps an element node) and the factory
// of the adjacent-text-nodes check the preview marks. Window-free.
#include <string>

#include "quendle/filter/nodeaction.h"
#include "quendle/filter/nodefilter.h"
#include "quendle/model/filter.h"

/// Passes every entry; needs no loaded entries.
class zcFilterAlwaysMatch : public zcFilter
{
public:
    const zGUID& GetGUID() const override;
    bool Pass(zcNode*, std::vector<zsHighlight>* = nullptr) override { return true; }
    std::wstring GetFilterString() override { return L"[All entries]"; }
    bool RequiresLoadedEntries() override { return false; }
};

/// Passes no entry; needs no loaded entries.
class zcFilterNeverMatch : public zcFilter
{
public:
    const zGUID& GetGUID() const override;
    bool Pass(zcNode*, std::vector<zsHighlight>* = nullptr) override { return false; }
    std::wstring GetFilterString() override { return L"[No entries]"; }
    bool RequiresLoadedEntries() override { return false; }
};

/// Entries that another entry refers to (an entry referring to itself does not count).
class zcFilterReferenced : public zcFilter
{
public:
    const zGUID& GetGUID() const override;
    bool Pass(zcNode* node, std::vector<zsHighlight>* highlights = nullptr) override;
    std::wstring GetFilterString() override { return L"[Referenced]"; }
};

/// Every node.
class zcFilterTrue : public zcFilterNode
{
public:
    const zGUID& GetGUID() const override;
    bool NodeMatch(zcNode*) override { return true; }
    std::wstring GetFilterString() override { return L"[true][match every node]"; }
};

/// Element nodes.
class zcFilterElementTypeNodes : public zcFilterNode
{
public:
    const zGUID& GetGUID() const override;
    bool NodeMatch(zcNode* node) override;
    std::wstring GetFilterString() override { return L"[match node it is an element type node]"; }
};

/// Nodes without children.
class zcFilterHasNoChildren : public zcFilterNode
{
public:
    const zGUID& GetGUID() const override;
    bool NodeMatch(zcNode* node) override;
    std::wstring GetFilterString() override { return L"[match node if it has no children]"; }
};

/// Nodes with exactly one child.
class zcFilterHasOneChild : public zcFilterNode
{
public:
    const zGUID& GetGUID() const override;
    bool NodeMatch(zcNode* node) override;
    std::wstring GetFilterString() override { return L"[match node if it has 1 child]"; }
};

/// Nodes whose only child is a text node.
class zcFilterHasOneTextChild : public zcFilterNode
{
public:
    const zGUID& GetGUID() const override;
    bool NodeMatch(zcNode* node) override;
    std::wstring GetFilterString() override { return L"[match node if it has just 1 text child]"; }
};

/// Nodes the data model calls empty (NodeIsEmpty).
class zcFilterIsEmpty : public zcFilterNode
{
public:
    const zGUID& GetGUID() const override;
    bool NodeMatch(zcNode* node) override;
    std::wstring GetFilterString() override { return L"[match node if 'is-empty']"; }
};

/// Cross-reference nodes that refer to no entry.
class zcFilterEmptyRef : public zcFilterNode
{
public:
    const zGUID& GetGUID() const override;
    bool NodeMatch(zcNode* node) override;
    std::wstring GetFilterString() override { return L"[Empty reference]"; }
};

/// Cross-reference nodes with at least one reference to a sense.
class zcFilterSenseRef : public zcFilterNode
{
public:
    const zGUID& GetGUID() const override;
    bool NodeMatch(zcNode* node) override;
    std::wstring GetFilterString() override { return L"[Sense reference]"; }
};

/// Cross-reference nodes naming a target that does not exist: an entry (m_bCheckEntries) or a
/// sense (m_bCheckSenses; references whose entry cannot be found are still checked by its ID).
class zcFilterRefError : public zcFilterNode
{
public:
    const zGUID& GetGUID() const override;
    bool NodeMatch(zcNode* node) override;
    std::wstring GetFilterString() override;
    bool m_bCheckEntries = false;
    bool m_bCheckSenses = false;
};

/// Node conditions for zcFilterNodeGeneric.
class zcConditionEmptyTextNode : public zcNodeCondition
{
public:
    std::wstring name() const override { return L"[empty text node]"; }
    bool match(zcNode* node) override;
};

class zcConditionIsFirstChild : public zcNodeCondition
{
public:
    std::wstring name() const override { return L"Node is first child"; }
    bool match(zcNode* node) override;
};

class zcConditionIsLastChild : public zcNodeCondition
{
public:
    std::wstring name() const override { return L"Node is last child"; }
    bool match(zcNode* node) override;
};

class zcConditionNoSiblings : public zcNodeCondition
{
public:
    std::wstring name() const override { return L"Node has no siblings"; }
    bool match(zcNode* node) override;
};

/// Unwraps an element node (its children take its place); never the entry node itself.
class zcNodeActionPullRug : public zcNodeAction
{
public:
    bool CanApply(zcDocument* doc, zcNode* entry, zcNode* node) override;

protected:
    bool DoApply(zcDocument* doc, zcNode* node) override;
};

/// A new filter matching text nodes followed by another text node; the caller owns it.
zcFilter* zNewFilterAdjacentTextNodes();
