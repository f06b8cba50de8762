/*
 * Keeps one process-wide table of text values, which a scope object fills through Set and, in its
 * destructor, resets to empty text for each key it has set.
 */
#include "quendle/export/exportinfo.h"

void zcExportInfo::SetProperty(const std::wstring& key, const std::wstring& value)
{
    m_Values[key] = value;
}

std::wstring zcExportInfo::GetProperty(const std::wstring& key) const
{
    // Uses find because operator[] would add a missing key.
    auto it = m_Values.find(key);
    return it == m_Values.end() ? std::wstring() : it->second;
}

zcExportInfo* zGetExportInfo()
{
    static zcExportInfo info;
    return &info;
}

zcExportInfoScope::~zcExportInfoScope()
{
    for (const auto& [key, set] : m_Keys)
        zGetExportInfo()->SetProperty(key, L"");
}

void zcExportInfoScope::Set(const std::wstring& key, const std::wstring& value)
{
    m_Keys[key] = true;
    zGetExportInfo()->SetProperty(key, value);
}
