/*
 * Runs the section-wide error check on small built dictionaries and compares the items per
 * category, the progress updates and the point where a cancel stops the work. Most tests fill a
 * zsFaultDoc, pass its section to zRunErrorCheck and read the result structure; the entity and
 * inline reference tests call their single scan directly. The last test reads the sample file
 * through ZD_SOURCE_DIR instead of building its entries.
 */
#include "editor/filtering/errorcheck.h"

#include <gtest/gtest.h>

#include "editor/filtering/errorreport.h"
#include "faultdoc.h"
#include "quendle/runtime/progress.h"
#include "Shared/editing/entryanalysis.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {

// Records every update; answers "cancelled" from the update at position cancelAt on.
class zcFakeProgress : public zcProgress {
public:
  explicit zcFakeProgress(int cancelAt = -1) : m_nCancelAt(cancelAt) {}
  void Init(const std::wstring& title, const std::wstring&, int max, int flags) override {
    sTitle = title;
    nMax = max;
    nFlags = flags;
  }
  // A return of false asks for the cancel. The answer depends on the position and not on the
  // number of calls: with cancelAt 20 an update at 10 returns true and one at 25 returns false. A
  // negative cancelAt lets the whole check run.
  bool Update(int pos, const std::wstring& text) override {
    positions.push_back(pos);
    texts.push_back(text);
    return m_nCancelAt < 0 || pos < m_nCancelAt;
  }
  std::wstring sTitle;
  int nMax = 0, nFlags = 0;
  std::vector<int> positions;
  std::vector<std::wstring> texts;

private:
  int m_nCancelAt;
};

}  // namespace

TEST(ErrorCheck, OneFaultPerCategoryGivesOneInEach) {
  zsFaultDoc f;
  f.AddOneFaultEach();
  zsErrorCheckResult r;
  zcFakeProgress progress;
  zRunErrorCheck(f.section, &progress, r);
  int checked = 0;
  for (int c = 0; c < ERRCAT_COUNT; ++c) {
    auto cat = static_cast<zeErrorCategory>(c);
    // A category that this build does not check has to stay at 0 although its fault is in the
    // document. A count of 2 would mean that a scan also reports an entry made for another
    // category.
    EXPECT_EQ(r.Count(cat), zErrorCategoryChecked(cat) ? 1 : 0) << "category " << c;
    checked += zErrorCategoryChecked(cat) ? 1 : 0;
  }
#ifdef ZD_READER
  EXPECT_EQ(checked, 11);
  EXPECT_EQ(r.Total(), 11);
#else
  EXPECT_EQ(checked, 16);
  EXPECT_EQ(r.Total(), 16);
#endif
  EXPECT_EQ(zNumErrorCategoriesChecked(), checked);
  EXPECT_FALSE(r.bCancelled);
  // The faults sit where they were put.
  EXPECT_EQ(r.aConstraints[0].pChildElement, f.note);
  EXPECT_EQ(r.aConstraints[0].nRelation, DTD_CHILD_NOTALLOWED);
  EXPECT_EQ(std::wstring(r.aOrder[0].pNextElement->GetName()), L"Definition");
  EXPECT_EQ(std::wstring(r.aRequired[0].pAttribute->GetName()), L"Sentence");
  // The fault entries carry the number of their category in the lemma sign, so a wrong hit can be
  // read off the failure message.
  EXPECT_EQ(std::wstring(r.aWhitespace[0]->GetLemmaSign()), L"f13whitespace");
  EXPECT_EQ(std::wstring(r.aDuplicateTranslations[0]->GetLemmaSign()), L"f14duptranslation");
  EXPECT_EQ(progress.nMax, 100);
  EXPECT_EQ(progress.nFlags, 239);
  EXPECT_EQ(progress.positions.front(), 1);
}

TEST(ErrorCheck, EmptySectionReportsNothing) {
  zsFaultDoc f;
  zsErrorCheckResult r;
  zRunErrorCheck(f.section, nullptr, r);
  EXPECT_EQ(r.Total(), 0);
}

