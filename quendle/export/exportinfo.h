#pragma once
// zcExportInfo: what an export in progress tells the code it runs (document scripts, the XML
// generation of entries): text values by key, such as "type" ("WEBDAV" while the raw exports
// write entries) and "AllowXMLTransforms" ("true" while they do). Exports empty their keys on
// every path that ends them (zcExportInfoScope). While the smart-style report renders its styles
// the preview-export flag is on (zcPreviewExportScope), so a modifier can tell the report from an
// export or the preview; it is off otherwise. GUI thread, like the exports.
#include <map>
#include <string>

class zcExportInfo
{
public:
    void SetProperty(const std::wstring& key, const std::wstring& value);
    /// "" for a key never set.
    std::wstring GetProperty(const std::wstring& key) const;
    bool IsPreviewExport() const { return m_bPreviewExport; }
    void SetPreviewExport(bool on) { m_bPreviewExport = on; }

private:
    std::map<std::wstring, std::wstring> m_Values;
    bool m_bPreviewExport = false;
};

/// The process's export information.
zcExportInfo* zGetExportInfo();

/// Sets keys for its lifetime and empties them when it ends, whichever way the export ends.
class zcExportInfoScope
{
public:
    zcExportInfoScope() = default;
    ~zcExportInfoScope();
    zcExportInfoScope(const zcExportInfoScope&) = delete;
    zcExportInfoScope& operator=(const zcExportInfoScope&) = delete;
    void Set(const std::wstring& key, const std::wstring& value);

private:
    std::map<std::wstring, bool> m_Keys;
};

/// Turns the preview-export flag on for its lifetime and off when it ends, whichever way.
class zcPreviewExportScope
{
public:
    zcPreviewExportScope() { zGetExportInfo()->SetPreviewExport(true); }
    ~zcPreviewExportScope() { zGetExportInfo()->SetPreviewExport(false); }
    zcPreviewExportScope(const zcPreviewExportScope&) = delete;
    zcPreviewExportScope& operator=(const zcPreviewExportScope&) = delete;
};
