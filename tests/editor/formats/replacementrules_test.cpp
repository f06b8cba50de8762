// The replacement rule list: how a text becomes rules, and the first bad line that stops it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/formats/replacementrules.h"

namespace {

struct RuleListCase {
  const char* name;
  std::wstring text;
  // Searches and replacements are parallel lists, with one element per rule at the same index.
  // Both are empty when an error is expected.
  std::vector<std::wstring> searches;      // expected when the list is read
  std::vector<std::wstring> replacements;
  std::wstring error;                      // expected message, "" when the list is read
};

TEST(ReplacementRules, ReadsTheListOrStopsAtTheFirstBadLine) {
  const RuleListCase cases[] = {
      {"empty text gives no rules", L"", {}, {}, L""},
      {"comments are skipped, only with # in the first column", L"# comment\na->b\n#x->y", {L"a"}, {L"b"}, L""},
      {"a blank before # makes the line a rule", L" #x->y", {L" #x"}, {L"y"}, L""},
      {"CR LF runs and blank lines give no empty rule", L"a->b\r\n\r\n\r\nc->d\r\r\n\ne->f\n", {L"a", L"c", L"e"},
       {L"b", L"d", L"f"}, L""},
      {"nothing is trimmed", L" a -> b ", {L" a "}, {L" b "}, L""},
      {"two arrows split at the first", L"x->y->z", {L"x"}, {L"y->z"}, L""},
      {"an empty replacement deletes", L"\\s+$->", {L"\\s+$"}, {L""}, L""},
      {"a line without an arrow", L"a->b\nno arrow here\n(->x",
       {}, {}, L"Invalid pre-process rule [no arrow here] should be of form search->replace"},
      {"a line of blanks is a rule without an arrow", L"a->b\n   \nc->d", {}, {},
       L"Invalid pre-process rule [   ] should be of form search->replace"},
      {"a bad pattern names the pattern", L"a->b\n(unclosed->x\n", {}, {}, L"Invalid regexp [(unclosed]"},
      {"the first bad line wins", L"[z->y\nno arrow", {}, {}, L"Invalid regexp [[z]"},
      {"per cent signs stay as they are", L"100%->%s%d", {L"100%"}, {L"%s%d"}, L""},
  };
  for (const RuleListCase& c : cases) {
    SCOPED_TRACE(c.name);
    zcReplacementRules rules;
    std::wstring error;
    const bool ok = rules.Read(c.text, PREPROCESS_BAD_RULE_FORMAT, error);
    // Success and an empty message must go together, so the expected message alone decides which
    // outcome a case wants.
    EXPECT_EQ(ok, c.error.empty());
    EXPECT_EQ(error, c.error);
    std::vector<std::wstring> searches, replacements;
    for (size_t i = 0; i < rules.GetCount(); ++i) {
      searches.push_back(rules.GetSearch(i));
      replacements.push_back(rules.GetReplacement(i));
    }
    // For a bad list this demands that no rules remain, even where a good line such as "a->b" was
    // read before the bad one.
    EXPECT_EQ(searches, c.searches);
    EXPECT_EQ(replacements, c.replacements);
  }
}

TEST(ReplacementRules, EachRuleSeesWhatTheOneBeforeLeft) {
  zcReplacementRules rules;
  std::wstring error;
  // Traced through: "abcab" becomes "bbcbb", then "ccccc", and the greedy group takes all five
  // letters in one match, giving "<ccccc>". Rules working on the original text would give
  // something else.
  ASSERT_TRUE(rules.Read(L"a->b\nb->c\n(c+)-><$1>", PREPROCESS_BAD_RULE_FORMAT, error)) << error;
  std::wstring text = L"abcab";
  for (size_t i = 0; i < rules.GetCount(); ++i) ASSERT_TRUE(rules.Apply(i, text, error));
  EXPECT_EQ(text, L"<ccccc>");
}

TEST(ReplacementRules, ASearchTheEngineGivesUpOnLeavesTheTextAndSaysWhy) {
  zcReplacementRules rules;
  std::wstring error;
  // The nested repetition can divide 40 letters a in 2^39 ways, and with no c to be found all of
  // them would have to be tried. Reading the rule succeeds, because the pattern itself is valid.
  ASSERT_TRUE(rules.Read(L"(a+)+c->x", PREPROCESS_BAD_RULE_FORMAT, error));
  std::wstring text(40, L'a');
  text += L'b';
  const std::wstring before = text;
  EXPECT_FALSE(rules.Apply(0, text, error));
  EXPECT_FALSE(error.empty());
  // Giving up must not leave a partly replaced text behind.
  EXPECT_EQ(text, before);
}

}  // namespace
