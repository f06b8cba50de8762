/*
 * Holds the logic behind a style editor without touching any window: it converts stored style
 * values to list items and back, lists elements and attributes as rows, and carries out edits on
 * styles, style sets and output order. The rows from zStyleRows are what the lookup, stepping,
 * naming and enabling functions work on. Functions that change the document first ask
 * zMayEditStructure, then take a write lock, then announce the change. Refusals come back as null,
 * false or -1, except in zToggleOrderItem, which reports them through its done flag.
 */
#include "editor/structure/styleedit.h"

#include <cmath>
#include <cstdio>

#include "editor/structure/dtdelements.h"
#include "quendle/model/announce.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/numbering.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/coreevents.h"

// Both the list builders and the functions reading a choice back use this constant. The text is
// compared exactly, so an item shown in any other wording would no longer be recognised as
// "inherit".
const wchar_t* const kStyleInherit = L"<Inherit>";

std::vector<std::wstring> zStyleChoiceItems(zeStyleChoice kind)
{
    switch (kind) {
    case zeStyleChoice::Invertible:
        return {kStyleInherit, L"Off", L"On", L"Invert"};
    case zeStyleChoice::Switch:
        return {kStyleInherit, L"Off", L"On"};
    case zeStyleChoice::OnOnly:
        break;
    }
    return {kStyleInherit, L"On"};
}

// Maps a stored value to its list position, with -1 (inherit) at 0. Off/On lists shift by one:
// value 0 is item 1 "Off", value 1 is item 2 "On". An OnOnly list has no "Off", so value 1 is
// already item 1, and value 0 shows as inherit.
int zStyleChoiceIndex(zeStyleChoice kind, int value)
{
    if (value == -1)
        return 0;
    return kind == zeStyleChoice::OnOnly ? value : value + 1;
}

// Reverses zStyleChoiceIndex. Inherit is recognised by its text; otherwise "On" at index 2 of a
// Switch list gives 1, and "On" at index 1 of an OnOnly list also gives 1.
int zStyleChoiceValue(zeStyleChoice kind, int index, const std::wstring& itemText)
{
    if (itemText == kStyleInherit)
        return -1;
    return kind == zeStyleChoice::OnOnly ? index : index - 1;
}

std::vector<std::wstring> zFontSizeItems()
{
    std::vector<std::wstring> items{kStyleInherit};
    for (int size = 6; size <= 32; ++size)
        items.push_back(std::to_wstring(size));
    return items;
}

// Gives the position in zFontSizeItems, dropping any fraction: 12.7 becomes 12, then 12 - 6 + 1 =
// 7. Sizes from 1 up to 5, or from 33, have no item and give -1, which differs from 0 for inherit.
int zFontSizeIndex(float size)
{
    // Written as a negated comparison so that NaN, for which every ordering test is false, also
    // counts as inherit and never reaches the integer conversion.
    if (!(size >= 1.0f))
        return 0;
    const long whole = static_cast<long>(std::trunc(size));
    if (whole < 6 || whole > 32)
        return -1;
    return static_cast<int>(whole - 6 + 1);
}

float zFontSizeValue(const std::wstring& itemText)
{
    if (itemText == kStyleInherit)
        return -1.0f;
    // std::stoi throws on text without a leading number and on overflow; both end as -1, the same
    // as inherit. It stops at the first non-digit, so "12.5" reads as 12.
    try {
        return static_cast<float>(std::stoi(itemText));
    } catch (...) {
        return -1.0f;
    }
}

std::wstring zFontValue(const std::wstring& itemText)
{
    return itemText == kStyleInherit ? std::wstring() : itemText;
}

// Subtracts amount from each channel, stopping at 0, and makes the colour opaque. With amount 40,
// (100, 30, 50) becomes (60, 0, 10).
void zDarkenColour(zsColour& colour, int amount)
{
    // A colour that would turn fully black is left as it is, alpha included: with amount 40, (40,
    // 20, 10) does not change.
    if (colour.r <= amount && colour.g <= amount && colour.b <= amount)
        return;
    auto down = [amount](uint8_t v) { return static_cast<uint8_t>(v - amount > 0 ? v - amount : 0); };
    colour.r = down(colour.r);
    colour.g = down(colour.g);
    colour.b = down(colour.b);
    colour.a = 255;
}

