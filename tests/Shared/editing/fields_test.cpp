/*
 * Tests the listing, lookup, tree building and value splitting that work on field paths, where a
 * path runs from a start element down to an element or one of its attributes. zBuildFieldsList
 * fills the lists that the other tests search by ID or by path text, and zBuildTreeFromFieldList
 * turns such a path into nodes under an entry. The splitting tests first check zSplitFieldValue on
 * plain strings, then zSplitField on a small entry, where the pieces become sibling nodes or nodes
 * of another element. The last test resolves paths written as text. Structure changes a test needs
 * are made on the fixture's elements before the call under test.
 */
#include "Shared/editing/fields.h"

#include <algorithm>

#include "editing_fixture.h"
#include "quendle/text/utf.h"

namespace {

class FieldsTest : public EditingTest {
protected:
  // The last field of a path holds the path's own depth, so the maximum over the last fields is
  // the deepest level listed. Paths must not be empty, and no paths at all give 0.
  int MaxLevel(const std::vector<zcFieldsList>& lists) {
    int m = 0;
    for (const auto& l : lists) m = std::max(m, l.aFields.back().nLevel);
    return m;
  }
  // Makes a path comparable as text: names joined by ">", with "@" before an attribute. The
  // Sentence attribute of an example below a sense reads "Lemma>Sense>Example>@Sentence".
  static std::wstring PathText(const zcFieldsList& l) {
    std::wstring s;
    for (const zcField& f : l.aFields) {
      if (!s.empty()) s += L">";
      s += f.pAttribute ? std::wstring(L"@") + f.pAttribute->GetName() : f.pElement->GetName();
    }
    return s;
  }
};

TEST_F(FieldsTest, DepthsOneThreeAndTen) {
  zcElement* lemma = Elem(L"Lemma");
  // Depth 10 stops at 3 because the structure ends there, while 0 and -5 still give level 1, so a
  // depth below one acts as one.
  const struct { int depth; int maxLevel; } cases[] = {{1, 1}, {3, 3}, {10, 3}, {0, 1}, {-5, 1}};
  for (const auto& c : cases) {
    std::vector<zcFieldsList> lists;
    zBuildFieldsList(lists, lemma, true, true, c.depth, nullptr);
    ASSERT_FALSE(lists.empty());
    // The default structure is only three levels deep below the entry (Subentry>Sense>TE).
    EXPECT_EQ(MaxLevel(lists), c.maxLevel) << c.depth;
  }
  std::vector<zcFieldsList> lists;
  zBuildFieldsList(lists, lemma, true, true, 3, nullptr);
  // Pre-order: the element's own field, then its attributes, then its children.
  EXPECT_EQ(PathText(lists[0]), L"Lemma");
  // rfind with position 0 is a starts-with test: whichever attribute comes first, it must directly
  // follow the element's own path.
  EXPECT_EQ(PathText(lists[1]).rfind(L"Lemma>@", 0), 0u);
  // Gives the index of a path in the list, or -1 when it is missing, which is what the two checks
  // against 0 below rely on.
  auto at = [&](const wchar_t* p) {
    for (size_t i = 0; i < lists.size(); ++i)
      if (PathText(lists[i]) == p) return (int)i;
    return -1;
  };
  // TE lies two levels down and References one, so a listing level by level would put References
  // first. Going depth first, the branch below Sense is finished before the next sibling starts.
  EXPECT_LT(at(L"Lemma>Sense"), at(L"Lemma>Sense>TE"));
  EXPECT_LT(at(L"Lemma>Sense>TE"), at(L"Lemma>References"));
  EXPECT_GE(at(L"Lemma>Subentry>Sense>TE"), 0);
  EXPECT_GE(at(L"Lemma>Sense>Example>@Sentence"), 0);
}

TEST_F(FieldsTest, ExcludedElementsAndSettingDepth) {
  std::vector<zcFieldsList> lists;
  std::set<zcElement*> excluded{Elem(L"Sense")};
  zBuildFieldsList(lists, Elem(L"Lemma"), true, false, 3, &excluded);
  // Excluded elements are still offered directly below the start, but never deeper.
  bool direct = false;
  for (const auto& l : lists) {
    // The check uses find, not equality, so it also catches longer paths that merely pass through
    // a sense below a subentry.
    EXPECT_EQ(PathText(l).find(L"Subentry>Sense"), std::wstring::npos) << PathText(l);
    if (PathText(l) == L"Lemma>Sense") direct = true;
    if (PathText(l) == L"Lemma>Sense") {
      EXPECT_EQ(l.aFields.back().nLevel, 1);
    }
  }
  EXPECT_TRUE(direct);
  // The start element itself is listed even when excluded.
  lists.clear();
  zBuildFieldsList(lists, Elem(L"Sense"), true, false, 1, &excluded);
  EXPECT_EQ(PathText(lists[0]), L"Sense");
  lists.clear();
  zBuildFieldsList(lists, Elem(L"Lemma"), true, false);  // setting default 3
  EXPECT_EQ(MaxLevel(lists), 3);
}

TEST_F(FieldsTest, SelfNestingElementListedOnceBelowItself) {
  zcElement* sense = Elem(L"Sense");
  // Makes Sense its own child, a cycle that could be followed down to the requested depth of 10.
  sense->AddChildElement(sense, CHILD_ZEROORMORE, 0);
  std::vector<zcFieldsList> lists;
  zBuildFieldsList(lists, sense, true, false, 10, nullptr);
  int nested = 0, doubly = 0;
  for (const auto& l : lists) {
    std::wstring p = PathText(l);
    if (p == L"Sense>Sense") ++nested;
    // Searching for three senses in a row also finds deeper repeats, since a longer chain contains
    // this one.
    if (p.find(L"Sense>Sense>Sense") != std::wstring::npos) ++doubly;
  }
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(doubly, 0);
}

TEST_F(FieldsTest, WideDeepStructureIsCapped) {
  std::vector<zcElement*> elems;
  for (int i = 0; i < 12; ++i) elems.push_back(NewElem((L"W" + std::to_wstring(i)).c_str()));
  // Links each element to the 11 others. Even with no element twice in a path, that makes 11 paths
  // at level one, 110 at level two, 990 at level three and 7920 at level four, so the count
  // explodes long before depth 10.
  for (zcElement* a : elems)
    for (zcElement* b : elems)
      if (a != b) a->AddChildElement(b, CHILD_ZEROORMORE, 0);
  std::vector<zcFieldsList> lists;
  zBuildFieldsList(lists, elems[0], true, false, 10, nullptr);
  // Equality, not just an upper bound: the list is filled right up to the limit.
  EXPECT_EQ(lists.size(), zMAX_FIELDS_LISTED);
}

TEST_F(FieldsTest, FindFieldAndFields) {
  std::vector<zcFieldsList> lists;
  zcElement* ex = Elem(L"Example");
  zBuildFieldsList(lists, ex, true, true, 1, nullptr);
  // The element's own path plus one for each attribute. The sum leaves no room for child elements,
  // so the default Example has none to offer at depth 1.
  ASSERT_EQ(lists.size(), 1u + ex->GetNumAttributes());
  zcAttribute* sentence = ex->FindAttributeByName(L"Sentence");
  // Attribute ID 0 asks for the element itself. Its own path is at index 0 and Sentence, the first
  // attribute, at index 1.
  EXPECT_EQ(zFindField(lists, ex->GetID(), 0), 0);
  EXPECT_EQ(zFindField(lists, ex->GetID(), sentence->GetID()), 1);
  EXPECT_EQ(zFindField(lists, ELEMID_TE, 0), -1);
  // Asked for the element alone, zFindFields returns the attribute paths too, because they also
  // run through Example. With an attribute ID it narrows to the one path.
  EXPECT_EQ(zFindFields(lists, ex->GetID(), 0).size(), lists.size());
  EXPECT_EQ(zFindFields(lists, ex->GetID(), sentence->GetID()), std::vector<int>{1});
}

TEST_F(FieldsTest, BuildTreeCreatesThenReusesWhereNoMoreMayBeAdded) {
  std::vector<zcFieldsList> lists;
  zBuildFieldsList(lists, Elem(L"Lemma"), true, false, 3, nullptr);
  // Finds the listed path whose elements have exactly these IDs, or returns an empty path. The
  // sizes are compared first because std::equal reads as many IDs as the path has fields and would
  // run past a shorter list.
  auto field = [&](std::initializer_list<moID> ids) {
    for (const auto& l : lists) {
      if (l.aFields.size() != ids.size()) continue;
      if (std::equal(l.aFields.begin(), l.aFields.end(), ids.begin(),
                     [](const zcField& f, moID id) { return f.pElement->GetID() == id; }))
        return l.aFields;
    }
    return std::vector<zcField>{};
  };
  zcEntry* e = Entry(en, L"a");
  auto te = field({ELEMID_ENTRY, ELEMID_SENSE, ELEMID_TE});
  // Announced, each node made reaches the listener with the node it went under.
  static std::vector<std::pair<zcNode*, zcNode*>> added;
  // The vector is static so that the listener, a lambda without captures, can reach it. It
  // therefore outlives the test and must be emptied in case the test runs again in the same
  // process.
  added.clear();
  zSetFieldNodeAddedListener([](zcNode* parent, zcNode* node) { added.emplace_back(parent, node); });
  // The path has three fields, but its first stands for the entry passed in, so two nodes are
  // made: the sense, then the TE inside it. The listener hears of them in that order, outermost
  // first.
  zcNode* deepest = zBuildTreeFromFieldList(e, te, 3, true, true, false);
  ASSERT_TRUE(deepest);
  EXPECT_EQ(deepest->GetElementTypeID(), (moID)ELEMID_TE);
  EXPECT_EQ(deepest->GetParent()->GetParent(), e);
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0], std::make_pair(static_cast<zcNode*>(e), deepest->GetParent()));
  EXPECT_EQ(added[1], std::make_pair(deepest->GetParent(), deepest));
  zBuildTreeFromFieldList(e, te, 3, false, true, false);
  EXPECT_EQ(added.size(), 2u) << "unannounced nodes are not followed";
  // The listener is not tied to a document, so it is taken off here to keep later tests from
  // calling it.
  zSetFieldNodeAddedListener(nullptr);
  auto refs = field({ELEMID_ENTRY, ELEMID_REFERENCES});
  // The entry takes a single References node, so the second call hands back the node the first one
  // made.
  zcNode* r1 = zBuildTreeFromFieldList(e, refs, 2, false, false, false);
  zcNode* r2 = zBuildTreeFromFieldList(e, refs, 2, false, false, false);
  EXPECT_EQ(r1, r2);
  EXPECT_EQ(e->GetNumChildrenOfElementType(ELEMID_REFERENCES), 1);
  // The number after the path says how many of its fields to follow. With 1 it stops at the entry,
  // which is returned as it is.
  EXPECT_EQ(zBuildTreeFromFieldList(e, refs, 1, false, false, false), e);
  // At a position: the new node goes to that index.
  auto sense = field({ELEMID_ENTRY, ELEMID_SENSE});
  zcNode* first = zBuildTreeFromFieldList(e, sense, 2, false, false, false, 0);
  EXPECT_EQ(e->GetChild(0), first);
}

