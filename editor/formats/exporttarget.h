// Export targets: where a multi-file exporter writes its files. The exporter never opens files
// itself; it asks its target to make folders and to write named files, and at the end for the
// failed writes and a description of itself.
//
// Calling order: SetOptions, Init, then CreatePath and WriteFileInTarget any number of times,
// Done, then GetNumErrors, GetError and GetSettings for the report. Every write opens, writes and
// closes its file; nothing is kept open between calls. A failed write is counted and described
// ("Failed to create file [<path>]"); the export goes on with the next file.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

/// Asks the user for a folder; false when cancelled.
using zFolderChooser = std::function<bool(std::wstring& folder)>;

class CExportTarget
{
public:
    virtual ~CExportTarget() = default;

    /// Prepares the target (interactively where it needs the user); false: it cannot be used.
    virtual bool SetOptions() = 0;
    virtual bool Init() = 0;
    /// Called once after the last file of an export.
    virtual void Done() = 0;
    /// A short description for the end-of-export report.
    virtual std::wstring GetSettings() = 0;
    virtual int GetNumErrors() = 0;
    /// The message of the i-th failed write (0 to GetNumErrors() - 1); empty out of range.
    virtual std::wstring GetError(int i) = 0;
    /// The file-naming script to use when the document defines none; empty here.
    virtual std::wstring GetDefaultOutputFolderStructureLua() { return std::wstring(); }
    /// Makes sure the folder and all its parents exist.
    virtual bool EnsureFolderExists(const std::wstring& folder) = 0;
    /// Writes (or with `append` appends to) the file at the full UTF-8 path; the content is
    /// written up to its first zero byte.
    virtual bool WriteFile(const std::string& path, const std::string& content, bool append) = 0;
};

/// A folder on the local disk chosen by the user.
class CExportTargetDisk : public CExportTarget
{
public:
    /// `chooseFolder` is asked by SetOptions; without one SetOptions fails.
    explicit CExportTargetDisk(zFolderChooser chooseFolder = {});

    /// Asks for the folder; false (the folder unchanged) when cancelled.
    bool SetOptions() override;
    bool Init() override { return true; }
    void Done() override {}
    /// "Settings:\nFolder:<folder>".
    std::wstring GetSettings() override;
    int GetNumErrors() override { return m_nErrors; }
    std::wstring GetError(int i) override;
    bool EnsureFolderExists(const std::wstring& folder) override;
    bool WriteFile(const std::string& path, const std::string& content, bool append) override;

    /// Writes "<folder>/<name>" through the virtual WriteFile.
    bool WriteFileInTarget(const std::string& name, const std::string& content, bool append);
    /// Makes sure every folder above the relative file path exists, below the target folder
    /// (the target folder itself included), asking EnsureFolderExists once per folder not
    /// known yet, from the shortest to the longest; only "/" separates. False at the first
    /// folder that cannot be made (the longer ones are not asked for). An empty path with no
    /// folder set is true at once.
    bool CreatePath(const std::wstring& relative);

    const std::string& GetFolder() const { return m_sFolder; }
    void SetFolder(const std::string& utf8) { m_sFolder = utf8; }

protected:
    std::string m_sFolder;  ///< UTF-8; empty until SetOptions succeeds
    std::set<std::wstring> m_setKnownFolders;
    int m_nErrors = 0;
    std::vector<std::wstring> m_asErrors;
    zFolderChooser m_ChooseFolder;
};

/// A folder "zedraExport" in the process's private temporary folder (mode 0700, no other user
/// can enter it). It keeps the path and content of the last file written, which the entry XML
/// view shows; destroying the target removes that file (only that one).
class CExportTargetDiskTemp : public CExportTargetDisk
{
public:
    ~CExportTargetDiskTemp() override;

    /// Sets the folder and makes it; true even when it cannot be made (the writes then fail).
    bool SetOptions() override;
    /// Keeps the path and (appended or replaced) content, then writes as the disk target does.
    bool WriteFile(const std::string& path, const std::string& content, bool append) override;

    const std::wstring& GetLastPath() const { return m_sLastPath; }
    const std::string& GetLastContent() const { return m_sLastContent; }

private:
    std::wstring m_sLastPath;
    std::string m_sLastContent;
};

/// The target of an export: one kind ("Local disk"), so a new disk target at once, without
/// asking. `chooseFolder` is what the target's SetOptions asks.
std::unique_ptr<CExportTarget> zChooseExportTarget(zFolderChooser chooseFolder);
