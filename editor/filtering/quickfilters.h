#pragma once
// Ready-made filters a section window applies in one step (the quick filters of the F5 panel, the
// entry list and the section commands), the test of which entries differ from their snapshots,
// tagging every entry a filter passes, and the filter-visualization page. Each builder returns a
// new filter the caller hands to the section's catalogue, or null when the filter does not apply.
// Window-free; GUI thread.
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "quendle/model/modeldefs.h"

class zcAttribute;
class zcDocument;
class zcEntry;
class zcFilter;
class zcLanguage;
class zcNode;
class zcSnapshots;

/// The incomplete attribute: attribute 8 of the entry element (4) of the document's structure;
/// null when either is missing.
zcAttribute* FindIncompleteAttributeHelper(zcDocument* doc);

/// Quick filter `number`: 0 entries marked incomplete, 1 entries not marked incomplete, 2 no entry,
/// 3 the current entry. Null when it does not apply (no incomplete attribute for 0 and 1, no current
/// entry for 3, any other number).
std::unique_ptr<zcFilter> zNewQuickFilter(int number, zcDocument* doc, zcEntry* current);

/// Which entry flags an entry-set quick filter keeps.
enum class zeEntryFlagsFilter { Modified, New, NewOrModified };
/// The entries of the section, in list order, whose changed or new flag the kind asks for.
std::unique_ptr<zcFilter> zNewEntryFlagsFilter(zcLanguage* section, zeEntryFlagsFilter kind);
/// The entries that have a snapshot.
std::unique_ptr<zcFilter> zNewSnapshotsFilter(const zcSnapshots& snapshots);
/// The entries of the section whose text differs from their snapshot's (`render` gives an entry's
/// current HTML, UTF-8; punctuation stripped from both when `stripPunctuation`).
std::unique_ptr<zcFilter> zNewTextDiffsFilter(zcLanguage* section, const zcSnapshots& snapshots,
                                              const std::function<std::string(zcEntry*)>& render,
                                              bool stripPunctuation);

/// Tags (or untags) every entry of the section the filter passes, in list order. `step` is asked
/// before each entry with its position, the count and the number tagged so far; false stops the
/// run (what was done stays). Returns the number of entries `tag` accepted.
int zTagByFilter(zcLanguage* section, zcFilter* filter, const std::function<bool(zcNode*)>& tag,
                 const std::function<bool(int i, int n, int done)>& step);

/// The filter-visualization page (UTF-8 HTML): the tree-chart script shipped as `script` (the
/// HTree/HNode classes), the configuration, one box per node of `filter` (its texts escaped for
/// script strings) and the zoom buttons; well-formed, one closing body and html.
std::string zBuildFilterGraphPage(zcFilter* filter, const std::string& script);
