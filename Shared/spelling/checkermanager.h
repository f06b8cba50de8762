#pragma once
// The spell-checker manager: which spelling dictionaries are installed (Hunspell ".aff"/".dic"
// pairs found in the user's checker folder and the system's dictionary folders), and one loaded
// checker per language code of the open documents. A language code ("en", "en-US", "en_GB",
// "eng" is not mapped) is matched to a dictionary name ("en_US") case-insensitively: the exact
// name first, then the language's own region ("de" gives "de_DE"), then "en_US" for "en", then
// the first installed name of that language. GUI thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

/// One spelling dictionary in use.
class zcSpellchecker
{
public:
    virtual ~zcSpellchecker() = default;
    /// 1 when the word (UTF-8) is spelt right, 0 when not.
    virtual int DoCheck(const std::string& wordUTF8) = 0;
    /// The language code it was loaded for.
    virtual std::wstring GetLang() const = 0;
    /// The dictionary's name ("en_US").
    virtual std::wstring GetName() const = 0;
};

class zcCheckerManager
{
public:
    zcCheckerManager();
    ~zcCheckerManager();
    zcCheckerManager(const zcCheckerManager&) = delete;
    zcCheckerManager& operator=(const zcCheckerManager&) = delete;

    /// Adds the dictionaries of `folder` (files "<name>.dic" with "<name>.aff" beside them; a name
    /// seen before keeps its first folder). Returns how many were added.
    int ScanForInstalledCheckers(const std::wstring& folder);
    /// The system's dictionary folders ("/usr/share/hunspell", "/usr/share/myspell/dicts"), or the
    /// folders of the environment variable ZD_SPELL_DICT_PATH (colon-separated) when it is set.
    static std::vector<std::wstring> GetSystemDictionaryFolders();

    int GetNumInstalledCheckers() const { return (int)m_mapInstalled.size(); }
    /// Name to description (the dictionary's folder).
    std::map<std::wstring, std::wstring> GetInstalledCheckers() const;
    /// The installed dictionary a language code maps to (rules above); empty when none.
    std::wstring FindDictionaryForCode(const std::wstring& code) const;

    /// Loads (once) the checker of a language code; null when no dictionary fits or it cannot be
    /// read (logged).
    zcSpellchecker* LoadSpellchecker(const std::wstring& code);
    /// The loaded checker of a code (codes compared case-insensitively, "-" and "_" alike);
    /// null when none is loaded.
    zcSpellchecker* GetCheckerForCode(const std::wstring& code) const;
    /// Number of loaded checkers.
    int GetNumCheckers() const { return (int)m_mapLoaded.size(); }
    /// Dictionary name to language of the loaded checkers (a name loaded for two codes shows once,
    /// with the first code).
    std::map<std::wstring, std::wstring> GetLoadedCheckers() const;
    /// Takes a checker made elsewhere as the one of `code` (replacing a loaded one).
    void AddLoadedChecker(const std::wstring& code, std::unique_ptr<zcSpellchecker> checker);
    /// Unloads every checker (the installed list stays).
    void DestroyCheckers();
    /// Forgets the installed list too (tests).
    void Reset();

    /// A checker made directly from a dictionary's ".aff" and ".dic" files; null when they
    /// cannot be read.
    static std::unique_ptr<zcSpellchecker> MakeHunspellChecker(const std::wstring& affPath, const std::wstring& dicPath,
                                                               const std::wstring& name, const std::wstring& lang);

private:
    struct SInstalled
    {
        std::wstring sFolder;
    };
    std::map<std::wstring, SInstalled> m_mapInstalled;  ///< by dictionary name
    std::map<std::wstring, std::unique_ptr<zcSpellchecker>> m_mapLoaded;  ///< by normalised code
};

/// The program's checker manager.
extern zcCheckerManager g_CheckerManager;

/// A language code in the form the manager compares: lower case, "_" for "-", trimmed.
std::wstring zNormaliseLanguageCode(const std::wstring& code);
