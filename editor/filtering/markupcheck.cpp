/*
 * Tests field texts for badly nested inline tags or brackets and for redundant spaces, and wraps
 * both tests as filters. The markup test is one pass over a string with one stack;
 * zCollectMarkupErrors applies it node by node, and the markup filter runs that over a subtree and
 * turns the failures into highlights. The whitespace test first gathers a subtree's texts into
 * blocks, because a space at the end of one text may be what separates it from the next, and then
 * judges attributes one by one. Only this test can change the document, and only when asked to
 * fix.
 */
#include "editor/filtering/markupcheck.h"

#include <algorithm>
#include <bitset>
#include <utility>

#include "Shared/localisation/translate.h"
#include "quendle/base/debug.h"
#include "quendle/filter/nodefilter.h"
#include "quendle/model/announce.h"
#include "quendle/model/border.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/highlight.h"
#include "quendle/model/node.h"
#include "quendle/text/guid.h"

namespace {

// A letter's position is its bit in the bitset<9> of zCheckMarkupAndBrackets, so a tenth letter
// needs a wider set there. Case counts: B is 0, b is 2.
const wchar_t kTagLetters[] = L"BIbiklrsu";

int TagIndex(wchar_t c)
{
    for (int i = 0; kTagLetters[i]; ++i)
        if (kTagLetters[i] == c)
            return i;
    return -1;
}

// The 0 for anything but a closing bracket makes the caller's `if` skip ordinary characters.
wchar_t OpeningOf(wchar_t c)
{
    return c == L')' ? L'(' : c == L']' ? L'[' : c == L'}' ? L'{' : 0;
}

// The constant false lets a caller report and give up in one return statement.
bool Fail(std::vector<std::wstring>* messages, const std::wstring& text)
{
    if (messages)
        messages->push_back(text);
    return false;
}

bool IsTextNode(const zcNode* node)
{
    return node && node->GetClassType() == NODE_TEXTNODE;
}

bool IsTextAttribute(const zcAttribute* attr)
{
    return attr && attr->GetType() == ATTR_CDATA;
}

}  // namespace

// Stops at the first error, so at most one message is added per call. "%b(x)%b" passes: the stack
// goes b, b(, b, empty. "%b(x%b)" fails at the second %b, because "(" is then on top.
bool zCheckMarkupAndBrackets(const wchar_t* text, std::vector<std::wstring>* messages)
{
    if (!text)
        return true;
    // Tags are pushed as their letter, brackets as the opening character: the two never collide.
    std::wstring stack;
    // Opening and closing tags look the same, so this bit decides which one a tag is. It is set
    // exactly while the letter is on the stack; push and pop must change both together.
    std::bitset<9> open;
    for (const wchar_t* p = text; *p; ++p) {
        wchar_t c = *p;
        if (c == L'%') {
            wchar_t next = p[1];
            // Has to come before any `++p`: stepping onto the terminator here would let the loop's
            // own increment run past the end of the text.
            if (!next)
                return Fail(messages, L"'%' at the end of the text");
            if (next == L'%' || next == L'n') {
                // Skips the second character too; otherwise "%%b" would be read as a "%" followed
                // by the tag %b.
                ++p;
                continue;
            }
            int tag = TagIndex(next);
            if (tag < 0)
                return Fail(messages, std::wstring(L"Unknown tag %") + next);
            if (!open[tag]) {
                stack.push_back(next);
                open[tag] = true;
            } else {
                if (stack.empty() || stack.back() != next)
                    return Fail(messages, std::wstring(L"Tag %") + next + L" closed out of order");
                stack.pop_back();
                open[tag] = false;
            }
            ++p;
            continue;
        }
        if (c == L'(' || c == L'[' || c == L'{') {
            stack.push_back(c);
            continue;
        }
        if (wchar_t opening = OpeningOf(c)) {
            if (stack.empty() || stack.back() != opening)
                return Fail(messages, std::wstring(L"Unmatched '") + c + L"'");
            stack.pop_back();
        }
    }
    // Only the innermost open tag or bracket is named, though several may be left.
    if (!stack.empty())
        return Fail(messages, std::wstring(L"Unclosed '") + stack.back() + L"'");
    return true;
}

