/*
 * Pins down the rules for formatting tags, brackets and surplus spaces, first on bare strings and
 * then on entry trees. The string tables fix what counts as an error; the tree tests show which
 * texts and attributes are examined and how the filters mark what they find. Whitespace checking
 * and repair share one function whose last argument turns repair on, so the tests call it in both
 * ways and compare the answers. Some tests alter attribute definitions in the DTD, and each tree
 * test therefore builds its own document.
 */
#include "editor/filtering/markupcheck.h"

#include <gtest/gtest.h>

#include <vector>

#include "faultdoc.h"
#include "quendle/model/border.h"
#include "quendle/model/highlight.h"

// An opening tag or bracket is pushed, and a closing one must match the top of the stack. In
// "%bone %itwo%b three%i" the stack holds b and i when the second %b arrives; it finds i on top,
// so the text fails. Anything still open at the end fails too, while %% and %n need no partner.
TEST(MarkupCheck, TagsAndBracketsNestOnOneStack) {
  struct Case {
    const wchar_t* text;
    bool ok;
  } cases[] = {
      {L"plain text", true},
      {L"%bbold%b", true},
      {L"%bbold left open", false},
      {L"%bone %itwo%b three%i", false},  // bold closed while italic is on top
      {L"%bone %itwo%i three%b", true},
      {L"(open %bbold) closed%b", false},  // the bracket finds the tag on top
      {L"%b(bold)%b and [x] {y}", true},
      {L"100%% sure%n", true},
      {L"ends with %", false},
      {L"%x unknown tag", false},
      {L"%1 digit", false},
      {L"% space", false},
      {L"] nothing open", false},
      {L"[closed by paren)", false},
      {L"({[%u%k%l%r%s%B%I%i%u]})", false},  // %u opened twice: the second closes the first out of order
      {L"({[%u%k%l%r%s%B%I%i%i%I%B%s%r%l%k%u]})", true},
      {L"", true},
  };
  for (const Case& c : cases) EXPECT_EQ(zCheckMarkupAndBrackets(c.text), c.ok) << testing::PrintToString(std::wstring(c.text));
  // A null text is accepted like an empty one.
  EXPECT_TRUE(zCheckMarkupAndBrackets(nullptr));
  std::vector<std::wstring> messages;
  // The message list is optional, as the calls above show; one unclosed bracket must add exactly
  // one message.
  EXPECT_FALSE(zCheckMarkupAndBrackets(L"(", &messages));
  EXPECT_EQ(messages.size(), 1u);
}

// Runs of spaces at either end vanish and inner runs shrink to one, so "a   b    c" becomes "a b
// c" and four spaces become nothing. Tabs are left alone even at the start of a text. Wherever the
// check says false, the collapsed text must equal the input.
TEST(MarkupCheck, RedundantWhitespaceCollapsesSpacesOnly) {
  struct Case {
    const wchar_t* text;
    bool redundant;
    const wchar_t* collapsed;
  } cases[] = {
      {L"two  words", true, L"two words"},
      {L"  word  ", true, L"word"},
      {L"    ", true, L""},
      {L"a   b    c", true, L"a b c"},
      {L"tab\tinside", false, L"tab\tinside"},
      {L"\tleading tab", false, L"\tleading tab"},
      {L"one space", false, L"one space"},
      {L"", false, L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zHasRedundantWhitespace(c.text), c.redundant) << testing::PrintToString(std::wstring(c.text));
    EXPECT_EQ(zCollapseRedundantWhitespace(c.text), c.collapsed);
  }
}

// The collector is passed to ForAllNodes and appends to the vector behind the pointer. The
// expected order is the text under the TE first, then the example's attribute.
TEST(MarkupCheck, CollectScansTextsAndTextAttributesOnly) {
  zsFaultDoc f;
  zcNode* sense = nullptr;
  zcEntry* e = f.Clean(L"x", &sense);
  zcNode* te = f.TE(sense, L"(unclosed");
  zcNode* example = f.Node(ELEMID_EXAMPLE, sense);
  example->SetAttributeSByID(1, L"%ibad");
  // A script attribute is never scanned.
  zcElement* exElem = f.doc->GetDTD()->GetElementByID(ELEMID_EXAMPLE);
  // Changes the attribute's definition in the DTD, not just this node. Without it, the unclosed
  // bracket in "f(" would count as a third error.
  exElem->FindAttributeByID(3)->SetType(ATTR_LUASCRIPT);
  example->SetAttributeSByID(3, L"f(");
  std::vector<zsMarkupError> errors;
  e->ForAllNodes(zCollectMarkupErrors, &errors);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].pNode, te);
  // A null pAttribute means the fault lies in the node's text; otherwise it names the faulty
  // attribute.
  EXPECT_EQ(errors[0].pAttribute, nullptr);
  EXPECT_EQ(errors[1].pNode, example);
  EXPECT_EQ(errors[1].pAttribute, exElem->FindAttributeByID(1));

  zcFilterMarkupOrBracketError filter;
  std::vector<zsHighlight> marks;
  EXPECT_TRUE(filter.Pass(e, &marks));
  ASSERT_EQ(marks.size(), 2u);
  // The border tells the two kinds apart: double for a faulty text, dashed for a faulty attribute.
  EXPECT_EQ(marks[0].style.BorderT.style, BORDER_DOUBLE);
  EXPECT_EQ(marks[1].style.BorderL.style, BORDER_DASHED);
  EXPECT_EQ(marks[1].style.BorderR.colour, L"404090");
  EXPECT_FALSE(filter.Pass(f.Clean(L"y")));
}

