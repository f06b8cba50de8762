/*
 * Runs path expressions against one hand-built entry and compares the complete list of results,
 * then checks that the single-result calls agree with the first of that list. A table holds paths
 * and expected texts, valid and malformed alike; a second test starts from a text node and from no
 * node.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_fixture.h"
#include "quendle/model/query.h"

namespace {

// An entry "run" with two senses; the first sense has two translation equivalents and an
// example, the second one translation equivalent. The entry's own text is "x" + CDATA "y".
struct zsQueryTree : zsBilingual {
  zcEntry* entry = nullptr;
  zsQueryTree() {
    // Add makes the first sense together with its "hardloop" equivalent; the rest is appended to
    // it, so the order of these calls is the order the expected results stand in.
    entry = Add(en, L"run", L"hardloop");
    zcNode* s1 = entry->GetNthChildOfElementType(ELEMID_SENSE, 0);
    zcNode* te2 = doc->AllocateElementByID(ELEMID_TE);
    te2->AddChildLast(doc->AllocateTextNodeWithValue(L"draf"));
    s1->AddChildLast(te2);
    zcNode* ex = doc->AllocateElementByID(ELEMID_EXAMPLE);
    // The sentence is an attribute and the example has no text child, so the example counts as a
    // match with empty text in the "*" cases.
    ex->SetAttributeS(ex->GetElement()->FindAttributeByName(L"Sentence"), L"Run!");
    s1->AddChildLast(ex);
    zcNode* s2 = doc->AllocateElementByID(ELEMID_SENSE);
    zcNode* te3 = doc->AllocateElementByID(ELEMID_TE);
    te3->AddChildLast(doc->AllocateTextNodeWithValue(L"bestuur"));
    s2->AddChildLast(te3);
    entry->AddChildLast(s2);
    entry->AddChildLast(doc->AllocateTextNodeWithValue(L"x"));
    zcCDATA* cd = doc->AllocateCDataNode();
    cd->SetText(L"y");
    entry->AddChildLast(cd);
  }
};

TEST(ModelQuery, PathsGiveTextsAttributesAndPositions) {
  zsQueryTree t;
  struct Case {
    const wchar_t* path;
    std::vector<std::wstring> all;
  };
  const Case cases[] = {
      {L"", {L"xy"}},
      {L"/", {L"xy"}},
      {L"text()", {L"x", L"y"}},
      {L"@LemmaSign", {L"run"}},
      {L"/Sense/TE", {L"hardloop", L"draf", L"bestuur"}},
      {L"/Sense/TE/", {L"hardloop", L"draf", L"bestuur"}},
      {L"Sense[1]/TE[2]", {L"draf"}},
      {L"/Sense[2]/TE", {L"bestuur"}},
      {L"/Sense[3]/TE", {}},
      {L"Sense/*", {L"hardloop", L"draf", L"", L"bestuur"}},
      {L"Sense/*[3]", {L""}},
      {L"/Sense/Example/@Sentence", {L"Run!"}},
      {L"/Sense/TE/text()", {L"hardloop", L"draf", L"bestuur"}},
      {L"/Sense/@Nothing", {}},
      {L"/Nothing", {}},
      // Malformed paths match nothing.
      {L"Sense//TE", {}},
      {L"Sense[0]", {}},
      {L"Sense[x]", {}},
      {L"Sense[1", {}},
      {L"Sense[99999999999999999999]", {}},
      {L"[1]", {}},
      {L"@LemmaSign/Sense", {}},
      {L"text()/Sense", {}},
      {L"@", {}},
      {L"//", {}},
      {L"//TE", {}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(zQueryAll(t.entry, k.path), k.all) << std::string(k.path, k.path + wcslen(k.path));
    // An empty text and no match look the same here; only the list above tells them apart.
    EXPECT_EQ(zQuery(t.entry, k.path), k.all.empty() ? L"" : k.all.front());
    EXPECT_EQ(zQueryS(t.entry, k.path), zQuery(t.entry, k.path));
  }
}

TEST(ModelQuery, TextNodeAndNullNode) {
  zsQueryTree t;
  // The fixture appends "x" and then the CDATA node last, so the last child but one is the plain
  // text node.
  zcNode* text = t.entry->GetChild(t.entry->GetNumChildren() - 2);
  EXPECT_EQ(zQuery(text, L"/"), L"x");
  EXPECT_EQ(zQuery(text, L"Sense"), L"");
  EXPECT_EQ(zQuery(nullptr, L"/"), L"");
  EXPECT_TRUE(zQueryAll(nullptr, L"/").empty());
}

}  // namespace
