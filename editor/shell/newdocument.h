#pragma once
// Building a new, empty dictionary from the answers of the new-document dialog: its name and
// metadata, one or two language sections, and either the default structure definition or one
// read from a structure template (".zddtd").
#include <string>
#include <vector>

class zcDocument;
struct zsDocumentProperties;

struct zsNewLanguageSettings
{
    std::wstring sName;
    int nOptions = 0;          ///< LANG_* bits; LANG_NOUNCLASSES (2) asks for a noun-class list
    std::wstring sQuicklinks;  ///< alphabet quick links
    std::wstring sCode;        ///< language code (BCP 47), also the section's xml:lang; empty keeps the structure's own
};

struct zsNewDocumentSettings
{
    std::wstring sName;
    std::wstring sDescription;
    std::wstring sCopyright;
    std::wstring sURL;
    std::wstring sSoundPath;
    bool bBilingual = true;
    std::wstring sTemplatePath;  ///< empty: the default structure
    zsNewLanguageSettings primary;
    zsNewLanguageSettings target;  ///< used only when bilingual
};

/// The structure templates ("*.zddtd") of `folder`, full paths sorted by file name.
std::vector<std::wstring> zListStructureTemplates(const std::wstring& folder);

/// What a new document gets when nobody is asked: a bilingual dictionary named "New dictionary"
/// with sections "Language 1" and "Language 2", made from the template "Bilingual.zddtd" of
/// `templateFolder` when it is there.
zsNewDocumentSettings zDefaultNewDocumentSettings(const std::wstring& templateFolder);

/// The settings the document-properties dialog describes for a new document.
zsNewDocumentSettings zNewDocumentSettingsFrom(const zsDocumentProperties& values);

/// Fills `doc`, a document just started with CreateDoc("Zedra"), from the settings. False, with
/// the reason in `error`, when the template cannot be read (the caller destroys the document).
/// Made from a template, the document keeps the template's lists, labels and numbering; made
/// from the default structure it gets the default parts of speech, label sets, sense numbering,
/// reference labels and the noun-class lists its languages ask for. Either way it gets the fixed
/// additions of an opened document (zAddFixedDocumentAdditions).
bool zBuildNewDocument(zcDocument* doc, const zsNewDocumentSettings& settings, const std::wstring& appName,
                       std::wstring& error);
