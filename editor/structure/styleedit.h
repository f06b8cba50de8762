#pragma once
// The style tabs of the structure dialog as window-free rules: what the styles page's choices show
// for a style's values and what a chosen item writes, the rows of the styles list, the signpost,
// the repair of a missing style, smart-style stepping, the enabled states, the style-set and
// output-order operations.
//
// Every operation that changes the document refuses, doing nothing, while zMayEditStructure is
// false (the structure right, the edit gate); it holds the document's write lock for the change
// alone, never across a question or a dialog, and announces it (zStyleChanged or
// zStyleSetsChanged).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class zcAttribute;
class zcDocument;
class zcDTD;
class zcElement;
class zcElementOrderItems;
class zcStyle;
class zcStyles;

/// The choice item that lets a value inherit; one text for the whole program.
extern const wchar_t* const kStyleInherit;

/// The three kinds of character choice: bold and italics ("<Inherit>", "Off", "On", "Invert");
/// underline, small and all capitals ("<Inherit>", "Off", "On"); superscript and subscript
/// ("<Inherit>", "On").
enum class zeStyleChoice { Invertible, Switch, OnOnly };

/// The items of a character choice, in order.
std::vector<std::wstring> zStyleChoiceItems(zeStyleChoice kind);
/// The item shown for a stored value: value+1 (OnOnly: the value itself), 0 for -1. Not range
/// checked, as a script may store any number.
int zStyleChoiceIndex(zeStyleChoice kind, int value);
/// The value the chosen item writes: -1 for "<Inherit>", else the index minus one (OnOnly: the
/// index).
int zStyleChoiceValue(zeStyleChoice kind, int index, const std::wstring& itemText);

/// The font-size items: "<Inherit>", "6" ... "32".
std::vector<std::wstring> zFontSizeItems();
/// The size item for a stored size: 0 below 1, the item of the size truncated towards zero, -1
/// (leave the choice as it is) when there is no such item.
int zFontSizeIndex(float size);
/// The size a chosen item writes: -1 for "<Inherit>", else the item read as a whole number.
float zFontSizeValue(const std::wstring& itemText);
/// The font a chosen item writes: empty for "<Inherit>".
std::wstring zFontValue(const std::wstring& itemText);

/// A colour's channels, for the page's row shading.
struct zsColour
{
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const zsColour&) const = default;
};
/// Darkens the colour by `amount` in each channel (not below 0) and makes it opaque; a colour whose
/// three channels are all at most `amount` is left as it is.
void zDarkenColour(zsColour& colour, int amount);
/// The text with every blank made a no-break space (U+00A0).
std::wstring zMakeNonBreaking(const std::wstring& text);

/// Six upper-case hexadecimal digits of a picked colour.
std::wstring zColourPickText(uint8_t r, uint8_t g, uint8_t b);
/// What a colour swatch shows for a field's text: the text itself when it is a colour (six
/// hexadecimal digits), else "..." (with no colour).
std::wstring zColourSwatchLabel(const std::wstring& text);

/// One row of the styles list: an element type, or one of its attribute types.
struct zsStyleRow
{
    zcElement* pElement = nullptr;
    zcAttribute* pAttribute = nullptr;
};
/// The rows in the structure definition's order, each element (not the document root nor the
/// section types) followed by its attributes.
std::vector<zsStyleRow> zStyleRows(zcDTD* dtd);
/// The row's name column (an attribute indented by four blanks) and the key of its type column
/// ("STYLE_ELEMENT", "STYLE_ATTRIBUTE_INTEGER", "STYLE_ATTRIBUTE").
std::wstring zStyleRowName(const zsStyleRow& row);
const char* zStyleRowTypeKey(const zsStyleRow& row);
/// The first row of the element (its element row), -1 when none.
int zFindStyleRow(const std::vector<zsStyleRow>& rows, const zcElement* elem, const zcAttribute* attr);

/// The signpost: a blank, the set's name, then " / element" and for an attribute "::attribute".
std::wstring zStyleSignpost(const zcStyles* set, const zsStyleRow* row);

/// The row's style in the set. A missing style is added (an attribute style with an empty
/// before-outside text, both with ", " between) when the document may be edited, and `warning`
/// gets "Adding missing element style [name]" or "Adding missing attribute style [e:a]"; in a
/// document that may not be edited it stays missing (null). Null without set or row.
zcStyle* zFindOrRepairStyle(zcDocument* doc, zcStyles* set, const zsStyleRow& row, std::wstring& warning);

