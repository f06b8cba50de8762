/*
 * Answers which special types and fields a document offers, tells whether a field holds a role,
 * and gives or takes that role. The type number steers everything: it decides whether elements,
 * attributes or both are offered, and whether the role is kept in the document's special type or
 * in one section's own descriptors. The query and the change both split on that second question
 * first, so the section number matters just for per-section types. A change is made under the
 * write lock, and Evt_SpecialFieldsChanged is triggered once that lock is released.
 */
#include "editor/structure/specialtypes.h"

#include "Shared/editing/structureevents.h"
#include "Shared/localisation/translate.h"
#include "editor/structure/dtdelements.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"

namespace {

bool OffersElements(int type)
{
    return type == SPECIAL_TE || type == SPECIAL_SENSE || type == SPECIAL_OUTPUTLEMMASIGN || type == SPECIAL_NOTES ||
           type == SPECIAL_TERM_LANGUAGE;
}

bool OffersAttributes(int type)
{
    return type == SPECIAL_TE || type == SPECIAL_FREQ || type == SPECIAL_OUTPUTLEMMASIGN || type == SPECIAL_NOTES ||
           type == SPECIAL_TERM_TERM || type == SPECIAL_LEX_LEMMASIGN;
}

// The two cross-reference types are document types but appear in neither of the functions above,
// so zSpecialTypeFields returns no fields for them. They are read and changed through
// zIsSpecialFieldSelected and zSetSpecialField alone.
bool IsDocumentType(int type)
{
    return type == SPECIAL_REFTARGET || type == SPECIAL_REFDISPLAY || type == SPECIAL_TERM_LANGUAGE ||
           type == SPECIAL_TERM_TERM || type == SPECIAL_LEX_LEMMASIGN;
}

// Null for a null document, a document without a dictionary, or an index outside 0 to count - 1,
// so callers pass on the section number they were given and test the result.
zcLanguage* Section(zcDocument* doc, int section)
{
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    return dict && section >= 0 && section < dict->GetNumLanguages() ? dict->GetLanguage(section) : nullptr;
}

/// The section's field list of a per-section type with a list (not frequency).
std::vector<zcAttributeDesc>* SectionList(zcLanguage* lang, int type)
{
    switch (type) {
    case SPECIAL_TE:
        return &lang->m_aTEDesc;
    case SPECIAL_SENSE:
        return &lang->m_aSenseDesc;
    case SPECIAL_OUTPUTLEMMASIGN:
        return &lang->m_aOutputLemmaSignDesc;
    case SPECIAL_NOTES:
        return &lang->m_aNotesDesc;
    // Frequency ends up here as well, because it is the single m_FreqDesc and not a list. Callers
    // have to branch on it before they ask for a list.
    default:
        return nullptr;
    }
}

}  // namespace

std::vector<zsSpecialTypeRow> zSpecialTypeRows(zcDocument* doc)
{
    std::vector<zsSpecialTypeRow> rows = {
        {zTranslate("SPECIALTYPES_TRANSLATION"), SPECIAL_TE},
        {zTranslate("SPECIALTYPES_FREQUENCY"), SPECIAL_FREQ},
        {zTranslate("SPECIALTYPES_SENSE"), SPECIAL_SENSE},
        {zTranslate("SPECIALTYPES_DISPLAY_TERM"), SPECIAL_OUTPUTLEMMASIGN},
        {zTranslate("SPECIALTYPES_NOTES"), SPECIAL_NOTES},
    };
    if (zIsTermDocument(doc)) {
        rows.push_back({L"Termbase.Language (Element)", SPECIAL_TERM_LANGUAGE});
        rows.push_back({L"Termbase.Term (Attribute)", SPECIAL_TERM_TERM});
    }
    // Looked up with creation switched off, so listing the types does not add this special type to
    // the document.
    if (doc && doc->FindSpecial(SPECIAL_LEX_LEMMASIGN, false))
        rows.push_back({L"Lex.LemmaSign (Attribute)", SPECIAL_LEX_LEMMASIGN});
    return rows;
}

