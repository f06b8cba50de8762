#pragma once
// Resident memory of this process for benchmarks (Linux /proc/self): what a step holds, and the
// peak a step reaches beyond what was resident before it.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zdbench {

/// A "<key>: <n> kB" line of /proc/self/status, in KB; 0 when unknown.
inline long StatusKB(const char* key) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  const size_t n = std::strlen(key);
  while (std::fgets(line, sizeof line, f))
    if (!std::strncmp(line, key, n) && line[n] == ':') kb = std::atol(line + n + 1);
  std::fclose(f);
  return kb;
}

/// Resident size (VmRSS) in KB.
inline long ResidentKB() { return StatusKB("VmRSS"); }
/// Anonymous resident size (RssAnon: what the process allocated, without the pages of the
/// program and its libraries) in KB.
inline long AnonResidentKB() { return StatusKB("RssAnon"); }

/// Gives the heap's free pages back to the system, so that memory a step reuses shows in the
/// resident size again.
inline void TrimHeap() { ::malloc_trim(0); }

/// Measures the peak resident size a step reaches: Start() before it, PeakBeyondKB() after it
/// gives the highest resident size since Start minus the resident size at Start (the heap is
/// trimmed and the kernel's high-water mark reset at Start; where it cannot be, the process's
/// peak so far counts).
class PeakMeter {
public:
  void Start() {
    TrimHeap();
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", f);
      std::fclose(f);
    }
    m_nStartKB = ResidentKB();
  }
  long PeakBeyondKB() const {
    const long peak = StatusKB("VmHWM");
    return peak > m_nStartKB ? peak - m_nStartKB : 0;
  }
  long StartKB() const { return m_nStartKB; }

private:
  long m_nStartKB = 0;
};

}  // namespace zdbench
