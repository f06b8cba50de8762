#pragma once
// The errors of one entry (or any node's subtree) as a flat list, for the preview's real-time
// error box: references to entries a style set's mask hides, missing media files, then the
// structure faults (child relations, order, required attributes) and parse errors. Window-free;
// callers hold the document's read lock.
#include <vector>

#include "quendle/export/exportformatted.h"

class zcDocument;
class zcNode;

/// Appends the node's errors to `errors` in the order above (a null node: nothing). The records
/// of structure faults and parse errors carry no node.
void GetEntryErrors(zcNode* node, std::vector<zcError>& errors);

/// Appends one warning per style set and per references node below `node` that refers to an
/// entry that style set's mask hides. Nothing for a null document or node.
void zGetEntryRefErrors(zcDocument* doc, zcNode* node, std::vector<zcError>& errors);
