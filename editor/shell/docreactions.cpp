/*
 * Turns a freshly loaded or created document into one the rest of the editor can rely on, and
 * holds a few small rules about the view. The document type is settled first, because the caller
 * uses it to decide whether the termbase special types are repaired and whether the dictionary
 * properties are declared. The property declarations are plain tables that one template feeds into
 * the document's property store. Problems come back as lists of text, so the caller decides
 * whether to log or show them.
 */
#include "editor/shell/docreactions.h"

#include "Shared/controls/markupkeys.h"
#include "quendle/filter/autosort.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/docconsistency.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/properties.h"
#include "quendle/sort/sortplugin.h"
#include "quendle/text/format.h"

namespace {

// One row of the declaration tables below. The default is kept as text whatever the type is, as
// with L"5000" for the polling interval.
struct zsDocProperty
{
    int nType;
    const wchar_t* pGroup;
    const wchar_t* pKey;
    const wchar_t* pDefault;
    int nMetatype;
    const wchar_t* pHelp;
};

const zsDocProperty kDictionaryProperties[] = {
    {2, L"Format", L"SenseReferencePrefix", L":", 0, L""},
    {0, L"Format", L"CollateReferencedHomonyms", L"0", 0, L""},
    {0, L"Format", L"ReferencesDisplayChildren", L"0", 0, L""},
    {2, L"Lua", L"OnReverse", L"", 3, L""},
    {2, L"Lua", L"ExpandTilde", L"", 3, L""},
};

const zsDocProperty kCommonProperties[] = {
    {0, L"Format", L"ShowFileNameForSounds", L"0", 0,
     L"Enable the display of sound filenames next to the speaker icon for sound attributes (applies to HTML export and Preview Area)"},
    {0, L"TreeView", L"AlwaysAddLast", L"0", 0, L"Always add new child elements after existing child elements"},
    {2, L"Lua", L"OnDocumentOpen", L"", 3, L"Lua script to be executed when the document has just been opened"},
    {2, L"Lua", L"OnDocumentClose", L"", 3, L"Lua script to be executed when the document is about to be closed"},
    {2, L"Lua", L"OnMergeImport", L"", 3, L"Lua script to be executed when data has been imported into an existing document"},
    {2, L"DTD", L"AlternativeFieldNames", L"", 0,
     L"Multi-line list of colon-separated lines in format ElementName:AlternativeName or ElementName:AttributeName:AlternativeName for more user-friendly alternative field names (or translated names) of elements or attributes in Tree View etc."},
    {2, L"TreeView", L"AutoCollapseElements", L"", 0,
     L"List of comma-separated (and/or newline-separated) element names to display auto-collapsed by default in the Tree View"},
};

// Help texts in these rows name other keys of the same table, such as MoveImportedFilesToFolder,
// so renaming a key means changing the help that mentions it too.
const zsDocProperty kWatchFolderProperties[] = {
    {2, L"WatchFolders", L"WatchFolders", L"", 0,
     L"Watch the given folder(s) for incoming files to be automatically imported (semi-colon separated list)"},
    {2, L"WatchFolders", L"MoveImportedFilesToFolder", L"", 2, L"If specified, move successfully imported files to this folder"},
    {2, L"WatchFolders", L"MoveFailedFilesToFolder", L"", 2, L"If specified, move unsuccessfully imported files to this folder"},
    {1, L"WatchFolders", L"OnSuccessfulImport", L"0", 0, L"0 = Move to MoveImportedFilesToFolder folder, 1 = delete file"},
    {0, L"WatchFolders", L"IgnoreFilesAlreadyImported", L"1", 0,
     L"Don't import the same file again if it's already in the MoveImportedFilesToFolder folder"},
    {2, L"WatchFolders", L"ImportFileTypes", L"*.xml", 0, L"File types to automatically import (semi-colon separated list)"},
    {1, L"WatchFolders", L"CheckIntervalMilliseconds", L"5000", 0, L"Number of milliseconds between polls of the watch folders"},
    {0, L"WatchFolders", L"AutoSave", L"1", 0, L"Automatically save document when new data has been imported"},
    {2, L"/Exporters/RawXML", L"OutputFolderStructureLua", L"", 0, L"Control the raw XML folder structure to which entries are exported."},
    {0, L"/Exporters/RawXML", L"OneFilePerSection", L"0", 0, L"Only use one file per section."},
};

const zsDocProperty kPreviewProperties[] = {
    {2, L"Preview", L"CustomPreviewToolbar", L"", 3,
     L"[Optional][Advanced] Set a custom Lua script here to return an HTML snippet that will be displayed as a custom toolbar at the top of the Preview Area."},
    {2, L"/Exporters/HTML", L"ToggleElementHeaders", L"", 0,
     L"[Optional][Advanced] Multiple lines where each line has ElementName=ClickableHeadingInHTMLToToggleElementContents"},
};

// The array is taken by reference so that its length N is deduced: a row added to a table is
// declared without a count to keep in step.
template <size_t N>
void Declare(zcProperties* props, const zsDocProperty (&table)[N])
{
    // AddProperty takes the help text before the metatype, while a table row has them the other
    // way round.
    for (const zsDocProperty& p : table)
        props->AddProperty(p.nType, p.pGroup, p.pKey, p.pDefault, p.pHelp, p.nMetatype);
}

}  // namespace

