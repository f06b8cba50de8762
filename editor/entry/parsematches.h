#pragma once
// The parser analysis of one entry: which nodes the loaded parser rules matched, and per node the
// pieces of the successful parses that named it (the rule item, the part of a text node). A
// section window keeps one for its selected entry, filled on every selection and emptied on every
// change of its document; the tree labels read it. Nodes are held by key (their ID; a node without
// one by its parent's ID and its index there), never by address, so a node freed by an edit
// leaves no dangling entry. Window-free.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "quendle/model/modeldefs.h"

class zcFilterParser;
class zcNode;

/// One piece of a parse that named a node.
struct zsParseMatchRecord
{
    std::wstring sRule;  ///< the element, special rule or rule name that matched
    int nOffset = -1;    ///< < 0: the whole node
    int nLength = 0;
    bool bChain = false;
};

/// A node as the table knows it.
struct zsParseMatchKey
{
    moID nID = 0;     ///< the node's ID, or its parent's when the node has none
    int nChild = -1;  ///< -1: the node with that ID; else the parent's child of that index
    bool operator<(const zsParseMatchKey& o) const { return nID != o.nID ? nID < o.nID : nChild < o.nChild; }
};

class zcParseMatchTable
{
public:
    /// The key of a node (a zero key for null or an unkeyable node).
    static zsParseMatchKey KeyOf(const zcNode* node);

    void Clear();
    bool Empty() const { return m_Records.empty() && m_Matched.empty(); }
    /// Fills the table for `entry` with `parser` (emptied first; nothing more without either or
    /// with unprepared rules): the entry is asked whether it passes, and each node the rules
    /// matched is parsed again from "root", every piece of that parse that names a node being
    /// recorded for that node.
    void Fill(zcFilterParser* parser, zcNode* entry);

    /// The pieces recorded for the node (null when none).
    const std::vector<zsParseMatchRecord>* Find(const zcNode* node) const;
    /// True when the rules matched the node (the parse started there).
    bool IsMatched(const zcNode* node) const;
    size_t GetNumMatchedNodes() const { return m_Matched.size(); }

private:
    std::map<zsParseMatchKey, std::vector<zsParseMatchRecord>> m_Records;
    std::set<zsParseMatchKey> m_Matched;
};
