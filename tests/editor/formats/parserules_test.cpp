// Parsing by rules: what a grammar builds from each entry's source text, the statistics, and
// that a bad grammar changes nothing.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "Shared/editing/importhelpers.h"
#include "editor/formats/parserules.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "tests/editor/formats/importerfixture.h"

namespace {

// The entry's tree as text: attributes in brackets (empty values, "SourceInput" and
// "SourceLetter" left out), child elements by name with their content in parentheses, texts
// in quotes.
std::wstring Dump(zcNode* node) {
  // Works depth first: the node's own attributes, then its children in order, each child element
  // through a recursive call. A node holding nothing but defaults gives an empty string, the same
  // as a cleared one.
  std::wstring out;
  std::wstring attrs;
  for (unsigned j = 0; j < node->GetNumAttributes(); ++j) {
    const zcAttribute* a = node->GetAttributeDescriptor((int)j);
    // The descriptor may be null. The name is then empty, and the value still shows up as =value
    // instead of being lost.
    const std::wstring name = a && a->GetName() ? a->GetName() : L"";
    if (name == L"SourceInput" || name == L"SourceLetter") continue;
    const std::wstring value = node->GetAttributeDisplayAsStringByIndex(j);
    // A value a new entry starts with (the DTD's default) is left out.
    if (!value.empty() && !(a && value == a->GetDefault())) attrs += (attrs.empty() ? L"" : L" ") + name + L"=" + value;
  }
  if (!attrs.empty()) out += L"[" + attrs + L"]";
  for (zcNode* c : node->GetChildren()) {
    if (c->IsClass(NODE_TEXTNODE))
      out += L"'" + static_cast<zcText*>(c)->GetText() + L"'";
    else
      out += std::wstring(c->GetElement()->GetName()) + L"(" + Dump(c) + L")";
  }
  return out;
}

// One document, its dialogue and the two attributes the parser reads from. The usual order is
// Entries, then Parse, then Dumps or a look at the dialogue.
struct ParseFixture {
  ImporterTestDoc t;
  RecordingDialogue dialogue;
  zcAttribute* input = nullptr;
  zcAttribute* letter = nullptr;
  ParseFixture() {
    zcElement* entry = t.doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
    // Both attributes must be in the structure before Entries can set values for them, so the
    // constructor adds them if they are missing.
    input = zEnsureAttributeExists(&t.doc, entry, L"SourceInput");
    letter = zEnsureAttributeExists(&t.doc, entry, L"SourceLetter");
  }
  // Entries of section 0 with these source texts (and letters, when given).
  void Entries(const std::vector<std::wstring>& texts, const std::vector<std::wstring>& letters = {}) {
    for (size_t i = 0; i < texts.size(); ++i) {
      zcEntry* e = t.Add(0, L"lemma" + std::to_wstring(i));
      e->SetAttributeDisplayByString(input, texts[i].c_str());
      // The list of letters may be shorter than the texts; the entries beyond its end get no
      // letter.
      if (i < letters.size()) e->SetAttributeDisplayByString(letter, letters[i].c_str());
      // Adding an entry and setting its text count as edits. The flags are cleared here and on the
      // document below, so that a mark found after a parse comes from the parse.
      e->ClearEditedFlags();
    }
    t.doc.ClearDirty();
  }
  // The range includes first and leaves out last, so 1 and 2 parse only entry 1. A negative last
  // stands for the end of the section.
  zsParseResult Parse(const std::wstring& rules, int first = 0, int last = -1) {
    return zRunParse(&t.doc, false, 0, first, last < 0 ? t.Section(0)->GetNumEntries() : last, rules, dialogue);
  }
  std::vector<std::wstring> Dumps() {
    std::vector<std::wstring> out;
    for (int i = 0; i < t.Section(0)->GetNumEntries(); ++i) out.push_back(Dump(t.Section(0)->GetEntry(i)));
    return out;
  }
};

struct ParseCase {
  const char* name;
  std::wstring rules;
  std::vector<std::wstring> texts;
  // In the FirstLSLETTER case xy has no letter yet and fails. Abc sets the letter a and leaves bc,
  // ax has none of its own and keeps a, |y sets b, and bz keeps it. cz fails because c is not b,
  // which makes 2 failures.
  std::vector<std::wstring> letters;
  std::vector<std::wstring> trees;  // "" for a cleared entry
  // Needed beside the trees, because an empty tree does not prove a failure. With a|b(?$nothing)
  // both entries come out empty, but a matched without reaching the undefined rule, so only b is
  // counted.
  int failed;
  // Characters are summed over all entries: n and xyz make 4, of which 1 matched, so 25 percent.
  // The percentage is cut, not rounded: 11 of 14 is 78.57 and shows as 78. An empty string here
  // means the message is not compared.
  std::wstring message;  // the statistics message
};

TEST(ParseRules, BuildsEntriesFromTheirSourceText) {
  // Each piece up to a semicolon becomes an Unparsed node. For abc;;x;</p>; ; that is abc,
  // nothing, x, </p> and a blank. The unparsed values make 9 of the 14 characters, so only the 5
  // semicolons count as matched until LastResort is applied.
  const std::wstring lastResortGrammar =
      L"attr:unparsed=[^;]*\nnode:Unparsed=(?$unparsed)\ntext:t=.*\nentry:e=(?:(?$Unparsed);)*\n";
  // Two cases guard against a parse that never ends. The loop rule calls itself before taking a
  // character. In the backtracking case both branches of a start with x, so 40 of them before a z
  // allow about 2 to the power of 40 attempts; that entry must be given up. The short xxy matches
  // under the same grammar and is not counted as failed.
  const ParseCase cases[] = {
      {"a node rule up to the first comma",
       L"node:hw=[^,]*\nentry:e=(?$hw),.*",
       {L"word, more words"},
       {},
       {L"hw()"},
       0,
       L"Matched [16] of [16] chars [100]percent\n[0] of [1] entries failed to match"},
      {"an attribute rule n|v: x fails and counts as unmatched",
       L"attr:pos=n|v\nentry:e=(?$pos)",
       {L"n", L"xyz"},
       {},
       {L"[pos=n]", L""},
       1,
       L"Matched [1] of [4] chars [25]percent\n[1] of [2] entries failed to match"},
      {"a match of a prefix only fails", L"attr:pos=n|v\nentry:e=(?$pos)", {L"nv"}, {}, {L""}, 1, L""},
      {"the last entry line wins", L"text:t=.*\nentry:e=a(?$t)\nentry:e=b(?$t)", {L"bxy", L"axy"}, {},
       {L"'xy'", L""}, 1, L""},
      {"a reference to an undefined rule fails only the entries that reach it",
       L"entry:e=a|b(?$nothing)", {L"a", L"b"}, {}, {L"", L""}, 1, L""},
      {"a text rule over UTF-8 bytes", L"text:t=[^ ]+\nentry:e=(?$t) (?$t)", {L"\u00e9t\u00e9 \u65e5\u672c"}, {},
       {L"'\u00e9t\u00e9''\u65e5\u672c'"}, 0, L""},
      {"nested node rules",
       L"node:sense=(?$def)\ntext:def=[^;]*\nnode:hw=(?$t)\ntext:t=[^:]+\nentry:e=(?$hw):(?:(?$sense);)+",
       {L"cat:animal;pet;"}, {}, {L"hw('cat')sense('animal')sense('pet')"}, 0, L""},
      {"FirstLSLETTER: the letter in either case or |; an empty letter keeps the previous class",
       L"text:t=.*\nentry:e=(?$FirstLSLETTER)(?$t)",
       {L"xy", L"Abc", L"ax", L"|y", L"bz", L"cz"},
       {L"", L"a", L"", L"b", L"", L"b"},
       {L"", L"'bc'", L"'x'", L"'y'", L"'z'", L""},
       2, L""},
      {"LastResort tries the unparsed values again and removes \"\", \" \" and </p>",
       lastResortGrammar + L"regex:LastResort=a(?$t)",
       {L"abc;;x;</p>; ;"}, {},
       {L"Unparsed('bc')Unparsed('x')"}, 0,
       L"Matched [11] of [14] chars [78]percent\n[0] of [1] entries failed to match"},
      {"without LastResort the unparsed values stay and count",
       lastResortGrammar,
       {L"abc;;x;</p>; ;"}, {},
       {L"Unparsed([unparsed=abc])Unparsed()Unparsed([unparsed=x])Unparsed([unparsed=</p>])Unparsed([unparsed= ])"},
       0, L"Matched [5] of [14] chars [35]percent\n[0] of [1] entries failed to match"},
      {"a rule that calls itself without consuming fails the entry", L"regex:loop=(?$loop)x\nentry:e=(?$loop)",
       {L"xx"}, {}, {L""}, 1, L""},
      {"rules that backtrack into each other without end fail the entry", L"regex:a=x(?$a)|x(?$a)|y\nentry:e=(?$a)",
       {std::wstring(40, L'x') + L"z", L"xxy"}, {}, {L"", L""}, 1, L""},
      {"no entry rule: every entry fails", L"text:t=.*", {L"a"}, {}, {L""}, 1,
       L"Matched [0] of [1] chars [0]percent\n[1] of [1] entries failed to match"},
      {"comments and blank lines", L"# a comment\r\n\r\n#x\ntext:t=.*\nentry:e=(?$t)", {L"q"}, {}, {L"'q'"}, 0, L""},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new document for each case, because a grammar can add elements to the structure that would
    // otherwise still be there for the next one.
    ParseFixture f;
    f.Entries(c.texts, c.letters);
    const zsParseResult r = f.Parse(c.rules);
    EXPECT_TRUE(r.bRan);
    EXPECT_EQ(f.Dumps(), c.trees);
    EXPECT_EQ(r.nFailed, c.failed);
    // Holds for every case, including those whose message is not compared: a run that took place
    // reports something.
    ASSERT_FALSE(f.dialogue.aTold.empty());
    if (!c.message.empty()) {
      EXPECT_EQ(f.dialogue.aTold.back(), c.message);
    }
  }
}

TEST(ParseRules, ANodeRuleMakesItsElementAPermittedChildOfTheEntry) {
  ParseFixture f;
  f.Entries({L"word, more"});
  f.Parse(L"node:hw=[^,]*\nentry:e=(?$hw),.*");
  zcDTD* dtd = f.t.doc.GetDTD();
  zcElement* hw = dtd->FindElementByName(L"hw");
  // Stops the test here if the element is missing, since its ID is read on the next line.
  ASSERT_NE(hw, nullptr);
  // Index 0 is a valid place, so the check is for zero or more.
  EXPECT_GE(dtd->GetElementByID(ELEMID_ENTRY)->GetChildIndexByID(hw->GetID()), 0);
}

struct RuleErrorCase {
  const char* name;
  // Appended to two valid rules, so the run has to reject the whole grammar because of its last
  // line.
  std::wstring badLine;
  std::wstring message;
};

TEST(ParseRules, ABadRuleLineIsToldAndChangesNothing) {
  const RuleErrorCase cases[] = {
      {"a blank before # is no comment", L" # note",
       L"Invalid parser rule [ # note] should be of form attr:name=regex or node:name=regex"},
      {"no type", L"pos=n",
       L"No type specified for regex [pos=n], should be of form  attr:name; node:name; text:name; entry:name; "
       L"regex:name"},
      {"a capitalised type", L"Attr:pos=n", L"Invalid rules type [Attr], should be one of attr, node, text, entry, regex"},
      {"a pattern that does not compile", L"attr:pos=(n", L"Invalid regexp [(n]"},
      {"a regex rule is shown as compiled", L"regex:r=[a", L"Invalid regexp [(?$r=)[a]"},
      // The regex compiler never returns from a comment holding a quantifier character.
      {"a quantifier inside a comment", L"attr:pos=(?#](?$x)n", L"Invalid regexp [(?#](?$x)n]"},
      {"a brace inside a comment of a regex rule", L"regex:r=a(?#{2})", L"Invalid regexp [(?$r=)a(?#{2})]"},
      // Found by the fuzzer: the regex compiler stores rules by name and a name must not be empty.
      {"a node rule without a name", L"node:=x", L"Invalid regexp [x]"},
      {"a regex rule without a name", L"regex:=x", L"Invalid regexp [(?$=)x]"},
  };
  for (const RuleErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    ParseFixture f;
    f.Entries({L"word, more", L"n"});
    // Gives both entries a tree first. On empty entries, a failed run that had cleared them would
    // go unnoticed. The first text matches through hw, the second through pos.
    ASSERT_TRUE(f.Parse(L"node:hw=[^,]*\nattr:pos=n\nentry:e=(?$hw),.*|(?$pos)").bRan);
    const std::vector<std::wstring> before = f.Dumps();
    ASSERT_EQ(before, (std::vector<std::wstring>{L"hw()", L"[pos=n]"}));
    // The successful parse marked the document and the entries; without this reset the checks for
    // no change would fail.
    f.t.doc.ClearDirty();
    for (int i = 0; i < 2; ++i) f.t.Section(0)->GetEntry(i)->ClearEditedFlags();
    f.dialogue.aTold.clear();
    // The bad line last: the lines before it compiled.
    const zsParseResult r = f.Parse(L"node:hw=[^,]*\nentry:e=(?$hw),.*\n" + c.badLine);
    EXPECT_FALSE(r.bRan);
    // Compares the whole list, so the error is told once and no statistics follow it.
    EXPECT_EQ(f.dialogue.aTold, std::vector<std::wstring>{c.message});
    EXPECT_EQ(f.Dumps(), before);
    EXPECT_FALSE(f.t.doc.IsDirty());
    EXPECT_FALSE(f.t.Section(0)->GetEntry(0)->HasChanged());
  }
}

TEST(ParseRules, OnlyEntriesWhoseTreeChangedAreMarked) {
  ParseFixture f;
  f.Entries({L"a", L"b"});
  const std::wstring rules = L"text:t=.*\nentry:e=(?$t)";
  zsParseResult r = f.Parse(rules);
  // The entries had no tree before, so both count as changed.
  EXPECT_EQ(r.nChanged, 2);
  EXPECT_TRUE(f.t.doc.IsDirty());
  EXPECT_TRUE(f.t.Section(0)->GetEntry(1)->HasChanged());
  // The marks of the first run have to go, or the second run's result could not be told from them.
  for (int i = 0; i < 2; ++i) f.t.Section(0)->GetEntry(i)->ClearEditedFlags();
  f.t.doc.ClearDirty();
  // The same grammar again builds the same trees: nothing is marked.
  r = f.Parse(rules);
  // Building a tree anew is not a change in itself; what counts is whether the result differs from
  // the tree held before.
  EXPECT_EQ(r.nChanged, 0);
  EXPECT_FALSE(f.t.doc.IsDirty());
  EXPECT_FALSE(f.t.Section(0)->GetEntry(0)->HasChanged());
  EXPECT_EQ(f.Dumps(), (std::vector<std::wstring>{L"'a'", L"'b'"}));
}

TEST(ParseRules, OneEntryRangeLeavesTheOthersAlone) {
  ParseFixture f;
  f.Entries({L"a", L"b", L"c"});
  f.Parse(L"text:t=.*\nentry:e=(?$t)");
  // Only the middle entry gets new source text. The other two keep the trees from the first parse.
  f.t.Section(0)->GetEntry(1)->SetAttributeDisplayByString(f.input, L"B");
  const zsParseResult r = f.Parse(L"text:t=.*\nentry:e=X(?$t)|(?$t)", 1, 2);
  // This count shows the range was respected. The trees alone would not, because a and c would
  // give the same result if they were parsed again. B does not start with X, so it takes the
  // second alternative.
  EXPECT_EQ(r.nEntries, 1);
  EXPECT_EQ(f.Dumps(), (std::vector<std::wstring>{L"'a'", L"'B'", L"'c'"}));
}

TEST(ParseRules, AnEmptySectionStillCompilesAndReportsNoText) {
  ParseFixture f;
  zsParseResult r = f.Parse(L"text:t=.*\nentry:e=(?$t)");
  EXPECT_TRUE(r.bRan);
  // With no characters at all the percentage is reported as 0 instead of being divided out.
  EXPECT_EQ(f.dialogue.aTold.back(), L"Matched [0] of [0] chars [0]percent\n[0] of [0] entries failed to match");
  f.dialogue.aTold.clear();
  // The rules are compiled even when there is no entry to apply them to, so a bad pattern is still
  // told.
  r = f.Parse(L"text:t=(");
  EXPECT_FALSE(r.bRan);
  EXPECT_EQ(f.dialogue.aTold, std::vector<std::wstring>{L"Invalid regexp [(]"});
}

// Parsing clears each entry before building it from its source text. Entries that hold a tree
// the run could not give back are never cleared without the user's word.
TEST(ParseRules, EntriesWithATreeAreNotClearedSilently) {
  // Entries of a finished dictionary: a tree, no source text.
  auto dictionary = [](ParseFixture& f) {
    // Empty source texts, so the trees added below could not be rebuilt by a parse.
    f.Entries({L"", L""});
    for (int i = 0; i < 2; ++i) {
      zcEntry* e = f.t.Section(0)->GetEntry(i);
      zcNode* sense = f.t.doc.AllocateElementByID(ELEMID_SENSE);
      e->AddChildLast(sense);
      sense->AddChildLast(f.t.doc.AllocateTextNodeWithValue(L"word" + std::to_wstring(i)));
      e->ClearEditedFlags();
    }
    f.t.doc.ClearDirty();
  };
  struct Case {
    const char* name;
    std::wstring rules;
    // The two refused grammars have a Yes waiting. It is never used, so the refusal cannot come
    // from the answer; the grammar is turned down before any question.
    std::deque<bool> answers;
    bool asked, ran, cleared;
  };
  const Case cases[] = {
      {"an empty grammar is refused", L"", {true}, false, false, false},
      {"a grammar without an entry rule is refused", L"text:t=.*", {true}, false, false, false},
      {"entries without source text: asked, No", L"text:t=.*\nentry:e=(?$t)", {false}, true, false, false},
      {"entries without source text: asked, Yes", L"text:t=.*\nentry:e=(?$t)", {true}, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParseFixture f;
    dictionary(f);
    const std::vector<std::wstring> before = f.Dumps();
    f.dialogue.answers = c.answers;
    const zsParseResult r = f.Parse(c.rules);
    EXPECT_EQ(r.bRan, c.ran);
    EXPECT_EQ(!f.dialogue.aAsked.empty(), c.asked);
    if (c.asked) {
      // The question gives the number of entries that would lose a tree and the number in the
      // range; here both are 2.
      EXPECT_NE(f.dialogue.aAsked[0].find(L"2 of the 2 entries"), std::wstring::npos) << f.dialogue.aAsked[0];
    }
    if (!c.ran) {
      ASSERT_FALSE(f.dialogue.aTold.empty());
      // A run that was refused or declined leaves the trees, the dirty flag and the edit marks as
      // they were.
      EXPECT_EQ(f.Dumps(), before);
      EXPECT_FALSE(f.t.doc.IsDirty());
      EXPECT_FALSE(f.t.Section(0)->GetEntry(0)->HasChanged());
    } else {
      // The pattern .* also matches an empty source text, so each entry ends up with one empty
      // text node. That differs from a cleared entry, which would dump as nothing.
      EXPECT_EQ(f.Dumps(), (std::vector<std::wstring>{L"''", L"''"}));
    }
    if (c.rules.find(L"entry:") == std::wstring::npos) {
      // Looks at the first message told, so the missing entry rule must be the reason given.
      EXPECT_NE(f.dialogue.aTold[0].find(L"no \"entry\" rule"), std::wstring::npos) << f.dialogue.aTold[0];
    }
  }
  // A re-parse of entries with source text asks nothing, whatever tree they hold.
  ParseFixture f;
  f.Entries({L"a", L"b"});
  ASSERT_TRUE(f.Parse(L"text:t=.*\nentry:e=(?$t)").bRan);
  // The second grammar builds a different tree, so the run does replace what the entries held, and
  // still no question is expected. The rule n has no text rule inside it, which leaves the element
  // empty.
  EXPECT_TRUE(f.Parse(L"node:n=.*\nentry:e=(?$n)").bRan);
  EXPECT_TRUE(f.dialogue.aAsked.empty());
  EXPECT_EQ(f.Dumps(), (std::vector<std::wstring>{L"n()", L"n()"}));
}

// Senses another entry refers to are not cleared away from under the reference.
TEST(ParseRules, ReferencedSensesStay) {
  ParseFixture f;
  f.Entries({L"a", L"b"});
  // Gives both entries a tree through the parser before the sense and the reference are added by
  // hand.
  ASSERT_TRUE(f.Parse(L"text:t=.*\nentry:e=(?$t)").bRan);
  zcEntry* a = f.t.Section(0)->GetEntry(0);
  zcEntry* b = f.t.Section(0)->GetEntry(1);
  zcNode* sense = f.t.doc.AllocateElementByID(ELEMID_SENSE);
  a->AddChildLast(sense);
  auto* refs = static_cast<zcReferences*>(f.t.doc.AllocateElementByID(ELEMID_REFERENCES));
  // The reference sits in entry b and points to a sense of entry a, so clearing a alone would
  // leave b pointing at a sense that is gone.
  b->AddChildLast(refs);
  refs->AddRefEntry(a->GetID(), 0);
  refs->AddRefSense(a->GetID(), sense->GetID(), 0);
  for (zcEntry* e : {a, b}) e->ClearEditedFlags();
  f.t.doc.ClearDirty();
  const std::vector<std::wstring> before = f.Dumps();
  f.dialogue.aTold.clear();
  // The range covers entry a only. The same grammar is accepted further down for both entries, so
  // the refusal is due to the range.
  EXPECT_FALSE(f.Parse(L"text:t=.*\nentry:e=(?$t)", 0, 1).bRan);
  EXPECT_EQ(f.Dumps(), before);
  ASSERT_EQ(f.dialogue.aTold.size(), 1u);
  EXPECT_NE(f.dialogue.aTold[0].find(L"refer"), std::wstring::npos) << f.dialogue.aTold[0];
  // The entry holding it, cleared by the first parse, is named by its ID.
  EXPECT_NE(f.dialogue.aTold[0].find(L"(the entry without headword of ID " + std::to_wstring(b->GetID()) + L")"),
            std::wstring::npos)
      << f.dialogue.aTold[0];
  // Both entries at once: the reference goes with the entry that holds it.
  EXPECT_TRUE(f.Parse(L"text:t=.*\nentry:e=(?$t)").bRan);
  // The added sense and the reference are both gone, and each entry again holds just its source
  // text.
  EXPECT_EQ(f.Dumps(), (std::vector<std::wstring>{L"'a'", L"'b'"}));
}

TEST(ParseRules, NoDocumentOrADatabaseDocumentIsRefused) {
  RecordingDialogue dialogue;
  EXPECT_FALSE(zRunParse(nullptr, false, 0, 0, 1, L"text:t=.*", dialogue).bRan);
  // The grammar passed here has no entry rule either, yet the message is about the file: the
  // document is checked before the rules.
  EXPECT_EQ(dialogue.aTold, std::vector<std::wstring>{L"Error no file open"});
  ParseFixture f;
  f.Entries({L"a"});
  const std::vector<std::wstring> before = f.Dumps();
  // The second argument marks a database document. The grammar is valid and the entry has source
  // text, so only that flag can cause the refusal.
  EXPECT_FALSE(zRunParse(&f.t.doc, true, 0, 0, 1, L"text:t=.*\nentry:e=(?$t)", f.dialogue).bRan);
  EXPECT_EQ(f.Dumps(), before);
  EXPECT_FALSE(f.t.doc.IsDirty());
}

// Samples the table at its ends and in between. The codes 20 and -1 lie just outside it and get
// the general text. Some texts end in a blank, which is part of the comparison.
TEST(ParseRules, RegexErrorTextsByCode) {
  const std::pair<int, std::wstring> cases[] = {
      {0, L"The expression contained an invalid collating element name. "},
      {8, L"The expression contained an invalid character range, for example [b-a]."},
      {13, L"An nested regex is uninitialized. "},
      {19, L"An internal error has occured. "},
      {20, L"Unknown regex error"},
      {-1, L"Unknown regex error"},
  };
  for (const auto& c : cases) EXPECT_EQ(zRegexErrorText(c.first), c.second) << c.first;
}

}  // namespace
