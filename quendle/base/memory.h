#pragma once
// The process's memory figures from /proc/self/status, and handing freed memory back.

/// Hands the memory the allocator holds free back to the system (after a load whose temporary
/// buffers are gone). Nothing where the allocator has no such call.
void zReleaseFreedMemory();

/// Memory figures of this process, in bytes, as of the last GetMemUsageInfo.
class zcProcessMemoryInfo
{
public:
    /// Reads the figures; false when they cannot be read (the figures are then 0).
    bool GetMemUsageInfo();
    /// Resident memory (VmRSS) and its peak (VmHWM).
    unsigned long long GetWorkingSetSize() const { return m_nWorkingSet; }
    unsigned long long GetPeakWorkingSetSize() const { return m_nPeakWorkingSet; }
    /// Virtual memory committed (VmSize) and its peak (VmPeak).
    unsigned long long GetPagefileUsage() const { return m_nPagefile; }
    unsigned long long GetPeakPagefileUsage() const { return m_nPeakPagefile; }
    /// Reads the figures from the text of a status file (used by GetMemUsageInfo); false when
    /// the resident size is missing.
    bool ParseStatus(const char* text);

private:
    unsigned long long m_nWorkingSet = 0;
    unsigned long long m_nPeakWorkingSet = 0;
    unsigned long long m_nPagefile = 0;
    unsigned long long m_nPeakPagefile = 0;
};
