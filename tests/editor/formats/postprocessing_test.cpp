// Rule post-processing of parsed entries: which values the rules reach, in which order, and that
// only entries with a written value are marked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Shared/editing/importhelpers.h"
#include "editor/formats/postprocessing.h"
#include "editor/formats/xpressiveimporter.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dtd.h"
#include "quendle/model/structurebuild.h"
#include "quendle/text/utf.h"
#include "tests/editor/formats/importerfixture.h"

namespace {

// Section 0 with two entries: "SourceInput" set, a "note" attribute (empty on the second) and a
// "def" child element holding an attribute and a text, the second entry also an empty text.
struct PostFixture {
  // The initialisers and the constructor work on this document, so it has to stay declared before
  // anything that uses it.
  ImporterTestDoc t;
  RecordingDialogue dialogue;
  zcAttribute* input = nullptr;
  zcAttribute* note = nullptr;
  zcAttribute* kind = nullptr;
  // Declares the structure first, then adds the entries, and clears the change marks last. Values
  // can only be set through attributes the structure already knows, so the order matters.
  PostFixture() {
    zcElement* entryElem = t.doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
    input = zEnsureAttributeExists(&t.doc, entryElem, L"SourceInput");
    note = zEnsureAttributeExists(&t.doc, entryElem, L"note");
    zcElement* def = zEnsureElementExists(&t.doc, L"def", entryElem, false);
    zEnsureElementAllowsPCDATA(&t.doc, def);
    kind = zEnsureAttributeExists(&t.doc, def, L"kind");
    // Entry 0 gets input "colour, n.", note "see colour", kind "colour" and text "a hue". Entry 1
    // gets input "grey, adj.", no note, kind "colour", and the texts "a colour" and "". The
    // expectations in the tests below are worked out from these values.
    for (int i = 0; i < 2; ++i) {
      zcEntry* e = t.Add(0, i == 0 ? L"colour" : L"grey");
      e->SetAttributeDisplayByString(input, i == 0 ? L"colour, n." : L"grey, adj.");
      if (i == 0) e->SetAttributeDisplayByString(note, L"see colour");
      zcNode* d = t.doc.AllocateElementByID(def->GetID(), true, false);
      d->SetAttributeDisplayByString(kind, L"colour");
      d->AddChildLast(t.doc.AllocateTextNodeWithValue(i == 0 ? L"a hue" : L"a colour"));
      if (i == 1) d->AddChildLast(t.doc.AllocateTextNodeWithValue(L""));
      e->AddChildLast(d);
      // Filling in the values counts as editing, so the flags are cleared here and HasChanged
      // later reports what the rules did and nothing else.
      e->ClearEditedFlags();
    }
    t.doc.ClearDirty();
  }
  zcEntry* Entry(int i) { return t.Section(0)->GetEntry(i); }
  std::wstring Note(int i) { return Entry(i)->GetAttributeDisplayAsString(note); }
  std::wstring Input(int i) { return Entry(i)->GetAttributeDisplayAsString(input); }
  // Relies on "def" being the first child the entry has.
  zcNode* Def(int i) { return Entry(i)->GetChild(0); }
  std::wstring Kind(int i) { return Def(i)->GetAttributeDisplayAsString(kind); }
  // The cast is unchecked: n must be the index of a text child. Index 1 exists in entry 1 alone,
  // where it is the empty text.
  std::wstring Text(int i, int n = 0) { return static_cast<zcText*>(Def(i)->GetChild(n))->GetText(); }
};

// The rule alters three values in entry 0 (input, note, kind) and two in entry 1 (kind, text), yet
// nChanged is 2, because it counts entries and not replacements. The checks take one sample of
// each place a rule must reach: the entry's attributes, a child's attribute and a child's text.
TEST(PostprocessRules, ReplacesEveryValueAndTextOfEveryEntry) {
  PostFixture f;
  const zsPostprocessResult r = zRunPostprocessing(&f.t.doc, false, 0, L"colou?r->hue", f.dialogue);
  EXPECT_TRUE(r.bRan);
  EXPECT_EQ(r.nChanged, 2);
  EXPECT_EQ(f.Input(0), L"hue, n.");
  EXPECT_EQ(f.Note(0), L"see hue");
  EXPECT_EQ(f.Kind(1), L"hue");
  EXPECT_EQ(f.Text(1), L"a hue");
  EXPECT_TRUE(f.Entry(0)->HasChanged());
  EXPECT_TRUE(f.t.doc.IsDirty());
  EXPECT_TRUE(f.dialogue.aTold.empty());
}

TEST(PostprocessRules, EdgeCases) {
  struct Case {
    const char* name;
    std::wstring rules;
    int changed;
    // Expected values after the run. The digit is the entry's index, and empty1 is the second,
    // empty text of entry 1.
    std::wstring note1, text0, text1, empty1, input0;
  };
  // In the chained case "a hue" becomes "a tint" and then "a shade", while entry 1 has no "hue",
  // so one entry changes. In the last case "colour, n." turns into "n colour" and "grey, adj."
  // into "adj grey", so both do. The pattern ^$ would match the missing note and the empty text if
  // either were handed to it.
  const Case cases[] = {
      {"empty rule text changes nothing", L"", 0, L"", L"a hue", L"a colour", L"", L"colour, n."},
      {"empty values are never handed to a rule", L"^$->EMPTY", 0, L"", L"a hue", L"a colour", L"", L"colour, n."},
      {"a rule giving the same text back writes nothing", L"(colour)->$1", 0, L"", L"a hue", L"a colour", L"",
       L"colour, n."},
      {"a later rule sees what an earlier one made", L"hue->tint\ntint->shade", 1, L"", L"a shade", L"a colour", L"",
       L"colour, n."},
      {"comments are skipped and groups are referenced", L"# swap\n(\\w+), (\\w+)\\.->\\2 \\1", 2, L"", L"a hue",
       L"a colour", L"", L"n colour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A run rewrites the document in place, so every case needs its own.
    PostFixture f;
    const zsPostprocessResult r = zRunPostprocessing(&f.t.doc, false, 0, c.rules, f.dialogue);
    // An empty rule list still counts as a run; bRan is false for refusals and bad rules, not for
    // a lack of changes.
    EXPECT_TRUE(r.bRan);
    EXPECT_EQ(r.nChanged, c.changed);
    EXPECT_EQ(f.Note(1), c.note1);
    EXPECT_EQ(f.Text(0), c.text0);
    EXPECT_EQ(f.Text(1), c.text1);
    EXPECT_EQ(f.Text(1, 1), c.empty1);
    EXPECT_EQ(f.Input(0), c.input0);
    // A rule that matches but yields the same text must leave both the document and its entries
    // unmarked.
    EXPECT_EQ(f.t.doc.IsDirty(), c.changed > 0);
    EXPECT_EQ(f.Entry(0)->HasChanged() || f.Entry(1)->HasChanged(), c.changed > 0);
  }
}

TEST(PostprocessRules, ABadRuleIsToldBeforeAnyEntryIsTouched) {
  // The first line of both lists is a valid rule that would alter the note. If rules were applied
  // while being read, "see colour" would already be "see hue" when the second line fails.
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"colour->hue\nno arrow here", L"Invalid post-process rule [no arrow here] should be of form search->replace"},
      {L"colour->hue\n(->x", L"Invalid regexp [(]"},
  };
  for (const auto& c : cases) {
    PostFixture f;
    EXPECT_FALSE(zRunPostprocessing(&f.t.doc, false, 0, c.first, f.dialogue).bRan);
    EXPECT_EQ(f.dialogue.aTold, std::vector<std::wstring>{c.second});
    EXPECT_EQ(f.Note(0), L"see colour");
    EXPECT_FALSE(f.t.doc.IsDirty());
  }
}

