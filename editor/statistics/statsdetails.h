#pragma once
// The element details page: for one element type, its parents, children, child sets, siblings
// and the nodes just beside it, with links to the neighbours' details and filter links, then its
// child-pattern and attribute-pattern tables; over the whole document and each section, or over a
// list of entries (the tagged ones).
//
// Contract: window-free; the writers only read the document (the caller loads every entry
// first) and append UTF-8 HTML; names escaped, entities end in ";". Rows follow the element IDs
// of their keys, so a page keeps one order on every run. GUI thread (catalogue, styles).
#include <string>
#include <vector>

#include "editor/statistics/statsbar.h"

class zcDocDTDInfo;
class zcDocument;
class zcElement;
class zcEntry;
struct zsElementDetails;

/// The details table of `elem` from its census; filter links only with `filterLinks`.
/// `names`: friendly element names, or null.
void statsED2H(std::string& page, zcDocument* doc, zcElement* elem, const zsElementDetails& details,
               bool filterLinks, const zcDocDTDInfo* names = nullptr);

/// The "SHOW_DETAILS:id" page, head to end: over the document, then one block per section when
/// there are two or more; an ID naming no element type gives the tables of every element type.
std::string zStatsElementDetailsPage(zcDocument* doc, int elemID, const zsStatsBarLook& look,
                                     const zcDocDTDInfo* names = nullptr);

/// The details page of `elem` over the entries (the tagged entries of a window), head to end;
/// empty for a null element type.
std::string zStatsElementDetailsOfEntries(zcDocument* doc, zcElement* elem, const std::vector<zcEntry*>& entries,
                                          const zsStatsBarLook& look, const zcDocDTDInfo* names = nullptr);