std::wstring zMakeNonBreaking(const std::wstring& text)
{
    std::wstring out = text;
    for (wchar_t& c : out)
        if (c == L' ')
            c = L'\u00A0';
    return out;
}

std::wstring zColourPickText(uint8_t r, uint8_t g, uint8_t b)
{
    // Two hex digits for each of three bytes plus the terminator need seven characters, so eight
    // are enough. For example 255, 128, 0 gives "FF8000".
    wchar_t buffer[8];
    std::swprintf(buffer, 8, L"%02X%02X%02X", r, g, b);
    return buffer;
}

std::wstring zColourSwatchLabel(const std::wstring& text)
{
    return IsValidColourString(text) ? text : std::wstring(L"...");
}

// Builds the flat list in document type order: each listed element's row is followed directly by
// its attributes, so an element with two attributes takes three rows. A null attribute pointer
// marks the element's own row. The rows only borrow their pointers, so the list must be rebuilt
// once elements or attributes are removed.
std::vector<zsStyleRow> zStyleRows(zcDTD* dtd)
{
    std::vector<zsStyleRow> rows;
    if (!dtd)
        return rows;
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
        zcElement* elem = dtd->GetElement(i);
        if (!elem || elem->GetClass() == 1 || elem->GetClass() == 2)
            continue;
        rows.push_back({elem, nullptr});
        for (unsigned a = 0; a < elem->GetNumAttributes(); ++a)
            rows.push_back({elem, elem->GetAttribute(a)});
    }
    return rows;
}

namespace {
// Turns a null name into an empty string, since constructing a std::wstring from a null pointer is
// undefined.
std::wstring NameOf(const wchar_t* name)
{
    return name ? name : L"";
}
}  // namespace

std::wstring zStyleRowName(const zsStyleRow& row)
{
    if (row.pAttribute)
        return L"    " + NameOf(row.pAttribute->GetName());
    return row.pElement ? NameOf(row.pElement->GetName()) : std::wstring();
}

const char* zStyleRowTypeKey(const zsStyleRow& row)
{
    if (!row.pAttribute)
        return "STYLE_ELEMENT";
    return row.pAttribute->GetType() == ATTR_NDATA ? "STYLE_ATTRIBUTE_INTEGER" : "STYLE_ATTRIBUTE";
}

// Both pointers must match, so passing a null attribute finds the element's own row and not one of
// its attribute rows.
int zFindStyleRow(const std::vector<zsStyleRow>& rows, const zcElement* elem, const zcAttribute* attr)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].pElement == elem && rows[i].pAttribute == attr)
            return static_cast<int>(i);
    return -1;
}

// Builds the path to the selection, such as " Default styles / para::id" for an attribute; parts
// that are absent are left out along with their separators.
std::wstring zStyleSignpost(const zcStyles* set, const zsStyleRow* row)
{
    std::wstring text = L" ";
    if (set)
        text += NameOf(set->GetName());
    if (row && row->pElement)
        text += L" / " + NameOf(row->pElement->GetName());
    if (row && row->pAttribute)
        text += L"::" + NameOf(row->pAttribute->GetName());
    return text;
}

// Returns the row's style, creating it when the set has none and editing is allowed. The warning
// is filled only when a style was added, so a caller can tell a repair from a plain find. A null
// result means no set, no element, or a missing style that may not be added.
zcStyle* zFindOrRepairStyle(zcDocument* doc, zcStyles* set, const zsStyleRow& row, std::wstring& warning)
{
    warning.clear();
    if (!set || !row.pElement)
        return nullptr;
    if (row.pAttribute) {
        if (zcStyle* style = set->FindAttributeStyle(row.pElement, row.pAttribute))
            return style;
    } else if (zcStyle* style = set->FindElementStyle(row.pElement)) {
        return style;
    }
    if (!zMayEditStructure(doc))
        return nullptr;
    zcStyle* style = nullptr;
    {
        zcDocumentWriteLock lock(doc);
        if (row.pAttribute) {
            auto* added = new zcStyleAttribute(row.pElement, row.pAttribute);
            added->sBeforeO = L"";
            added->sBetween = L", ";
            style = set->AddStyle(added);
        } else {
            auto* added = new zcStyleElement(row.pElement);
            added->sBetween = L", ";
            style = set->AddStyle(added);
        }
    }
    if (row.pAttribute)
        warning = L"Adding missing attribute style [" + NameOf(row.pElement->GetName()) + L":" +
                  NameOf(row.pAttribute->GetName()) + L"]";
    else
        warning = L"Adding missing element style [" + NameOf(row.pElement->GetName()) + L"]";
    return style;
}

