#pragma once
// What the properties panel shows of a property set: one row per shown property with its six
// cells, the display rules of values by type, and the rules for editing a row. Window-free so the
// rules are tested without a display.
#include "quendle/runtime/properties.h"

#include <string>
#include <vector>

/// The cells of one row of the properties list and the property index it stands for.
struct zsPropertyRow
{
    unsigned nIndex = 0;        ///< index of the property in its set
    std::wstring sCategory;     ///< the group path with the panel's prefix removed
    std::wstring sName;
    std::wstring sValue;
    std::wstring sDefault;
    std::wstring sType;
    std::wstring sDescription;
};

/// The group path as the user sees it: "/" and the stored path ("" for the root group).
std::wstring zPropertyDisplayPath(const zcVar& var);

/// The type's name ("Number" for integers), followed by " (<metatype name>)" when the metatype
/// has a name.
std::wstring zGetTypeDisplayName(int type, int metatype);

/// A value as the list shows it: booleans "ON"/"OFF"; integers with thousands grouping unless
/// negative (then as stored); other types as stored. Password values show ten asterisks, or
/// nothing when empty.
std::wstring zPropertyDisplayValue(const zcVar& var, const std::wstring& value);
/// The Default cell: the default by the same rules; a password's default is masked too.
std::wstring zPropertyDisplayDefault(const zcVar& var);

/// The rows of the properties whose display path starts with `prefix` (a plain text test; an
/// empty prefix shows every property), in the set's order. Null or empty sets give no rows.
std::vector<zsPropertyRow> zBuildPropertyRows(const zcProperties* props, const std::wstring& prefix);
/// True when at least one row has a non-empty category (else the Category column is hidden).
bool zPropertyRowsHaveCategory(const std::vector<zsPropertyRow>& rows);

/// The Value column's width after a resize: a column wider than a quarter of a positive client
/// width is narrowed to that quarter, but never below 50 pixels.
int zFitPropertyValueColumn(int columnWidth, int clientWidth);

/// The text editor is single-line for booleans, integers and reals, and for passwords.
bool zPropertyEditorIsMultiline(const zcVar& var);
/// The text editor's prompt: "Enter new value (<name>)", then a line break and the description.
std::wstring zPropertyEditPrompt(const zcVar& var);
/// The toggle editor's message: the full path and name, the description, and how to toggle.
std::wstring zPropertyToggleMessage(const zcVar& var);
/// The text the editor starts with: the value, or empty for a password.
std::wstring zPropertyEditorStartText(const zcVar& var, const std::wstring& value);

/// The whole numbers an integer property accepts when edited (`path` with or without its slashes);
/// without a range set, every int. Process-wide; set at start-up beside the property's definition.
void zSetPropertyIntRange(const std::wstring& path, const std::wstring& key, int min, int max);

/// Stores into `target` every value of `edited` (a copy of `target`, same properties in the same
/// order) that differs from target's, each through zApplyPropertyEdit: a value it refuses is not
/// stored and its property's name is added to `refused` (when given). Returns the number stored.
int zCommitPropertyEdits(const zcProperties& edited, zcProperties& target, std::vector<std::wstring>* refused = nullptr);

/// Stores an edited value: for integers the grouping commas, spaces, tabs and line breaks are
/// removed first, and what is left must be a whole number (an optional sign and digits) in the
/// range of the integer row (-2147483648 to 2147483647, or the property's range when one is set);
/// a folder setting must name an existing folder (or be emptied). Other text is refused: nothing
/// is stored, the old value stays, false is returned and `error` (when given) says why.
bool zApplyPropertyEdit(zcProperties& props, unsigned index, std::wstring value, std::wstring* error = nullptr);
