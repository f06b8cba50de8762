// The edit shapes the random sequences leave out while the fault they reach is still open: one
// line per fault. Remove a line when its fix is in, and the sequences make that shape again (and
// the replay case of that fault in editsequence_test.cpp runs instead of being skipped).
//
// ZD_EDITSEQ_ENABLE="name,name" (or "all") turns shapes back on for one run without editing this
// list, to see the faults found.
#pragma once

#include <array>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

struct zsKnownOpen {
  const char* sName;
  const char* sFault;
};

// A fault found goes in as {"shape-name", "what goes wrong"}.
inline constexpr std::array<zsKnownOpen, 0> kKnownOpenFaults{};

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
