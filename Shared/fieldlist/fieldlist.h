#pragma once
// The rows of the search-field list, built from a structure definition, and the rule that ticks
// an element along with its attribute; the record of a search's hits per node and field.
#include "quendle/model/highlight.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class zcAttribute;
class zcDTD;
class zcElement;

/// One row of the list.
struct zsFieldListItem
{
    enum { ELEMENT = 0, ATTRIBUTE = 1, TEXT = 2 };
    int m_nType = ELEMENT;
    zcElement* m_pElement = nullptr;     ///< null only for the general text row
    zcAttribute* m_pAttribute = nullptr; ///< for attribute rows
    bool m_bChecked = true;
};

/// Which rows the list shows.
struct zsFieldListOptions
{
    bool bListTextNode = false;     ///< the general text row first
    bool bListElements = false;     ///< a row per element; attribute labels indented
    bool bListElementText = false;  ///< a text row per element
};

/// The rows for `dtd` (none for null) with their labels, every row ticked. Elements in index
/// order without the special ones; per element its row ("name"), its text row ("name->[Text]"),
/// then its attributes ("elem::attr", with a value list "elem::attr  [list]", indented by two
/// blanks when element rows are listed). `textLabel` is the localised name of text content.
void zBuildFieldListRows(zcDTD* dtd, const zsFieldListOptions& options, const std::wstring& textLabel,
                         std::vector<zsFieldListItem>& items, std::vector<std::wstring>& labels);

/// After the row `index` was ticked by the user: with element rows listed and a ticked attribute
/// row, the nearest row above that is no attribute row, when it belongs to the same element and
/// is unticked, is to be ticked too; its index, or -1 when nothing else changes.
int zFieldListRowToTickAlong(const std::vector<zsFieldListItem>& items, size_t index, bool listElements);

/// The first row of that element and attribute (null attribute: element and text rows); -1 when
/// none.
int zFindFieldListRow(const std::vector<zsFieldListItem>& items, const zcElement* element,
                      const zcAttribute* attribute);

/// A search's results per node and per field, which the section window fills while searching.
struct zsSearchHits
{
    std::vector<std::pair<unsigned, std::vector<zsHighlight>>> m_Hits;  ///< node ID, its ranges
    int m_nMatchedNodes = 0;
    int m_nResults = 0;
    std::map<const zcAttribute*, int> m_AttributeHits;
    std::map<const zcElement*, int> m_ElementTextHits;
    int m_nTextHits = 0;
    std::wstring m_sSearchText;

    void Clear();
};
