/*
 * Finds Hunspell dictionaries on disk, matches language codes to them and keeps the checkers
 * opened for those codes. Folders must be scanned first: ScanForInstalledCheckers fills
 * m_mapInstalled, FindDictionaryForCode searches it, and LoadSpellchecker opens the match and
 * stores it in m_mapLoaded. That second map is keyed by the form zNormaliseLanguageCode gives, so
 * lookups by code normalise first. The manager owns the checkers, and callers receive plain
 * pointers.
 */
#include "Shared/spelling/checkermanager.h"

#include <hunspell.h>

#include <cstdlib>

#include "quendle/base/log.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

zcCheckerManager g_CheckerManager;

namespace {

/// A checker on a Hunspell handle. The dictionaries Debian ships are UTF-8; a dictionary in
/// another encoding gets its words converted by Hunspell's own input conversion where it has one.
class CHunspellChecker : public zcSpellchecker
{
public:
    CHunspellChecker(Hunhandle* handle, std::wstring name, std::wstring lang)
        : m_pHandle(handle), m_sName(std::move(name)), m_sLang(std::move(lang))
    {
    }
    // The checker owns the handle, so emptying m_mapLoaded closes the dictionaries too.
    ~CHunspellChecker() override { Hunspell_destroy(m_pHandle); }
    int DoCheck(const std::string& word) override
    {
        // An empty word counts as correct and never reaches Hunspell.
        if (word.empty())
            return 1;
        return Hunspell_spell(m_pHandle, word.c_str()) ? 1 : 0;
    }
    std::wstring GetLang() const override { return m_sLang; }
    std::wstring GetName() const override { return m_sName; }

private:
    Hunhandle* m_pHandle;
    std::wstring m_sName, m_sLang;
};

}  // namespace

std::wstring zNormaliseLanguageCode(const std::wstring& code)
{
    std::wstring out;
    for (wchar_t c : code) {
        // White space is dropped wherever it stands, not only at the ends: " en - US" becomes
        // "en_us".
        if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n')
            continue;
        out += c == L'-' ? L'_' : c;
    }
    zMakeLower(out);
    return out;
}

zcCheckerManager::zcCheckerManager() = default;
zcCheckerManager::~zcCheckerManager() = default;

std::vector<std::wstring> zcCheckerManager::GetSystemDictionaryFolders()
{
    std::vector<std::wstring> out;
    // A variable that is set but empty gives an empty list, not the default folders.
    if (const char* env = std::getenv("ZD_SPELL_DICT_PATH")) {
        std::string list = env;
        size_t start = 0;
        // Empty pieces are skipped, so "/a::/b" gives "/a" and "/b". When no colon is left, colon
        // becomes the length, and start then passes it and ends the loop.
        while (start <= list.size()) {
            size_t colon = list.find(':', start);
            if (colon == std::string::npos)
                colon = list.size();
            if (colon > start)
                out.push_back(zFromUTF8(list.substr(start, colon - start)));
            start = colon + 1;
        }
        return out;
    }
    return {L"/usr/share/hunspell", L"/usr/share/myspell/dicts"};
}

int zcCheckerManager::ScanForInstalledCheckers(const std::wstring& folder)
{
    if (folder.empty() || !zFolderExists(folder))
        return 0;
    std::vector<std::wstring> dics;
    zFindAllFilesW(folder, L"*.dic", dics, false);
    int added = 0;
    for (const std::wstring& dic : dics) {
        const std::wstring name = zFilenameGetNameWithoutExt(dic);
        // The first folder scanned wins, so the order of the scans decides which copy of a
        // dictionary is used.
        if (name.empty() || m_mapInstalled.count(name))
            continue;
        if (!zFileExists(zPathCombine(folder, name + L".aff")))
            continue;
        m_mapInstalled[name] = {folder};
        ++added;
    }
    return added;
}

std::map<std::wstring, std::wstring> zcCheckerManager::GetInstalledCheckers() const
{
    std::map<std::wstring, std::wstring> out;
    for (const auto& [name, info] : m_mapInstalled)
        out[name] = L"Hunspell dictionary (" + info.sFolder + L")";
    return out;
}