TEST(PostprocessRules, NoDocumentNoSectionOrADatabaseDocumentIsRefused) {
  RecordingDialogue dialogue;
  EXPECT_FALSE(zRunPostprocessing(nullptr, false, 0, L"a->b", dialogue).bRan);
  EXPECT_EQ(dialogue.aTold, std::vector<std::wstring>{L"Error no file open"});
  PostFixture f;
  // The second argument marks a database document, which is refused although section 0 exists. The
  // next call fails for its section number instead, and the two together leave two messages.
  EXPECT_FALSE(zRunPostprocessing(&f.t.doc, true, 0, L"colour->hue", f.dialogue).bRan);
  EXPECT_FALSE(zRunPostprocessing(&f.t.doc, false, 7, L"colour->hue", f.dialogue).bRan);
  EXPECT_EQ(f.dialogue.aTold.size(), 2u);
  EXPECT_EQ(f.Note(0), L"see colour");
  EXPECT_FALSE(f.t.doc.IsDirty());
}

// Section 1 exists but holds no entries. Unlike the absent section 7 above, this is a successful
// run over nothing.
TEST(PostprocessRules, AnEmptySectionChangesNothing) {
  PostFixture f;
  const zsPostprocessResult r = zRunPostprocessing(&f.t.doc, false, 1, L"colour->hue", f.dialogue);
  EXPECT_TRUE(r.bRan);
  EXPECT_EQ(r.nEntries, 0);
  EXPECT_FALSE(f.t.doc.IsDirty());
}

