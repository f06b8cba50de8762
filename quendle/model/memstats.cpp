/*
 * Walks a node tree and adds up the bytes of its node objects, value storage, texts and child
 * lists, by class name and under a few fixed names. Results are added to the maps passed in, so a
 * second call on the same record accumulates.
 */
#include "quendle/model/memstats.h"

#include <vector>

#include "quendle/model/dictionary.h"
#include "quendle/model/node.h"
#include "quendle/model/references.h"

namespace
{

// Rounds up to a multiple of 8: 13 gives 20 / 8 * 8 = 16, while 16 and 0 stay as they are.
uint64_t Round8(size_t n) { return (n + 7) / 8 * 8; }

// The object's own size by its most derived class.
size_t ObjectBytes(zcNode* n)
{
    // dynamic_cast also matches a base class, so a derived class has to be tested before its base:
    // zcCDATA before zcText.
    if (dynamic_cast<zcSubentry*>(n))
        return sizeof(zcSubentry);
    if (dynamic_cast<zcEntry*>(n))
        return sizeof(zcEntry);
    if (dynamic_cast<zcLanguage*>(n))
        return sizeof(zcLanguage);
    if (dynamic_cast<zcDictionary*>(n))
        return sizeof(zcDictionary);
    if (dynamic_cast<zcReferences*>(n))
        return sizeof(zcReferences);
    if (dynamic_cast<zcCDATA*>(n))
        return sizeof(zcCDATA);
    if (dynamic_cast<zcText*>(n))
        return sizeof(zcText);
    if (dynamic_cast<zcErrorNode*>(n))
        return sizeof(zcErrorNode);
    if (dynamic_cast<zcElementNode*>(n))
        return sizeof(zcElementNode);
    return sizeof(zcNode);
}

}  // namespace

void zcMemStats::GenerateDocumentStatistics(zsMemStats& stats, zcNode* root)
{
    if (!root)
        return;
    uint64_t slots = 0, ownTexts = 0, contents = 0, children = 0;
    int shared = 0;
    // An explicit stack, so that a deep tree does not use up the call stack.
    std::vector<zcNode*> todo{root};
    while (!todo.empty()) {
        zcNode* n = todo.back();
        todo.pop_back();
        const std::wstring cls = n->GetClassName();
        stats.mapBytes[cls] += Round8(ObjectBytes(n));
        ++stats.mapCount[cls];
        // The room before the object holds the values (or a text node's text); what outgrew it
        // has a block of its own.
        const uint64_t room = n->RoomBytes() + Round8(n->SpillBytes());
        if (dynamic_cast<zcText*>(n)) {
            contents += room;
        } else {
            slots += room;
            for (unsigned i = 0; i < n->GetNumAttributes(); ++i)
                if (const zcAttrValue* v = n->GetValueSlot(i)) {
                    // A value's own text adds bytes; a shared one is only counted, since its bytes
                    // belong to no single value.
                    if (const size_t own = v->OwnTextBytes())
                        ownTexts += Round8(own);
                    else if (v->IsSharedText())
                        ++shared;
                }
        }
        children += Round8(n->GetChildren().HeapBytes());
        for (zcNode* k : n->GetChildren())
            todo.push_back(k);
    }
    stats.mapBytes[L"Attribute value slots"] += slots;
    stats.mapBytes[L"Attribute texts"] += ownTexts;
    stats.mapBytes[L"Text contents"] += contents;
    stats.mapBytes[L"Child lists"] += children;
    stats.mapCount[L"Attribute values sharing a text"] += shared;
}
