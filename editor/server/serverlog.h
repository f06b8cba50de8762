#pragma once
// The server log: one line per request step (method, time taken, reply), kept as the 1000 most
// recent lines in memory and, while the main server runs, appended to a file in the program's
// data folder. Thread-safe. Never given parameters, passwords or session IDs (callers mask them).
#include <string>
#include <vector>

void zServerLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
/// Starts writing to `path` (appending) with a "Logging started" line; false when it cannot open.
bool zServerLogOpen(const std::wstring& path);
/// Writes "Logging stopped" and closes the file.
void zServerLogClose();
/// The recent lines, oldest first.
std::vector<std::string> zServerLogRecent();
/// The most lines kept in memory.
constexpr size_t ZD_SERVER_LOG_RECENT = 1000;