// Only reads, so it can be asked without changing the document; zSettleDocumentType does the
// writing. With no type and no property, a definition whose first element is "Termbase" gives
// "Terminology", while "termbase" gives "Zedra", since the comparison respects case. No document
// gives an empty text.
std::wstring zSettledDocumentType(zcDocument* doc)
{
    if (!doc)
        return std::wstring();
    std::wstring type = doc->GetDocumentType();
    if (type.empty() && doc->GetProperties())
        type = doc->GetProperties()->GetString(L"Document", L"Type", L"");
    if (!type.empty())
        return type;
    // Passing false looks the special type up without creating it; creating it here would make
    // every later check see a termbase.
    bool termbase = doc->FindSpecial(SPECIAL_TERM_LANGUAGE, false) != nullptr;
    // The element count is tested before element 0 is fetched, so an empty definition falls
    // through to "Zedra".
    if (!termbase && doc->GetDTD() && doc->GetDTD()->GetNumElements() > 0) {
        std::wstring first = doc->GetDTD()->GetElement(0)->GetName();
        termbase = first == L"Termbase" || first == L"TermBase";
    }
    return termbase ? L"Terminology" : L"Zedra";
}

std::wstring zSettleDocumentType(zcDocument* doc)
{
    // Settled once before either place is written, so the document and its property end up with
    // the same text.
    const std::wstring type = zSettledDocumentType(doc);
    if (!doc)
        return type;
    // The document's own type wins over the property. With "Terminology" in the document and
    // "Zedra" in the property, the property is corrected below; with no type in the document, the
    // property's "Zedra" is copied into it here.
    if (doc->GetDocumentType().empty())
        doc->SetDocumentType(type);
    zcProperties* props = doc->GetProperties();
    // Absent, the property only mirrors the document's own type: declared, so that it is not
    // written into a file that did not hold it. A different stored text is corrected.
    if (props && !props->PropertyExists(L"Document", L"Type"))
        props->AddProperty(zTYPE_STRING, L"Document", L"Type", type);
    else if (props && props->GetString(L"Document", L"Type", L"") != type)
        props->SetString(L"Document", L"Type", type);
    return type;
}

std::vector<std::wstring> zRepairTermbaseSpecials(zcDocument* doc)
{
    std::vector<std::wstring> warnings;
    if (!doc || !doc->GetDTD())
        return warnings;
    // Recorded before anything is created: afterwards both lookups succeed and nothing would tell
    // a supplied type, which has to be filled, from one the document already had, which must stay
    // as it is.
    const bool newLang = doc->FindSpecial(SPECIAL_TERM_LANGUAGE, false) == nullptr;
    const bool newTerm = doc->FindSpecial(SPECIAL_TERM_TERM, false) == nullptr;
    if (!newLang && !newTerm)
        return warnings;
    // Both are created before either is used: creating one may move the other in memory. What is
    // supplied here stays in memory: the user's file gets it only once the user changes it.
    doc->FindSpecial(SPECIAL_TERM_LANGUAGE, true);
    doc->FindSpecial(SPECIAL_TERM_TERM, true);
    if (newLang)
        doc->FindSpecial(SPECIAL_TERM_LANGUAGE, false)->bInMemoryOnly = true;
    if (newTerm)
        doc->FindSpecial(SPECIAL_TERM_TERM, false)->bInMemoryOnly = true;
    zcDTD* dtd = doc->GetDTD();
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
        zcElement* elem = dtd->GetElement(i);
        // Special elements are skipped, so only ordinary elements of the definition can become
        // term languages.
        if (!elem || zIsSpecialElement(elem->GetID()))
            continue;
        zcAttribute* term = elem->FindAttributeByName(L"Term");
        if (!term)
            continue;
        // The language type names the element with attribute id 0, whereas the term type below
        // names the element together with its "Term" attribute. With both types missing, two
        // matching elements give four warnings.
        if (newLang) {
            doc->FindSpecial(SPECIAL_TERM_LANGUAGE, false)->aDesc.push_back(zcAttributeDesc(elem->GetID(), 0));
            warnings.push_back(L"WARNING:Re-adding SPECIAL_TERM_LANGUAGE special type to the DTD");
        }
        if (newTerm) {
            doc->FindSpecial(SPECIAL_TERM_TERM, false)->aDesc.push_back(zcAttributeDesc(elem->GetID(), term->GetID()));
            warnings.push_back(L"WARNING:Re-adding SPECIAL_TERM_TERM special type to the DTD");
        }
    }
    // When no element has a "Term" attribute, the new types stay empty and the list is empty as
    // well.
    return warnings;
}