// Tries the rules from strict to loose and returns the name as installed, not normalised. With
// de_AT, de_DE and en_US installed, "de-AT" gives de_AT, "de-CH" gives de_DE by way of "de_de",
// and "en-GB" gives en_US.
std::wstring zcCheckerManager::FindDictionaryForCode(const std::wstring& code) const
{
    const std::wstring norm = zNormaliseLanguageCode(code);
    if (norm.empty())
        return {};
    for (const auto& [name, info] : m_mapInstalled)
        if (zNormaliseLanguageCode(name) == norm)
            return name;
    const std::wstring lang = norm.substr(0, norm.find(L'_'));
    if (lang.empty())
        return {};
    // For languages other than English the second entry is empty and is skipped below.
    const std::wstring preferred[] = {lang + L"_" + lang, lang == L"en" ? L"en_us" : std::wstring()};
    for (const std::wstring& want : preferred)
        for (const auto& [name, info] : m_mapInstalled)
            if (!want.empty() && zNormaliseLanguageCode(name) == want)
                return name;
    for (const auto& [name, info] : m_mapInstalled) {
        const std::wstring n = zNormaliseLanguageCode(name);
        // The name must end or go on with "_" after the language, so "de" cannot match a name like
        // "den_XX". The map is sorted, so the first match in name order wins.
        if (n.compare(0, lang.size(), lang) == 0 && (n.size() == lang.size() || n[lang.size()] == L'_'))
            return name;
    }
    return {};
}

std::unique_ptr<zcSpellchecker> zcCheckerManager::MakeHunspellChecker(const std::wstring& affPath,
                                                                     const std::wstring& dicPath,
                                                                     const std::wstring& name,
                                                                     const std::wstring& lang)
{
    if (!zFileExists(affPath) || !zFileExists(dicPath))
        return nullptr;
    Hunhandle* handle = Hunspell_create(zToUTF8(affPath).c_str(), zToUTF8(dicPath).c_str());
    if (!handle)
        return nullptr;
    return std::make_unique<CHunspellChecker>(handle, name, lang);
}

// The returned pointer stays owned by m_mapLoaded and dies when DestroyCheckers, Reset or a
// replacement through AddLoadedChecker removes the checker. A failure is not remembered, so the
// next call searches and logs again.
zcSpellchecker* zcCheckerManager::LoadSpellchecker(const std::wstring& code)
{
    const std::wstring norm = zNormaliseLanguageCode(code);
    if (norm.empty())
        return nullptr;
    if (auto it = m_mapLoaded.find(norm); it != m_mapLoaded.end())
        return it->second.get();
    const std::wstring name = FindDictionaryForCode(code);
    if (name.empty()) {
        moLog(L"Load checkers: no dictionary installed for language code \"%ls\"", code.c_str());
        return nullptr;
    }
    const std::wstring& folder = m_mapInstalled[name].sFolder;
    // The code goes in as the caller wrote it, so GetLang returns "en-US" although the map key is
    // "en_us".
    auto checker = MakeHunspellChecker(zPathCombine(folder, name + L".aff"), zPathCombine(folder, name + L".dic"),
                                       name, code);
    if (!checker) {
        moLog(L"Load checkers: dictionary \"%ls\" in %ls could not be read", name.c_str(), folder.c_str());
        return nullptr;
    }
    moLog(L"Load checkers: \"%ls\" checks language code \"%ls\"", name.c_str(), code.c_str());
    zcSpellchecker* p = checker.get();
    m_mapLoaded[norm] = std::move(checker);
    return p;
}

zcSpellchecker* zcCheckerManager::GetCheckerForCode(const std::wstring& code) const
{
    auto it = m_mapLoaded.find(zNormaliseLanguageCode(code));
    return it == m_mapLoaded.end() ? nullptr : it->second.get();
}

std::map<std::wstring, std::wstring> zcCheckerManager::GetLoadedCheckers() const
{
    std::map<std::wstring, std::wstring> out;
    for (const auto& [code, checker] : m_mapLoaded)
        out.emplace(checker->GetName(), checker->GetLang());
    return out;
}

void zcCheckerManager::AddLoadedChecker(const std::wstring& code, std::unique_ptr<zcSpellchecker> checker)
{
    const std::wstring norm = zNormaliseLanguageCode(code);
    // With an empty code or a null checker nothing is stored; a checker passed with an empty code
    // is destroyed.
    if (!norm.empty() && checker)
        m_mapLoaded[norm] = std::move(checker);
}

void zcCheckerManager::DestroyCheckers()
{
    m_mapLoaded.clear();
}

void zcCheckerManager::Reset()
{
    m_mapLoaded.clear();
    m_mapInstalled.clear();
}