TEST_F(FieldsTest, SplittingValues) {
  // An empty piece between two separators is kept, but a separator at the very end adds none:
  // "a;;b" gives three pieces, "a;" one. Blanks stay with the piece unless the separator includes
  // them, so "; " is listed before ";" to get "b" rather than " b".
  const struct {
    const wchar_t* value;
    std::vector<std::wstring> seps;
    // These switch on protection of separators inside parentheses and inside double quotes. The
    // quotes remain part of the piece, and a parenthesis that is never closed protects the rest of
    // the value, so "(a;b" stays whole.
    bool parens, quotes;
    std::vector<std::wstring> pieces;
  } cases[] = {
      {L"a;;b", {L";"}, false, false, {L"a", L"", L"b"}},
      {L"x (a, b), c", {L","}, true, false, {L"x (a, b)", L" c"}},
      {L"x (a, b), c", {L","}, false, false, {L"x (a", L" b)", L" c"}},
      {L"a; b;c", {L"; ", L";"}, false, false, {L"a", L"b", L"c"}},
      {L"\"a,b\",c", {L","}, false, true, {L"\"a,b\"", L"c"}},
      {L"a", {L";"}, false, false, {L"a"}},
      {L"a;", {L";"}, false, false, {L"a"}},
      {L"(a;b", {L";"}, true, false, {L"(a;b"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zSplitFieldValue(c.value, c.seps, c.parens, c.quotes), c.pieces) << c.value;
}

// Gives each test an entry with one empty sense, to which it adds the nodes to split. The element
// and attribute pointers are looked up once and used both for the calls and for reading the
// results.
class SplitFieldTest : public EditingTest {
protected:
  zcEntry* e = nullptr;
  zcNode* sense = nullptr;
  zcElement* ex = nullptr;
  zcAttribute* sentence = nullptr;
  zcAttribute* source = nullptr;
  void SetUp() override {
    EditingTest::SetUp();
    e = Entry(en, L"a");
    sense = Child(e, ELEMID_SENSE);
    ex = Elem(L"Example");
    sentence = ex->FindAttributeByName(L"Sentence");
    source = ex->FindAttributeByName(L"Source");
  }
  zcNode* Example(const wchar_t* s) {
    zcNode* n = Child(sense, ELEMID_EXAMPLE);
    n->SetAttributeDisplayByString(sentence, s);
    return n;
  }
  // Reads the sentences from the tree afresh in child order, so it shows the order of the split
  // nodes as well as their values. Children of other elements are skipped.
  std::vector<std::wstring> Sentences() {
    std::vector<std::wstring> v;
    for (zcNode* c : sense->GetChildren())
      if (c->GetElement() == ex) v.push_back(c->GetAttributeDisplayAsString(sentence));
    return v;
  }
};

TEST_F(SplitFieldTest, SiblingsOfTheSameElementInPieceOrder) {
  zcNode* n = Example(L"one;two;;three");
  zcNode* kid = Text(Child(n, ELEMID_DEFINITION), L"d");
  // Building the nodes has set edited flags, so they are cleared to make the HasChanged check
  // below speak for the split alone.
  e->ClearEditedFlags();
  EXPECT_TRUE(zSplitField(doc.get(), e, ex, sentence, L";", L"", nullptr, nullptr, false, false, false));
  // The empty piece between the two semicolons makes no sibling, unlike in a conversion to another
  // element, where it does.
  EXPECT_EQ(Sentences(), (std::vector<std::wstring>{L"one", L"two", L"three"}));
  // The original node is kept for the first piece, so pointers to it stay valid.
  EXPECT_EQ(sense->GetChild(0), n);
  // The node of the last piece took the children over.
  EXPECT_TRUE(kid->IsDescendantOf(sense->GetChild(2)));
  EXPECT_TRUE(e->HasChanged());
}

TEST_F(SplitFieldTest, SeveralSeparatorsAndExclusion) {
  Example(L"a; b;c");
  Example(L"keep; this");
  // "{|}" stands between separators in the one string, so this gives "; " and ";". The second
  // example matches the exclusion "^keep" and stays whole although it contains a separator.
  EXPECT_TRUE(zSplitField(doc.get(), e, ex, sentence, L"; {|};", L"^keep", nullptr, nullptr, false, false, false));
  EXPECT_EQ(Sentences(), (std::vector<std::wstring>{L"a", L"b", L"c", L"keep; this"}));
}

TEST_F(SplitFieldTest, TextOfAnElementSplitsIntoSiblingsWithoutDuplicatingIt) {
  zcNode* te = Child(sense, ELEMID_TE);
  Text(te, L"cat, dog");
  zcElement* teElem = Elem(L"TE");
  // A null attribute means the element's text is split instead of an attribute value.
  EXPECT_TRUE(zSplitField(doc.get(), e, teElem, nullptr, L",", L"", nullptr, nullptr, false, false, false));
  std::vector<std::wstring> texts;
  for (zcNode* c : sense->GetChildren())
    if (c->GetElement() == teElem) {
      // Exactly one text child per node shows that the new sibling did not also receive a copy of
      // the original text.
      ASSERT_EQ(c->GetNumChildren(), 1);
      texts.push_back(static_cast<zcText*>(c->GetChild(0))->GetText());
    }
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"cat", L" dog"}));
}

