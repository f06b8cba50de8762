#pragma once
// The two programs of the linked-mode check tell each other where they are through flag files in
// the folder ZD_LINKED_DIR: a flag is a file of that name, written whole (its text may carry a
// value). Each side waits for the other's flags with bounded waits.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/gui/common/check.h"
#include "tests/gui/common/pump_ui.h"

namespace zdgui
{
inline std::string LinkedFlagPath(const std::string& name)
{
    return Env("ZD_LINKED_DIR") + "/" + name;
}

inline void RaiseLinkedFlag(const std::string& name, const std::string& value = "1")
{
    const std::string path = LinkedFlagPath(name);
    {
        std::ofstream(path + ".part") << value;
    }
    std::filesystem::rename(path + ".part", path);
}

inline bool LinkedFlagRaised(const std::string& name)
{
    return std::filesystem::exists(LinkedFlagPath(name));
}

inline std::string LinkedFlagValue(const std::string& name)
{
    std::ifstream in(LinkedFlagPath(name));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Waits (about 60 s at most, or `rounds` of 10 ms) for the other program's flag, letting events run.
inline bool WaitForLinkedFlag(const std::string& name, int rounds = 6000)
{
    return SettleUntil([&] { return LinkedFlagRaised(name); }, rounds);
}

/// Milliseconds of the machine's monotonic clock, the same in both programs.
inline long long MonotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace zdgui
