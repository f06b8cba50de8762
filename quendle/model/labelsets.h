// Checking the label sets of a document's structure definition: the alternative labels of its
// lists and the reference label sets.
//
// Contract:
// - A list's label set holds one label per item of the list, in item order. A set that lacks the
//   label of an item shows nothing for it; a label of an item the list no longer has labels
//   nothing. Label sets of one list, and the reference label sets, have distinct names (the
//   format panel and the exporters tell them apart by name).
// - zCheckLabelSets finds what breaks these rules. With `repair` it mends it: a missing label
//   gets the item's own text, labels are put in item order, labels of vanished items go, an empty
//   or repeated name gets a number ("Usage 2"). No label set and no list item is ever removed.
// - Each problem is described by one line in `messages` (when given). Returns true when a
//   problem was found. The caller holds the document's write lock to repair; nothing is
//   announced and the document is not marked changed.
#pragma once

#include <string>
#include <vector>

class zcDocument;

bool zCheckLabelSets(zcDocument* doc, bool repair, std::vector<std::wstring>* messages = nullptr);