/// The row of the next (forward) or previous smart style (one with a Lua modifier) from `from`
/// (-1: nothing selected: forward starts at row 0, backward finds nothing); no wrap; -1 when none.
/// Missing styles met on the way are repaired; their warnings are appended to `warnings`.
int zStepSmartStyle(zcDocument* doc, zcStyles* set, const std::vector<zsStyleRow>& rows, int from, bool forward,
                    std::vector<std::wstring>& warnings);

/// Which controls of the styles page are enabled.
struct zsStyleControlStates
{
    bool bList = false;       ///< the styles list
    bool bEdit = false;       ///< font, size, the seven choices, colours, before and after texts
    bool bNumbering = false;  ///< "Edit Numbering": an INTEGER attribute row
    bool bGroup = false;      ///< the group texts: an element row or an attribute with a list
};
zsStyleControlStates zStyleControlStates(bool hasSet, const zsStyleRow* row, bool mayEdit);

/// Writes into a style: `change` runs under the write lock, then the change is announced with
/// zStyleChanged(doc, style, true). False (nothing done) without style or when the document may
/// not be edited.
bool zEditStyle(zcDocument* doc, zcStyle* style, const std::function<void(zcStyle&)>& change);

/// The style sets dialog's buttons.
struct zsStyleSetButtons
{
    bool bClone = false, bRename = false, bDelete = false, bUp = false, bDown = false;
};
zsStyleSetButtons zStyleSetButtons(int selected, unsigned count, bool mayEdit);

/// Style-set operations; each announces with zStyleSetsChanged(doc, true, true).
/// The first set, with default styles; `name` empty means "Default styles". Null when refused.
zcStyles* zAddFirstStyleSet(zcDocument* doc, const std::wstring& name, void* sender);
/// A clone of set `index` named `name` (as typed), appended. Null when refused.
zcStyles* zCloneStyleSetAt(zcDocument* doc, int index, const std::wstring& name, void* sender);
bool zRenameStyleSetAt(zcDocument* doc, int index, const std::wstring& name);
/// Deletes set `index` while another remains; false otherwise.
bool zDeleteStyleSetAt(zcDocument* doc, int index);
/// Swops sets `index` and `index`+1 (up: `index`-1 and `index`); the moved set's new index, -1
/// when refused or at an end.
int zMoveStyleSet(zcDocument* doc, int index, bool up);

/// One row of the output-order list.
struct zsOrderRow
{
    std::wstring sName;      ///< column 0
    bool bVisible = false;   ///< column 1 "y"
    std::wstring sKind;      ///< column 2: a key ("OUTPUTORDER_ELEMENT", "OUTPUTORDER_ATTRIBUTE") or "PCDATA"
    bool bKindIsKey = false;
    bool bShaded = false;    ///< element rows: the window colour darkened
    bool bGrey = false;      ///< element rows of an element that admits text
    bool bWindowColour = false;  ///< the text row
};
zsOrderRow zOrderRow(const zcElementOrderItems* items, unsigned index, const zcElement* shown);
/// The element's items in the set's order; null for null, a special element or no order.
zcElementOrderItems* zOrderItemsOf(const zcStyles* set, const zcElement* elem);
/// Moves item `index` up or down; its new index, -1 at an end or when refused. Announces with
/// Evt_OutputOrderChanged(sender) and zStyleSetsChanged(doc, true, false).
int zMoveOrderItem(zcDocument* doc, zcElementOrderItems* items, int index, bool up, void* sender);
/// Inverts item `index`'s shown flag; the new flag (false also when refused: check `done`).
bool zToggleOrderItem(zcDocument* doc, zcElementOrderItems* items, int index, void* sender, bool& done);

/// The numbering dialog's scheme list: the description of scheme `scheme` (0 .. AUTONUMBER_MAX-1;
/// empty otherwise) and its sample, the numbers 1, 2 and 3 in the scheme joined by blanks (empty
/// for the hiding scheme).
std::wstring zNumberingSchemeDescription(int scheme);
std::wstring zNumberingSample(int scheme);

/// The border styles in list order, as catalogue keys ("BORDER_NONE" ... "BORDER_OUTSET").
const std::vector<const char*>& zBorderStyleKeys();
