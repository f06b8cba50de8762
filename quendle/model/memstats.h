#pragma once
// What a document's tree takes in memory, counted from the model's own sizes (the node objects,
// their value slots and texts, their child lists), for the statistics page.
#include <cstdint>
#include <map>
#include <string>

class zcNode;

/// Bytes and instance counts by name, each map read in key order.
struct zsMemStats
{
    std::map<std::wstring, uint64_t> mapBytes;
    std::map<std::wstring, int> mapCount;
};

class zcMemStats
{
public:
    /// Adds the tree at `root` (null: nothing): per node class (`GetClassName`) the objects'
    /// bytes and their number; the value slots, the texts values hold of their own, the text
    /// nodes' contents and the child lists under names of their own, with the values that share
    /// a text counted. Bytes are rounded up to 8 as the allocator rounds them.
    static void GenerateDocumentStatistics(zsMemStats& stats, zcNode* root);
};
