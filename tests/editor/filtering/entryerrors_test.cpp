/*
 * Checks the error texts collected for a single entry: none for a clean entry or a null node, and
 * for a damaged one a fixed sequence of child relation, order, missing attribute and parse texts.
 * Entries are built with zsFaultDoc, and Texts reduces the reported errors to their strings so
 * that each position can be compared. The order of the expected texts follows the kind of fault,
 * not the order in which the faults were added.
 */
#include "editor/filtering/entryerrors.h"

#include <gtest/gtest.h>

#include "faultdoc.h"

namespace {

std::vector<std::wstring> Texts(zcNode* node) {
  std::vector<zcError> errors;
  GetEntryErrors(node, errors);
  std::vector<std::wstring> out;
  for (auto& e : errors) out.push_back(e.sText);
  return out;
}

}  // namespace

TEST(EntryErrors, CleanEntryAndNullNodeGiveNothing) {
  zsFaultDoc f;
  EXPECT_TRUE(Texts(f.Clean(L"x")).empty());
  std::vector<zcError> errors;
  GetEntryErrors(nullptr, errors);
  EXPECT_TRUE(errors.empty());
}

TEST(EntryErrors, StructureFaultsAndParseErrorsInOrder) {
  zsFaultDoc f;
  zcNode* s = nullptr;
  zcEntry* e = f.Clean(L"x", &s);
  s->AddChildLast(new zcErrorNode(PARSEERROR_UNMATCHEDTAG, L"<b>open", L""));
  f.Node(ELEMID_DEFINITION, s)->SetAttributeSByID(1, L"def");  // after the TE: order
  f.Node(f.note, s);                                            // not permitted under Sense
  f.Node(ELEMID_EXAMPLE, s);                                    // required Sentence missing
  f.Node(ELEMID_EXAMPLE, s);
  // Standing after the examples, this definition also breaks the order a second time, which gives
  // the Example-Definition text.
  f.Node(ELEMID_DEFINITION, s)->SetAttributeSByID(1, L"def");  // a second definition: zero or one
  std::vector<std::wstring> texts = Texts(e);
  ASSERT_EQ(texts.size(), 7u);
  EXPECT_EQ(texts[0], L"CHILD RELATION: Sense->Note");
  // rfind with start position 0 is a prefix test, so the wording between the brackets is left
  // open.
  EXPECT_EQ(texts[1].rfind(L"CHILD RELATION: Sense->Definition [", 0), 0u) << testing::PrintToString(texts[1]);
  EXPECT_EQ(texts[1].back(), L']');
  EXPECT_EQ(texts[2], L"ORDER: Sense:TE-Definition");
  EXPECT_EQ(texts[3], L"ORDER: Sense:Example-Definition");
  EXPECT_EQ(texts[4], L"Missing 'required' attribute value: Example:Sentence?");
  EXPECT_EQ(texts[5], texts[4]);  // two examples, two identical texts
  EXPECT_EQ(texts[6], L"PARSE: <b>open");
  std::vector<zcError> errors;
  GetEntryErrors(e, errors);
  for (auto& err : errors) EXPECT_EQ(err.pNode, nullptr);
}
