#pragma once
// Well-formed inline markup and brackets in field values, and redundant spaces in texts: the tests
// the error check, the error report's fix links and the "Error checks:" filters share.
//
// Inline markup: "%" followed by one of the tag letters B I b i k l r s u toggles that style
// ("%%" and "%n" are not tags). Tags and the brackets ( [ { nest inside each other on one stack.
// Only text nodes and text attributes (ATTR_CDATA) are scanned. Callers hold the document's
// read lock, and its write lock to fix.
#include <string>
#include <vector>

#include "quendle/model/filter.h"

class zcAttribute;
class zcDocument;
class zcNode;

/// A text that failed the markup and bracket test: the node, and the attribute whose value failed
/// (null: the node's own text).
struct zsMarkupError
{
    zcNode* pNode = nullptr;
    zcAttribute* pAttribute = nullptr;
};

/// True when the text's tags and brackets are well formed (null: true). On failure a short reason
/// goes to `messages` when given.
bool zCheckMarkupAndBrackets(const wchar_t* text, std::vector<std::wstring>* messages = nullptr);

/// Callback for zcNode::ForAllNodes (ctx: std::vector<zsMarkupError>*): appends the node's failing
/// text and text attributes; always true.
bool zCollectMarkupErrors(zcNode* node, void* ctx);

/// True for a non-empty text that starts or ends with a space or holds two spaces in a row
/// (U+0020 only; tabs and other white space do not count).
bool zHasRedundantWhitespace(const std::wstring& text);

/// The text without leading and trailing spaces and with every run of spaces made one.
std::wstring zCollapseRedundantWhitespace(const std::wstring& text);

/// True when the node or a descendant has a text or text attribute with redundant spaces. An
/// element's text is judged as a whole, across the inline elements among its texts: a space at its
/// start or end, or after another space (also one across an inline boundary), is redundant; a
/// space beside an inline element that separates two words is not. With
/// `fix` they are collapsed too: texts directly, attributes through SetAttributeS and
/// zNodeModified, except fixed (ATTRDEF_FIXED) attributes, which are reported and left alone. It
/// neither checks the entry out nor marks it changed: that is the caller's.
bool zCheckRedundantWhitespace(zcDocument* doc, zcNode* node, bool fix);

/// Entries with a markup or bracket error; each failing text (double border) or attribute
/// (dashed border) is highlighted.
class zcFilterMarkupOrBracketError : public zcFilter
{
public:
    const zGUID& GetGUID() const override;
    bool Pass(zcNode* node, std::vector<zsHighlight>* highlights = nullptr) override;
    std::wstring GetFilterString() override;
    void GenerateHTMLTree(std::wstring& html, int depth, int& counter) override;
};

/// Entries with redundant spaces; the entry itself is highlighted.
class zcFilterRedundantWhitespace : public zcFilter
{
public:
    const zGUID& GetGUID() const override;
    bool Pass(zcNode* node, std::vector<zsHighlight>* highlights = nullptr) override;
    std::wstring GetFilterString() override;
    void GenerateHTMLTree(std::wstring& html, int depth, int& counter) override;
};

/// The filter the error report's "FILTER/" links name: the two classes above by their exact
/// names; null for any other name.
zcFilter* zCreateErrorCheckFilter(const std::wstring& className);
