#pragma once
// The frame every statistics page shares: the two page heads, the link style of generated pages,
// the command bar that leads to the other statistics pages, and the structure counters of the
// main page's head. Pages are UTF-8 in a std::string the caller owns; these only append to it.
// GUI thread (the catalogue and the selected HTML view kind are read).
#include <string>

class zcDocument;
class zcDTD;

/// The link style of a generated page: links without underline (underlined while hovered); in a
/// light blue when the document's current style set gives the entry element a dark six-digit
/// background. Plain without a document, a style set or an entry style.
std::string zGetLinkCSS(zcDocument* doc);

/// The head of a statistics page in the colours of the current document's style set, with
/// zGetLinkCSS(doc) and the statistics style sheet of the data folder.
void zStatsAppendHeader(std::string& page, zcDocument* doc);
/// The same head black on white whatever the document's colours.
void zStatsAppendPlainHeader(std::string& page);

/// How the command bar is written: whether the wide Unicode font is installed (it is then named
/// first) and whether the view is the toolkit's simple HTML window (items are then separated by
/// " | "; a web view's style sheet spaces them).
struct zsStatsBarLook
{
    bool bUnicodeFont = false;
    bool bSimpleView = false;
    /// The page's call-link token, which the menu-command link carries ("?zt="); empty for none.
    std::string sToken;
};
/// The look for the running program: the installed fonts and the selected HTML view kind.
zsStatsBarLook zStatsBarLookNow();

/// Appends the command bar: element statistics, full statistics, child/parent, parent/child,
/// field distribution, Lua scripts, memory, entities, ruler tool, word count and fonts, as
/// "zedra://" links of class "zCmd" in a div of class "zCmdBar". Labels never wrap.
void zStatsAppendCommandBar(std::string& page, const zsStatsBarLook& look);

/// The number of element types of the structure (with `includeSpecial`, every one; else those
/// whose ID is not one of the built-in special types) and the number of their attributes.
int zStatsCountElements(zcDTD* dtd, bool includeSpecial);
int zStatsCountAttributes(zcDTD* dtd, bool includeSpecial);