// One node can add several entries: one for its own text and one for each failing attribute.
bool zCollectMarkupErrors(zcNode* node, void* ctx)
{
    auto* out = static_cast<std::vector<zsMarkupError>*>(ctx);
    if (!node || !out)
        return true;
    if (IsTextNode(node) && !zCheckMarkupAndBrackets(static_cast<zcText*>(node)->GetText().c_str()))
        out->push_back({node, nullptr});
    for (unsigned i = 0; i < node->GetNumAttributes(); ++i) {
        zcAttribute* attr = node->GetAttributeDescriptor((int)i);
        if (IsTextAttribute(attr) && !zCheckMarkupAndBrackets(node->GetAttributePStrValue(attr)))
            out->push_back({node, attr});
    }
    return true;
}

bool zHasRedundantWhitespace(const std::wstring& text)
{
    if (text.empty())
        return false;
    return text.front() == L' ' || text.back() == L' ' || text.find(L"  ") != std::wstring::npos;
}

// For "  a  b " first is 2 and last is 5, and the result is "a b". A text of spaces alone gives an
// empty string.
std::wstring zCollapseRedundantWhitespace(const std::wstring& text)
{
    size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return {};
    size_t last = text.find_last_not_of(L' ');
    std::wstring out;
    out.reserve(last - first + 1);
    // `out` is not empty when back() is read: text[first] is not a space, so the first round
    // pushes without looking back.
    for (size_t i = first; i <= last; ++i)
        if (text[i] != L' ' || out.back() != L' ')
            out.push_back(text[i]);
    return out;
}

namespace
{

// The element whose text a text node belongs to as a whole: its parent, or, while that element
// stands inline among texts of its own parent, that parent.
zcNode* TextBlock(zcNode* text)
{
    // Climbs one level as long as the level above has a text child of its own. For a text in an
    // italic element that stands between texts of a paragraph, the paragraph is the block; if the
    // paragraph's parent holds no texts directly, the climb ends there.
    zcNode* block = text->GetParent();
    while (block && block->GetParent()) {
        zcNode* up = block->GetParent();
        bool mixed = false;
        for (int i = 0; i < static_cast<int>(up->GetNumChildren()) && !mixed; ++i)
            mixed = IsTextNode(up->GetChild(i));
        if (!mixed)
            break;
        block = up;
    }
    return block;
}

// The texts of one block with the spaces that are redundant in the block's text as a whole taken
// out: at its start and end and a second one in a row, also across inline elements.
std::vector<std::wstring> CollapsedAcross(const std::vector<zcText*>& texts)
{
    // Keeps one result per input text, even an empty one, since the caller pairs them by index.
    // The texts "a ", " b" and "c " become "a ", "b" and "c": the second loses its space because
    // the first already ends in one.
    std::vector<std::wstring> out;
    bool afterSpace = true;  // at the start a space separates nothing
    for (const zcText* t : texts) {
        std::wstring collapsed;
        for (wchar_t c : t->GetText()) {
            if (c == L' ' && afterSpace)
                continue;
            collapsed.push_back(c);
            afterSpace = c == L' ';
        }
        out.push_back(std::move(collapsed));
    }
    // Trims the end of the block from the back. An earlier text is reached only when all later
    // ones are empty: "a " followed by " " ends as "a" and "".
    for (auto it = out.rbegin(); it != out.rend(); ++it) {
        while (!it->empty() && it->back() == L' ')
            it->pop_back();
        if (!it->empty())
            break;
    }
    return out;
}

}  // namespace