TEST(ErrorCheck, CancelBeforeTheParseScanKeepsOnlyTheStructureCategories) {
  // Whether the user's cancel reaches the check at its first update or at the parse-error step,
  // the three structure scans run in full and nothing after them.
  for (int at : {1, 10, 20, 25}) {
    zsFaultDoc f;
    f.AddOneFaultEach();
    zsErrorCheckResult r;
    zcFakeProgress progress(at);
    zRunErrorCheck(f.section, &progress, r);
    EXPECT_TRUE(r.bCancelled) << at;
    EXPECT_EQ(r.Count(ERRCAT_CHILDRELATION), 1) << at;
    EXPECT_EQ(r.Count(ERRCAT_ORDER), 1) << at;
    EXPECT_EQ(r.Count(ERRCAT_MISSINGREQUIRED), 1) << at;
    // With one item in each of the three structure categories, a total of 3 leaves no room for an
    // item from a later scan.
    EXPECT_EQ(r.Total(), 3) << at;
  }
  // A cancel at the markup step keeps what came before it.
  zsFaultDoc f;
  f.AddOneFaultEach();
  zsErrorCheckResult r;
  // Position 60 lies behind the empty-entry scan, whose item is kept, and before the results for
  // nesting and whitespace, which therefore stay at 0.
  zcFakeProgress progress(60);
  zRunErrorCheck(f.section, &progress, r);
  EXPECT_EQ(r.Count(ERRCAT_EMPTYENTRIES), 1);
  EXPECT_EQ(r.Count(ERRCAT_NESTING), 0);
  EXPECT_EQ(r.Count(ERRCAT_WHITESPACE), 0);
}

TEST(ErrorCheck, PerEntryLoopPollsEveryHundredEntries) {
  for (int n : {99, 101, 201}) {
    zsFaultDoc f;
    for (int i = 0; i < n; ++i) f.Clean(L"e" + std::to_wstring(i));
    zsErrorCheckResult r;
    zcFakeProgress progress;
    zRunErrorCheck(f.section, &progress, r);
    int polls = 0;
    // The per-entry loop reports position 75 at each of its polls, so counting that value counts
    // the polls.
    for (int p : progress.positions) polls += p == 75 ? 1 : 0;
    // The formula divides by 100 and rounds up: 99 entries give 1 poll, 101 give 2 and 201 give 3.
    // This fits polls at the entries with index 0, 100 and 200.
    EXPECT_EQ(polls, (n + 99) / 100) << n << " entries";
  }
}

// A reference runs from an ampersand to the next semicolon, and the scan goes on behind that
// semicolon. In "&&;;" this gives the name "&" once and leaves a lone semicolon. Restarting at the
// second ampersand would find the empty name as well and give 2 items. A space does not end a
// name, which is why "&a b;" counts.
TEST(ErrorCheck, EntityScanMovesForwardAndCountsEachReference) {
  struct Case {
    const wchar_t* text;
    size_t items;
  } cases[] = {
      {L"&foo; and &foo;", 2},  // the same undefined name twice: two items
      {L"&amp; &lt;", 0},
      {L"fish & chips", 0},  // no ";" after the "&"
      {L"&&;;", 1},          // the name "&" is undefined
      {L"&;", 1},            // the empty name is undefined
      {L"&a b;", 1},
      {L"; before &", 0},
  };
  for (const Case& c : cases) {
    zsFaultDoc f;
    zcNode* sense = nullptr;
    f.Clean(L"x", &sense);
    // The sense already holds the translation "te x" from Clean. It contains no ampersand, so the
    // items found come from this added text alone.
    f.TE(sense, c.text);
    std::vector<zcNode*> found;
    zFindUndefinedEntities(f.section, found);
    EXPECT_EQ(found.size(), c.items) << testing::PrintToString(std::wstring(c.text));
  }
}

TEST(ErrorCheck, DuplicatesAreExactAndListedOnce) {
  zsFaultDoc f;
  zcNode* s = nullptr;
  zcEntry* caseOnly = f.Entry(L"a");
  s = f.Node(ELEMID_SENSE, caseOnly);
  f.TE(s, L"Word");
  // The two translations differ only in case, so the entry must not be listed: the comparison is
  // exact.
  f.TE(s, L"word");
  zcEntry* many = f.Entry(L"b");
  s = f.Node(ELEMID_SENSE, many);
  // Three equal translations still make one item, because the result lists the entry and not the
  // pairs within it.
  for (int i = 0; i < 3; ++i) f.TE(s, L"same");
  zcEntry* deep = f.Clean(L"c");
  zcNode* outer = f.Subentry(deep, L"x");
  f.Subentry(outer, L"dup");
  // One "dup" lies inside outer and the other directly below the entry. The duplicate is found
  // across these levels, and the item is the entry at the top, not a subentry.
  f.Subentry(deep, L"dup");
  zsErrorCheckResult r;
  zRunErrorCheck(f.section, nullptr, r);
  ASSERT_EQ(r.aDuplicateTranslations.size(), 1u);
  EXPECT_EQ(r.aDuplicateTranslations[0], many);
#ifndef ZD_READER
  ASSERT_EQ(r.aDuplicateCombinations.size(), 1u);
  EXPECT_EQ(r.aDuplicateCombinations[0], deep);
#endif
}