// Walks from the row next to from and returns the first one whose style has a Lua modifier, or -1
// at the end of the list. Going forward from -1 begins at row 0; going backward from there finds
// nothing. Styles missing on the way are repaired, so stepping can change the document, with one
// warning collected per repair.
int zStepSmartStyle(zcDocument* doc, zcStyles* set, const std::vector<zsStyleRow>& rows, int from, bool forward,
                    std::vector<std::wstring>& warnings)
{
    if (!set)
        return -1;
    const int count = static_cast<int>(rows.size());
    if (!forward && from < 0)
        return -1;
    for (int i = forward ? from + 1 : from - 1; i >= 0 && i < count; i += forward ? 1 : -1) {
        std::wstring warning;
        zcStyle* style = zFindOrRepairStyle(doc, set, rows[static_cast<size_t>(i)], warning);
        if (!warning.empty())
            warnings.push_back(warning);
        if (style && style->HasLuaModifier())
            return i;
    }
    return -1;
}

zsStyleControlStates zStyleControlStates(bool hasSet, const zsStyleRow* row, bool mayEdit)
{
    zsStyleControlStates states;
    states.bList = hasSet;
    // The later flags test this one first, which guarantees that row is not null before they read
    // its attribute.
    const bool editable = hasSet && row && row->pElement && mayEdit;
    states.bEdit = editable;
    states.bNumbering = editable && row->pAttribute && row->pAttribute->GetType() == ATTR_NDATA;
    // Element rows qualify, but attribute rows do so only when the attribute has a list attached.
    states.bGroup = editable && (!row->pAttribute || row->pAttribute->GetList());
    return states;
}

// Runs change with the write lock held and announces the style before the lock is released. When
// it returns false, change was not called.
bool zEditStyle(zcDocument* doc, zcStyle* style, const std::function<void(zcStyle&)>& change)
{
    if (!style || !zMayEditStructure(doc))
        return false;
    zcDocumentWriteLock lock(doc);
    change(*style);
    zStyleChanged(doc, style, true);
    return true;
}

zsStyleSetButtons zStyleSetButtons(int selected, unsigned count, bool mayEdit)
{
    zsStyleSetButtons b;
    if (!mayEdit)
        return b;
    b.bClone = selected >= 0;
    b.bRename = selected >= 0;
    b.bDelete = selected >= 0 && count > 1;
    b.bUp = selected >= 1;
    // With nothing selected, -1 converts to the largest unsigned value and fails the comparison.
    // With no sets, count - 1 wraps round, which is why count > 0 is also tested.
    b.bDown = static_cast<unsigned>(selected) < count - 1 && count > 0;
    return b;
}

namespace {
// Shared last step for new and cloned sets; the callers have already checked the right to edit.
// The set joins the document under the lock, and Evt_StyleSetAdded fires after the lock is
// released, so listeners find the set already in place.
zcStyles* AddSet(zcDocument* doc, zcStyles* set, void* sender)
{
    {
        zcDocumentWriteLock lock(doc);
        doc->AddStyleSet(set);
        zStyleSetsChanged(doc, false, true);
    }
    Evt_StyleSetAdded.Trigger(sender, set);
    zStyleSetsChanged(doc, true, false);
    return set;
}
}  // namespace

zcStyles* zAddFirstStyleSet(zcDocument* doc, const std::wstring& name, void* sender)
{
    if (!zMayEditStructure(doc) || doc->GetNumStyleSets() != 0)
        return nullptr;
    auto* set = new zcStyles(name.empty() ? L"Default styles" : name.c_str());
    {
        // The read lock ends with this block because AddSet takes the write lock; holding one
        // while asking for the other could block.
        zcDocumentReadLock lock(doc);
        zCreateDefaultStyles(doc, set);
    }
    return AddSet(doc, set, sender);
}

