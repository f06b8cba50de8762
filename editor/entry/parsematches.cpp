/*
 * Runs an entry through the prepared parser and keeps the results by node key for later lookups.
 * Filling and both lookups build their keys with KeyOf, so a node without a usable key is neither
 * stored nor found.
 */
#include "editor/entry/parsematches.h"

#include "quendle/filter/parserfilter.h"
#include "quendle/model/highlight.h"
#include "quendle/model/node.h"

zsParseMatchKey zcParseMatchTable::KeyOf(const zcNode* node)
{
    zsParseMatchKey key;
    if (!node)
        return key;
    if (node->GetID()) {
        key.nID = node->GetID();
        return key;
    }
    // The index keeps this key apart from the parent's own, which has -1: the child at index 2 of
    // node 7 gets 7 and 2. Adding or removing an earlier sibling makes it stale.
    const zcNode* parent = node->GetParent();
    if (!parent || !parent->GetID())
        return key;
    key.nID = parent->GetID();
    key.nChild = parent->FindIndex(node);
    return key;
}

void zcParseMatchTable::Clear()
{
    m_Records.clear();
    m_Matched.clear();
}

void zcParseMatchTable::Fill(zcFilterParser* parser, zcNode* entry)
{
    Clear();
    if (!parser || !entry || !parser->IsPrepared())
        return;
    std::vector<zsHighlight> matches;
    if (!parser->Pass(entry, &matches))
        return;
    for (const zsHighlight& m : matches) {
        if (!m.node)
            continue;
        const zsParseMatchKey start = KeyOf(m.node);
        // Inserted before the second parse, so a node whose parse from "root" fails still counts
        // as matched.
        if (start.nID)
            m_Matched.insert(start);
        zsParseMatchInfo info;
        if (!parser->Parse(m.node, L"root", info))
            continue;
        for (const zsMatch& piece : info.TopOfStack()) {
            const zsParseMatchKey key = KeyOf(piece.node);
            if (!piece.node || !key.nID)
                continue;
            m_Records[key].push_back({piece.sRuleItem, piece.nOffset, piece.nLength, piece.bChain});
        }
    }
}

const std::vector<zsParseMatchRecord>* zcParseMatchTable::Find(const zcNode* node) const
{
    const zsParseMatchKey key = KeyOf(node);
    if (!key.nID)
        return nullptr;
    // The returned pointer leads into the map and holds only until the next Clear or Fill.
    const auto it = m_Records.find(key);
    return it == m_Records.end() ? nullptr : &it->second;
}

bool zcParseMatchTable::IsMatched(const zcNode* node) const
{
    const zsParseMatchKey key = KeyOf(node);
    return key.nID && m_Matched.count(key) > 0;
}
