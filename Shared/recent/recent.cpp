#include "Shared/recent/recent.h"

#include "Shared/recent/datasourcetext.h"

#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/model/node.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/format.h"

#include <wx/confbase.h>
#include <wx/log.h>

#include <algorithm>

namespace {

wxString DocumentKey(long i)
{
    return wxString(zStrFormat(L"Document%ld", i).c_str());
}

} // namespace

void CMRU::Load(wxConfigBase* config)
{
    if (!config)
        return;
    wxLogNull quiet;
    config->SetPath("/RecentDocuments");
    const long count = std::min<long>(static_cast<long>(config->GetNumberOfEntries(false)), kMaxLoaded);
    for (long i = 0; i < count; ++i) {
        wxString value;
        if (config->Read(DocumentKey(i), &value))
            m_aFiles.push_back(value.ToStdWstring());
    }
    config->SetPath("/");
}

void CMRU::Save(wxConfigBase* config) const
{
    if (!config)
        return;
    config->DeleteGroup("/RecentDocuments");
    config->SetPath("/RecentDocuments");
    for (std::size_t i = 0; i < m_aFiles.size(); ++i)
        config->Write(DocumentKey(static_cast<long>(i)), wxString(m_aFiles[i].c_str()));
    config->SetPath("/");
}

void CMRU::AddFile(const wchar_t* text)
{
    if (!text)
        return;
    RemoveFile(text);
    m_aFiles.insert(m_aFiles.begin(), std::wstring(text));
}

void CMRU::RemoveFile(const wchar_t* text)
{
    if (!text)
        return;
    auto it = std::find(m_aFiles.begin(), m_aFiles.end(), std::wstring(text));
    if (it != m_aFiles.end())
        m_aFiles.erase(it);
}

std::wstring CMRU::GetFile(int index) const
{
    if (index >= 0 && index < GetCount()) {
        moLog(L"CMRU::GetFile(%d): %ls", index, zRedactCredentials(m_aFiles[index]).c_str());
        return m_aFiles[index];
    }
    moLogError("CMRU::GetFile(%d) Index out of range (%d items)", index, GetCount());
    return {};
}

std::wstring zPerDatasourceSettingsPath(const std::wstring& datasourceName, long long sectionID)
{
    std::wstring path = L"/PerDatasource/";
    // A password must never become part of a settings key (nor change it).
    for (wchar_t c : zStripDatasourcePassword(datasourceName)) {
        const bool keep = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9');
        path += keep ? c : L'_';
    }
    if (sectionID >= 0)
        path += zStrFormat(L"/SectionID%lld", sectionID);
    return path;
}

bool zGetPerDatasourceSettingsPath(std::wstring& out, const zcNode* section)
{
    const zcIO* io = zApp()->GetCurrentIO();
    if (!io)
        return false;
    const std::wstring name = io->GetDatasource();
    if (name.empty())
        return false;
    out = zPerDatasourceSettingsPath(name, section ? static_cast<long long>(section->GetID()) : -1);
    return true;
}
