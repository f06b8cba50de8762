#pragma once
// The text cache: where converted plain-text copies of corpus documents are kept, and "Cache.dat",
// the list of which source file each copy was made from, kept across runs.
//
// Contract: the cache folder is "__txtcache__" inside the base folder, both made private (0700).
// "Cache.dat" holds one "source|copy" line per entry in UTF-8 (a byte-order mark is accepted);
// lines without "|" or whose copy is gone are skipped when read. Save writes a temporary file and
// renames it into place while holding an advisory lock on "Cache.dat.lock"; with merge it first
// reads what another instance wrote meanwhile (its entries win over same-source ones of this
// instance), so no instance's entries are lost. A source path holding "|" or a line end cannot be
// stored and is never entered. One owner thread; several processes may share a folder.
#include <functional>
#include <map>
#include <string>

class zcTextCache
{
public:
    /// Longest folder-plus-name of a converted copy before ".txt" is appended.
    static constexpr size_t kMaxTargetStem = 240;

    explicit zcTextCache(const std::wstring& baseFolder);

    /// The cache folder (made when missing); "" when it cannot be made.
    std::wstring GetFolder() const;
    /// Reads "Cache.dat"; without merge the map is emptied first. A missing file changes nothing.
    void Load(bool merge);
    /// Writes "Cache.dat" (see above). False when it could not be written.
    bool Save(bool merge);

    /// The copy recorded for a source; "" when none.
    std::wstring Find(const std::wstring& source) const;
    /// Records a copy; false (nothing recorded) for a source or copy that cannot be stored.
    bool Set(const std::wstring& source, const std::wstring& converted);
    void Erase(const std::wstring& source);
    const std::map<std::wstring, std::wstring>& GetEntries() const { return m_Map; }

    /// A new copy's path for a source: a fresh GUID, "_", the source's file name, cut to
    /// kMaxTargetStem characters with the folder, then ".txt".
    std::wstring MakeTargetPath(const std::wstring& source) const;

    /// True for a path that a "Cache.dat" line can hold.
    static bool CanStore(const std::wstring& path);
    /// The entries of a "Cache.dat" content (UTF-8, byte-order mark skipped): empty lines and
    /// lines without "|" skipped, fields after the second ignored, an entry kept when exists(copy);
    /// a later line wins over an earlier one of the same source.
    static std::map<std::wstring, std::wstring> Parse(const std::string& bytes,
                                                      const std::function<bool(const std::wstring&)>& exists);
    /// The "Cache.dat" content of entries: "source|copy\n" each in map order, entries with a path
    /// that cannot be stored left out.
    static std::string Serialize(const std::map<std::wstring, std::wstring>& entries);

private:
    std::wstring m_sBaseFolder;
    std::map<std::wstring, std::wstring> m_Map;
};

