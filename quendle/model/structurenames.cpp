/*
 * Resolves names and ID pairs to the types of a structure definition, with a null or empty result
 * instead of an error when a link is missing.
 */
#include "quendle/model/structurenames.h"

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"

zcAttribute* zFindAttributeByName(const zcDTD* dtd, const wchar_t* elem, const wchar_t* attr)
{
    const zcElement* e = dtd && elem ? dtd->FindElementByName(elem) : nullptr;
    return e && attr ? e->FindAttributeByName(attr) : nullptr;
}

// Both IDs must match one description in the section's notes list.
bool zIsNotesField(const zcLanguage* section, moID elemID, moID attrID)
{
    return section && zHasDesc(section->m_aNotesDesc, elemID, attrID);
}

std::vector<zcAttribute*> zFindSpecialAttributes(zcDocument* doc, zeSpecialType type)
{
    std::vector<zcAttribute*> out;
    // The false argument asks for a look-up of the special type; a null result ends in an empty
    // list.
    zcSpecialType* special = doc ? doc->FindSpecial(type, false) : nullptr;
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!special || !dtd)
        return out;
    // A description holds IDs, not pointers, so it can outlast its element or attribute; such a
    // one is skipped.
    for (const zcAttributeDesc& d : special->aDesc) {
        zcElement* elem = dtd->GetElementByID(d.elemID);
        if (zcAttribute* attr = elem ? elem->FindAttributeByID(d.attrID) : nullptr)
            out.push_back(attr);
    }
    return out;
}
