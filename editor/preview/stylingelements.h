#pragma once
// The styling commands of edit in preview (bold, italic, underline, strike-through, superscript,
// subscript) and, for documents whose structure defines an element for a style, styling as
// element nodes: a selected part of a text node is wrapped in a new styling element, or, when the
// text node already lies inside such an element, taken out of it by splitting the element around
// the selection. Window-free; the caller holds the check-out and the document's write lock.
#include <string>

class zcDocument;
class zcNode;
class zcText;

/// One styling command: its name (as the window passes it), the element that carries it in a
/// structure that has one (with an attribute and value that tell it apart, or none), the inline
/// markup code of field values, and the page's HTML tag for the same look.
struct zsStylingCommand
{
    const char* command;
    const wchar_t* element;
    const wchar_t* attribute;  ///< empty: the element alone marks the style
    const wchar_t* value;
    const wchar_t* markup;
    const char* pageTag;
};

/// The command of that name ("bold", "italic", "underline", "strikeThrough", "superscript",
/// "subscript"); null for any other name.
const zsStylingCommand* zFindStylingCommand(const std::string& command);

/// True when the document's structure defines the command's element (its name, and its attribute
/// when the command names one).
bool zHasStylingElement(zcDocument* doc, const zsStylingCommand& style);

/// The styling element around `text` that carries the style: walking up from the text node's
/// parent, every element on the way must have the style's element name; the first whose attribute
/// has the style's value is it. Null when there is none.
zcNode* zFindStylingElement(zcNode* text, const zsStylingCommand& style);

/// Applies the style to the part `selected` of the text node `text`, whose whole text is
/// `before` + `selected` + `after` (all in stored form). Inside a styling element of the style
/// (zFindStylingElement) the element is split: copies of it keep `before` and `after`, the
/// selected text (with any other styling elements between it and the split element) takes its
/// place, and a copy left empty is not kept. Otherwise the text node becomes `before`, a new
/// styling element holding `selected`, and `after` (empty parts leave no node). Returns the node
/// that now holds the selected text's element (the new element, or the node put in the split
/// element's place); null, with nothing changed, when `text` has no parent, `selected` is empty,
/// the style's element or attribute is missing, or the split element holds nodes other than
/// elements and text.
zcNode* zApplyStylingElement(zcDocument* doc, zcText* text, const std::wstring& before, const std::wstring& selected,
                             const std::wstring& after, const zsStylingCommand& style);
