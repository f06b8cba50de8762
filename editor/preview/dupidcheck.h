#pragma once
// The preview's repair of node IDs that several nodes of one entry share. It acts only for
// documents whose dictionary name is on a title list, which ships empty: no document gets it by
// default, and the save command's own duplicate-ID check stays. When it does repair, the new IDs
// are kept like any edit: the entry is marked changed and the document dirty.
#include <string>
#include <vector>

class zcDocument;
class zcEntry;

/// The dictionary names the real-time check acts for (empty).
const std::vector<std::wstring>& zRealTimeDuplicateIDTitles();

/// Repairs the entry's shared node IDs when the document's dictionary name is in `titles`: each
/// such node gets a fresh ID, a visible warning names the old and new ID with `context`, the
/// sections' reference caches are marked out of date, the entry is marked changed and the
/// document dirty. Returns the number of nodes that got new IDs.
int zDoEntryRealTimeDuplicateIDCheck(zcDocument* doc, zcEntry* entry, const char* context,
                                     const std::vector<std::wstring>& titles = zRealTimeDuplicateIDTitles());
