#pragma once
// The head every generated page of the programs starts with, and style sheets turned into head
// lines. Pages are UTF-8 in a std::string the caller owns; these functions only append to it.
#include <string>
#include <vector>

/// Appends the doctype, the html element with its direction, the head and the opening body tag.
/// - title: UTF-8 or null (the application name); "<" and ">" become "_".
/// - rtl: DIR="RTL" and the right-hand indent rule, else DIR="LTR".
/// - bodyAttributes: extra attributes of the body tag (the program's own markup) or null.
/// - textColour, backgroundColour: six hex digits without "#" or null; anything else counts as not
///   given. Without a background colour the current document's style set gives it (white without a
///   document), and a dark one adds link colours that read on it; without a text colour the style
///   set's foreground (black without a document).
/// - extraCSS: UTF-8 or null, added inside the page's style element.
/// - headLines: UTF-8 lines put into the head as they are (the program's own markup), or null.
/// The head loads "base64.js" from the data folder and defines zToggleVisibleInlineBlock(id) and
/// the class zClickable, which generated entry HTML may use.
void zGenerateHTMLHeader(std::string& out, const char* title, bool rtl, const char* bodyAttributes,
                         const char* textColour, const char* backgroundColour, const char* extraCSS,
                         const std::vector<std::string>* headLines);

/// Adds one head line for a style sheet: its text in a style element when the file can be read
/// (lines ending in "\n"), else a link element to its file URL.
void zAddStyleSheetToHead(const std::wstring& cssPath, std::vector<std::string>& headLines);
