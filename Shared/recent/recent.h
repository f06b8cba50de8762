#pragma once
// The list of recently used documents and the configuration group of per-data-source settings.
#include <string>
#include <vector>

class wxConfigBase;
class zcNode;

/// Recently used documents (paths or data-source names), most recent first, kept in the
/// configuration group "/RecentDocuments" as "Document0", "Document1", ... GUI thread only.
class CMRU
{
public:
    /// The most entries Load reads.
    static constexpr int kMaxLoaded = 256;

    /// Appends the stored documents: positions 0 to N-1, N being the number of values in the
    /// group (at most kMaxLoaded); a position without a value is skipped. Nothing without a store.
    void Load(wxConfigBase* config);
    /// Replaces the stored list by this one (no stale positions remain). Nothing without a store.
    void Save(wxConfigBase* config) const;
    /// Moves the text to the front, or inserts it there (exact, case-sensitive comparison).
    void AddFile(const wchar_t* text);
    /// Removes the first entry equal to the text.
    void RemoveFile(const wchar_t* text);
    /// The entry at the index; "" (and an error log line) outside the list.
    std::wstring GetFile(int index) const;
    int GetCount() const { return static_cast<int>(m_aFiles.size()); }

    std::vector<std::wstring> m_aFiles;
};

/// The configuration group of the settings that belong to a data source: "/PerDatasource/" and
/// the name, its password stripped (zStripDatasourcePassword, as for the recent list), with every
/// character outside A-Z, a-z and 0-9 replaced by "_", then "_" and 8 hex digits of the SHA-256
/// of that name (so names that differ only in punctuation or in other letters get groups of their
/// own), then "/SectionID<n>" when a section node ID is given (sectionID >= 0).
std::wstring zPerDatasourceSettingsPath(const std::wstring& datasourceName, long long sectionID = -1);

/// The group of the application's current data source (and of one of its language sections when
/// given). False, leaving `out` as it was, when there is no current data source or its name is
/// empty. Settings stored before the hash was part of the group are kept: while the data source's
/// group holds nothing of its own (its sections' groups aside), the entries of the group its name
/// had without the hash are copied into it; that older group stays for other names that shared it.
bool zGetPerDatasourceSettingsPath(std::wstring& out, const zcNode* section = nullptr);