// Three places hold surplus spaces: a text, an ordinary attribute and a fixed attribute. Repair
// must mend the first two and leave the fixed value alone.
TEST(MarkupCheck, WhitespaceFixRepairsTextsAndLeavesFixedAttributes) {
  zsFaultDoc f;
  zcNode* sense = nullptr;
  zcEntry* e = f.Clean(L"x", &sense);
  auto* te = static_cast<zcText*>(f.TE(sense, L" padded  text "));
  zcNode* example = f.Node(ELEMID_EXAMPLE, sense);
  example->SetAttributeSByID(1, L"a  sentence");
  zcAttribute* fixedAttr = f.doc->GetDTD()->GetElementByID(ELEMID_EXAMPLE)->FindAttributeByID(2);
  fixedAttr->SetDefaultType(ATTRDEF_FIXED);
  example->SetAttributeSByID(2, L"fixed  value");

  zcFilterRedundantWhitespace filter;
  std::vector<zsHighlight> marks;
  EXPECT_TRUE(filter.Pass(e, &marks));
  // Three faults still give one highlight, on the entry as a whole.
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].node, e);
  EXPECT_EQ(te->GetText(), L" padded  text ");  // the filter only looks

  // The result tells whether surplus spaces were found, even when the same call removes them, so
  // true here does not mean that the repair failed.
  EXPECT_TRUE(zCheckRedundantWhitespace(f.doc.get(), e, true));
  EXPECT_EQ(te->GetText(), L"padded text");
  EXPECT_EQ(std::wstring(example->GetAttributeSByID(1)), L"a sentence");
  EXPECT_EQ(std::wstring(example->GetAttributeSByID(2)), L"fixed  value");
  // The fixed attribute is still reported, so the entry keeps failing.
  EXPECT_TRUE(zCheckRedundantWhitespace(f.doc.get(), e, false));
  // With the attribute no longer fixed, the same value becomes repairable: this pass still reports
  // it, and the next finds nothing.
  fixedAttr->SetDefaultType(ATTRDEF_IMPLIED);
  EXPECT_TRUE(zCheckRedundantWhitespace(f.doc.get(), e, true));
  EXPECT_FALSE(zCheckRedundantWhitespace(f.doc.get(), e, false));
}

// An element's text is judged as a whole, across its inline elements: a space beside an inline
// sibling separates words and is kept; spaces at the ends of the whole text, and a second space
// across an inline boundary, are redundant.
TEST(MarkupCheck, WhitespaceIsJudgedAcrossInlineElements) {
  // The strings fill a text, an inline element's text and a second text under one TE, in reading
  // order.
  struct Case {
    const char* name;
    std::vector<std::wstring> before;  // text, inline text, text
    bool redundant;
    std::vector<std::wstring> after;
  };
  const Case cases[] = {
      {"words around an inline element", {L"the ", L"big", L" dog"}, false, {L"the ", L"big", L" dog"}},
      {"space inside the inline element", {L"the", L" big ", L"dog"}, false, {L"the", L" big ", L"dog"}},
      {"double across a boundary", {L"the ", L" big", L" dog"}, true, {L"the ", L"big", L" dog"}},
      {"ends of the whole text", {L" the ", L"big", L" dog "}, true, {L"the ", L"big", L" dog"}},
      {"runs inside the texts", {L"the  ", L"big  ", L"  dog"}, true, {L"the ", L"big ", L"dog"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zsFaultDoc f;
    zcNode* sense = nullptr;
    zcEntry* e = f.Clean(L"x", &sense);
    zcNode* te = f.Node(ELEMID_TE, sense);
    auto* first = static_cast<zcText*>(f.Text(te, c.before[0]));
    auto* inner = static_cast<zcText*>(f.Text(f.Node(f.note, te), c.before[1]));
    auto* last = static_cast<zcText*>(f.Text(te, c.before[2]));
    EXPECT_EQ(zCheckRedundantWhitespace(f.doc.get(), e, false), c.redundant);
    // The preceding call must not have changed anything, or this repairing call would find nothing
    // and return false.
    EXPECT_EQ(zCheckRedundantWhitespace(f.doc.get(), e, true), c.redundant);
    // Where spaces meet across a boundary, the earlier one stays: "the " and " big" become "the "
    // and "big".
    EXPECT_EQ((std::vector<std::wstring>{first->GetText(), inner->GetText(), last->GetText()}), c.after);
    EXPECT_FALSE(zCheckRedundantWhitespace(f.doc.get(), e, false)) << "nothing is left to repair";
  }
}

// Class names must match exactly, including case. Any other name tried here gives null, even one
// shaped like a filter class; a created filter belongs to the caller.
TEST(MarkupCheck, FilterLinksNameOnlyTheTwoClasses) {
  std::unique_ptr<zcFilter> a(zCreateErrorCheckFilter(L"zcFilterMarkupOrBracketError"));
  std::unique_ptr<zcFilter> b(zCreateErrorCheckFilter(L"zcFilterRedundantWhitespace"));
  EXPECT_NE(dynamic_cast<zcFilterMarkupOrBracketError*>(a.get()), nullptr);
  EXPECT_NE(dynamic_cast<zcFilterRedundantWhitespace*>(b.get()), nullptr);
  EXPECT_EQ(zCreateErrorCheckFilter(L"zcfilterredundantwhitespace"), nullptr);
  EXPECT_EQ(zCreateErrorCheckFilter(L"zcFilterDTDValidate"), nullptr);
  EXPECT_EQ(zCreateErrorCheckFilter(L""), nullptr);
}
