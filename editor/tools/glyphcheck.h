#pragma once
// The missing-glyph check of the Tools menu, window-free: which characters of a dictionary the
// fonts its styles choose for display cannot draw, and the report page listing them.
#include <functional>
#include <map>
#include <string>

class zcDocument;
class zcNode;

/// Whether the font of this family name draws the character.
using zGlyphCoverage = std::function<bool(const std::wstring& family, char32_t ch)>;
/// Missing characters (code points) and how often they occur.
using zGlyphTally = std::map<char32_t, int>;

/// The font every entry starts with, before its styles name one.
extern const wchar_t* const kGlyphCheckStartFont;

/// Tests the node and its subtree: an element whose style names a font passes that font to its
/// subtree; a text node is tested in the font in force; each attribute that has a style is
/// tested in that style's font, else in the font in force (attributes without a style are not
/// tested).
void zCheckForMissingGlyphs(zcDocument* doc, const std::wstring& font, zcNode* node, zGlyphTally& tally,
                            const zGlyphCoverage& covers);
/// Every entry of every section, each starting with kGlyphCheckStartFont. Empty without a
/// document or dictionary.
zGlyphTally zCheckDocumentForMissingGlyphs(zcDocument* doc, const zGlyphCoverage& covers);

/// The report page (UTF-8 HTML): one table row per character in code order with the character
/// (escaped), its code as "%04x (%d)", its Unicode name and its count; the header row only for
/// an empty tally.
std::string zMissingGlyphReport(const zGlyphTally& tally);
