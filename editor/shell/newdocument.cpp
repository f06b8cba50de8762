/*
 * Builds a new document from a set of settings, which come either from built-in defaults or from a
 * filled-in zsDocumentProperties. The structure is set up first, from a template or without one,
 * then the dictionary is allocated from it, then its languages are filled in. An empty template
 * path means no template, and only then are the default lists created.
 */
#include "editor/shell/newdocument.h"

#include "editor/shell/docstorage.h"

#include "editor/structure/docproperties.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Shared/editing/newstructure.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/dtd.h"
#include "quendle/model/document.h"
#include "quendle/model/modeldefs.h"

namespace fs = std::filesystem;

// An empty or missing folder gives an empty list. The error_code overloads keep file system errors
// from throwing; an error while stepping through the folder ends the listing with what was found
// so far.
std::vector<std::wstring> zListStructureTemplates(const std::wstring& folder)
{
    std::vector<std::wstring> out;
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        return out;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() == ".zddtd" && it->is_regular_file(ec))
            out.push_back(p.wstring());
    }
    // Directory iteration has no guaranteed order, so sorting by file name keeps the list stable.
    std::sort(out.begin(), out.end(), [](const std::wstring& a, const std::wstring& b) {
        return fs::path(a).filename() < fs::path(b).filename();
    });
    return out;
}

zsNewDocumentSettings zDefaultNewDocumentSettings(const std::wstring& templateFolder)
{
    zsNewDocumentSettings s;
    s.sName = L"New dictionary";
    s.bBilingual = true;
    s.primary.sName = L"Language 1";
    s.target.sName = L"Language 2";
    // If the folder has no Bilingual.zddtd the path stays empty, and zBuildNewDocument then works
    // without a template.
    for (const std::wstring& t : zListStructureTemplates(templateFolder))
        if (fs::path(t).filename() == "Bilingual.zddtd")
            s.sTemplatePath = t;
    return s;
}

namespace {

zsNewLanguageSettings LanguageFrom(const zsLanguageProperties& l)
{
    zsNewLanguageSettings s;
    s.sName = l.sName;
    s.nOptions = l.nOptions;
    s.sQuicklinks = l.sQuicklinks;
    s.sCode = l.sCode;
    return s;
}

}  // namespace

zsNewDocumentSettings zNewDocumentSettingsFrom(const zsDocumentProperties& values)
{
    zsNewDocumentSettings s;
    s.sName = values.sName;
    s.sDescription = values.sDescription;
    s.sCopyright = values.sCopyright;
    s.sURL = values.sURL;
    s.sSoundPath = values.sSoundPath;
    // Only the value 1 means bilingual; any other value gives a monolingual document.
    s.bBilingual = values.nBilingual == 1;
    s.sTemplatePath = values.sTemplatePath;
    s.primary = LanguageFrom(values.primary);
    s.target = LanguageFrom(values.target);
    return s;
}

// Returns false with a text in error when there is no document, the structure cannot be set up or
// it has no dictionary element. Nothing is undone on failure, so the document may already have its
// structure by then.
bool zBuildNewDocument(zcDocument* doc, const zsNewDocumentSettings& s, const std::wstring& appName,
                       std::wstring& error)
{
    if (!doc) {
        error = L"no document";
        return false;
    }
    const bool fromTemplate = !s.sTemplatePath.empty();
    if (!zSetupNewDocumentStructure(doc, s.sTemplatePath, error))
        return false;

    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY, true, false));
    if (!dict) {
        error = L"the structure has no dictionary element";
        return false;
    }
    dict->SetDoc(doc);
    doc->SetDictionary(dict);
    if (s.bBilingual) {
        dict->Create(s.sName, s.primary.sName, s.primary.nOptions, s.target.sName, s.target.nOptions, s.sDescription,
                     L"");
    } else {
        dict->CreateMonolingual(s.sName, s.primary.sName, s.primary.nOptions, s.sDescription, appName + L" File/New");
    }
    dict->SetCopyright(s.sCopyright.c_str());
    dict->SetURL(s.sURL.c_str());
    dict->SetSoundPath(s.sSoundPath.c_str());
    const int languages = s.bBilingual ? 2 : 1;
    // A monolingual document takes only the first pass, so the target settings go unused. The
    // second condition guards against a dictionary with fewer languages than expected.
    for (int i = 0; i < languages && i < dict->GetNumLanguages(); ++i) {
        zcLanguage* lang = dict->GetLanguage(i);
        const zsNewLanguageSettings& ls = i == 0 ? s.primary : s.target;
        if (!lang)
            continue;
        lang->SetAlphabetQuicklinks(ls.sQuicklinks.c_str());
        // Noun classes, like the defaults further down, are created only without a template.
        if (!fromTemplate && (lang->GetOptions() & LANG_NOUNCLASSES))
            doc->CreateNounClassList(lang);
        zSetSectionLanguageCode(lang, ls.sCode);
    }
    // A template of the user's own may come from before sections carried scripts.
    zAddFixedDocumentAdditions(doc);
    if (!fromTemplate) {
        doc->CreateDefaultPOSs();
        doc->CreateDefaultLabelSets();
        doc->SetupDefaultAutonumbering();
        doc->CreateDefaultRefLabels();
    }
    // Kept last so that the new document starts out unchanged, whatever the steps above marked.
    doc->ClearDirty();
    return true;
}
