#pragma once
// Where the databases find their tables, and reading a table file whole.
#include <atomic>
#include <string>

/// The folder that holds `probe`: `folder` when the file is there, else `systemFolder` when it is
/// there (also as "<probe>.bz2"); empty when neither holds it.
std::wstring zFindDataFolder(const std::wstring& folder, const std::wstring& systemFolder,
                             const std::wstring& probe);

/// Reads the file `name` of `folder` into `bytes`; a copy compressed as "<name>.bz2" is read and
/// unpacked when the plain file is missing. False when neither can be read whole, or when `stop`
/// is given and turns true before the end (checked every 64 KB).
bool zReadDataFile(const std::wstring& folder, const std::wstring& name, std::string& bytes,
                   const std::atomic<bool>* stop = nullptr);
