/*
 * Turns names of languages, scripts and regions into language tags, using the ISO code tables in
 * JSON form and ICU's locale data. The database is one global object behind a mutex: it is loaded
 * at once by zInitLanguageDatabase, or on the first zGetLanguageDatabase after
 * zSetLanguageDatabaseSource has noted a folder. Load fills lists keyed by name, which
 * GetLanguageCode and SearchLanguageList then read. Default scripts are worked out by ICU only
 * when a tag with a script is built. The right-to-left test needs ICU alone and works without the
 * tables.
 */
#include "quendle/intl/languagedb.h"

#include <rapidjson/document.h>
#include <unicode/uloc.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <mutex>

#include "quendle/base/log.h"
#include "quendle/intl/datafiles.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

const wchar_t* const g_szSystemISOCodesFolder = L"/usr/share/iso-codes/json";

// Orders by lower-cased characters, so names that differ only in case count as equal. When one
// name is the start of the other, the shorter comes first.
bool case_insensitive_comparator::operator()(const std::wstring& a, const std::wstring& b) const
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const wchar_t ca = zToLower(a[i]);
        const wchar_t cb = zToLower(b[i]);
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

namespace {

// Converts a language tag to ICU's form, such as "sr-Latn" to "sr_Latn"; empty when ICU reports an
// error.
std::string LocaleID(const std::wstring& tag)
{
    char id[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    const std::string narrow = zToUTF8(tag);
    uloc_forLanguageTag(narrow.c_str(), id, sizeof id, nullptr, &status);
    return U_FAILURE(status) ? std::string() : std::string(id);
}

/// The script ICU's likely-subtags data gives a language, when it knows the language.
std::wstring ImpliedScript(const std::wstring& language)
{
    const std::string id = LocaleID(language);
    if (id.empty())
        return {};
    char full[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_addLikelySubtags(id.c_str(), full, sizeof full, &status);
    if (U_FAILURE(status))
        return {};
    char lang[ULOC_LANG_CAPACITY] = {};
    char script[ULOC_SCRIPT_CAPACITY] = {};
    uloc_getLanguage(full, lang, sizeof lang, &status);
    uloc_getScript(full, script, sizeof script, &status);
    // If ICU answers with another language code, the script belongs to that one, so none is
    // reported. For "en" the full form is "en_Latn_US" and the result "Latn".
    if (U_FAILURE(status) || zFromUTF8(lang) != language)
        return {};
    return zFromUTF8(script);
}

using Json = rapidjson::Document;

bool ParseTable(const std::wstring& folder, const wchar_t* file, const char* key, Json& doc, std::wstring& error)
{
    std::string bytes;
    if (!zReadDataFile(folder, file, bytes)) {
        error = std::wstring(L"Cannot read ") + file + L" in " + folder;
        return false;
    }
    doc.Parse(bytes.c_str(), bytes.size());
    // The order of the tests matters: members may only be looked up in an object. Once this
    // passes, callers can take doc[key] as an array without further checks.
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember(key) || !doc[key].IsArray()) {
        error = std::wstring(L"Unexpected content in ") + file;
        return false;
    }
    return true;
}

// A missing or non-string field reads as empty, so callers need only one test to skip incomplete
// items.
std::wstring Field(const rapidjson::Value& item, const char* name)
{
    if (!item.IsObject())
        return {};
    auto it = item.FindMember(name);
    if (it == item.MemberEnd() || !it->value.IsString())
        return {};
    return zFromUTF8(std::string_view(it->value.GetString(), it->value.GetStringLength()));
}

// The whole tags kept from the registry's first form that are still in current use; the list of
// such tags is closed, so it is fixed here rather than read.
const zsLanguageRecord kGrandfathered[] = {
    {L"Default Language", L"i-default", L"", L"", {}},
    {L"Enochian", L"i-enochian", L"", L"", {}},
    {L"Mingo", L"i-mingo", L"", L"", {}},
};

// Prefers an entry that is not deprecated and otherwise takes the first one; an unknown name gives
// an empty code.
std::wstring CodeOf(const zcLanguageDatabase::zRecordMap& list, const std::wstring& name)
{
    auto [first, last] = list.equal_range(name);
    for (auto it = first; it != last; ++it)
        if (it->second.sDeprecated.empty())
            return it->second.sCode;
    return first != last ? first->second.sCode : std::wstring();
}

zcLanguageDatabase g_LanguageDatabase;

}  // namespace

bool zcLanguageDatabase::Load(const std::wstring& folder, std::wstring& error)
{
    Clear();
    Json languages, scripts, regions;
    // All three tables are parsed before anything is added, so a bad table leaves the lists empty
    // rather than half filled.
    if (!ParseTable(folder, L"iso_639-3.json", "639-3", languages, error) ||
        !ParseTable(folder, L"iso_15924.json", "15924", scripts, error) ||
        !ParseTable(folder, L"iso_3166-1.json", "3166-1", regions, error))
        return false;
    for (const auto& item : languages["639-3"].GetArray()) {
        zsLanguageRecord record;
        record.sName = Field(item, "name");
        // A tag uses the two-letter code where one exists.
        record.sCode = Field(item, "alpha_2");
        if (record.sCode.empty())
            record.sCode = Field(item, "alpha_3");
        if (record.sName.empty() || record.sCode.empty())
            continue;
        // ICU's look-up costs about as much as the rest of the load: done when a script is asked.
        record.bScriptFromLocaleData = true;
        AddLanguage(record);
    }
    for (const auto& item : scripts["15924"].GetArray()) {
        zsLanguageRecord record{Field(item, "name"), Field(item, "alpha_4"), L"", L"", {}};
        if (!record.sName.empty() && !record.sCode.empty())
            AddScript(record);
    }
    for (const auto& item : regions["3166-1"].GetArray()) {
        zsLanguageRecord record{Field(item, "name"), Field(item, "alpha_2"), L"", L"", {}};
        if (!record.sName.empty() && !record.sCode.empty())
            AddRegion(record);
    }
    // Clear emptied this list too, so the fixed tags are added again on each load.
    for (const auto& record : kGrandfathered)
        AddGrandfathered(record);
    // Only an empty language list counts as failure; script or region tables without usable items
    // are accepted.
    if (m_paLanguageList.empty()) {
        error = L"No languages in " + folder;
        return false;
    }
    return true;
}

void zcLanguageDatabase::Clear()
{
    m_paLanguageList.clear();
    m_paScriptList.clear();
    m_paRegionList.clear();
    m_paGrandFatherList.clear();
}

void zcLanguageDatabase::AddLanguage(const zsLanguageRecord& record) { m_paLanguageList.emplace(record.sName, record); }
void zcLanguageDatabase::AddScript(const zsLanguageRecord& record) { m_paScriptList.emplace(record.sName, record); }
void zcLanguageDatabase::AddRegion(const zsLanguageRecord& record) { m_paRegionList.emplace(record.sName, record); }
void zcLanguageDatabase::AddGrandfathered(const zsLanguageRecord& record)
{
    m_paGrandFatherList.emplace(record.sName, record);
}

// Among the entries equal under the list's ordering, picks the exact spelling that is current,
// then the exact spelling even if deprecated, then the first entry. The pointer refers into the
// list and ends with Clear or a new Load.
const zsLanguageRecord* zcLanguageDatabase::FindLanguage(const std::wstring& name) const
{
    auto [first, last] = m_paLanguageList.equal_range(name);
    if (first == last)
        return nullptr;
    for (auto it = first; it != last; ++it)
        if (it->second.sName == name && it->second.sDeprecated.empty())
            return &it->second;
    for (auto it = first; it != last; ++it)
        if (it->second.sName == name)
            return &it->second;
    return &first->second;
}

// Records made by Load ask ICU here, at the time of use; others carry their script in the record.
std::wstring zcLanguageDatabase::DefaultScript(const zsLanguageRecord& record)
{
    return record.bScriptFromLocaleData ? ImpliedScript(record.sCode) : record.sDefaultScript;
}

std::wstring zcLanguageDatabase::GetLanguageCode(const std::wstring& language, const std::wstring& script,
                                                 const std::wstring& region, const std::wstring& variant) const
{
    if (language.empty())
        return {};
    // These tags are complete in themselves, so script, region and variant are ignored.
    if (m_paGrandFatherList.count(language))
        return CodeOf(m_paGrandFatherList, language);
    const zsLanguageRecord* record = FindLanguage(language);
    if (!record)
        return {};
    // Parts are appended in the order a language tag requires: script, region, variant. A part
    // whose name is unknown is left out without an error.
    std::wstring tag = record->sCode;
    if (!script.empty()) {
        const std::wstring code = CodeOf(m_paScriptList, script);
        // The script is left out when the language implies it: English with Latin stays "en",
        // while Serbian, whose default is Cyrillic, becomes "sr-Latn".
        if (!code.empty() && code != DefaultScript(*record))
            tag += L"-" + code;
    }
    if (!region.empty()) {
        const std::wstring code = CodeOf(m_paRegionList, region);
        if (!code.empty())
            tag += L"-" + code;
    }
    if (!variant.empty()) {
        // Variant names must match exactly, case included. Records made by Load have no variants.
        for (const auto& v : record->aVariants)
            if (v.sName == variant) {
                tag += L"-" + v.sCode;
                break;
            }
    }
    return tag;
}

void zcLanguageDatabase::SearchLanguageList(const std::wstring& text, std::vector<std::wstring>& out) const
{
    out.clear();
    if (text.empty())
        return;
    const std::wstring wanted = zStrToLower(text);
    // Groups from best to weakest: whole name or code, start of the name, start of a later word,
    // inside a word. For "en", English comes first by its code, "Enochian" second, "Old English"
    // third and "Armenian" last.
    std::vector<std::wstring> groups[4];
    auto consider = [&](const std::wstring& name, const zsLanguageRecord& record) {
        const std::wstring lower = zStrToLower(name);
        const size_t at = lower.find(wanted);
        if (lower == wanted || zStrToLower(record.sCode) == wanted)
            groups[0].push_back(name);
        else if (at == 0)
            groups[1].push_back(name);
        else if (at != std::wstring::npos) {
            bool wordStart = false;
            // The first occurrence may lie inside a word and a later one at a word start, so each
            // is tried. Position 0 was handled above, so pos - 1 stays in range.
            for (size_t pos = at; pos != std::wstring::npos && !wordStart; pos = lower.find(wanted, pos + 1))
                wordStart = !iswalnum(lower[pos - 1]);
            groups[wordStart ? 2 : 3].push_back(name);
        }
    };
    for (const auto& [name, record] : m_paLanguageList)
        consider(name, record);
    for (const auto& [name, record] : m_paGrandFatherList)
        if (record.sDeprecated.empty())
            consider(name, record);
    for (auto& group : groups)
        out.insert(out.end(), group.begin(), group.end());
}

namespace {

// Remembers the folder for a postponed load; bPending says that load is still to be done.
struct SLanguageSource
{
    std::mutex lock;  // guards the first use, which may come from any thread
    std::wstring sFolder;
    bool bPending = false;
};
SLanguageSource g_LanguageSource;

// Callers hold the source lock. This function uses the global object directly, because going
// through zGetLanguageDatabase would lock the same mutex twice.
bool LoadLanguageDatabase(const std::wstring& folder)
{
    // Only the language table is probed for, so the other two must be in the same folder.
    const std::wstring from = zFindDataFolder(folder, g_szSystemISOCodesFolder, L"iso_639-3.json");
    // This text is logged when no folder was found; a failing Load replaces it with its own.
    std::wstring error = L"no ISO code tables in " + folder + L" or " + g_szSystemISOCodesFolder;
    if (from.empty() || !g_LanguageDatabase.Load(from, error)) {
        moLog(L"Language database: not loaded (%ls)", error.c_str());
        return false;
    }
    moLog(L"Language database: %d languages, %d scripts, %d regions from %ls",
          static_cast<int>(g_LanguageDatabase.m_paLanguageList.size()),
          static_cast<int>(g_LanguageDatabase.m_paScriptList.size()),
          static_cast<int>(g_LanguageDatabase.m_paRegionList.size()), from.c_str());
    return true;
}

}  // namespace

bool zInitLanguageDatabase(const std::wstring& folder)
{
    std::lock_guard<std::mutex> guard(g_LanguageSource.lock);
    // Cancels a postponed load, which would otherwise replace this one on the next access.
    g_LanguageSource.bPending = false;
    return LoadLanguageDatabase(folder);
}

// Reads nothing yet, so a wrong folder shows only as a log line on first use.
void zSetLanguageDatabaseSource(const std::wstring& folder)
{
    std::lock_guard<std::mutex> guard(g_LanguageSource.lock);
    g_LanguageSource.sFolder = folder;
    g_LanguageSource.bPending = true;
}

void zDoneLanguageDatabase()
{
    std::lock_guard<std::mutex> guard(g_LanguageSource.lock);
    // Without this, the next access could load the tables again after the shutdown.
    g_LanguageSource.bPending = false;
    g_LanguageDatabase.Clear();
}

zcLanguageDatabase& zGetLanguageDatabase()
{
    std::lock_guard<std::mutex> guard(g_LanguageSource.lock);
    if (g_LanguageSource.bPending) {
        // Cleared before loading, so a failed load is not repeated on each call; callers then get
        // an empty database.
        g_LanguageSource.bPending = false;
        LoadLanguageDatabase(g_LanguageSource.sFolder);
    }
    return g_LanguageDatabase;
}

// Decides by script rather than language: "ar" is filled out to "ar_Arab_EG", and Arab is written
// right to left. A script given in the code is kept, and an empty or unreadable code counts as
// left to right.
bool zIsRightToLeftLanguage(const std::wstring& code)
{
    if (code.empty())
        return false;
    std::string id = LocaleID(code);
    if (id.empty())
        return false;
    char full[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_addLikelySubtags(id.c_str(), full, sizeof full, &status);
    char script[ULOC_SCRIPT_CAPACITY] = {};
    uloc_getScript(U_SUCCESS(status) ? full : id.c_str(), script, sizeof script, &status);
    if (U_FAILURE(status) || !script[0])
        return false;
    UScriptCode codes[4];
    // ICU may give several script codes for one name, hence the array; the first decides.
    const int n = uscript_getCode(script, codes, 4, &status);
    return U_SUCCESS(status) && n > 0 && uscript_isRightToLeft(codes[0]);
}
