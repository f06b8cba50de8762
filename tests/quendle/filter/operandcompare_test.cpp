// The Compare mode's comparison: the twelve operators on numbers, texts, empty and list values,
// and over the sample's entries with attribute, given-text and query-path operands.
#include "quendle/filter/operandcompare.h"

#include <algorithm>

#include "sample_fixture.h"

#include "quendle/model/node.h"

namespace {

TEST(OperandCompare, OperatorsOnNumbersAndTexts) {
  struct Row {
    int op;
    const wchar_t *a, *b;
    bool holds;
  } rows[] = {
      {zCOMPARE_EQUAL, L"10", L"10.0", true},      // numbers as numbers
      {zCOMPARE_EQUAL, L"abc", L"abc", true},
      {zCOMPARE_EQUAL, L"abc", L"ABC", false},
      {zCOMPARE_NOT_EQUAL, L"abc", L"ABC", true},
      {zCOMPARE_NOT_EQUAL, L"2", L" 2 ", false},
      {zCOMPARE_LESS, L"9", L"10", true},          // as text "9" > "10"
      {zCOMPARE_LESS, L"9a", L"10a", false},       // texts in text order
      {zCOMPARE_LESS, L"-3.5", L"-3", true},
      {zCOMPARE_LESS_EQUAL, L"3", L"3", true},
      {zCOMPARE_GREATER, L"b", L"a", true},
      {zCOMPARE_GREATER, L"", L"a", false},
      {zCOMPARE_GREATER_EQUAL, L"1e3", L"999", true},
      {zCOMPARE_CONTAINS, L"bread and butter", L"and", true},
      {zCOMPARE_CONTAINS, L"bread", L"", true},
      {zCOMPARE_NOT_CONTAINS, L"bread", L"and", true},
      {zCOMPARE_CONTAINED_IN, L"and", L"bread and butter", true},
      {zCOMPARE_NOT_CONTAINED_IN, L"and", L"bread", true},
      {zCOMPARE_NOT_CONTAINED_IN, L"and", L"bread and", false},
      {zCOMPARE_EQUAL, L"\u043c\u0438\u0440", L"\u043c\u0438\u0440", true},
  };
  for (const Row& r : rows)
    EXPECT_EQ(zCompareValues(r.op, r.a, r.b, nullptr), r.holds)
        << zToUTF8(zCompareOperatorNames[r.op]) << " '" << zToUTF8(r.a) << "' '" << zToUTF8(r.b) << "'";
  // A collation decides the order of texts (not of numbers).
  auto reversed = [](const std::wstring& a, const std::wstring& b) { return b.compare(a); };
  EXPECT_TRUE(zCompareValues(zCOMPARE_LESS, L"b", L"a", reversed));
  EXPECT_TRUE(zCompareValues(zCOMPARE_LESS, L"1", L"2", reversed));
}

TEST(OperandCompare, NothingToCompareDoesNotCompile) {
  zcOperandCompare c;
  EXPECT_FALSE(c.CompileConfig());
  c.sQuery1 = L"Sense/TE";
  EXPECT_TRUE(c.CompileConfig());
  c.nOperator = zCOMPARE_COUNT;
  EXPECT_FALSE(c.CompileConfig());
  std::vector<zsSearchResult> results;
  zcNode* none = nullptr;
  EXPECT_FALSE(zcOperandCompareQuery(c).FindMatches(none, results));
}

class CompareEntries : public SampleDictionary {
public:
  // The lemma signs of the entries where the comparison holds, and the number of places found.
  std::pair<std::vector<std::string>, size_t> Holding(zcOperandCompare& c) {
    EXPECT_TRUE(c.CompileConfig());
    std::vector<std::string> keys;
    size_t places = 0;
    zcOperandCompareQuery q(c);
    for (zcEntry* e : entries) {
      std::vector<zsSearchResult> r;
      if (q.FindMatches(e, r)) keys.push_back(Key(e));
      places += r.size();
    }
    return {keys, places};
  }
  zcEntry* Find(const wchar_t* lemma) {
    for (zcEntry* e : entries)
      if (e->GetLemmaSignL() == lemma) return e;
    return nullptr;
  }
};

TEST_F(CompareEntries, AttributeAgainstTextNumbersListsAndEmpty) {
  zcAttribute* number = Attr(L"Sense", L"Number");
  zcAttribute* pos = Attr(L"Sense", L"POS");
  zcAttribute* etym = Attr(L"Lemma", L"Etymology");
  // Sense numbers above 2 (numbers, not text: "10" would not count as text).
  zcOperandCompare c;
  c.pAttr1 = number;
  c.nOperator = zCOMPARE_GREATER;
  c.sText2 = L"2";
  auto [third, places] = Holding(c);
  EXPECT_FALSE(third.empty());
  for (const std::string& k : third) {
    zcEntry* e = Find(zFromUTF8(k.substr(0, k.find('#'))).c_str());
    ASSERT_TRUE(e);
  }
  EXPECT_NE(std::find(third.begin(), third.end(), "and"), third.end()) << "\"and\" has a third sense";
  EXPECT_EQ(std::find(third.begin(), third.end(), "apple"), third.end());
  // The places are the Number values that hold, each one's whole value.
  zcEntry* andEntry = Find(L"and");
  std::vector<zsSearchResult> r;
  ASSERT_TRUE(zcOperandCompareQuery(c).FindMatches(andEntry, r));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].attr, number);
  EXPECT_EQ(r[0].node->GetAttributeDisplayAsString(number), L"3");
  EXPECT_EQ(r[0].pos, 0);
  EXPECT_EQ(r[0].len, 1);

  // A list value by its item's text.
  c = zcOperandCompare();
  c.pAttr1 = pos;
  c.sText2 = L"noun";
  const auto nouns = Holding(c).first;
  EXPECT_NE(std::find(nouns.begin(), nouns.end(), "apple"), nouns.end());
  EXPECT_EQ(std::find(nouns.begin(), nouns.end(), "alone"), nouns.end());

  // The two empty tests: every Lemma lacks an etymology in the sample.
  c = zcOperandCompare();
  c.pAttr1 = etym;
  c.nOperator = zCOMPARE_EMPTY;
  EXPECT_EQ(Holding(c).first.size(), entries.size());
  c.nOperator = zCOMPARE_NOT_EMPTY;
  EXPECT_TRUE(Holding(c).first.empty());
  Find(L"apple")->SetAttributeDisplayByString(etym, L"Old Lorvan", false);
  const auto withEtymology = Holding(c).first;
  EXPECT_EQ(withEtymology, std::vector<std::string>{"apple"});
}

