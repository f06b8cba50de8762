/*
 * Turns the kernel's memory table into byte counts: zGetMachineMemory only fetches the text, and
 * zParseMachineMemory does all the work on a string, so it runs on any text without the file.
 */
#include "platform/machinememory.h"

#include <fstream>
#include <sstream>

zsMachineMemory zParseMachineMemory(const std::string& meminfoText)
{
    zsMachineMemory m;
    std::istringstream in(meminfoText);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string key;
        uint64_t value = 0;
        // The key keeps its colon, as the comparisons below expect: "MemTotal: 2048 kB" gives
        // "MemTotal:" and 2048, stored as 2097152 bytes.
        if (!(ls >> key >> value))
            continue;
        std::string unit;
        // A line without a unit leaves this empty, and its value is taken unscaled.
        ls >> unit;
        if (unit == "kB")
            value *= 1024;
        if (key == "MemTotal:") m.total = value;
        else if (key == "MemAvailable:") m.available = value;
        else if (key == "MemFree:") m.free = value;
        else if (key == "SwapTotal:") m.swapTotal = value;
        else if (key == "SwapFree:") m.swapFree = value;
        else if (key == "CommitLimit:") m.commitLimit = value;
        else if (key == "Committed_AS:") m.committed = value;
    }
    return m;
}

zsMachineMemory zGetMachineMemory()
{
    std::ifstream in("/proc/meminfo");
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return zParseMachineMemory(text.str());
}
