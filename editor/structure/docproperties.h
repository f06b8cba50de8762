#pragma once
// A dictionary's metadata and the settings of its language sections as the document-properties
// dialog edits them: read from a dictionary, applied back to it (with the one-way conversion of
// a monolingual dictionary into a bilingual one), and the defaults of a new dictionary.
#include <string>

class zcDictionary;
class zcDocument;
class zcLanguage;

/// Option bits the dialog edits; every other bit of a section's options is kept as it is.
constexpr int kLangOptionNounClasses = 2;
constexpr int kLangOptionRightToLeft = 4;

/// The quick links a new section gets: each capital letter to its lower-case form.
extern const wchar_t* const kDefaultAlphabetQuicklinks;

struct zsLanguageProperties
{
    std::wstring sName;
    int nOptions = 0;
    std::wstring sQuicklinks = kDefaultAlphabetQuicklinks;
    std::wstring sSearchScript;
    std::wstring sClickScript;
    std::wstring sCode;  ///< the section's xml:lang value
};

struct zsDocumentProperties
{
    std::wstring sName;
    std::wstring sDescription;
    std::wstring sCopyright;
    std::wstring sURL;
    std::wstring sSoundPath;
    int nBilingual = 1;  ///< also the Type choice's selection: 0 monolingual, 1 bilingual
    zsLanguageProperties primary;
    zsLanguageProperties target;
    std::wstring sTemplatePath;  ///< a new document's structure template; empty: the default
};

/// The values shown for `dict`; a null dictionary gives the new-document values. Sections that
/// do not exist keep the new-document values.
zsDocumentProperties zReadDocumentProperties(const zcDictionary* dict);

/// The options after the dialog's check list toggled `item` (0 noun classes, 1 right to left).
/// Other items and bits leave `options` unchanged.
int zToggleLanguageOption(int options, int item, bool checked);

/// The section's xml:lang value; empty when its element has no such attribute or no value.
std::wstring zGetXMLLang(const zcLanguage* section);
/// Sets the section's xml:lang value; false (nothing set) when its element has no xml:lang.
bool zSetXMLLang(zcLanguage* section, const std::wstring& code);

/// Whether applying `values` to `dict` converts a one-section dictionary into a bilingual one
/// (the caller asks the user first).
bool zWouldConvertToBilingual(const zcDictionary* dict, const zsDocumentProperties& values);

/// Writes `values` into the document's dictionary under the document's write lock: metadata,
/// each existing section's name, edited option bits, quick links, scripts and xml:lang (only
/// where the element has the attribute and the code differs). With `convert` a one-section
/// dictionary gets its target section first. Marks the document dirty and its root node
/// changed. Returns true when a section was added. Nothing happens without a dictionary.
bool zApplyDocumentProperties(zcDocument* doc, const zsDocumentProperties& values, bool convert);