// The result tells what was found, not what is left, so it is true after a successful fix as well.
// `doc` is used only when an attribute is fixed.
bool zCheckRedundantWhitespace(zcDocument* doc, zcNode* node, bool fix)
{
    if (!node)
        return false;
    std::vector<zcNode*> nodes;
    node->GetAllDescendants(nodes);
    bool found = false;
    // Texts are judged per block, in document order.
    std::vector<std::pair<zcNode*, std::vector<zcText*>>> blocks;
    for (zcNode* n : nodes) {
        if (!IsTextNode(n))
            continue;
        zcNode* block = TextBlock(n);
        auto it = std::find_if(blocks.begin(), blocks.end(), [block](const auto& b) { return b.first == block; });
        if (it == blocks.end())
            it = blocks.insert(blocks.end(), {block, {}});
        it->second.push_back(static_cast<zcText*>(n));
    }
    for (const auto& [block, texts] : blocks) {
        // Computed for the whole block before the first SetText, so fixing one text does not
        // affect how the next is judged.
        const std::vector<std::wstring> collapsed = CollapsedAcross(texts);
        for (size_t i = 0; i < texts.size(); ++i) {
            // A text may end in a space and still be right as part of its block, so it is compared
            // with its collapsed form rather than passed to zHasRedundantWhitespace.
            if (texts[i]->GetText() == collapsed[i])
                continue;
            found = true;
            if (fix)
                texts[i]->SetText(collapsed[i]);
        }
    }
    for (zcNode* n : nodes) {
        for (unsigned i = 0; i < n->GetNumAttributes(); ++i) {
            zcAttribute* attr = n->GetAttributeDescriptor((int)i);
            if (!IsTextAttribute(attr))
                continue;
            // A copy of its own, so it does not depend on the attribute's storage once
            // SetAttributeS replaces the value.
            std::wstring value = n->GetAttributePStrValue(attr);
            if (!zHasRedundantWhitespace(value))
                continue;
            found = true;
            // `found` is set before this test, so a fixed attribute with redundant spaces is
            // reported again on every run.
            if (fix && attr->GetDefaultType() != ATTRDEF_FIXED) {
                n->SetAttributeS(attr, zCollapseRedundantWhitespace(value).c_str());
                zNodeModified(doc, n, true, true);
            }
        }
    }
    return found;
}

const zGUID& zcFilterMarkupOrBracketError::GetGUID() const
{
    // Static because a reference is returned: it has to outlive the call.
    static const zGUID g = zStringToGUID(L"{7C2B4D10-1E6A-4F3B-9A55-3D0E61B7A101}");
    return g;
}

bool zcFilterMarkupOrBracketError::Pass(zcNode* node, std::vector<zsHighlight>* highlights)
{
    zcDebugInfo scope("zcFilterMarkupOrBracketError::Pass");
    if (!node)
        return false;
    std::vector<zsMarkupError> errors;
    // Gathers all failures instead of stopping at the first, since each one gets its own
    // highlight.
    node->ForAllNodes(zCollectMarkupErrors, &errors);
    if (highlights)
        for (const zsMarkupError& e : errors) {
            zsHighlight mark(e.pNode, e.pAttribute);
            mark.SetBorder(2.0f, L"404090", e.pAttribute ? BORDER_DASHED : BORDER_DOUBLE);
            highlights->push_back(mark);
        }
    return !errors.empty();
}

std::wstring zcFilterMarkupOrBracketError::GetFilterString()
{
    return zTranslate("ERRORCHECK_NESTING");
}

void zcFilterMarkupOrBracketError::GenerateHTMLTree(std::wstring& html, int depth, int& counter)
{
    zAddFilterHTMLTreeLine(html, depth, counter, GetFilterString());
}

const zGUID& zcFilterRedundantWhitespace::GetGUID() const
{
    static const zGUID g = zStringToGUID(L"{7C2B4D10-1E6A-4F3B-9A55-3D0E61B7A102}");
    return g;
}

bool zcFilterRedundantWhitespace::Pass(zcNode* node, std::vector<zsHighlight>* highlights)
{
    zcDebugInfo scope("zcFilterRedundantWhitespace::Pass");
    // Passing false for `fix` keeps filtering from altering the entry.
    if (!node || !zCheckRedundantWhitespace(zGetNodeDoc(node), node, false))
        return false;
    if (highlights) {
        zsHighlight mark(node, nullptr);
        mark.SetBorder(2.0f, L"404090", BORDER_DOUBLE);
        highlights->push_back(mark);
    }
    return true;
}

std::wstring zcFilterRedundantWhitespace::GetFilterString()
{
    return zTranslate("ERRORCHECK_WHITESPACE");
}

void zcFilterRedundantWhitespace::GenerateHTMLTree(std::wstring& html, int depth, int& counter)
{
    zAddFilterHTMLTreeLine(html, depth, counter, GetFilterString());
}

// Each call allocates a new filter and keeps no pointer to it, so the caller owns the result.
zcFilter* zCreateErrorCheckFilter(const std::wstring& className)
{
    if (className == L"zcFilterMarkupOrBracketError")
        return new zcFilterMarkupOrBracketError;
    if (className == L"zcFilterRedundantWhitespace")
        return new zcFilterRedundantWhitespace;
    return nullptr;
}