TEST_F(CompareEntries, AttributeAgainstAttributeAndQueryOperands) {
  zcAttribute* lemma = Attr(L"Lemma", L"LemmaSign");
  // The lemma sign against the text of the entry's TE elements: no English word is its own
  // translation, until one is made so.
  zcOperandCompare c;
  c.pAttr1 = lemma;
  c.sQuery2 = L"Sense/TE";
  EXPECT_TRUE(Holding(c).first.empty());
  zcEntry* apple = Find(L"apple");
  zcNode* te = apple->GetChildren()[0]->GetChildren()[0];
  static_cast<zcText*>(te->GetChildren()[0])->SetText(std::wstring(L"apple"));
  EXPECT_EQ(Holding(c).first, std::vector<std::string>{"apple"});

  // The first value from a query: a whole-entry result without a node.
  c = zcOperandCompare();
  c.sQuery1 = L"Sense/TE";
  c.nOperator = zCOMPARE_EQUAL;
  c.sText2 = L"vadaenor";
  auto [keys, places] = Holding(c);
  EXPECT_EQ(keys, std::vector<std::string>{"apple"});
  std::vector<zsSearchResult> r;
  ASSERT_TRUE(zcOperandCompareQuery(c).FindMatches(apple, r));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].node, nullptr);

  // The same attribute on both sides: each node's value against its own.
  c = zcOperandCompare();
  c.pAttr1 = Attr(L"Sense", L"Number");
  c.nOperator = zCOMPARE_NOT_EQUAL;
  c.pAttr2 = Attr(L"Sense", L"Number");
  EXPECT_TRUE(Holding(c).first.empty()) << "a value compared with itself on its own node";
  // Against another element's attribute: every node of the entry carrying it.
  c.pAttr2 = lemma;
  c.nOperator = zCOMPARE_CONTAINED_IN;
  EXPECT_TRUE(Holding(c).first.empty()) << "no lemma sign holds a sense number";
  c.nOperator = zCOMPARE_NOT_CONTAINED_IN;
  EXPECT_FALSE(Holding(c).first.empty());
}

}  // namespace
