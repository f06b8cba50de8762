// Two documents compared part by part, each difference named by where it lies and what each side
// holds: the check that a document came back whole from a file it was saved to (round trips
// through every format, the stress tester's Save As and reopen).
//
// Contract:
// - Compared: the document type (unless `bDocumentType` is off); the structure (element types in
//   order with ID, name, class, flags, permitted children, attribute types in order with ID,
//   name, data type, default kind, default, flags and list; lists with their items; entities
//   other than the five every XML reader knows; cross-reference types and label sets) unless
//   `bStructure` is off; then the dictionary tree node by node in order: node class,
//   element type, node ID (with `bNodeIDs`), every attribute value (lists by item text, numbers
//   as numbers: an unset one is 0, as files store it), texts of
//   text and CDATA nodes, what error nodes hold, and each references node's targets, types and
//   senses (the targets by node ID with `bNodeIDs`, otherwise by their place in the tree), and
//   each section's special fields. An empty text node is no node (no file has a place for one),
//   and a run of adjacent text nodes is one text, their texts joined (no file keeps them apart).
// - Element and attribute types are paired by ID with `bTypeIDs`, otherwise by name (their IDs
//   and places in the structure are then not compared).
// - A permitted child type only the right side's element has counts as the same structure when
//   the left tree already holds such a child there (a reader grew the structure to hold the
//   nodes it read: nothing was lost).
// - Nothing is changed; the caller holds both documents' read locks (or is their only user).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class zcDocument;

struct zsDocumentCompareOptions {
  // Off for a format that has no place for the type (native XML reads as a dictionary).
  bool bDocumentType = true;
  bool bStructure = true;
  bool bTypeIDs = true;
  bool bNodeIDs = true;
  // On for a format that writes text that did not parse as text (native XML): an error node then
  // compares as a text node holding its error text.
  bool bErrorNodesAsText = false;
  // The comparison stops after this many differences.
  size_t nMaxDifferences = 10;
};

// One difference: where ("structure/Lemma/@Pronunciation/type", "Database/Section[0]/Lemma[3]
// \"bank\" #2/Sense[0]/@POS") and both sides' values as shown text (UTF-8; line breaks, tabs and
// other control characters written as \n, \t, \xNN; "(none)" for a part one side lacks).
struct zsDocumentDifference {
  std::string sPath;
  std::string sLeft;
  std::string sRight;
};

std::vector<zsDocumentDifference> zCompareDocuments(zcDocument* left, zcDocument* right,
                                                    const zsDocumentCompareOptions& options = {});

// The differences as lines "<path>: <left name> <value> / <right name> <value>"; empty when
// there are none.
std::string zFormatDocumentDifferences(const std::vector<zsDocumentDifference>& differences,
                                       const std::string& leftName, const std::string& rightName);
