#pragma once
// The text an XML edit control shows for a node and the style runs that colour it, without
// windows: element colours from the document's current style set mapped to style numbers, the
// children's XML with node IDs in a hidden style, and the text helpers of the control (IDs taken
// out of copied text, the entity reference under the mouse).
#include "quendle/model/modeldefs.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class zcDocument;
class zcNode;

/// Style numbers of the control: the default style, the style of unstyled text and the hidden
/// style of node IDs; colours get 2 to 255 without 32.
constexpr int kXMLStyleDefault = 32;
constexpr int kXMLStyleUnstyled = 0;
constexpr int kXMLStyleHiddenID = 1;

/// Colours of the control's styles.
struct zsXMLEditStyles
{
    std::map<moID, int> m_ElementStyles;  ///< element ID -> style number
    std::map<int, std::wstring> m_Colours; ///< style number -> foreground "#rrggbb"
    std::wstring m_sLemmaForeground;       ///< "#rrggbb" or empty: default style and caret
    std::wstring m_sLemmaBackground;       ///< "#rrggbb" or empty
};

/// The style numbers for the document's current style set (none: nothing mapped). The entry
/// element maps to the default style and gives its colours; every other element (not the
/// dictionary or section) with a non-empty foreground colour gets the number of that colour,
/// numbered in order of first use from 2 (skipping 32); attribute colours draw numbers from the
/// same pool. Once the numbers are used up, colours map to the default style.
zsXMLEditStyles zAssignXMLEditStyles(zcDocument* doc);

/// A style run: from a byte position (of the UTF-8 text) on, a style number.
using zXMLStyleRun = std::pair<long, int>;

/// The displayed text of `node` from child `firstChild` on (negative: 0; beyond the end: none)
/// and its style runs, which start with (0, base style). Positions are UTF-8 byte offsets, as the
/// styled text control counts. Each element shows as its start tag (with its node ID as first
/// attribute), its children and its end tag; a reference node with its references; text nodes
/// escaped. An error node shows the text that failed to parse, so nothing typed is lost. With
/// `hideIDs` the ID attribute (with its leading blank) of each element gets the hidden style.
/// `styles` null: no colours (every run uses the base style).
struct zsXMLEditText
{
    std::wstring sText;
    std::vector<zXMLStyleRun> aRuns;
};
zsXMLEditText zGenerateXMLEditText(zcNode* node, int firstChild, const zsXMLEditStyles* styles, bool hideIDs);

/// The base style of a node's text: the style of the nearest element at or above it that has
/// one; the default style when none has.
int zXMLEditBaseStyle(zcNode* node, const zsXMLEditStyles* styles);

/// The text with every node ID attribute (' id="digits"') removed, as copied or cut text goes to
/// the clipboard.
std::wstring zStripNodeIDs(const std::wstring& text);

/// The entity name of a reference "&name;" that the character at `pos` belongs to, or empty when
/// the word there does not start with "&" and end with ";". The word runs left to a blank (after
/// it) or "&" (at it) and right to a blank (before it) or ";" (after it).
std::wstring zEntityNameAt(const std::wstring& text, size_t pos);
