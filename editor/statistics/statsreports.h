#pragma once
// Four small report bodies of the statistics pages: the entity table, the Lua scripts of the
// style sets, the structure and the document properties, the fonts the styles name, and the
// character rows of one field. Each appends UTF-8 HTML between a page head and "</body></html>"
// that its caller writes; none writes a link.
//
// Contract: window-free; the writers read the document (the entity table and the character rows
// walk it: the caller loads every entry first) and change nothing. Every text from the document
// is escaped; a script is shown as text with its layout kept and is never run. GUI thread (the
// catalogue).
#include <string>

#include "editor/statistics/statsbar.h"

class zcAttribute;
class zcDocument;
class zcElement;
class zcProgress;

/// The entity table: every entity referenced in the text, in name order, with its number of
/// references and its replacement text (green when the structure defines it, red with an empty
/// value cell when not); then the structure's unreferenced entities in their order with "0".
void zStatsAppendEntities(std::string& page, zcDocument* doc);

/// The Lua scripts page: the styles with a Lua modifier (style set, element or
/// element::attribute, script), the attributes of data type Lua script (their script is the
/// default value of a fixed one, else empty), and the Lua properties of the document, in three
/// tables.
void zStatsAppendLua(std::string& page, zcDocument* doc);

/// The fonts page: each font the style sets name with its number of styles, every (style set,
/// font, element or element::attribute) naming a font, red when the font is missing, then the
/// missing fonts. `fontExists` decides what is installed (the program passes moFontExists).
/// Nothing without a document.
void zStatsAppendFonts(std::string& page, zcDocument* doc, bool (*fontExists)(const std::wstring& font));

/// The rows of one field of the characters page: a label row, then one row per character (count,
/// character, code point, Unicode name; an unnamed code point has an empty name) in display
/// order, larger count first. The field is `attr` of `elem`, or every text node with both null.
/// `group`, `groups` and `total` place the census in a series shown by one progress display (see
/// statsGAC). False when the user cancelled; the label row is then written without rows.
bool zStatsAppendCharacterRows(std::string& page, zcDocument* doc, int group, int groups, int total,
                               zcElement* elem, zcAttribute* attr, const std::wstring& label,
                               zcProgress* progress);

/// The whole pages the statistics links show, head to end ("</body></html>"): the Lua scripts
/// and the entity table after the plain head; the fonts page after the document head and the
/// command bar.
std::string zStatsLuaPage(zcDocument* doc);
std::string zStatsEntitiesPage(zcDocument* doc);
std::string zStatsFontsPage(zcDocument* doc, const zsStatsBarLook& look, bool (*fontExists)(const std::wstring& font));
/// The memory page after the document head and the command bar: the bytes of the document's
/// tree by kind (zcMemStats), then the instances by kind. Nothing more without a document.
std::string zStatsMemoryPage(zcDocument* doc, const zsStatsBarLook& look);

/// The characters page of attribute `attrID` of element type `elemID`, or with both 0 of every
/// attribute of every element type but the special ones and then of the text; the values page
/// the same way with the values (a right-to-left attribute's values right-aligned). Empty when
/// the user cancels, when an ID names no element type or attribute (after a soft assertion), or
/// when there is nothing to count.
std::string zStatsCharactersPage(zcDocument* doc, int elemID, int attrID, zcProgress* progress);
std::string zStatsValuesPage(zcDocument* doc, int elemID, int attrID, zcProgress* progress);
