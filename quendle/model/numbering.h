#pragma once
// Automatic numbering of attribute values: the numbering schemes and one rule per depth.

#include <string>

enum zeAutoNumberStyle {
    AUTONUMBER_HIDE = 0,
    AUTONUMBER_NUMBERS = 1,
    AUTONUMBER_ALPHABETL = 2,
    AUTONUMBER_ALPHABETU = 3,
    AUTONUMBER_ROMANL = 4,
    AUTONUMBER_ROMANU = 5,
    AUTONUMBER_CIRCLEDDIGIT = 6,
    AUTONUMBER_PARENTHESIZEDDIGIT = 7,
    AUTONUMBER_DIGITFULLSTOP = 8,
    AUTONUMBER_PARENTHESIZEDLATIN = 9,
    AUTONUMBER_CIRCLEDLATINL = 10,
    AUTONUMBER_CIRCLEDLATINU = 11,
    AUTONUMBER_DOUBLECIRCLEDDIGIT = 12,
    AUTONUMBER_NEGCIRCLEDDIGIT = 13,
    AUTONUMBER_CIRCLEDSANSSERIFDIGIT = 14,
    AUTONUMBER_NEGCIRCLEDSANSSERIFDIGIT = 15,
    AUTONUMBER_GREEKALPHABETL = 16,
    AUTONUMBER_MAX = 17
};

// One numbering rule (one nesting depth) of an attribute style.
struct zcAutoNumber {
    int eStyle = AUTONUMBER_NUMBERS;
    bool bAlways = true;    // show the number always
    bool bBreadth = false;  // show it when there are two or more siblings
    bool bDepth = false;    // show it when numbering is two or more levels deep

    bool operator==(const zcAutoNumber&) const = default;

    // Databases keep the rule as one word: style in the low byte, then the flags as the
    // next three bytes (0 or 1 each).
    unsigned Pack() const;
    static zcAutoNumber Unpack(unsigned word);
};

// The text of `number` in `style`. HIDE gives "". Numbers outside a scheme's symbols fall
// back: letters continue as "aa", "ab", ... (Greek likewise), Roman numerals above 3999 and
// the fixed series (circled, parenthesised, ...) beyond their last symbol give decimal
// digits in the scheme's frame where it has one ("(21)", "21."), plain digits otherwise.
// Numbers below 1 give decimal digits. An unknown style gives decimal digits.
std::wstring AutoNumberHelper_GetString(int number, int style);

// Numbers typed and shown in a numbering style (an integer field edited as letters and the like).
// Only 1 to kMaxEditNumbering are written in the style; larger numbers show as decimal digits.
constexpr int kMaxEditNumbering = 702;  // "zz"
// 0 gives ""; 1 to kMaxEditNumbering the style's text (decimal digits when it has none); others
// decimal digits.
std::wstring zNumberToEditText(int number, int style);
// The number a typed text stands for: blank is 0, decimal digits are that number, otherwise the
// number from 1 to kMaxEditNumbering whose text in the style it is (exactly, else ignoring case).
// False for any other text.
bool zEditTextToNumber(const std::wstring& text, int style, int& number);

// Short name of a scheme as the numbering dialog lists it ("1,2,3 ..."); "?" when unknown.
std::wstring zGetAutoNumberSchemeName(int style);

class zcNode;
class zcAttribute;
class zcStyles;
class zcStyleAttribute;

// Numbering of nodes. An attribute whose default type is ATTRDEF_AUTONUMBER holds the position
// (1, 2, ...) of its node among the siblings of the same element type.

// Renumbers the children of `parent` with element `elemID`; true when a value changed.
bool CalculateAutoNumberingForElement(zcNode* parent, unsigned elemID);
// Renumbers every element type below `node` (the node's subtree); true when a value changed.
bool CalculateAutoNumbering(zcNode* node);
// The same, for an entry or a whole dictionary.
bool zFixAutoNumbering(zcNode* entryOrDictionary);
// The number of a sense node: its position (1, 2, ...) among the senses of its parent, as
// automatic numbering counts; 0 for null or a node that is not a sense.
int GetSenseNumber(const zcNode* node);

// The text of `number` for the node's attribute under its style's rules. The rule is the one for
// the node's depth (1 + the number of ancestors of the same element type), the last rule when
// there are fewer rules, decimal digits when there is none. The text is shown when the rule says
// always, or two-or-more and the node has a sibling of its type (breadth), or two-or-more-deep and
// the depth is at least 2; `force` shows it regardless. "" otherwise.
std::wstring zGetAutoNumberStringOverrideNumber(zcNode* node, const zcAttribute* attr,
                                                const zcStyleAttribute* styleAttr, int number,
                                                bool force = false);
// The same for the number stored in the node. With a null style, the style is looked up in
// `styles` (when given).
std::wstring zGetAutoNumberString(zcNode* node, const zcAttribute* attr, const zcStyleAttribute* styleAttr,
                                  bool force = false, const zcStyles* styles = nullptr);
// The numbering style an integer attribute of the node is edited in: the current style set's
// rule for the attribute at the node's depth (the consecutive ancestors of its own element up to
// its entry; the last rule when deeper); 0 without a style, rules or a non-hiding rule.
int zEditNumberingStyle(zcNode* node, const zcAttribute* attr, const zcStyles* styles);
// The numbering text of all the node's numbering attributes, in attribute order, concatenated;
// `force` as for zGetAutoNumberString.
std::wstring zGetAutoNumbersString(zcNode* node, const zcStyles* styles, bool force = false);
