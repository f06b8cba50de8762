#pragma once
// The language database: the languages, scripts and regions a language tag is made of, with the
// names users choose them by, and the tag built from such names. It is read from the ISO 639-3,
// 15924 and 3166-1 tables that the system installs (or copies in the program's data folder); the
// script a language implies and the writing direction come from the Unicode locale data of ICU.
#include <map>
#include <string>
#include <vector>

/// Orders names without regard to letter case (names equal but for case keep insertion order).
struct case_insensitive_comparator
{
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};

/// A registered variant of a language.
struct zsLanguageVariant
{
    std::wstring sName;
    std::wstring sCode;
    /// Empty while the variant is in current use.
    std::wstring sDeprecated;
};

/// One record of a registry: a language, script, region or a whole (grandfathered) tag.
struct zsLanguageRecord
{
    std::wstring sName;
    /// The subtag ("de", "Cyrl", "AT"), or the whole tag of a grandfathered record.
    std::wstring sCode;
    /// Empty while the record is in current use.
    std::wstring sDeprecated;
    /// Languages: the code of the script the language implies, empty when none. Languages read
    /// from the tables leave it empty and imply ICU's script instead: read it through
    /// zcLanguageDatabase::DefaultScript.
    std::wstring sDefaultScript;
    /// Languages: the registered variants.
    std::vector<zsLanguageVariant> aVariants;
    /// Languages read from the tables: the implied script is the one ICU's likely-subtags data
    /// gives the code, looked up when asked for.
    bool bScriptFromLocaleData = false;
};

class zcLanguageDatabase
{
public:
    using zLanguageMap = std::multimap<std::wstring, zsLanguageRecord, case_insensitive_comparator>;
    using zRecordMap = std::multimap<std::wstring, zsLanguageRecord>;

    /// Reads the registries from `folder` ("iso_639-3.json", "iso_15924.json", "iso_3166-1.json"),
    /// replacing what was held. On failure the database is left empty and `error` says why.
    bool Load(const std::wstring& folder, std::wstring& error);
    void Clear();
    bool IsEmpty() const { return m_paLanguageList.empty(); }

    /// Adds a record by hand (tests and programs that extend the lists).
    void AddLanguage(const zsLanguageRecord& record);
    void AddScript(const zsLanguageRecord& record);
    void AddRegion(const zsLanguageRecord& record);
    void AddGrandfathered(const zsLanguageRecord& record);

    /// The language of that name (letter case ignored): among records of exactly that name the
    /// first in current use, else the first found. Null when there is none.
    const zsLanguageRecord* FindLanguage(const std::wstring& name) const;
    /// The code of the script a language record implies, empty when none.
    static std::wstring DefaultScript(const zsLanguageRecord& record);

    /// The tag for names chosen from the lists; empty names are left out. A grandfathered name
    /// gives its whole tag. Otherwise: the language's subtag, the script's unless it is the one the
    /// language implies, the region's and the variant's, joined by "-". Empty when the language
    /// name is not in the database; an unknown script, region or variant name is left out.
    std::wstring GetLanguageCode(const std::wstring& language, const std::wstring& script,
                                 const std::wstring& region, const std::wstring& variant) const;

    /// The language names that match `text` (letter case ignored), best first: names equal to it,
    /// names that begin with it, names with a word that begins with it, names that contain it;
    /// within each group in list order (languages before kept whole tags in current use). A text
    /// equal to a language subtag (or a whole tag) also finds that record. Empty text finds nothing.
    void SearchLanguageList(const std::wstring& text, std::vector<std::wstring>& out) const;

    zLanguageMap m_paLanguageList;
    zRecordMap m_paScriptList;
    zRecordMap m_paRegionList;
    zRecordMap m_paGrandFatherList;
};

/// Loads the process-wide database from `folder`, or from the system's installed ISO code tables
/// when `folder` does not hold them; logs what was read or why nothing was.
bool zInitLanguageDatabase(const std::wstring& folder);
/// Names the folder the database is loaded from (as zInitLanguageDatabase does) at its first use
/// through zGetLanguageDatabase, not now: start-up names it, the first language list reads it.
void zSetLanguageDatabaseSource(const std::wstring& folder);
void zDoneLanguageDatabase();
/// The process-wide database: loaded first when a source was named and not yet read; empty when
/// nothing was loaded.
zcLanguageDatabase& zGetLanguageDatabase();

/// True when text in the language of `code` (a language tag) runs right to left, by its script
/// subtag or else the script the language implies. False for "" and unknown languages.
bool zIsRightToLeftLanguage(const std::wstring& code);

/// The folder where the system installs the ISO code tables.
extern const wchar_t* const g_szSystemISOCodesFolder;
