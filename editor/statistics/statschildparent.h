#pragma once
// The child/parent page: for every node type that occurs as a child, the node types it occurs
// under, with a count per language section (two or more sections) and over the dictionary, the
// structure's verdict on the relation, and filter links to the entries where it occurs.
//
// Contract: window-free; reads the census (zDoStatsCountChildParent, which the caller runs on a
// fully loaded document) and the structure, appends UTF-8 HTML, every name escaped. Filter links
// ("zedra://FILTER_CHILD_SECTION:section,parent,child/", the section count standing for all
// sections) are written only for counts above 0 between two element types that are not special.
// A relation the structure does not permit is marked "(err_dtd)", text under an element type that
// holds none "(err_text#)", both in red. GUI thread (the catalogue).
#include <string>

#include "editor/statistics/statsbar.h"
#include "editor/statistics/statsneighbours.h"

class zcDocument;

/// Appends the table of the census; `sections` is the document's number of sections.
void zStatsAppendChildParentTable(std::string& page, const zsChildParentCounts& counts, int sections);

/// The "STATS_CHILDPARENT" page, head and command bar to end, counted afresh over the document.
std::string zStatsChildParentPage(zcDocument* doc, const zsStatsBarLook& look);