TEST_F(SplitFieldTest, ConversionMakesTargetNodesIncludingEmptyOnes) {
  Example(L"a;;b");
  zcElement* def = Elem(L"Definition");
  zcAttribute* text = def->FindAttributeByName(L"Text");
  EXPECT_TRUE(zSplitField(doc.get(), e, ex, sentence, L";", L"", def, text, false, false, false));
  std::vector<std::wstring> defs;
  for (zcNode* c : sense->GetChildren())
    if (c->GetElement() == def) defs.push_back(c->GetAttributeDisplayAsString(text));
  EXPECT_EQ(defs, (std::vector<std::wstring>{L"a", L"", L"b"}));
  // The emptied example is gone.
  EXPECT_EQ(sense->GetNumChildrenOfElementType(ex->GetID()), 0);
}

TEST_F(SplitFieldTest, SingleValueSiblingModeDoesNothingConversionAsChildrenEmptiesIt) {
  zcNode* n = Example(L"a");
  // A second value on the example, which decides below whether the emptied node may be removed.
  n->SetAttributeDisplayByString(source, L"src");
  // With nothing to split the call still reports success; false is kept for a change that could
  // not be made.
  EXPECT_TRUE(zSplitField(doc.get(), e, ex, sentence, L";", L"", nullptr, nullptr, false, false, false));
  EXPECT_EQ(Sentences(), std::vector<std::wstring>{L"a"});
  zcElement* def = Elem(L"Definition");
  EXPECT_TRUE(zSplitField(doc.get(), e, ex, sentence, L";", L"", def, def->FindAttributeByName(L"Text"), false, false,
                          false));
  // The example keeps its other value, so it stays, with the split attribute emptied.
  ASSERT_EQ(Sentences(), std::vector<std::wstring>{L""});
  // A conversion moves even a single value, and the new definition stands beside the example,
  // under the sense.
  EXPECT_EQ(sense->GetNumChildrenOfElementType(def->GetID()), 1);
}

