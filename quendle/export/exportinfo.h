#pragma once
// zcExportInfo: what an export in progress tells the code it runs (document scripts, the XML
// generation of entries): text values by key, such as "type" ("WEBDAV" while the raw exports
// write entries) and "AllowXMLTransforms" ("true" while they do). Exports empty their keys on
// every path that ends them (zcExportInfoScope). GUI thread, like the exports.
#include <map>
#include <string>

class zcExportInfo
{
public:
    void SetProperty(const std::wstring& key, const std::wstring& value);
    /// "" for a key never set.
    std::wstring GetProperty(const std::wstring& key) const;

private:
    std::map<std::wstring, std::wstring> m_Values;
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