void zDeclareDocumentProperties(zcDocument* doc, bool dictionary, bool reader)
{
    zcProperties* props = doc ? doc->GetProperties() : nullptr;
    if (!props)
        return;
    if (dictionary)
        Declare(props, kDictionaryProperties);
    Declare(props, kCommonProperties);
    if (!reader)
        Declare(props, kWatchFolderProperties);
    Declare(props, kPreviewProperties);
}

// Works in two independent parts once the title matches: the automatic sort of section 0, then the
// markup keys. Either part may be skipped without affecting the other.
bool zApplyOneDictionaryCustomisation(zcDocument* doc, const std::wstring& title)
{
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    zcElement* dictElem = dict ? dict->GetElement() : nullptr;
    zcAttribute* titleAttr = dictElem ? dictElem->FindAttributeByID(1) : nullptr;
    // A title attribute can only have been found through a dictionary, so testing titleAttr also
    // covers dict before it is used. The empty title is refused first, so that a dictionary with a
    // blank title cannot match it.
    if (title.empty() || !titleAttr || dict->GetAttributeDisplayAsString(titleAttr) != title)
        return false;

    zcLanguage* first = dict->GetNumLanguages() > 0 ? dict->GetLanguage(0) : nullptr;
    zcElement* group = doc->GetDTD() ? doc->GetDTD()->FindElementByName(L"DefGrp") : nullptr;
    if (first && first->GetSectionSort() && group) {
        auto* config = new zcNodeAutoSortConfig(first);
        // The order of the names is the order in which the comparisons are added. "Ro" and "ro"
        // are separate attributes, and names the element lacks are passed over.
        for (const wchar_t* name : {L"Ro", L"Ar", L"al", L"ro", L"grk"})
            if (zcAttribute* attr = group->FindAttributeByName(name))
                config->AddElementCmp(group, new zcNodeCmpAttr(attr, first->GetSectionSort()));
        zDocumentAutoSortManager(doc, true)->SetAutoSortConfig(first, config);
    }

    // A table the document already has is left whole; the keys below are not merged into it.
    if (!zHasMarkupKeyTable(doc)) {
        zcMarkupKeyTable table;
        // For 'B' the second entry has the code 'B' - 'A' + 1 = 2, and for 'O' it is 15. Both
        // entries hold the same pair of tags, so the seven calls below make fourteen entries.
        const auto add = [&table](bool shift, char letter, const wchar_t* open, const wchar_t* close) {
            // The key as pressed and the control character the same keys type.
            table[zsMarkupKey{false, true, shift, letter}] = {open, close};
            table[zsMarkupKey{false, true, shift, letter - 'A' + 1}] = {open, close};
        };
        add(false, 'B', L"<b>", L"</b>");
        add(false, 'I', L"<i>", L"</i>");
        add(false, 'K', L"<scap>", L"</scap>");
        add(true, 'O', L"<sub>", L"</sub>");
        add(true, 'R', L"<sup>", L"</sup>");
        add(true, 'N', L"<n>", L"</n>");
        add(true, 'H', L"<hid>", L"</hid>");
        zSetMarkupKeyTable(doc, std::move(table));
    }
    // Reports the title match alone, even if neither part above had anything to do.
    return true;
}

// With option 2 the remembered value decides; with 0 or another value the answer is false even if
// true was remembered.
bool zStartInExpandedView(int expandedViewDefault, bool remembered)
{
    return expandedViewDefault == 1 || (expandedViewDefault == 2 && remembered);
}

// One window on a document of three sections gives true; two windows on it, or one window on a
// document with a single section, give false.
bool zExpandedViewToRemember(int sectionWindows, int sections)
{
    return sectionWindows == 1 && sections > 1;
}

std::vector<std::wstring> zConsistencyWarnings(zcDocument* doc, bool partial)
{
    std::vector<std::wstring> repaired, left, warnings;
    // The check's own result decides first: when it is false, both lists are ignored and no
    // warning is returned.
    if (!zDoDocumentConsistencyChecks(doc, partial, repaired, left))
        return warnings;
    if (!repaired.empty())
        warnings.push_back(L"Inconsistencies automatically repaired. Please note that if you are seeing this with an "
                           L"ODBC database, these repairs may require locking the database.");
    // One repair and one problem left alone give four lines: each notice followed by its own
    // entry.
    for (const std::wstring& problem : repaired)
        warnings.push_back(L"[" + problem + L"]");
    if (!left.empty())
        warnings.push_back(L"Inconsistencies that could not be repaired safely were left as they are:");
    for (const std::wstring& problem : left)
        warnings.push_back(L"[" + problem + L"]");
    return warnings;
}