TEST_F(SplitFieldTest, RefusedCheckoutChangesNothing) {
  Example(L"one;two");
  UseDriver(true);
  gate.refused.insert(e);
  // The entry has to be checked out before anything is altered: one request is made, it is
  // refused, and the value is still whole.
  EXPECT_FALSE(zSplitField(doc.get(), e, ex, sentence, L";", L"", nullptr, nullptr, false, false, false));
  EXPECT_EQ(Sentences(), std::vector<std::wstring>{L"one;two"});
  EXPECT_EQ(gate.requests, 1);
  gate.refused.clear();
  // The same call succeeds once the refusal is lifted, so the failed attempt left nothing behind
  // that blocks it.
  EXPECT_TRUE(zSplitField(doc.get(), e, ex, sentence, L";", L"", nullptr, nullptr, false, false, false));
  EXPECT_EQ(Sentences(), (std::vector<std::wstring>{L"one", L"two"}));
}

TEST_F(SplitFieldTest, NodeOutsideAnEntryIsRefused) {
  zcNode* loose = doc->AllocateElementByID(ELEMID_SENSE);
  zcNode* n = doc->AllocateElementByID(ELEMID_EXAMPLE);
  n->SetAttributeDisplayByString(sentence, L"x;y");
  loose->AddChildLast(n);
  // The example has two pieces to split, so the refusal comes from its top node being a bare sense
  // instead of an entry.
  EXPECT_FALSE(zSplitField(doc.get(), loose, ex, sentence, L";", L"", nullptr, nullptr, false, false, false));
  EXPECT_EQ(loose->GetNumChildren(), 1);
  // These nodes hang under no entry, so the test frees them itself; deleting the top node's tree
  // takes the example with it.
  zDeleteTree(loose);
}

}  // namespace