// The callback is a plain function that receives nothing but the document, so its answer and its
// call count have to live outside the fixture. SetUp resets both, since they outlast a single
// test.
bool g_bTrusted = false;
int g_nAsked = 0;
bool Trust(zcDocument*) {
  ++g_nAsked;
  return g_bTrusted;
}

// The importer's script in a document, and the Lua state with a trust answer of the test's choice.
struct LuaPost : ::testing::Test {
  ImporterTestDoc t;
  RecordingDialogue dialogue;
  void SetUp() override {
    zLuaInit();
    zSetDocumentTrustCallback(&Trust);
    g_bTrusted = false;
    g_nAsked = 0;
    std::wstring ignored;
    // The scripts under test count their runs in this Lua global. Without a starting number,
    // adding 1 to nil would be a script error.
    zLuaExecuteScriptFromString(L"xpr_runs = 0", ignored, "main", 0);
  }
  // Takes the callback out again so that tests outside this fixture don't get its answer.
  void TearDown() override { zSetDocumentTrustCallback(nullptr); }
  // Saves a set of texts in which just the script is filled in, replacing one stored before. A
  // failed ASSERT here leaves this helper but not the calling test, which would carry on without
  // the script.
  void Store(const std::wstring& script) {
    zsXpressiveTexts texts;
    texts.sPostProcessLua = script;
    std::wstring message;
    ASSERT_TRUE(zSaveXpressiveTexts(&t.doc, texts, message)) << zToUTF8(message);
  }
  // Reads the counter back through Lua itself. The conversion with tostring means that a missing
  // global would show up as "nil" rather than as an empty result.
  std::wstring Runs() {
    std::wstring result;
    zLuaExecuteScriptFromString(L"return tostring(xpr_runs)", result, "main", 0);
    return result;
  }
};

// The count reaches 2 because the script runs anew on each call while the Lua global survives
// between the calls.
TEST_F(LuaPost, ATrustedDocumentsScriptRunsOnEachCommand) {
  Store(L"xpr_runs = xpr_runs + 1");
  g_bTrusted = true;
  EXPECT_TRUE(zRunPostprocessLua(&t.doc, dialogue));
  EXPECT_TRUE(zRunPostprocessLua(&t.doc, dialogue));
  EXPECT_EQ(Runs(), L"2");
  EXPECT_TRUE(dialogue.aTold.empty());
}

TEST_F(LuaPost, AnUntrustedDocumentsScriptDoesNotRun) {
  Store(L"xpr_runs = xpr_runs + 1");
  EXPECT_FALSE(zRunPostprocessLua(&t.doc, dialogue));
  // The refusal comes from the callback's answer, not from skipping the question.
  EXPECT_EQ(g_nAsked, 1);
  EXPECT_EQ(Runs(), L"0");
  EXPECT_EQ(dialogue.aTold, std::vector<std::wstring>{
                                L"The post-processing script was not run: the scripts of this document are not trusted."});
}

TEST_F(LuaPost, AScriptErrorIsToldWithItsText) {
  // The first script fails to compile, so none of it runs. The second compiles, executes its
  // assignment and then raises an error. Both must be told in the same way.
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"xpr_runs = = 1", L"unexpected symbol"},
      {L"xpr_runs = 5\nerror('no entries to tidy')", L"no entries to tidy"},
  };
  g_bTrusted = true;
  for (const auto& c : cases) {
    dialogue.aTold.clear();
    Store(c.first);
    EXPECT_FALSE(zRunPostprocessLua(&t.doc, dialogue));
    ASSERT_EQ(dialogue.aTold.size(), 1u);
    // Searching backwards from position 0 can match at the start only, so this is a test for the
    // prefix. The error text is looked for anywhere after it, because Lua puts the position in
    // front of its messages.
    EXPECT_EQ(dialogue.aTold[0].rfind(L"The post-processing script stopped with an error:\n", 0), 0u);
    EXPECT_NE(dialogue.aTold[0].find(c.second), std::wstring::npos) << zToUTF8(dialogue.aTold[0]);
  }
}

TEST_F(LuaPost, NoScriptOrAnEmptyOneRunsNothingAndNoDocumentIsTold) {
  // The trust answer is still false here, yet the call succeeds silently: having nothing to run is
  // not a refusal.
  EXPECT_TRUE(zRunPostprocessLua(&t.doc, dialogue)) << "a document without the text";
  Store(L"");
  EXPECT_TRUE(zRunPostprocessLua(&t.doc, dialogue));
  EXPECT_TRUE(dialogue.aTold.empty());
  EXPECT_EQ(Runs(), L"0");
  EXPECT_FALSE(zRunPostprocessLua(nullptr, dialogue));
  EXPECT_EQ(dialogue.aTold, std::vector<std::wstring>{L"Error no file open"});
}

}  // namespace
