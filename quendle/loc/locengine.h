#pragma once
// The localisation engine: interface texts by key, loaded from ".lang" catalogues.
//
// Start-up loads "English.lang" with keys and originals, then overlays the chosen catalogue's
// translations. FindTranslation gives the translation, else the English original, else the key.
// FindTranslation may be called from any thread; loading, resetting and editing happen on the
// GUI thread (or on a private instance). Nothing here throws.
//
// The ".lang" format (UTF-8, see docs/formats.md): first line "ZDLANG 1"; lines starting with
// "#" are comments; blank lines are ignored; each entry is one line
// "KEY<TAB>original<TAB>translation" (the translation may be left out) with the escapes
// \t \n \r \\ inside texts.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

/// One catalogue entry, in catalogue order.
struct zsLocString
{
    std::string sKey;           ///< narrow key, e.g. "MESSAGETITLE_WARNING"
    std::wstring sKeyW;         ///< the same key, wide
    std::wstring sOriginal;     ///< the English text
    std::wstring sTranslation;  ///< empty when not translated
    /// Comment lines (without "#" and line end) that stood before the entry in its file; kept so
    /// that a catalogue saved again keeps them.
    std::vector<std::wstring> asComments;
};

/// A line of a catalogue that was not loaded.
struct zsLocLoadError
{
    int nLine = 0;  ///< 1-based line number; 0 for an error about the whole file
    std::wstring sMessage;
};

class zcLocalisationEngine
{
public:
    /// bNotify: fire Evt_InterfaceLanguageChanged after a successful LoadLocStrings (the
    /// program's instance does; private instances, such as an editor's, do not).
    explicit zcLocalisationEngine(bool bNotify = false);
    ~zcLocalisationEngine();
    zcLocalisationEngine(const zcLocalisationEngine&) = delete;
    zcLocalisationEngine& operator=(const zcLocalisationEngine&) = delete;

    /// The text for a key: translation, else original, else the key itself (null gives "").
    std::wstring FindTranslation(const char* key) const;
    std::wstring FindTranslation(const std::string& key) const;
    /// True when the key is in the catalogue.
    bool HasKey(const char* key) const;

    /// Loads a catalogue.
    /// (true, true): the base catalogue: every entry is replaced by the file's keys and originals
    /// (and translations, when present).
    /// (false, false): an overlay: the file's translations are set on the keys held (a key not
    /// held yet is added, its original taken from the file when given).
    /// Malformed lines are skipped and listed in GetLoadErrors (also logged). Returns false, and
    /// changes nothing, when the file cannot be read or its first line is not a known header.
    bool LoadLocStrings(const std::wstring& path, bool bKeysAndOriginals, bool bBase);
    /// Problems of the last LoadLocStrings.
    const std::vector<zsLocLoadError>& GetLoadErrors() const { return m_aLoadErrors; }

    /// Writes the catalogue (all entries in order, with their comments) atomically: a file
    /// aside, then renamed over the target. bTranslationsOnly leaves the originals empty.
    bool SaveLocStrings(const std::wstring& path, bool bTranslationsOnly) const;
    /// Forgets every translation; keys and originals stay.
    void ResetLocStrings();
    /// Sets a key's translation, adding the key when missing. A null or empty key is refused.
    bool SetLocString(const char* key, const std::wstring& text);
    /// Removes every entry.
    void Clear();

    /// In-place access to the ordered entries (for a catalogue editor). Changing sKey or sKeyW
    /// breaks lookups; change only texts. Not to be used while other threads read this instance.
    size_t GetNumLocStrings() const;
    /// Out of range gives a blank scratch entry.
    zsLocString& GetLocString(size_t index);
    const zsLocString& GetLocString(size_t index) const;
    /// Index of a key, or -1.
    long FindLocString(const char* key) const;

    /// Parses catalogue text (the contents of a file); the building block of LoadLocStrings,
    /// usable on text held in memory. Same rules and result.
    bool LoadLocStringsFromText(const std::string& utf8Text, bool bKeysAndOriginals, bool bBase);
    /// The catalogue as file text.
    std::string SaveLocStringsToText(bool bTranslationsOnly) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
    std::vector<zsLocLoadError> m_aLoadErrors;
    bool m_bNotify;
};

/// The program's catalogue.
extern zcLocalisationEngine g_LocEngine;