zcStyles* zCloneStyleSetAt(zcDocument* doc, int index, const std::wstring& name, void* sender)
{
    // The sign is tested before the cast below, which would turn -1 into a huge unsigned index.
    if (!zMayEditStructure(doc) || index < 0)
        return nullptr;
    zcStyles* source = doc->GetStyleSet(static_cast<unsigned>(index));
    if (!source)
        return nullptr;
    zcStyles* set = nullptr;
    {
        zcDocumentReadLock lock(doc);
        set = zCloneStyleSet(source, name.c_str());
    }
    return set ? AddSet(doc, set, sender) : nullptr;
}

bool zRenameStyleSetAt(zcDocument* doc, int index, const std::wstring& name)
{
    if (!zMayEditStructure(doc) || index < 0)
        return false;
    zcStyles* set = doc->GetStyleSet(static_cast<unsigned>(index));
    if (!set)
        return false;
    {
        // The name is stored under the lock, so the announcing call further down can run once the
        // lock is gone.
        zcDocumentWriteLock lock(doc);
        set->SetName(name.c_str());
        zStyleSetsChanged(doc, false, true);
    }
    set->RenameStyleSet(name.c_str());  // the same name again: only announces the rename
    zStyleSetsChanged(doc, true, false);
    return true;
}

// Refuses to delete the last remaining set, in line with the Delete state from zStyleSetButtons.
bool zDeleteStyleSetAt(zcDocument* doc, int index)
{
    if (!zMayEditStructure(doc) || index < 0 || doc->GetNumStyleSets() < 2 ||
        static_cast<unsigned>(index) >= doc->GetNumStyleSets())
        return false;
    {
        zcDocumentWriteLock lock(doc);
        doc->DeleteStyleSet(static_cast<unsigned>(index));
        zStyleSetsChanged(doc, true, true);
    }
    return true;
}

// Swaps a set with its neighbour and returns its new index, or -1 when refused or already at that
// end.
int zMoveStyleSet(zcDocument* doc, int index, bool up)
{
    if (!zMayEditStructure(doc) || index < 0)
        return -1;
    const int count = static_cast<int>(doc->GetNumStyleSets());
    const int to = up ? index - 1 : index + 1;
    if (index >= count || to < 0 || to >= count)
        return -1;
    zcDocumentWriteLock lock(doc);
    // The current set stays the same set.
    const int current = doc->GetCurrentStyleSet();
    // The current set is stored as an index, so it has to follow the swap. Moving set 2 up swaps 1
    // and 2: a current index of 2 becomes 1, 1 becomes 2, and others stay.
    doc->SwopStyleSets(std::min(index, to), std::max(index, to));
    if (current == index)
        doc->SetCurrentStyleSet(to);
    else if (current == to)
        doc->SetCurrentStyleSet(index);
    zStyleSetsChanged(doc, true, true);
    return to;
}

zsOrderRow zOrderRow(const zcElementOrderItems* items, unsigned index, const zcElement* shown)
{
    zsOrderRow row;
    // A null list or item leaves the row with its default values. Below, the casts rely on GetType
    // matching the item's real class.
    const zcOrderItem* item = items ? items->GetOrderItem(index) : nullptr;
    if (!item)
        return row;
    row.bVisible = item->IsVisible();
    switch (item->GetType()) {
    case ORDER_ELEMENT: {
        const zcElement* child = static_cast<const zcOrderElement*>(item)->GetElement();
        row.sName = child ? NameOf(child->GetName()) : std::wstring();
        row.sKind = L"OUTPUTORDER_ELEMENT";
        row.bKindIsKey = true;
        row.bShaded = true;
        row.bGrey = shown && shown->AllowsPCDATA();
        break;
    }
    case ORDER_ATTRIBUTE: {
        const zcAttribute* attr = static_cast<const zcOrderAttribute*>(item)->GetAttribute();
        row.sName = attr ? NameOf(attr->GetName()) : std::wstring();
        row.sKind = L"OUTPUTORDER_ATTRIBUTE";
        row.bKindIsKey = true;
        break;
    }
    default:
        row.sName = L"[ Child Elements and text 'as is' in actual in-document order ]";
        row.sKind = L"PCDATA";
        row.bWindowColour = true;
        break;
    }
    return row;
}

