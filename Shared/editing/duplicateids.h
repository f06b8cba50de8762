#pragma once
// Nodes of one entry that share a node ID (left by copying, merging or hand-edited XML): the
// finder, and the confirmed repair that gives each of them a fresh ID.
#include <vector>

class zcNode;
class zcEntry;

/// Clears `out` and fills it with every descendant of `node` whose non-zero ID another descendant
/// also carries (every member of each group). The list is sorted by node address, without repeats.
/// Runs in O(n log n).
void zFindDuplicateIDsWithinEntry(zcNode* node, std::vector<zcNode*>& out);

/// The whole document: clears `out` and fills it with pairs of nodes (elements 2k and 2k+1) that
/// share a non-zero ID, over the dictionary node and all its descendants sorted by ID, each node
/// paired with its neighbour of the same ID (three nodes of one ID give two pairs, the middle node
/// in both). The document save calls it before saving.
class zcDocument;
void zFindDuplicateIDs(zcDocument* doc, std::vector<zcNode*>& out);
/// Appends every element node of the subtree (the node first, then depth first) whose ID is 0.
void zFindZeroIDs(zcNode* node, std::vector<zcNode*>& out);

/// The interactive repair: loads and checks the entry out, asks for confirmation (unless the
/// program runs without user interaction), assigns new IDs from the document's assigner, marks
/// the entry changed and shows a report. Refusals show their message and change nothing. An entry
/// without duplicates is reported as such and left unchanged. Returns the number of nodes that
/// received new IDs.
int zFixDuplicateIDsWithinEntry(zcEntry* entry);
