#pragma once
// Tools > "Auto-sort elements": asks for the element, attribute and query, runs the node sort
// first as a dry run, lists (and optionally tags) the entries that would change, asks, then sorts.

void Tools_NodeSort();
