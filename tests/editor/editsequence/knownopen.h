// The edit shapes the random sequences leave out while the fault they reach is still open: one
// line per fault. Remove a line when its fix is in, and the sequences make that shape again (and
// the replay case of that fault in editsequence_test.cpp runs instead of being skipped).
//
// ZD_EDITSEQ_ENABLE="name,name" (or "all") turns shapes back on for one run without editing this
// list, to see the faults found.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

struct zsKnownOpen {
  const char* sName;
  const char* sFault;
};

inline constexpr zsKnownOpen kKnownOpenFaults[] = {
    {"paste-cut-text",
     "cutting a text node and pasting it: zNodePaste re-reads the target entry and returns a freed node to select"},
    {"merge",
     "Merge with next/previous: deletes without check-out (an entry held by another user changes)"},
    {"rename-resort",
     "renaming a headword in the attribute panel: the section is not re-sorted nor renumbered"},
    {"move-referenced-sense",
     "moving a referenced sense to another entry (cut and paste, promote): the references keep naming the old entry"},
    {"restore-after-delete",
     "restoring an entry whose reference target was deleted: the changed flag is cleared, Save keeps the old row"},
    {"unparsable-text",
     "typed text that does not parse: the native file keeps only the error node's type, Save loses the text"},
};

/// Whether the shape `name` is left out: listed above and not turned on by ZD_EDITSEQ_ENABLE.
inline bool zIsKnownOpen(const char* name) {
  bool listed = false;
  for (const zsKnownOpen& k : kKnownOpenFaults)
    if (std::strcmp(k.sName, name) == 0) listed = true;
  if (!listed) return false;
  const char* enable = std::getenv("ZD_EDITSEQ_ENABLE");
  if (!enable) return true;
  const std::string list = std::string(",") + enable + ",";
  return list != ",all," && list.find(std::string(",") + name + ",") == std::string::npos;
}
