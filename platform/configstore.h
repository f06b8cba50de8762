#pragma once
// The per-user configuration store: a tree of groups and typed keys kept in a text file in the
// user's configuration folder. Group paths such as "/RecentDocuments" or "/PerDatasource/x" and
// keys such as "Document0" address values exactly as a registry tree would.
#include <filesystem>
#include <memory>
#include <string>

class wxConfigBase;

/// The program's configuration store, created first at start-up (zConfigInit) and deleted among
/// the last steps of shutdown (zConfigDone). Null when there is none; every user of it must then
/// neither read nor write.
extern wxConfigBase* g_pConfig;

/// File that holds the store of a vendor and application:
/// <user configuration folder>/<vendor>/<application>.conf. Empty when the configuration folder
/// is unknown.
std::filesystem::path zGetConfigStoreFile(const std::wstring& vendor, const std::wstring& application);

/// Opens the store of a vendor and application. The folder is created (mode 0700) when missing
/// and the file is written with mode 0600 through a temporary file renamed into place, so a crash
/// never leaves it half-written and two instances saving at once both succeed (the last one's
/// file stays). Flush writes only when the store differs from what it last read or wrote, and
/// a failure goes to the program's log (no message box). The store is saved when deleted.
/// Values are taken literally (no environment-variable expansion).
/// Never null: when the folder is unknown or cannot be made, the store lives in memory only and
/// writes nothing.
std::unique_ptr<wxConfigBase> zOpenConfigStore(const std::wstring& vendor, const std::wstring& application);

/// The text of a store file with every group that appears more than once joined into its first
/// place (the store's reader would otherwise keep two places for one group and could loop when it
/// writes that group). A key repeated within a joined group keeps its last value, at its last
/// place, as the reader takes it. Lines before the first group, comments and blank lines stay.
/// Returns the text unchanged when no group repeats.
std::string zJoinRepeatedConfigGroups(const std::string& text);

/// Creates g_pConfig for the program (replacing any previous one, which is flushed first).
void zConfigInit(const std::wstring& vendor, const std::wstring& application);

/// Flushes and deletes g_pConfig and sets it to null.
void zConfigDone();
