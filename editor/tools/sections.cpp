/*
 * Makes the changes to a document's language sections, without any window, and decides which
 * refusal applies to a command. Callers name sections by node or by section position, and the
 * helpers translate these to child positions of the root or to an index. Section filters are
 * stored by section position, so swapping and deleting must rearrange them along with the nodes. A
 * change that goes through ends by marking the document dirty.
 */
#include "editor/tools/sections.h"

#include <set>
#include <vector>

#include "editor/control/entrydelete.h"
#include "editor/structure/docproperties.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"

namespace
{

// The root's child positions of the sections, in section order.
std::vector<int> SectionPositions(zcDictionary* dict)
{
    std::vector<int> positions;
    // The root can have children that are not sections, so the two kinds of position differ: with
    // the children other, A, other, B the result is 1 and 3.
    for (int i = 0; dict && i < dict->GetNumChildren(); ++i)
        if (dynamic_cast<zcLanguage*>(dict->GetChild(i)))
            positions.push_back(i);
    return positions;
}

// Gives -1 when there is no dictionary or the section belongs to another document, which
// zDeleteSectionOf uses as its test of ownership.
int SectionIndex(zcDictionary* dict, const zcLanguage* section)
{
    for (int i = 0; dict && i < dict->GetNumLanguages(); ++i)
        if (dict->GetLanguage(i) == section)
            return i;
    return -1;
}

}  // namespace

std::wstring zSectionToolRefusal(const zsSectionToolContext& c)
{
    if (!c.bFrame)
        return L"-";
    if (!c.bWindowWithDoc)
        return L"Please first open or select the desired document";
    if (!c.bLanguageNode)
        return L"This is not yet supported for generic XML documents, or other documents that don't have a "
               L"multi-section Zedra/zdTerm/zdDatabase-style DTD";
    if (c.bDatabase)
        return L"This cannot be performed directly on ODBC datasources, but you can work around this by first doing "
               L"'Save as' to a Zedra file (or zdTerm/zdDatabase file, as relevant) and then re-save as ODBC "
               L"afterwards.";
    if (!c.bPrivilege)
        return L"Sorry, you currently need DTD edit privileges in order to carry out this action";
    return L"";
}

zcLanguage* zAddSectionTo(zcDocument* doc, const std::wstring& name)
{
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    if (!dict)
        return nullptr;
    zcLanguage* section = dict->AddLanguage(name, 0);
    if (section)
        doc->SetDirty();
    return section;
}

bool zEditSectionOf(zcDocument* doc, zcLanguage* section, const std::wstring& name, const std::wstring& code)
{
    if (!doc || !section)
        return false;
    const std::wstring oldName = section->GetName() ? section->GetName() : L"";
    const std::wstring oldCode = zGetXMLLang(section);
    if (name == oldName && code == oldCode)
        return false;
    section->SetName(name.c_str());
    const zcElement* element = section->GetElement();
    const zcAttribute* attr = element ? element->FindAttributeByName(L"xml:lang") : nullptr;
    // The code is only written where the structure has a text attribute for it; the name is set in
    // either case.
    if (attr && attr->GetType() == ATTR_CDATA && code != oldCode)
        zSetXMLLang(section, code);
    doc->SetDirty();
    return true;
}

bool zSwapSections(zcDocument* doc, int s, int t)
{
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    const std::vector<int> positions = SectionPositions(dict);
    if (s == t || s < 0 || t < 0 || s >= (int)positions.size() || t >= (int)positions.size())
        return false;
    // With sections at child positions 1 and 3, swapping sections 0 and 1 exchanges those two
    // children and leaves child 2 in place.
    dict->SwopChildren(positions[s], positions[t]);
    // Both filters are read before either is set, otherwise the first write would lose one of
    // them.
    zcFilter* fs = doc->GetCurrentFilter((unsigned)s);
    zcFilter* ft = doc->GetCurrentFilter((unsigned)t);
    doc->SetFilter((unsigned)s, ft);
    doc->SetFilter((unsigned)t, fs);
    doc->SetDirty();
    return true;
}

bool zDeleteSectionOf(zcDocument* doc, zcLanguage* section)
{
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    const int index = SectionIndex(dict, section);
    if (index < 0 || dict->GetNumLanguages() < 2)
        return false;
    zcDocumentWriteLock lock(doc);
    // References from the other sections to this section's entries go as entry deletion removes
    // them; the entries that held them are saved changed.
    std::set<zcEntry*> inSection;
    // The entries are gathered first so that the loop below can tell inside from outside.
    for (int i = 0; i < section->GetNumEntries(); ++i)
        inSection.insert(section->GetEntry(i));
    for (zcEntry* entry : inSection)
        for (zcEntry* referrer : zEntryReferrers(entry))
        {
            // A reference between two entries of this section needs no removal, since both are
            // deleted with it.
            if (inSection.count(referrer))
                continue;
            zRemoveReferencesTo(referrer, entry->GetID());
        }
    // Counted before the deletion, because the filters still follow the old numbering.
    const int sections = dict->GetNumLanguages();
    doc->DeleteTreeFromDoc(section);
    // With four sections and index 1, filter 2 moves to 1 and filter 3 to 2; the last place, 3, is
    // then emptied.
    for (int i = index; i + 1 < sections; ++i)
        doc->SetFilter((unsigned)i, doc->GetCurrentFilter((unsigned)i + 1));
    doc->SetFilter((unsigned)sections - 1, nullptr);
    doc->SetDirty();
    return true;
}
