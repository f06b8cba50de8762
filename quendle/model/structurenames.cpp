#include "quendle/model/structurenames.h"

#include "quendle/model/dictionary.h"
#include "quendle/model/dtd.h"

zcAttribute* zFindAttributeByName(const zcDTD* dtd, const wchar_t* elem, const wchar_t* attr)
{
    const zcElement* e = dtd && elem ? dtd->FindElementByName(elem) : nullptr;
    return e && attr ? e->FindAttributeByName(attr) : nullptr;
}

bool zIsNotesField(const zcLanguage* section, moID elemID, moID attrID)
{
    return section && zHasDesc(section->m_aNotesDesc, elemID, attrID);
}
