#include "Shared/recent/recent.h"

#include "Shared/recent/datasourcetext.h"

#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/model/node.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/digest.h"
#include "quendle/text/format.h"
#include "quendle/text/utf.h"
#include "platform/configstore.h"

#include <wx/confbase.h>
#include <wx/log.h>

#include <algorithm>
#include <vector>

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

namespace {

/// The group every data source had before names were told apart by their hash: the name alone,
/// each character outside A-Z, a-z and 0-9 as "_".
std::wstring SharedGroupPath(const std::wstring& strippedName)
{
    std::wstring path = L"/PerDatasource/";
    for (wchar_t c : strippedName) {
        const bool keep = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9');
        path += keep ? c : L'_';
    }
    return path;
}

/// Copies every entry under `from` that `to` lacks, subgroups included.
void CopyMissingEntries(wxConfigBase* config, const wxString& from, const wxString& to)
{
    config->SetPath(from);
    std::vector<wxString> entries, groups;
    wxString name;
    long cookie = 0;
    for (bool more = config->GetFirstEntry(name, cookie); more; more = config->GetNextEntry(name, cookie))
        entries.push_back(name);
    for (bool more = config->GetFirstGroup(name, cookie); more; more = config->GetNextGroup(name, cookie))
        groups.push_back(name);
    config->SetPath("/");
    for (const wxString& entry : entries)
        if (!config->HasEntry(to + "/" + entry))
            config->Write(to + "/" + entry, config->Read(from + "/" + entry, wxString()));
    for (const wxString& group : groups)
        CopyMissingEntries(config, from + "/" + group, to + "/" + group);
}

/// A data source whose group holds nothing yet of its own (its sections' groups aside) takes over
/// what its name's shared group holds, which the old group keeps for any other name sharing it.
void TakeOverSharedGroup(const std::wstring& strippedName, const std::wstring& group)
{
    wxConfigBase* config = g_pConfig;
    const wxString shared = SharedGroupPath(strippedName);
    if (!config || !config->HasGroup(shared))
        return;
    const wxString oldPath = config->GetPath();
    bool ownEntries = false;
    if (config->HasGroup(group)) {
        config->SetPath(group);
        wxString name;
        long cookie = 0;
        ownEntries = config->GetNumberOfEntries(false) > 0;
        for (bool more = config->GetFirstGroup(name, cookie); more && !ownEntries; more = config->GetNextGroup(name, cookie))
            ownEntries = !name.StartsWith("SectionID");
    }
    if (!ownEntries) {
        wxLogNull quiet;
        CopyMissingEntries(config, shared, group);
        config->Flush();
        moLog("PerDatasource: settings taken over from the group the name shared");
    }
    config->SetPath(oldPath);
}

} // namespace

std::wstring zPerDatasourceSettingsPath(const std::wstring& datasourceName, long long sectionID)
{
    // A password must never become part of a settings key (nor change it).
    const std::wstring name = zStripDatasourcePassword(datasourceName);
    std::wstring path = SharedGroupPath(name) + L"_" + zFromUTF8(zSHA256Hex(zToUTF8(name)).substr(0, 8));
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
    TakeOverSharedGroup(zStripDatasourcePassword(name), zPerDatasourceSettingsPath(name));
    out = zPerDatasourceSettingsPath(name, section ? static_cast<long long>(section->GetID()) : -1);
    return true;
}
