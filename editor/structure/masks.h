#pragma once
// A style set's masks (list values hidden from output while the set is in use) as the masks page
// changes them. Every change refuses, doing nothing, while zMayEditStructure is false; it is made
// under the document's write lock, held for the change alone, and announced with zMasksChanged.
#include <string>

class zcAttrList;
class zcDocument;
class zcStyles;

/// Appends a mask of `list` (no item masked) to the style set; its index, or -1 when refused.
int zMaskAdd(zcDocument* doc, zcStyles* styles, zcAttrList* list);
/// Creates a list named `name` (announced as a structure change, so that the lists page shows it)
/// and appends a mask of it; the mask's index, or -1 when refused.
int zMaskAddForNewList(zcDocument* doc, zcStyles* styles, const std::wstring& name);
/// Deletes the mask at `index`.
bool zMaskDelete(zcDocument* doc, zcStyles* styles, int index);
/// Masks (or unmasks) item `item` of the list of mask `index`. True when the mask changed.
bool zMaskSetItem(zcDocument* doc, zcStyles* styles, int index, int item, bool masked);
