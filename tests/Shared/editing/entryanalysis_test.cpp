/*
 * Exercises the functions that read across entries: collecting translation equivalents, finding
 * entries that share one, counting child and attribute patterns, following references and counting
 * search matches. It also covers what must happen after a lemma is inserted or its sign changes,
 * namely homonym numbering, events and sorting. The entries are built in the fixture's document,
 * and which field counts as an equivalent or a note is read from descriptor lists on the language,
 * which the fixtures fill first. With a driver attached, entries are loaded and checked out on the
 * way, and a refusal or failure there changes the result. The last part turns an entry into
 * formatted text through a registered exporter.
 */
#include "Shared/editing/entryanalysis.h"

#include <fstream>
#include <sstream>

#include "editing_fixture.h"
#include "quendle/export/exportformatted.h"
#include "quendle/filter/search.h"
#include "quendle/io/exporter.h"
#include "quendle/model/references.h"
#include "quendle/model/structurebuild.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"
#include "quendle/text/utf.h"

namespace {

class EntryAnalysisTest : public EditingTest {
protected:
  void SetUp() override {
    EditingTest::SetUp();
    // Names the field that counts as a translation equivalent; with attribute 0 the value is the
    // text inside the TE element. The searches for equivalents below depend on this list.
    en->m_aTEDesc = {zcAttributeDesc(ELEMID_TE, 0)};
  }
  // Adds a reference and reuses the entry's References node if it has one, so several calls for
  // one entry fill a single node. With sense set, the target must have at least one sense, because
  // its first one is used without a check.
  zcReferences* Refer(zcEntry* from, zcEntry* to, bool sense = false) {
    auto* r = static_cast<zcReferences*>(from->GetNthChildOfElementType(ELEMID_REFERENCES, 0));
    if (!r) {
      r = static_cast<zcReferences*>(doc->AllocateElementByID(ELEMID_REFERENCES));
      from->AddChildOrdered(r);
    }
    r->AddRefEntry(to, 1);
    if (sense) r->AddRefSense(to->GetID(), to->GetNthChildOfElementType(ELEMID_SENSE, 0)->GetID(), 1);
    return r;
  }
};

TEST_F(EntryAnalysisTest, TranslationEquivalentsSkipVanishedElements) {
  zcEntry* e = EntryWithTEs(en, L"dog", {L"hond", L"brak"});
  // No element has this ID. The descriptor must be passed over without losing the values found by
  // the one before it.
  en->m_aTEDesc.push_back(zcAttributeDesc(9999, 0));
  std::vector<std::wstring> tes;
  FindAllTEs(doc.get(), en, e, tes);
  EXPECT_EQ(tes, (std::vector<std::wstring>{L"hond", L"brak"}));
  FindAllTEs(doc.get(), nullptr, e, tes);
  // The vector already held these two values; appending to them would give four.
  EXPECT_EQ(tes.size(), 2u);
}

TEST_F(EntryAnalysisTest, FanoutsListAnEntryOncePerSharedValue) {
  zcEntry* a = EntryWithTEs(en, L"a", {L"x", L"y"});
  zcEntry* b = EntryWithTEs(en, L"b", {L"x", L"x"});
  zcEntry* c = EntryWithTEs(en, L"c", {L"z"});
  EntryWithTEs(en, L"d", {L""});
  std::vector<zcEntry*> out;
  EXPECT_TRUE(FindFanouts(doc.get(), nullptr, a, out));
  // b holds "x" twice and a holds it once, so b is listed once for each match. The entry asked
  // about is not part of its own result.
  EXPECT_EQ(out, (std::vector<zcEntry*>{b, b}));
  out.clear();
  EXPECT_TRUE(FindFanouts(doc.get(), nullptr, c, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(FindFanouts(nullptr, nullptr, a, out));
}

TEST_F(EntryAnalysisTest, FanoutsLoadThroughTheDriverAndStopOnInvalidation) {
  zcEntry* a = EntryWithTEs(en, L"a", {L"x"});
  zcEntry* b = EntryWithTEs(en, L"b", {L"x"});
  zcEntry* c = EntryWithTEs(en, L"c", {L"x"});
  std::vector<zcEntry*> out;
  // The driver is handed over as an argument here and is not made current. An entry it cannot load
  // is left out and the search goes on to c, still returning true.
  io.failFor.insert(b);  // not loadable: skipped
  EXPECT_TRUE(FindFanouts(doc.get(), &io, a, out));
  EXPECT_EQ(out, std::vector<zcEntry*>{c});
  // Invalidation, unlike a failed load, ends the whole search with false.
  io.invalidate = true;
  out.clear();
  EXPECT_FALSE(FindFanouts(doc.get(), &io, a, out));
}

TEST_F(EntryAnalysisTest, ChildPatternsCountRunsOnce) {
  zcEntry* e = Entry(en, L"a");
  zcNode* s = Child(e, ELEMID_SENSE);
  Child(s, ELEMID_TE);
  Child(s, ELEMID_TE);
  Child(s, ELEMID_EXAMPLE);
  Child(s, ELEMID_TE);
  zcNode* s2 = Child(e, ELEMID_SENSE);
  Child(s2, ELEMID_TE);
  Child(s2, ELEMID_EXAMPLE);
  Child(s2, ELEMID_TE);
  zPatternCounts counts;
  GetChildPatternCounts(true, e, Elem(L"Sense"), counts, false);
  ASSERT_EQ(counts.size(), 1u);
  // Neighbours of the same type count as one: TE, TE, Example, TE becomes TE, Example, TE. The
  // second sense has that sequence as it stands, so both fall under one pattern with a count of 2.
  EXPECT_EQ(counts.begin()->first, (std::vector<moID>{ELEMID_TE, ELEMID_EXAMPLE, ELEMID_TE}));
  EXPECT_EQ(counts.begin()->second, 2);
  zPatternCounts off;
  // With false as its first argument the function counts nothing for the same entry.
  GetChildPatternCounts(false, e, Elem(L"Sense"), off, false);
  EXPECT_TRUE(off.empty());
}

TEST_F(EntryAnalysisTest, AttributePatterns) {
  zcEntry* e = Entry(en, L"a");
  zcNode* s = Child(e, ELEMID_SENSE);
  zcElement* ex = Elem(L"Example");
  zcAttribute* sentence = ex->FindAttributeByName(L"Sentence");
  zcAttribute* source = ex->FindAttributeByName(L"Source");
  Child(s, ELEMID_EXAMPLE)->SetAttributeDisplayByString(sentence, L"s1");
  Child(s, ELEMID_EXAMPLE)->SetAttributeDisplayByString(sentence, L"s2");
  zcNode* both = Child(s, ELEMID_EXAMPLE);
  both->SetAttributeDisplayByString(sentence, L"s3");
  both->SetAttributeDisplayByString(source, L"src");
  Child(s, ELEMID_EXAMPLE);
  zPatternCounts counts;
  GetAttrPatternCounts(true, e, ex, counts);
  // The key is the list of attributes that have a value, whatever that value is. The four examples
  // split into two with a sentence, one with sentence and source, and one with neither, which is
  // counted under the empty list.
  EXPECT_EQ(counts[std::vector<moID>{sentence->GetID()}], 2);
  EXPECT_EQ((counts[std::vector<moID>{sentence->GetID(), source->GetID()}]), 1);
  EXPECT_EQ(counts[std::vector<moID>{}], 1);
}

TEST_F(EntryAnalysisTest, RelatedReferences) {
  zcEntry* a = EntryWithTEs(en, L"a", {L"x"});
  zcEntry* b = EntryWithTEs(en, L"b", {L"x"});
  zcEntry* c = EntryWithTEs(en, L"c", {L"x"});
  Refer(a, b, true);
  Refer(a, b);
  Refer(a, c);
  zcReferences* back = Refer(c, a);
  // Filled beforehand with c, so the expected order of b and then c shows that the list is cleared
  // first.
  std::vector<zcEntry*> out{c}, in;
  std::set<zcNode*> senses, referrers;
  zGetRelatedReferences(a, out, in, &senses, &referrers);
  // a refers to b twice, once with a sense, but b is listed once.
  EXPECT_EQ(out, (std::vector<zcEntry*>{b, c}));
  EXPECT_EQ(in, std::vector<zcEntry*>{c});
  EXPECT_EQ(senses, std::set<zcNode*>{b->GetNthChildOfElementType(ELEMID_SENSE, 0)});
  // The referrers are the References nodes themselves, not the entries that contain them.
  EXPECT_EQ(referrers, std::set<zcNode*>{back});
  zGetRelatedReferencesOutgoing(c, out);
  EXPECT_EQ(out, std::vector<zcEntry*>{a});
}

TEST_F(EntryAnalysisTest, SearchMatchesCountedAndWrittenInTextOrder) {
  EntryWithTEs(en, L"a", {L"word", L"other word"});
  EntryWithTEs(af, L"b", {L"word", L"ward"});
  zMatchCounts counts;
  zsSearchContext caseSensitive;
  caseSensitive.bCaseSensitive = true;
  genSearchMatches(doc.get(), L"w[oa]rd", caseSensitive, true, counts);
  // Both languages are searched and matches are counted, not values: "word" comes from "word" and
  // "other word" in one section and from "word" in the other, which makes 3.
  EXPECT_EQ(counts, (zMatchCounts{{L"ward", 1}, {L"word", 3}}));
  zMatchCounts literal;
  zsSearchContext plain;
  plain.bCaseSensitive = true;
  // With the expression switch off the brackets are ordinary characters, and no entry contains
  // them.
  genSearchMatches(doc.get(), L"w[oa]rd", plain, false, literal);
  EXPECT_TRUE(literal.empty());
  // A value holding the separator or a quote is one quoted CSV field.
  counts[L"a, \"b\""] = 2;
  std::wstring path = zWriteSearchMatchesFile(counts);
  ASSERT_FALSE(path.empty());
  std::ifstream f(std::string(path.begin(), path.end()));
  std::stringstream ss;
  ss << f.rdbuf();
  // Lines follow the order of the matched text, not of the counts, with the count as the first
  // field. Quotes inside the quoted field are doubled.
  EXPECT_EQ(ss.str(), "2,\"a, \"\"b\"\"\"\n1,ward\n3,word\n");
}

// Literal counting looks at what the entry says, never at its markup: element names ("Sense",
// "TE") and attribute syntax do not match, text is matched unescaped, the lemma sign (an attribute
// value) does.
TEST_F(EntryAnalysisTest, LiteralSearchMatchesCountTextAndAttributeValuesOnly) {
  zcEntry* e = EntryWithTEs(en, L"Sensei", {L"one Sense of a TE", L"salt & pepper"});
  struct Case {
    const wchar_t* query;
    bool caseSensitive;
    zMatchCounts expected;
  };
  // "Sense" is found twice, in the lemma "Sensei" and in the first text; counting the element name
  // as well would give more. The search that ignores case still files its matches under the
  // spelling found in the entry. "amp" finds nothing because the ampersand is compared as a plain
  // character.
  const Case cases[] = {
      {L"Sense", true, {{L"Sense", 2}}},
      {L"sense", false, {{L"Sense", 2}}},
      {L"TE", true, {{L"TE", 1}}},
      {L"t & p", true, {{L"t & p", 1}}},
      {L"=\"", true, {}},
      {L"<", true, {}},
      {L"amp", true, {}},
  };
  for (const Case& c : cases) {
    zMatchCounts counts;
    zsSearchContext ctx;
    ctx.bCaseSensitive = c.caseSensitive;
    zCollectEntrySearchMatches(c.query, e, ctx, false, counts);
    EXPECT_EQ(counts, c.expected) << zToUTF8(c.query);
  }
  // The dialog's context steers the count: whole words, an excluded field, an expression.
  zcAttribute* lemma = Elem(L"Lemma")->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
  struct ContextCase {
    const wchar_t* query;
    bool wholeWord, regex, excludeLemma;
    zMatchCounts expected;
  };
  // As a whole word "Sense" no longer matches inside "Sensei", which leaves 1; excluding the lemma
  // sign leaves 1 as well. The expression takes the longest run of letters, so the lemma is
  // counted as "Sensei" and the text as "Sense".
  const ContextCase contextCases[] = {
      {L"Sense", true, false, false, {{L"Sense", 1}}},
      {L"Sense", false, false, true, {{L"Sense", 1}}},
      {L"S[a-z]+", false, true, false, {{L"Sense", 1}, {L"Sensei", 1}}},
      {L"S[a-z]+", true, true, true, {{L"Sense", 1}}},
  };
  for (const ContextCase& c : contextCases) {
    zMatchCounts counts;
    zsSearchContext ctx;
    ctx.bWholeWord = c.wholeWord;
    ctx.bRegEx = c.regex;
    ctx.bCaseSensitive = true;
    if (c.excludeLemma) ctx.excludedAttributes.insert(lemma);
    // The false here keeps the search on texts and attribute values even when the context asks for
    // an expression; true, as further down, searches the XML.
    zCollectEntrySearchMatches(c.query, e, ctx, false, counts);
    EXPECT_EQ(counts, c.expected) << zToUTF8(c.query);
  }
  // The regular-expression form still searches the XML of the entry's children.
  zMatchCounts xml;
  zsSearchContext ctx;
  ctx.bCaseSensitive = true;
  zCollectEntrySearchMatches(L"<TE>", e, ctx, true, xml);
  // The entry has two TE elements, and their opening tags are matched as text.
  EXPECT_EQ(xml, (zMatchCounts{{L"<TE>", 2}}));
}

TEST_F(EntryAnalysisTest, SearchMatchesNeedTheWholeDocumentLoaded) {
  EntryWithTEs(en, L"a", {L"word"});
  UseDriver(true);
  io.loadAllResult = false;
  zMatchCounts counts;
  zsSearchContext ctx;
  // Counting only the loaded part would give numbers that are too low, so a failed load returns
  // false and leaves the counts empty.
  EXPECT_FALSE(genSearchMatches(doc.get(), L"word", ctx, true, counts));
  EXPECT_TRUE(counts.empty());
  io.loadAllResult = true;
  EXPECT_TRUE(genSearchMatches(doc.get(), L"word", ctx, true, counts));
  EXPECT_EQ(counts[L"word"], 1);
}

TEST_F(EntryAnalysisTest, ChangeIndexByAnnouncesOnlyChanges) {
  int triggered = 0;
  int token = 0;
  // The address of token identifies the handler for its removal. The handler refers to a local
  // counter, so it has to be removed before the test ends.
  Evt_ChangeIndexBy.AddHandler(&token, [&](zcEvent*, void*, void*) { ++triggered; });
  zcAttribute* a = Elem(L"Lemma")->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
  zTriggerChangeIndexBy(a);
  zTriggerChangeIndexBy(a);
  zTriggerChangeIndexBy(nullptr);
  // The repeated call with the same attribute is silent; the change to it and the change to null
  // are announced.
  EXPECT_EQ(triggered, 2);
  Evt_ChangeIndexBy.RemoveHandler(&token);
}

TEST_F(EntryAnalysisTest, AttributeByNameHeadwordAndDirection) {
  zcEntry* e = Entry(en, L"lemma");
  UseDriver(true);
  EXPECT_EQ(zGetAttributeAsStringByName(e, L"LemmaSign"), L"lemma");
  // Reading the attribute loaded the entry through the driver first, without the caller asking for
  // it.
  EXPECT_EQ(io.loadCalls, 1);
  EXPECT_EQ(zGetAttributeAsStringByName(e, L"Lemma.LemmaSign"), L"lemma");
  // Names are compared with their case, and an unknown one gives an empty string.
  EXPECT_EQ(zGetAttributeAsStringByName(e, L"lemmasign"), L"");
  zcAttribute* lemma = Elem(L"Lemma")->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
  EXPECT_TRUE(zIsHeadword(e, lemma));
  // The homonym number sits on the same element as the lemma sign but is not the headword.
  EXPECT_FALSE(zIsHeadword(e, Elem(L"Lemma")->FindAttributeByID(ATTRID_ENTRY_HOMNUM)));
  EXPECT_FALSE(zLemmaSignIsRTL(doc.get(), en));
  en->SetAttributeIByID(ATTRID_SECTION_OPTIONS, LANG_RTL);
  EXPECT_TRUE(zLemmaSignIsRTL(doc.get(), en));
}

TEST_F(EntryAnalysisTest, NewLemmaGetsHomonymNumbersAndEvents) {
  zcEntry* first = Entry(en, L"bank");
  zcEntry* second = Entry(en, L"bank");
  int inserted = 0, renumbered = 0;
  int token = 0;
  Evt_LemmaInserted.AddHandler(&token, [&](zcEvent*, void*, void*) { ++inserted; });
  Evt_LemmaHomNumChanged.AddHandler(&token, [&](zcEvent*, void*, void*) { ++renumbered; });
  // Building the entries may have left marks; they are cleared so that what is seen below comes
  // from Helper_OnInsertNewLemma.
  doc->ClearDirty();
  first->SetChanged(false, false);
  Helper_OnInsertNewLemma(second, true);
  EXPECT_TRUE(doc->IsDirty());
  EXPECT_EQ(inserted, 1);
  // At least one, because the older entry may be renumbered along with the new one.
  EXPECT_GE(renumbered, 1);
  EXPECT_NE(first->GetHomNum(), second->GetHomNum());
  EXPECT_TRUE(first->HasChanged()) << "a renumbered homonym is saved with its new number";
  Evt_LemmaInserted.RemoveHandler(&token);
  Evt_LemmaHomNumChanged.RemoveHandler(&token);
}

// A homonym another user holds is not renumbered behind their back: the group keeps its numbers.
TEST_F(EntryAnalysisTest, ANewHomonymRenumbersOnlyEntriesItMayCheckOut) {
  UseDriver(true);
  zcEntry* first = Entry(en, L"bank");
  first->SetChanged(false, false);
  // Stands for an entry held by someone else: the controller refuses its check-out with the status
  // "changed elsewhere".
  gate.refused.insert(first);
  zcEntry* second = Entry(en, L"bank");
  Helper_OnInsertNewLemma(second, true);
  EXPECT_EQ(gate.asked.count(first), 1u);
  EXPECT_EQ(first->GetHomNum(), 0);
  EXPECT_FALSE(first->HasChanged());
  gate.refused.clear();
  zcEntry* third = Entry(en, L"bank");
  Helper_OnInsertNewLemma(third, true);
  // The next insertion numbers the whole group again, including the entry refused before. The sum
  // 1 + 2 + 3 = 6 leaves open which entry gets which number.
  EXPECT_EQ(first->GetHomNum() + second->GetHomNum() + third->GetHomNum(), 6) << "numbered 1 to 3";
  EXPECT_TRUE(first->HasChanged());
}

TEST_F(EntryAnalysisTest, LemmaSignChangeResortsTheSection) {
  zcEntry* b = Entry(en, L"b");
  zcEntry* c = Entry(en, L"c");
  // The sign has to be set before the call below, which sorts by the new value: c now reads "a"
  // and must come before b.
  c->SetLemmaSign(L"a");
  std::vector<zcEntry*> affected;
  zLemmaSignHasChanged(c, false, &affected);
  EXPECT_EQ(en->GetEntry(0), c);
  EXPECT_EQ(en->GetEntry(1), b);
  // This entry is in no section, so there is nothing to sort, and the test has to delete it
  // itself.
  zcEntry* loose = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
  zLemmaSignHasChanged(loose, false);  // logs and does nothing
  zDeleteTree(loose);
}

// A termbase is told by its document type; its fan-outs compare the term fields of the special
// term list, and without that list there is nothing to compare.
TEST(EntryAnalysisTermbase, FanoutsCompareTheTermFieldsOfATerminologyDocument) {
  zcDocument tb;
  tb.CreateDoc(L"Terminology");
  tb.CreateEmptyTermDTD();
  zcDTD* dtd = tb.GetDTD();
  zcElement* term = dtd->FindElementByName(L"Term");
  ASSERT_NE(term, nullptr);
  zcAttribute* text =
      AddElementAttribute(&tb, term, L"Text", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, (int)dtd->GetNextTypeID(), 0);
  ASSERT_NE(text, nullptr);
  auto* dict = static_cast<zcDictionary*>(tb.AllocateElementByID(ELEMID_DICTIONARY));
  tb.SetDictionary(dict);
  dict->CreateMonolingual(L"Terms", L"English", 0, L"", L"");
  zcLanguage* section = dict->GetLanguage(0);
  auto add = [&](const wchar_t* lemma, std::vector<const wchar_t*> terms) {
    auto* e = static_cast<zcEntry*>(tb.AllocateElementByID(ELEMID_ENTRY));
    e->SetLemmaSign(lemma);
    for (const wchar_t* t : terms) {
      // The terms are stored as attribute values and not as text nodes, so the descriptor given
      // further down names both the element and this attribute.
      zcNode* n = tb.AllocateElement(term);
      n->SetAttributeS(text, t);
      e->AddChildLast(n);
    }
    section->InsertEntry(e);
    return e;
  };
  zcEntry* a = add(L"a", {L"tree", L"bush"});
  zcEntry* b = add(L"b", {L"tree"});
  add(L"c", {L"Tree"});
  std::vector<zcEntry*> out;
  // The entries already share "tree", but without the term list the search reports false instead
  // of an empty success.
  EXPECT_FALSE(FindFanouts(&tb, nullptr, a, out));
  tb.FindSpecial(SPECIAL_TERM_TERM, true)->aDesc = {zcAttributeDesc(term->GetID(), text->GetID())};
  EXPECT_TRUE(FindFanouts(&tb, nullptr, a, out));
  // "bush" has no partner and "Tree" differs from "tree" in case, so b alone remains.
  EXPECT_EQ(out, std::vector<zcEntry*>{b});
}

}  // namespace

namespace {

// The entry as formatted text, with the exclusions and notes of each case.
class FormattedTextTest : public EditingTest {
protected:
  void SetUp() override {
    EditingTest::SetUp();
    // The program registers its formatted exporters at start-up; here the core's own stands in.
    registered = g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Dictionary",
                                                                        [] { return new zcExportFormatted; });
    entry = Entry(en, L"house");
    // "haus", "house" and "huis" do not contain one another, so each text searched for below
    // points to one field.
    entry->SetAttributeSByID(ATTRID_ENTRY_PRONUNCIATION, L"haus");
    entry->SetAttributeSByID(ATTRID_ENTRY_ETYMOLOGY, L"from Old English");
    Text(Child(Child(entry, ELEMID_SENSE), ELEMID_TE), L"huis");
    // Makes the etymology a note, which puts it under the control of the notes switch.
    en->m_aNotesDesc.push_back(zcAttributeDesc(ELEMID_ENTRY, ATTRID_ENTRY_ETYMOLOGY));
  }
  void TearDown() override {
    // The call empties the entire registry, so it is made only if this fixture's own registration
    // succeeded.
    if (registered) g_FormattedExporterRegistry.UnregisterAll();
    EditingTest::TearDown();
  }
  bool registered = false;
  zcEntry* entry = nullptr;
};

TEST_F(FormattedTextTest, ExclusionsAndNotes) {
  zcAttribute* pronunciation = Elem(L"Lemma")->FindAttributeByID(ATTRID_ENTRY_PRONUNCIATION);
  ASSERT_NE(pronunciation, nullptr);
  const std::vector<zcAttribute*> excluded = {pronunciation};
  // The four cases combine the two switches, an excluded attribute and notes, to show that neither
  // affects the other. The headword and the equivalent must appear in all of them.
  const struct {
    const char* name;
    const std::vector<zcAttribute*>* exclude;
    bool notes;
    bool pronunciationShown, notesShown;
  } cases[] = {
      {"everything but notes", nullptr, false, true, false},
      {"with notes", nullptr, true, true, true},
      {"pronunciation excluded", &excluded, false, false, false},
      {"pronunciation excluded, with notes", &excluded, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring text = zEntryToFormattedText(en, entry, c.exclude, c.notes);
    EXPECT_NE(text.find(L"house"), std::wstring::npos) << zToUTF8(text);
    EXPECT_NE(text.find(L"huis"), std::wstring::npos) << zToUTF8(text);
    EXPECT_EQ(text.find(L"haus") != std::wstring::npos, c.pronunciationShown) << zToUTF8(text);
    EXPECT_EQ(text.find(L"Old English") != std::wstring::npos, c.notesShown) << zToUTF8(text);
  }
  // A null entry gives an empty text, even with notes asked for.
  EXPECT_TRUE(zEntryToFormattedText(en, nullptr, nullptr, true).empty());
}

}  // namespace