zcElementOrderItems* zOrderItemsOf(const zcStyles* set, const zcElement* elem)
{
    if (!set || !elem || zIsSpecialElement(elem->GetID()) || !set->GetOrder())
        return nullptr;
    return set->GetOrder()->GetOrderElement(elem);
}

// Swaps an order item with its neighbour and returns the new index for reselecting it, or -1 if
// nothing moved. Evt_OutputOrderChanged fires only after the write lock is released.
int zMoveOrderItem(zcDocument* doc, zcElementOrderItems* items, int index, bool up, void* sender)
{
    if (!items || !zMayEditStructure(doc) || index < 0)
        return -1;
    const int count = static_cast<int>(items->GetNumOrderItems());
    const int to = up ? index - 1 : index + 1;
    if (index >= count || to < 0 || to >= count)
        return -1;
    {
        zcDocumentWriteLock lock(doc);
        items->SwopItems(static_cast<unsigned>(index), static_cast<unsigned>(to));
        zStyleSetsChanged(doc, false, false);
    }
    Evt_OutputOrderChanged.Trigger(sender, nullptr);
    zStyleSetsChanged(doc, true, false);
    return to;
}

// Returns the item's visibility after the call, whether or not it changed; done tells the two
// apart. Without an item the result is false, and without the right to edit it is the unchanged
// state.
bool zToggleOrderItem(zcDocument* doc, zcElementOrderItems* items, int index, void* sender, bool& done)
{
    done = false;
    zcOrderItem* item = items && index >= 0 ? items->GetOrderItem(static_cast<unsigned>(index)) : nullptr;
    if (!item || !zMayEditStructure(doc))
        return item && item->IsVisible();
    {
        zcDocumentWriteLock lock(doc);
        item->SetVisible(!item->IsVisible());
        zStyleSetsChanged(doc, false, false);
    }
    done = true;
    Evt_OutputOrderChanged.Trigger(sender, nullptr);
    zStyleSetsChanged(doc, true, false);
    return item->IsVisible();
}

std::wstring zNumberingSchemeDescription(int scheme)
{
    // The scheme number is the index, so the order here matters. If AUTONUMBER_MAX grows without a
    // new text, the extra slot is null and must not be turned into a string.
    static const wchar_t* const descriptions[AUTONUMBER_MAX] = {
        L"(Hide numbers)",
        L"Numerical digits",
        L"Latin - lowercase",
        L"Latin - uppercase",
        L"Roman numerals - lowercase",
        L"Roman numerals - uppercase",
        L"Circled digit",
        L"Parenthesized digit",
        L"Digit full stop",
        L"Parenthesized Latin",
        L"Circled Latin - lowercase",
        L"Circled Latin - uppercase",
        L"Double circled digit",
        L"Negative circled digit",
        L"Circled Sans Serif digit",
        L"Negative circled Sans Serif digit",
        L"Lowercase Greek alphabetic letters, e.g. alpha, beta, gamma",
    };
    return scheme >= 0 && scheme < AUTONUMBER_MAX ? descriptions[scheme] : L"";
}

// Shows the first three numbers of the scheme separated by spaces; hidden numbering and values
// outside the range give an empty sample.
std::wstring zNumberingSample(int scheme)
{
    if (scheme <= AUTONUMBER_HIDE || scheme >= AUTONUMBER_MAX)
        return std::wstring();
    return AutoNumberHelper_GetString(1, scheme) + L" " + AutoNumberHelper_GetString(2, scheme) + L" " +
           AutoNumberHelper_GetString(3, scheme);
}

const std::vector<const char*>& zBorderStyleKeys()
{
    // Built once on the first call, so the returned reference stays valid for later callers.
    static const std::vector<const char*> keys{"BORDER_NONE",   "BORDER_HIDDEN", "BORDER_DOTTED", "BORDER_DASHED",
                                               "BORDER_SOLID",  "BORDER_DOUBLE", "BORDER_GROOVE", "BORDER_RIDGE",
                                               "BORDER_INSET",  "BORDER_OUTSET"};
    return keys;
}