std::vector<std::wstring> zSpecialTypeSectionTexts(zcDocument* doc)
{
    std::vector<std::wstring> texts;
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    for (int i = 0; dict && i < dict->GetNumLanguages(); ++i) {
        const zcLanguage* lang = dict->GetLanguage(i);
        // A missing section still gets its text, which keeps the position in the result equal to
        // the section index.
        const wchar_t* name = lang ? lang->GetAttributeSByID(ATTRID_SECTION_NAME) : nullptr;
        texts.push_back(zStrFormat(L"%d. %ls", i + 1, name && *name ? name : L"-"));
    }
    return texts;
}

std::vector<zsSpecialField> zSpecialTypeFields(zcDTD* dtd, int type)
{
    std::vector<zsSpecialField> fields;
    const bool elements = OffersElements(type);
    const bool attributes = OffersAttributes(type);
    // Indexes 0 and 1 are skipped: a DTD of five elements offers 2, 3 and 4. An element "A&B" with
    // an attribute "C" gives the labels "A&&B" and "A&&B::C" when the type takes both.
    for (unsigned i = 2; dtd && (elements || attributes) && i < dtd->GetNumElements(); ++i) {
        zcElement* elem = dtd->GetElement(i);
        if (elements)
            fields.push_back({elem, nullptr, zEscapeMenuAmpersands(elem->GetName())});
        for (unsigned a = 0; attributes && a < elem->GetNumAttributes(); ++a) {
            zcAttribute* attr = elem->GetAttribute(a);
            fields.push_back(
                {elem, attr, zEscapeMenuAmpersands(std::wstring(elem->GetName()) + L"::" + attr->GetName())});
        }
    }
    return fields;
}

bool zIsSpecialFieldSelected(zcDocument* doc, int section, int type, const zcElement* elem, const zcAttribute* attr)
{
    if (!doc || !elem)
        return false;
    const moID e = elem->GetID();
    // Attribute ID 0 stands for the element itself. zSetSpecialField builds its descriptor the
    // same way, and the two must agree or a stored role would not be found again.
    const moID a = attr ? attr->GetID() : 0;
    if (IsDocumentType(type)) {
        const zcSpecialType* special = doc->FindSpecial(static_cast<zeSpecialType>(type), false);
        return special && zHasDesc(special->aDesc, e, a);
    }
    zcLanguage* lang = Section(doc, section);
    if (!lang)
        return false;
    if (type == SPECIAL_FREQ)
        return zIsFreqDesc(lang, e, a);
    const std::vector<zcAttributeDesc>* list = SectionList(lang, type);
    return list && zHasDesc(*list, e, a);
}

bool zSetSpecialField(zcDocument* doc, int section, int type, const zcElement* elem, const zcAttribute* attr,
                      bool on, void* sender)
{
    if (!zMayEditStructure(doc) || !elem)
        return false;
    const zcAttributeDesc desc(elem->GetID(), attr ? attr->GetID() : 0);
    {
        // The block limits the lock's life. The early returns inside it release the lock too, and
        // they leave before anything is announced.
        zcDocumentWriteLock lock(doc);
        if (IsDocumentType(type)) {
            const bool create = type == SPECIAL_REFTARGET || type == SPECIAL_REFDISPLAY;
            zcSpecialType* special = doc->FindSpecial(static_cast<zeSpecialType>(type), create);
            if (!special)
                return false;
            if (on && !zHasDesc(special->aDesc, desc.elemID, desc.attrID)) {
                special->aDesc.push_back(desc);
                special->bInMemoryOnly = false;
            } else if (!on) {
                special->Unselect(desc.elemID, desc.attrID);
            }
        } else {
            zcLanguage* lang = Section(doc, section);
            if (!lang)
                return false;
            if (type == SPECIAL_FREQ) {
                // A default descriptor means that the section has no frequency field. Assigning
                // replaces the former field, so no separate removal is needed.
                lang->m_FreqDesc = on ? desc : zcAttributeDesc();
            } else if (std::vector<zcAttributeDesc>* list = SectionList(lang, type)) {
                if (on)
                    list->push_back(desc);
                else
                    zRemoveDesc(*list, desc);
            } else {
                return false;
            }
        }
        doc->UpdateSpecialsBlock();
        zDTDStructureHasChanged(doc, true, nullptr);
    }
    // Outside the block, so the handlers run without the write lock taken here.
    Evt_SpecialFieldsChanged.Trigger(sender, nullptr);
    return true;
}
