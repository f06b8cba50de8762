/*
 * Flattens the elements and attributes of a structure definition into list rows and answers index
 * questions about them. The rows keep plain pointers into the definition, so they have to be
 * rebuilt when it changes. The row order made by zBuildFieldListRows matters to the two lookups,
 * which rely on an element's own row standing above its text and attribute rows.
 */
#include "Shared/fieldlist/fieldlist.h"

#include "quendle/model/dtd.h"

void zBuildFieldListRows(zcDTD* dtd, const zsFieldListOptions& options, const std::wstring& textLabel,
                         std::vector<zsFieldListItem>& items, std::vector<std::wstring>& labels)
{
    items.clear();
    labels.clear();
    // Both vectors grow only here, so index i means the same row in items and labels.
    const auto add = [&](int type, zcElement* element, zcAttribute* attribute, const std::wstring& label) {
        zsFieldListItem item;
        item.m_nType = type;
        item.m_pElement = element;
        item.m_pAttribute = attribute;
        items.push_back(item);
        labels.push_back(label);
    };
    if (options.bListTextNode)
        add(zsFieldListItem::TEXT, nullptr, nullptr, L"[" + textLabel + L"]");
    // The general text row is already added at this point, so a null definition can still give
    // that one row.
    if (!dtd)
        return;
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
        zcElement* element = dtd->GetElement(i);
        if (!element || zIsSpecialElement(element->GetID()))
            continue;
        const std::wstring name = element->GetName();
        if (options.bListElements)
            add(zsFieldListItem::ELEMENT, element, nullptr, name);
        if (options.bListElementText)
            add(zsFieldListItem::TEXT, element, nullptr, name + L"->[" + textLabel + L"]");
        for (unsigned a = 0; a < element->GetNumAttributes(); ++a) {
            zcAttribute* attribute = element->GetAttribute(a);
            if (!attribute)
                continue;
            // With element rows listed, attribute "lang" of "book" with value list "langs" reads "
            // book::lang  [langs]".
            std::wstring label = (options.bListElements ? L"  " : L"") + name + L"::" + attribute->GetName();
            if (const zcAttrList* list = attribute->GetList())
                label += L"  [" + std::wstring(list->GetName()) + L"]";
            add(zsFieldListItem::ATTRIBUTE, element, attribute, label);
        }
    }
}

int zFieldListRowToTickAlong(const std::vector<zsFieldListItem>& items, size_t index, bool listElements)
{
    if (!listElements || index >= items.size())
        return -1;
    const zsFieldListItem& row = items[index];
    if (row.m_nType != zsFieldListItem::ATTRIBUTE || !row.m_bChecked)
        return -1;
    // Compares before it decrements, so the unsigned index ends at row 0 without wrapping. With an
    // unticked element in row 0 and its attributes in rows 1 and 2, ticking row 2 passes over row
    // 1 and returns 0.
    for (size_t i = index; i-- > 0;) {
        if (items[i].m_nType == zsFieldListItem::ATTRIBUTE)
            continue;
        if (items[i].m_pElement == row.m_pElement && !items[i].m_bChecked)
            return static_cast<int>(i);
        return -1;
    }
    return -1;
}

// A null attribute matches both the element row and its text row; the element row wins by standing
// first. Null for both finds the general text row.
int zFindFieldListRow(const std::vector<zsFieldListItem>& items, const zcElement* element,
                      const zcAttribute* attribute)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].m_pElement == element && items[i].m_pAttribute == attribute)
            return static_cast<int>(i);
    return -1;
}

// Counters and maps are reset together, so that a new search does not add to the figures of the
// last one.
void zsSearchHits::Clear()
{
    m_Hits.clear();
    m_AttributeHits.clear();
    m_ElementTextHits.clear();
    m_nMatchedNodes = 0;
    m_nResults = 0;
    m_nTextHits = 0;
    m_sSearchText.clear();
}