namespace {
// Field lists named in text as the resolver's rows give them: blanks around the names ignored.
TEST_F(EditingTest, FieldListsNamedInText) {
  zcElement* lemma = doc->GetDTD()->FindElementByName(L"Lemma");
  zcElement* sense = doc->GetDTD()->FindElementByName(L"Sense");
  // The default Sense has no such attribute, so one is added with a fresh ID before the texts are
  // resolved by name.
  auto* id = new zcAttribute(sense);
  id->SetName(L"xrid");
  id->SetID(doc->GetDTD()->AssignTypeID());
  sense->AddAttribute(id);
  const struct {
    const wchar_t* text;
    // A name with a slash and nothing after it means the element itself, with a null attribute.
    // Items that cannot be resolved are dropped without stopping the rest, and a closing semicolon
    // adds nothing.
    zFieldList want;
  } cases[] = {
      {L"Sense/xrid", {{sense, id}}},
      {L" Lemma/ ; Sense / xrid ;", {{lemma, nullptr}, {sense, id}}},
      {L"Lemma;Nosuch/xrid;Sense/nosuch", {}},  // no slash, unknown element, unknown attribute
      {L"", {}},
  };
  for (const auto& c : cases) {
    zFieldList got;
    zGetFieldListFromStr(doc.get(), got, c.text);
    EXPECT_EQ(got, c.want) << zToUTF8(c.text);
  }
}
}  // namespace
