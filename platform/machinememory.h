#pragma once
// The machine's physical memory as the kernel reports it in /proc/meminfo.
#include <cstdint>
#include <string>

/// Bytes of the lines of /proc/meminfo (given there in kB); 0 for a line that is absent.
struct zsMachineMemory
{
    uint64_t total = 0;        // MemTotal
    uint64_t available = 0;    // MemAvailable
    uint64_t free = 0;         // MemFree
    uint64_t swapTotal = 0;    // SwapTotal
    uint64_t swapFree = 0;     // SwapFree
    uint64_t commitLimit = 0;  // CommitLimit
    uint64_t committed = 0;    // Committed_AS

    /// True when the total was read.
    bool IsKnown() const { return total > 0; }
};

/// Parses text laid out as /proc/meminfo; unknown and malformed lines are skipped.
zsMachineMemory zParseMachineMemory(const std::string& meminfoText);

/// Reads /proc/meminfo now; every value 0 when it cannot be read.
zsMachineMemory zGetMachineMemory();