TEST(ErrorCheck, DefinitionsWithoutTextAttributeAreNeverEmpty) {
  zsFaultDoc f;
  zcNode* s = nullptr;
  f.Clean(L"x", &s);
  zcNode* def = f.doc->AllocateElementByID(ELEMID_DEFINITION);
  s->InsertChild(0, def);
  zsErrorCheckResult r;
  zRunErrorCheck(f.section, nullptr, r);
  EXPECT_EQ(r.Count(ERRCAT_EMPTYDEFINITIONS), 1);
  zsFaultDoc g;  // the definition element without its text attribute, before any definition exists
  zcElement* elem = g.doc->GetDTD()->GetElementByID(ELEMID_DEFINITION);
  // Attribute 1 holds the text of a definition. Without it there is nothing that could be empty,
  // so the same bare element that counted once above now counts 0 times.
  elem->DeleteAttribute(elem->FindAttributeByID(1));
  g.Clean(L"x", &s);
  s->InsertChild(0, g.doc->AllocateElementByID(ELEMID_DEFINITION));
  zsErrorCheckResult again;
  zRunErrorCheck(g.section, nullptr, again);
  EXPECT_EQ(again.Count(ERRCAT_EMPTYDEFINITIONS), 0);
}

TEST(ErrorCheck, InlineReferencesNeedTheSpecialType) {
  zsFaultDoc f;
  zcNode* s = nullptr;
  f.Clean(L"target", &s);
  f.Node(f.xref, s)->SetAttributeS(f.target, L"target");
  f.Node(f.xref, s)->SetAttributeS(f.target, L"missing");
  std::vector<zcNode*> found;
  zFindInvalidInlineRefs(f.section, found);
  // The reference to "target" matches the lemma sign of the entry itself, which leaves only the
  // one to "missing".
  EXPECT_EQ(found.size(), 1u);
  // The scan looks only at attributes selected as reference targets. Once this one is unselected,
  // even the reference to "missing" is no longer reported.
  f.doc->FindSpecial(SPECIAL_REFTARGET, false)->Unselect(f.target);
  found.clear();
  zFindInvalidInlineRefs(f.section, found);
  EXPECT_TRUE(found.empty());
}

// The shipped sample names its translation equivalents in both sections, so the duplicate check
// (and every feature that reads a section's translation equivalents) works on it: a translation
// given twice in one of its entries is found, in either section.
TEST(ErrorCheck, TheSamplesSectionsNameTheirTranslationEquivalents) {
  zcDocument doc;
  doc.CreateDoc(L"Zedra");
  std::vector<std::wstring> errors;
  zsNativeXMLReadRequest read;
  read.pDoc = &doc;
  read.pErrors = &errors;
  ASSERT_EQ(zReadNativeXMLFile(read, zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.xml")), 0);
  zcDictionary* dict = doc.GetDictionary();
  ASSERT_EQ(dict->GetNumLanguages(), 2);
  for (int i = 0; i < 2; ++i) {
    zcLanguage* section = dict->GetLanguage(i);
    zsErrorCheckResult before;
    zRunErrorCheck(section, nullptr, before);
    // The section must be free of duplicates at first, or the single item found later would not
    // prove that the added translation caused it.
    EXPECT_TRUE(before.aDuplicateTranslations.empty()) << "section " << i;
    zcEntry* entry = nullptr;
    std::vector<std::wstring> tes;
    // The loop stops at the first entry with a translation. The condition is tested before entry
    // is assigned again, so entry still points to the one whose texts are in tes.
    for (int e = 0; e < section->GetNumEntries() && tes.empty(); ++e) {
      entry = section->GetEntry(e);
      FindAllTEs(&doc, section, entry, tes);
    }
    ASSERT_FALSE(tes.empty()) << "section " << i << " has translation equivalents";
    zcNode* te = entry->GetNthDescendantOfElementType(ELEMID_TE, 0);
    zcNode* again = doc.AllocateElementByID(ELEMID_TE);
    again->AddChildLast(doc.AllocateTextNodeWithValue(tes.front()));
    // The copy goes below the same parent as the first translation, so both belong to one entry
    // and only that entry may be listed.
    te->GetParent()->AddChildLast(again);
    zsErrorCheckResult after;
    zRunErrorCheck(section, nullptr, after);
    ASSERT_EQ(after.aDuplicateTranslations.size(), 1u) << "section " << i;
    EXPECT_EQ(after.aDuplicateTranslations[0], entry);
  }
}
