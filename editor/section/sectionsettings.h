#pragma once
// Where a section window keeps its settings from one run to the next: one group of the
// configuration store per data source and section, and the stored form of the selected entry
// and the recent entries. Each panel of the section window reads and writes its own keys in that
// group; every write is flushed at once, so nothing is lost when the program ends abnormally.
#include <cstdint>
#include <string>
#include <vector>

class wxConfigBase;
class zcNode;

/// The group of one section of a data source: the data source's group (zPerDatasourceSettingsPath,
/// whose hash tells apart names that differ only in punctuation), then "/SectionID<id>".
std::wstring zSectionSettingsPath(const std::wstring& datasourceName, long long sectionID);

/// The group of `section` in the application's current data source. False, leaving `out` as it
/// was, when there is no current data source, its name is empty or `section` is null.
bool zGetSectionSettingsPath(std::wstring& out, const zcNode* section);

/// Reads and writes the keys of one group without moving the store's current path. A group
/// without a store or with an empty path reads the defaults and writes nothing.
class zcSectionSettingsGroup
{
public:
    zcSectionSettingsGroup(wxConfigBase* config, std::wstring path);

    bool IsActive() const { return m_pConfig && !m_sPath.empty(); }
    const std::wstring& GetPath() const { return m_sPath; }

    bool ReadBool(const wchar_t* key, bool defaultValue) const;
    long ReadInt(const wchar_t* key, long defaultValue) const;
    std::wstring ReadString(const wchar_t* key, const std::wstring& defaultValue = std::wstring()) const;

    /// Each write is flushed at once.
    void WriteBool(const wchar_t* key, bool value);
    void WriteInt(const wchar_t* key, long value);
    void WriteString(const wchar_t* key, const std::wstring& value);

private:
    std::wstring Key(const wchar_t* key) const;

    wxConfigBase* m_pConfig;
    std::wstring m_sPath;
};

/// The most recent entries restored from the store.
constexpr size_t kMaxRestoredRecentEntries = 96;

/// "Selected": the entry ID in decimal, empty for none (0).
std::wstring zFormatSelectedEntryID(uint32_t id);
/// The ID of a "Selected" text (its leading digits); 0 for none.
uint32_t zParseSelectedEntryID(const std::wstring& text);

/// "MRU": the IDs of the recent-entry rows in list order, separated by ","; a row without an
/// entry (ID 0) adds only the separator.
std::wstring zJoinRecentEntryIDs(const std::vector<uint32_t>& ids);
/// The IDs of the first 96 pieces of an "MRU" text, each once, in order; pieces without a number
/// are skipped.
std::vector<uint32_t> zSplitRecentEntryIDs(const std::wstring& text);
