#pragma once
// The structure a new dictionary starts from, shared by File > New and the importers that make a
// new document: the structure template or the default structure, the default sorting, a style set
// and the language code that each section carries as its xml:lang.
#include <string>

class zcDocument;
class zcLanguage;

/// The shipped template of a bilingual dictionary, "Templates/Bilingual.zddtd" in `dataFolder`;
/// empty when no such file is there.
std::wstring zBilingualTemplatePath(const std::wstring& dataFolder);

/// Gives `doc` (started with CreateDoc("Zedra"), no dictionary yet) its structure: the template's
/// (with its style sets, lists, labels and sort methods) or, for an empty path, the default
/// structure and entities (style sets already there are removed); then the default sorting, a "Default" style set made from the
/// structure when there is none, and the attribute "xml:lang" on the section element. False,
/// with the reason in `error`, when the template cannot be read; the document may then hold part
/// of it (start it again before another try).
bool zSetupNewDocumentStructure(zcDocument* doc, const std::wstring& templatePath, std::wstring& error);

/// Sets the section's language code and its xml:lang to `code`; nothing for an empty code. A
/// section element without "xml:lang" keeps the code alone.
void zSetSectionLanguageCode(zcLanguage* section, const std::wstring& code);
