/*
 * Builds the configuration path of one section, reads and writes keys below it, and turns the
 * selected entry and the recent entries into text and back. A caller first gets the path from the
 * current data source and the section's ID, then hands it with a store to the group object, which
 * puts it in front of each key. Reads on an inactive group return the caller's default, so a
 * caller without a path can pass an empty one and use the group as usual.
 */
#include "editor/section/sectionsettings.h"

#include <algorithm>

#include <wx/config.h>

#include "Shared/recent/datasourcetext.h"
#include "Shared/recent/recent.h"
#include "quendle/model/node.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/io/io.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

std::wstring zSectionSettingsPath(const std::wstring& datasourceName, long long sectionID)
{
    return zPerDatasourceSettingsPath(datasourceName, sectionID);
}

bool zGetSectionSettingsPath(std::wstring& out, const zcNode* section)
{
    const zcIO* io = zApp()->GetCurrentIO();
    if (!io || !section)
        return false;
    const std::wstring name = io->GetDatasource();
    if (name.empty())
        return false;
    out = zSectionSettingsPath(name, static_cast<long long>(section->GetID()));
    return true;
}

zcSectionSettingsGroup::zcSectionSettingsGroup(wxConfigBase* config, std::wstring path)
    : m_pConfig(config),
      m_sPath(std::move(path))
{
}

std::wstring zcSectionSettingsGroup::Key(const wchar_t* key) const
{
    return m_sPath + L"/" + key;
}

bool zcSectionSettingsGroup::ReadBool(const wchar_t* key, bool defaultValue) const
{
    return IsActive() ? m_pConfig->ReadBool(Key(key), defaultValue) : defaultValue;
}

long zcSectionSettingsGroup::ReadInt(const wchar_t* key, long defaultValue) const
{
    return IsActive() ? m_pConfig->ReadLong(Key(key), defaultValue) : defaultValue;
}

std::wstring zcSectionSettingsGroup::ReadString(const wchar_t* key, const std::wstring& defaultValue) const
{
    if (!IsActive())
        return defaultValue;
    return m_pConfig->Read(Key(key), wxString(defaultValue)).ToStdWstring();
}

void zcSectionSettingsGroup::WriteBool(const wchar_t* key, bool value)
{
    if (!IsActive())
        return;
    m_pConfig->Write(Key(key), value);
    m_pConfig->Flush();
}

void zcSectionSettingsGroup::WriteInt(const wchar_t* key, long value)
{
    if (!IsActive())
        return;
    m_pConfig->Write(Key(key), value);
    m_pConfig->Flush();
}

void zcSectionSettingsGroup::WriteString(const wchar_t* key, const std::wstring& value)
{
    if (!IsActive())
        return;
    m_pConfig->Write(Key(key), wxString(value));
    m_pConfig->Flush();
}

std::wstring zFormatSelectedEntryID(uint32_t id)
{
    return id ? std::to_wstring(id) : std::wstring();
}

uint32_t zParseSelectedEntryID(const std::wstring& text)
{
    return zStringToID(text);
}

std::wstring zJoinRecentEntryIDs(const std::vector<uint32_t>& ids)
{
    std::wstring text;
    for (uint32_t id : ids) {
        // The comma depends on text already being there, not on the position: 5, 0, 7 gives
        // "5,,7", while 0, 5 gives just "5".
        if (!text.empty())
            text += L",";
        if (id)
            text += std::to_wstring(id);
    }
    return text;
}

std::vector<uint32_t> zSplitRecentEntryIDs(const std::wstring& text)
{
    std::vector<std::wstring> pieces;
    zStrTok(text, pieces, L",");
    // The cut comes before the parsing, so the limit counts pieces, not IDs: of 100 pieces the
    // last 4 are dropped even when repeats among the first 96 leave fewer IDs.
    if (pieces.size() > kMaxRestoredRecentEntries)
        pieces.resize(kMaxRestoredRecentEntries);
    std::vector<uint32_t> ids;
    for (const std::wstring& piece : pieces) {
        const uint32_t id = zStringToID(piece);
        // A repeated ID keeps its first place, so "7,3,7" gives 7, 3.
        if (id && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    return ids;
}
