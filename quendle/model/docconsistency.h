// The consistency checks of a document that has just been loaded: what a damaged file, an
// interrupted save of another program or an old version can leave behind.
//
// Contract:
// - Node IDs: a node kept out of the ID index because another node held its ID when it was
//   attached gets a new ID.
// - Cross-references: every entry a references node of a section names is an entry of the
//   document (the section's reference cache finds the references nodes). A reference to an
//   entry that does not exist cannot be repaired safely (another user may have deleted the
//   target, or it may come back): it is listed in `left` and kept. With `partial` (a
//   multi-user source that loads entries on demand) a target not in memory is not listed.
// - Sections stand in the order of their sort method: a section that knows itself out of order
//   (zcLanguage::IsSorted) is sorted.
// - Homonym numbers: an entry alone has 0, a group of n exact homonyms 1..n in section order;
//   wrong numbers are given anew.
// - No entry and no node is ever deleted; nothing is written to the data source. An entry a
//   repair changed is marked changed and the document dirty, so the user's next save keeps it.
// - One message per repair goes to `messages`, one per problem left alone to `left`. Returns true
//   when anything was repaired or left. The caller holds the document's write lock. Nothing is
//   announced.
#pragma once

#include <string>
#include <vector>

class zcDocument;

bool zDoDocumentConsistencyChecks(zcDocument* doc, bool partial, std::vector<std::wstring>& messages,
                                  std::vector<std::wstring>& left);
