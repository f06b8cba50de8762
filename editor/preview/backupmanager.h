#pragma once
// The backups page of the start page: the automatic-backups folder with links to open it, to
// configure it and to refresh the page, and a numbered list of every file below it with its size
// and the total. A click on a file opens it as a document without touching the recent list.
#include <cstdint>
#include <string>
#include <vector>

class zcStartPageLinks;

class CBackupManager
{
public:
    /// Appends the page for `folder` (read afresh) and records its links.
    void GeneratePage(std::string& out, const std::wstring& folder, zcStartPageLinks& links);
    /// The files found by the last generation, full paths.
    const std::vector<std::wstring>& GetFiles() const { return m_asFiles; }

    /// The path shown for a file: without the folder when it starts with it (and one separator).
    static std::wstring DisplayPath(const std::wstring& path, const std::wstring& folder);

private:
    std::vector<std::wstring> m_asFiles;
};
