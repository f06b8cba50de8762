#pragma once
// What the corpus count benchmarks share: their clocks, the fixture text they lay out as files of
// any size (the UTF-8 texts of the Debian fixture, built by make_debian_corpus.py) and the command
// that runs Python's recount.py beside them.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

namespace zdbench {

using Clock = std::chrono::steady_clock;

/// Seconds since t0.
double Since(Clock::time_point t0);
/// Runs a shell command; its wall time in seconds, -1 when it failed.
double Seconds(const std::string& command);
/// The environment variable's number of megabytes; fallback when unset, never below 10.
size_t MegabytesFrom(const char* variable, size_t fallback);
/// "python3 '<recount.py>' " followed by the arguments.
std::string RecountCommand(const std::string& args);
/// recount.py in one process with the arguments followed by every line of the file `list` as one
/// argument each (FILE and ENCODING lines): a list of any length, where the command line of
/// RecountCommand holds a few thousand files at most. `args` may be empty.
std::string RecountCommandOverList(const std::string& args, const std::filesystem::path& list);

/// The Debian fixture's UTF-8 texts joined into one pool (each ending at a line end), handed out
/// in pieces round and round.
class DebianText
{
public:
    /// Empties folder, builds the fixture in folder/debian and reads its UTF-8 texts; false when
    /// it could not be built or holds less than a megabyte.
    bool Build(const std::filesystem::path& folder);
    /// The next `bytes` of the pool, going on to the next line end, so that every piece is whole
    /// UTF-8 lines.
    std::string Take(size_t bytes);
    /// Writes Take(bytes) into path; path.
    std::filesystem::path Write(const std::filesystem::path& path, size_t bytes);

private:
    std::string m_sPool;
    size_t m_nAt = 0;
};

}  // namespace zdbench
