/*
 * Writes an export's files below a folder on disk and keeps a message for each write that failed.
 * Named files go through the virtual WriteFile, so the temporary target can note path and content
 * before the same disk write runs. The folder must be set first, by SetOptions or SetFolder,
 * because relative names and paths are joined to it.
 */
#include "editor/formats/exporttarget.h"

#include <cstdio>
#include <cstring>

#include "quendle/text/format.h"
#include "quendle/text/path.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"

CExportTargetDisk::CExportTargetDisk(zFolderChooser chooseFolder) : m_ChooseFolder(std::move(chooseFolder)) {}

bool CExportTargetDisk::SetOptions()
{
    std::wstring folder;
    // Calling an empty std::function would throw, so it is tested first.
    if (!m_ChooseFolder || !m_ChooseFolder(folder))
        return false;
    m_sFolder = zToUTF8(folder);
    return true;
}

std::wstring CExportTargetDisk::GetSettings()
{
    return L"Settings:\nFolder:" + zFromUTF8(m_sFolder);
}

std::wstring CExportTargetDisk::GetError(int i)
{
    return i >= 0 && i < (int)m_asErrors.size() ? m_asErrors[(size_t)i] : std::wstring();
}

bool CExportTargetDisk::EnsureFolderExists(const std::wstring& folder)
{
    return zEnsureFolderTreeExists(folder);
}

bool CExportTargetDisk::WriteFile(const std::string& path, const std::string& content, bool append)
{
    const std::wstring wide = zFromUTF8(path);
    if (FILE* f = zOpenFile(wide, append ? "ab" : "wb")) {
        const size_t size = std::strlen(content.c_str());
        const bool written = std::fwrite(content.data(), 1, size, f) == size;
        // fclose comes first in the test so that the file is closed even after a short write. It
        // also reports buffered data that could not be written out.
        if (std::fclose(f) == 0 && written)
            return true;
    }
    ++m_nErrors;
    m_asErrors.push_back(zStrFormat(L"Failed to create file [%s]", wide.c_str()));
    return false;
}

bool CExportTargetDisk::WriteFileInTarget(const std::string& name, const std::string& content, bool append)
{
    return WriteFile(m_sFolder + "/" + name, content, append);
}

// With folder "/out" and "a/b/x.html", the first loop collects "/out/a/b", "/out/a" and "/out",
// skipping the empty rest before the leading slash. The second loop walks them backwards, parents
// first.
bool CExportTargetDisk::CreatePath(const std::wstring& relative)
{
    const std::wstring full = m_sFolder.empty() ? relative : zFromUTF8(m_sFolder) + L"/" + relative;
    if (full.empty())
        return true;
    std::vector<std::wstring> missing;  // longest first
    std::wstring prefix = full;
    for (size_t slash; (slash = prefix.rfind(L'/')) != std::wstring::npos;) {
        prefix.erase(slash);
        if (!prefix.empty() && !m_setKnownFolders.count(prefix))
            missing.push_back(prefix);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!EnsureFolderExists(*it))
            return false;
        // Remembered only after success, so a later call asks again for a folder that failed.
        m_setKnownFolders.insert(*it);
    }
    return true;
}

CExportTargetDiskTemp::~CExportTargetDiskTemp()
{
    // The path is noted before the write is tried, so the file may not exist.
    if (!m_sLastPath.empty() && zFileExists(m_sLastPath))
        zRmFile(m_sLastPath);
}

bool CExportTargetDiskTemp::SetOptions()
{
    std::wstring folder = zGetPrivateTempFolder();
    zStrPathAppendW(folder, L"zedraExport");
    zEnsureFolderTreeExists(folder);
    m_sFolder = zToUTF8(folder);
    return true;
}

bool CExportTargetDiskTemp::WriteFile(const std::string& path, const std::string& content, bool append)
{
    m_sLastPath = zFromUTF8(path);
    if (append)
        m_sLastContent += content;
    else
        m_sLastContent = content;
    return CExportTargetDisk::WriteFile(path, content, append);
}

std::unique_ptr<CExportTarget> zChooseExportTarget(zFolderChooser chooseFolder)
{
    return std::make_unique<CExportTargetDisk>(std::move(chooseFolder));
}
