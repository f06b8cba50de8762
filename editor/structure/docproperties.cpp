/*
 * Copies a dictionary's metadata and its first two language sections into plain values, and writes
 * such values back. Reading starts from the struct's defaults, so whatever does not exist keeps
 * them. In between, a caller can toggle option bits and ask whether applying would add a second
 * section; that happens only if it then passes `convert`. Applying holds one write lock throughout
 * and adds the section before writing, so a new section receives its settings in the same pass.
 */
#include "editor/structure/docproperties.h"

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"

const wchar_t* const kDefaultAlphabetQuicklinks =
    L"A=a|B=b|C=c|D=d|E=e|F=f|G=g|H=h|I=i|J=j|K=k|L=l|M=m|N=n|O=o|P=p|Q=q|R=r|S=s|T=t|U=u|V=v|W=w|X=x|Y=y|Z=z";

namespace {

const wchar_t* const kXMLLang = L"xml:lang";

// A std::wstring must not be built from a null pointer, so null becomes empty text.
std::wstring Text(const wchar_t* s)
{
    return s ? s : L"";
}

zsLanguageProperties ReadLanguage(const zcLanguage* section)
{
    zsLanguageProperties l;
    l.sName = Text(section->GetName());
    l.nOptions = section->GetOptions();
    l.sQuicklinks = Text(section->GetAlphabetQuicklinks());
    l.sSearchScript = section->GetSearchScript();
    l.sClickScript = section->GetClickScript();
    l.sCode = zGetXMLLang(section);
    return l;
}

void ApplyLanguage(zcLanguage* section, const zsLanguageProperties& l)
{
    section->SetName(l.sName.c_str());
    const int edited = kLangOptionNounClasses | kLangOptionRightToLeft;
    // Only the two edited bits come from the values. Options 3 with new options 12 give 1 | 4 = 5:
    // bit 1 survives, bit 2 is cleared, bit 4 is set and the incoming 8 is ignored.
    section->SetOptions((section->GetOptions() & ~edited) | (l.nOptions & edited));
    section->SetAlphabetQuicklinks(l.sQuicklinks.c_str());
    section->SetSearchScript(l.sSearchScript);
    section->SetClickScript(l.sClickScript);
    if (l.sCode != zGetXMLLang(section))
        zSetXMLLang(section, l.sCode);
}

}  // namespace

zsDocumentProperties zReadDocumentProperties(const zcDictionary* dict)
{
    zsDocumentProperties p;
    if (!dict)
        return p;
    p.sName = Text(dict->GetDatabaseName());
    p.sDescription = Text(dict->GetDescription());
    p.sCopyright = Text(dict->GetCopyright());
    p.sURL = Text(dict->GetURL());
    p.sSoundPath = Text(dict->GetSoundPath());
    p.nBilingual = dict->GetLanguage(1) ? 1 : 0;
    if (const zcLanguage* l0 = dict->GetLanguage(0))
        p.primary = ReadLanguage(l0);
    if (const zcLanguage* l1 = dict->GetLanguage(1))
        p.target = ReadLanguage(l1);
    return p;
}

// Options 5 with item 0 checked become 7; with item 1 unchecked they become 1.
int zToggleLanguageOption(int options, int item, bool checked)
{
    const int bit = item == 0 ? kLangOptionNounClasses : item == 1 ? kLangOptionRightToLeft : 0;
    if (!bit)
        return options;
    return (checked ? bit : 0) | (options & ~bit);
}

std::wstring zGetXMLLang(const zcLanguage* section)
{
    return section ? Text(section->GetAttributeSByName(kXMLLang)) : std::wstring();
}

bool zSetXMLLang(zcLanguage* section, const std::wstring& code)
{
    const zcElement* element = section ? section->GetElement() : nullptr;
    const zcAttribute* attr = element ? element->FindAttributeByName(kXMLLang) : nullptr;
    // A missing section, element or attribute ends in a null `attr`, so nothing is written.
    return attr && section->SetAttributeDisplayByString(attr, code.c_str());
}

bool zWouldConvertToBilingual(const zcDictionary* dict, const zsDocumentProperties& values)
{
    // The conversion goes one way: choosing monolingual for a dictionary with two sections removes
    // nothing.
    return dict && dict->GetNumLanguages() == 1 && values.nBilingual == 1;
}

bool zApplyDocumentProperties(zcDocument* doc, const zsDocumentProperties& values, bool convert)
{
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    if (!dict)
        return false;
    zcDocumentWriteLock lock(doc);
    bool added = false;
    if (convert && zWouldConvertToBilingual(dict, values))
        added = dict->AddLanguage(values.target.sName, values.target.nOptions) != nullptr;
    dict->SetDatabaseName(values.sName.c_str());
    dict->SetDescription(values.sDescription.c_str());
    dict->SetCopyright(values.sCopyright.c_str());
    dict->SetURL(values.sURL.c_str());
    dict->SetSoundPath(values.sSoundPath.c_str());
    if (zcLanguage* l0 = dict->GetLanguage(0))
        ApplyLanguage(l0, values.primary);
    // The count is read again after the possible addition, so a new section also gets its quick
    // links, scripts and code, which AddLanguage was not given. If no section was added to a
    // monolingual dictionary, the target values are dropped.
    if (dict->GetNumLanguages() == 2)
        ApplyLanguage(dict->GetLanguage(1), values.target);
    // Set without comparing old and new values, so applying identical ones also marks the
    // document.
    doc->m_bRootNodeChanged = true;
    doc->SetDirty();
    return added;
}
