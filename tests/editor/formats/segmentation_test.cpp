// Segmentation: how a text is cut into entries, and what the stage does to the document.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "editor/formats/segmentation.h"
#include "quendle/model/references.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"
#include "quendle/text/regex.h"
#include "tests/editor/formats/importerfixture.h"

namespace {

// One text cut by one rule. The segments are compared together with the reason for stopping,
// because segments found before an unmatched rest or an empty match are kept.
struct SegmentCase {
  const char* name;
  std::wstring rule;
  std::wstring text;
  std::vector<std::wstring> segments;
  zeSegmentEnd end;
};

TEST(Segmentation, CutsTextIntoContiguousSegments) {
  // In the case "ab;cb;" the match at 1 is 2 long, so the segment is 0 to 2, "ab". From 2 the next
  // match lies at 4, giving ";c", and from 4 the match starts at once, giving "b;". With \d* on
  // "12ab", "12" is cut first, and the empty match at position 2 then ends the file, since it
  // would never advance.
  const SegmentCase cases[] = {
      {"one entry per line", L"[^\\n]*\\n", L"a\nbb\nccc\n", {L"a\n", L"bb\n", L"ccc\n"}, zeSegmentEnd::Done},
      {"white space after the last match is ignored", L"[^\\n]+\\n", L"a\nb\n  \t ", {L"a\n", L"b\n"},
       zeSegmentEnd::Done},
      {"only white space gives nothing", L"x", L" \n\t ", {}, zeSegmentEnd::Done},
      {"empty text gives nothing", L"x", L"", {}, zeSegmentEnd::Done},
      // The match "b;" lies after the position: the segment starts at the position and is as long
      // as the match, so the unmatched "aa" begins it and the rest of the match is searched again.
      {"unmatched leading text starts the segment", L"b;", L"ab;cb;", {L"ab", L";c", L"b;"}, zeSegmentEnd::Done},
      {"^ matches at every position a search starts from", L"^..", L"abcdef", {L"ab", L"cd", L"ef"},
       zeSegmentEnd::Done},
      {"\\A as well", L"\\A\\w", L"xyz", {L"x", L"y", L"z"}, zeSegmentEnd::Done},
      {"text left that the rule does not match", L"\\d+;", L"1;22;abc", {L"1;", L"22;"}, zeSegmentEnd::Unmatched},
      {"a zero-length match ends the file", L"\\d*", L"12ab", {L"12"}, zeSegmentEnd::EmptyMatch},
      {"zero-length look-ahead at once", L"(?=a)", L"abc", {}, zeSegmentEnd::EmptyMatch},
      {"an entry rule over several lines", L"@[^@]*", L"@one\nmore\n@two\n", {L"@one\nmore\n", L"@two\n"},
       zeSegmentEnd::Done},
  };
  for (const SegmentCase& c : cases) {
    SCOPED_TRACE(c.name);
    zcRegEx rule(c.rule);
    ASSERT_TRUE(rule.IsValid());
    std::vector<std::wstring> got;
    std::wstring error;
    const zeSegmentEnd end =
        zSegmentText(c.text, rule, [&](size_t pos, size_t len) { got.push_back(c.text.substr(pos, len)); }, error);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(got, c.segments);
  }
}

TEST(Segmentation, ASearchTheEngineGivesUpOnEndsTheFile) {
  // The same kind of pattern as in the rule list test: many ways to divide the letters and no c to
  // end on. Failed has to stay distinct from Unmatched, which means that the search finished and
  // found nothing.
  zcRegEx rule(L"(a+)+c");
  std::wstring text(40, L'a');
  text += L'b';
  std::wstring error;
  int segments = 0;
  EXPECT_EQ(zSegmentText(text, rule, [&](size_t, size_t) { ++segments; }, error), zeSegmentEnd::Failed);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(segments, 0);
}

TEST(Segmentation, FileLetter) {
  // The letter is the first character after the last slash, with its case and accent kept. An
  // empty path and a path ending in a slash have no file name and give an empty string.
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"/data/abc.txt.preprocessed", L"a"}, {L"dir/Zed", L"Z"}, {L"xyz", L"x"}, {L"", L""}, {L"dir/", L""},
      {L"/d/\u00e9t\u00e9", L"\u00e9"},
  };
  for (auto& c : cases) EXPECT_EQ(zSegmentFileLetter(c.first), c.second) << std::string(c.first.begin(), c.first.end());
}

struct SegmentStage : ::testing::Test {
  ImporterTestDoc t;
  ScratchFolder dir;
  RecordingDialogue dialogue;
  // Gives null as long as the entry element has no such attribute. Tests use that to show that a
  // refused or declined run left the structure alone.
  zcAttribute* Attr(const wchar_t* name) {
    return t.doc.GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(name);
  }
  std::vector<std::wstring> Values(int section, const wchar_t* name) {
    std::vector<std::wstring> out;
    zcAttribute* a = Attr(name);
    // A missing attribute ends the loop at once, so the result is an empty list and no null
    // attribute is passed on.
    for (int i = 0; a && i < t.Section(section)->GetNumEntries(); ++i)
      out.push_back(t.Section(section)->GetEntry(i)->GetAttributeDisplayAsString(a));
    return out;
  }
};

TEST_F(SegmentStage, MakesEntriesFromEveryPreprocessedFileWithItsLetter) {
  dir.Write("alpha.txt", "ignored: only results are read");
  dir.Write("alpha.txt.preprocessed", "a1\na2\n");
  dir.Write("beta.txt.preprocessed", "b1\n");
  int inserted = 0;
  // The handler writes to a local variable by reference, so it has to be removed before the test
  // ends. The fixture's address serves as the key for that.
  Evt_LemmasInserted.AddHandler(this, [&](zcEvent*, void*, void* section) {
    if (section == t.Section(0)) ++inserted;
  });
  const zsSegmentResult r = zRunSegmentation(&t.doc, false, 0, L"[^\\n]*\\n", dir.Pattern(), dialogue);
  Evt_LemmasInserted.RemoveHandler(this);
  EXPECT_EQ(r.nEntries, 3);
  EXPECT_EQ(Values(0, L"SourceInput"), (std::vector<std::wstring>{L"a1\n", L"a2\n", L"b1\n"}));
  // The letter is taken from the file an entry came from, so the two entries of alpha share "a".
  EXPECT_EQ(Values(0, L"SourceLetter"), (std::vector<std::wstring>{L"a", L"a", L"b"}));
  EXPECT_TRUE(dialogue.aAsked.empty()) << "an empty section is not asked about";
  EXPECT_TRUE(dialogue.aTold.empty());
  EXPECT_TRUE(t.doc.IsDirty());
  // Three entries were made but the event came once, so listeners are told of the insertion as a
  // whole.
  EXPECT_EQ(inserted, 1);
  zcEntry* first = t.Section(0)->GetEntry(0);
  EXPECT_TRUE(first->IsNew());
  EXPECT_TRUE(first->HasChanged());
  EXPECT_GE(first->GetID(), 10000u);
  EXPECT_EQ(t.Section(1)->GetNumEntries(), 0);
  // Both attributes were missing before the run and were declared by it. Being implied, they may
  // be absent from an entry.
  EXPECT_EQ(Attr(L"SourceInput")->GetDefaultType(), ATTRDEF_IMPLIED);
  EXPECT_EQ(Attr(L"SourceLetter")->GetType(), ATTR_CDATA);
}

TEST_F(SegmentStage, DeletesTheSectionsEntriesOnlyAfterTheUserAgrees) {
  t.Add(0, L"old one");
  t.Add(0, L"old two");
  t.Add(1, L"other section");
  dir.Write("f.txt.preprocessed", "x;y;");
  // The dialogue answers No unless told otherwise, so this first run is the declined one.
  zsSegmentResult r = zRunSegmentation(&t.doc, false, 0, L"[^;]*;", dir.Pattern(), dialogue);
  ASSERT_EQ(dialogue.aAsked.size(), 1u);
  EXPECT_NE(dialogue.aAsked[0].find(L"2 entries"), std::wstring::npos) << dialogue.aAsked[0];
  EXPECT_FALSE(r.bChanged);
  EXPECT_EQ(t.Section(0)->GetNumEntries(), 2);
  EXPECT_FALSE(t.doc.IsDirty());
  EXPECT_FALSE(Attr(L"SourceInput")) << "declining changes nothing, not even the structure";

  dialogue.answers = {true};
  r = zRunSegmentation(&t.doc, false, 0, L"[^;]*;", dir.Pattern(), dialogue);
  // Both old entries go after the Yes, while the entry in section 1 stays, since the deletion is
  // limited to the chosen section.
  EXPECT_EQ(r.nDeleted, 2);
  EXPECT_EQ(Values(0, L"SourceInput"), (std::vector<std::wstring>{L"x;", L"y;"}));
  EXPECT_EQ(t.Section(1)->GetNumEntries(), 1);
  EXPECT_EQ(t.doc.GetNumDeleted(), 2u) << "the deleted entries are kept for the next save";
}

TEST_F(SegmentStage, ASecondRunReplacesTheFirstRunsEntries) {
  dir.Write("f.txt.preprocessed", "1;2;3;");
  zRunSegmentation(&t.doc, false, 0, L"\\d;", dir.Pattern(), dialogue);
  dir.Write("f.txt.preprocessed", "4;5;");
  // The first run found an empty section and asked nothing. The second finds three entries and
  // needs a Yes to replace them.
  dialogue.answers = {true};
  zRunSegmentation(&t.doc, false, 0, L"\\d;", dir.Pattern(), dialogue);
  EXPECT_EQ(Values(0, L"SourceInput"), (std::vector<std::wstring>{L"4;", L"5;"}));
}

TEST_F(SegmentStage, NeverLowersTheIDCounterSoIDsStayUnique) {
  // Entries with IDs above 10000 already: a counter set back to 10000 would hand them out again.
  t.doc.GetIDAssigner()->SetNextID(20000);
  zcEntry* kept = t.Add(1, L"kept");
  const moID keptID = kept->GetID();
  ASSERT_GE(keptID, 20000u);
  dir.Write("f.txt.preprocessed", "a;b;c;");
  zRunSegmentation(&t.doc, false, 0, L"\\w;", dir.Pattern(), dialogue);
  // Starting the set with the kept ID makes insert fail on a clash with the other section as well
  // as on one among the new entries.
  std::set<moID> ids{keptID};
  for (int i = 0; i < t.Section(0)->GetNumEntries(); ++i)
    EXPECT_TRUE(ids.insert(t.Section(0)->GetEntry(i)->GetID()).second);
  // With a repeated ID the lookup could return a new entry instead of this one.
  EXPECT_EQ(t.doc.FindNodeByID(keptID), kept);
  std::vector<zcNode*> duplicates;
  t.doc.FindDuplicateIDs(duplicates);
  EXPECT_TRUE(duplicates.empty());
}

TEST_F(SegmentStage, ALowCounterStartsAt10000) {
  // The raise to 10000 can be seen only if the counter starts below it, so this is checked first.
  ASSERT_LT(t.doc.GetIDAssigner()->GetNextID(), 10000u);
  dir.Write("f.txt.preprocessed", "a;");
  zRunSegmentation(&t.doc, false, 0, L"\\w;", dir.Pattern(), dialogue);
  EXPECT_EQ(t.Section(0)->GetEntry(0)->GetID(), 10000u);
}

TEST_F(SegmentStage, ABadOrEmptyRuleChangesNothing) {
  t.Add(0, L"stays");
  dir.Write("f.txt.preprocessed", "a;");
  // An empty pattern would be a valid expression, but it is refused with the same message as a
  // malformed one.
  for (const wchar_t* rule : {L"", L"([unclosed"}) {
    RecordingDialogue d;
    // With Yes ready, the entry survives because the rule is checked first, not because the
    // question was declined.
    d.answers = {true};
    const zsSegmentResult r = zRunSegmentation(&t.doc, false, 0, rule, dir.Pattern(), d);
    EXPECT_FALSE(r.bChanged);
    EXPECT_TRUE(d.aAsked.empty());
    ASSERT_EQ(d.aTold.size(), 1u);
    EXPECT_EQ(d.aTold[0], std::wstring(L"Invalid regexp [") + rule + L"]");
    EXPECT_EQ(t.Section(0)->GetNumEntries(), 1);
    // The counter would be raised to 10000 by a real run, so a lower value shows that the stage
    // stopped before that step.
    EXPECT_LT(t.doc.GetIDAssigner()->GetNextID(), 10000u);
  }
}

TEST_F(SegmentStage, FileErrorsAreToldAndTheNextFileGoesOn) {
  dir.Write("a.txt.preprocessed", "1;2;x");   // unmatched remainder
  dir.Write("b.txt.preprocessed", "3;;4;");   // "\d*;" matches ";" — fine; then the rest
  dir.Write("c.txt.preprocessed", "5;");
  const zsSegmentResult r = zRunSegmentation(&t.doc, false, 0, L"\\d*;", dir.Pattern(), dialogue);
  // In the first file "1;" and "2;" are cut before the rest "x" finds no match, and these two
  // entries stay. The second file gives "3;", then ";" with no digits, then "4;". The third is
  // still read after the error in the first.
  EXPECT_EQ(Values(0, L"SourceInput"), (std::vector<std::wstring>{L"1;", L"2;", L"3;", L";", L"4;", L"5;"}));
  ASSERT_EQ(dialogue.aTold.size(), 1u);
  EXPECT_EQ(dialogue.aTold[0], L"Error segmenting file [" + dir.path.wstring() + L"/a.txt.preprocessed]");
  // An unmatched rest produces two messages: the warning with the rule and the path, and the error
  // naming the file.
  ASSERT_EQ(dialogue.aWarned.size(), 1u);
  EXPECT_EQ(dialogue.aWarned[0],
            L"Error (match not found) segmenting file [\\d*;," + dir.path.wstring() + L"/a.txt.preprocessed]");
  EXPECT_EQ(r.aFileErrors.size(), 1u);
}

TEST_F(SegmentStage, AZeroLengthMatchEndsThatFileWithTheError) {
  dir.Write("a.txt.preprocessed", "12ab");
  dir.Write("b.txt.preprocessed", "34");
  const zsSegmentResult r = zRunSegmentation(&t.doc, false, 0, L"\\d*", dir.Pattern(), dialogue);
  // In the first file "12" is followed by an empty match before "a", which ends it with an error.
  // In the second, "34" uses up the whole text, so there is no further search that could match
  // nothing, and the file ends normally.
  EXPECT_EQ(Values(0, L"SourceInput"), (std::vector<std::wstring>{L"12", L"34"}));
  ASSERT_EQ(dialogue.aTold.size(), 1u);
  EXPECT_EQ(dialogue.aTold[0], L"Error segmenting file [" + dir.path.wstring() + L"/a.txt.preprocessed]");
  EXPECT_EQ(r.aFileErrors.size(), 1u);
}

TEST_F(SegmentStage, RefusedWithoutDocumentOnNetworkDocumentsAndWithoutTheSection) {
  t.Add(0, L"stays");
  dir.Write("f.txt.preprocessed", "a;");
  struct Case {
    // The cases differ in the one argument that makes the stage refuse; the rule and the input
    // file are good in all of them.
    const char* name;
    zcDocument* doc;
    bool network;
    int section;
  } cases[] = {{"no document", nullptr, false, 0}, {"database or server", &t.doc, true, 0},
               {"no such section", &t.doc, false, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDialogue d;
    d.answers = {true};
    const zsSegmentResult r = zRunSegmentation(c.doc, c.network, c.section, L"\\w;", dir.Pattern(), d);
    EXPECT_FALSE(r.bChanged);
    EXPECT_EQ(d.aTold.size(), 1u);
    // The refusal has to come before the question, as a Yes is waiting here.
    EXPECT_TRUE(d.aAsked.empty());
    EXPECT_EQ(t.Section(0)->GetNumEntries(), 1);
    EXPECT_FALSE(t.doc.IsDirty());
  }
}

// Without a pre-processed file there is nothing to make entries from: the stage says so and
// deletes nothing, whatever the answer to its question would have been.
TEST_F(SegmentStage, NoInputFilesChangesNothingAndSaysSo) {
  const struct {
    const char* name;
    bool withEntries;
    const char* sourceOnly;  // a source file that was never pre-processed, or null
  } cases[] = {{"an empty folder", true, nullptr},
               {"sources not pre-processed yet", true, "a.txt"},
               {"an empty section", false, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Document and folder are made anew for each case, as a source file or an entry from one case
    // would change what the next one tests.
    ImporterTestDoc doc;
    ScratchFolder folder;
    if (c.sourceOnly) folder.Write(c.sourceOnly, "a;");
    if (c.withEntries) doc.Add(0, L"stays");
    // Read after the entry has been added, since adding it uses up an ID of its own.
    const moID nextID = doc.doc.GetIDAssigner()->GetNextID();
    RecordingDialogue d;
    d.answers = {true};
    const zsSegmentResult r = zRunSegmentation(&doc.doc, false, 0, L"\\w;", folder.Pattern(), d);
    EXPECT_FALSE(r.bChanged);
    EXPECT_EQ(r.nDeleted, 0);
    EXPECT_EQ(doc.Section(0)->GetNumEntries(), c.withEntries ? 1 : 0);
    EXPECT_TRUE(d.aAsked.empty());
    ASSERT_EQ(d.aTold.size(), 1u);
    // The message repeats the pattern, so the user can see where files were looked for.
    EXPECT_NE(d.aTold[0].find(folder.Pattern()), std::wstring::npos) << d.aTold[0];
    EXPECT_NE(d.aTold[0].find(L"Nothing was changed"), std::wstring::npos) << d.aTold[0];
    EXPECT_FALSE(doc.doc.GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(L"SourceInput"));
    EXPECT_EQ(doc.doc.GetIDAssigner()->GetNextID(), nextID);
    EXPECT_FALSE(doc.doc.IsDirty());
  }
}

TEST_F(SegmentStage, TheQuestionNamesTheFilesToBeRead) {
  t.Add(0, L"old");
  dir.Write("one.txt.preprocessed", "a;");
  dir.Write("two.txt.preprocessed", "b;");
  dir.Write("three.txt", "not pre-processed: not read");
  // No answer has been prepared, so the question is declined; that is why the old entry is still
  // there at the end.
  zRunSegmentation(&t.doc, false, 0, L"\\w;", dir.Pattern(), dialogue);
  ASSERT_EQ(dialogue.aAsked.size(), 1u);
  const std::wstring& q = dialogue.aAsked[0];
  EXPECT_NE(q.find(L"2 pre-processed files"), std::wstring::npos) << q;
  EXPECT_NE(q.find(dir.path.wstring()), std::wstring::npos) << q;
  EXPECT_NE(q.find(L"one.txt.preprocessed"), std::wstring::npos) << q;
  EXPECT_NE(q.find(L"two.txt.preprocessed"), std::wstring::npos) << q;
  // Looks for the bare source name, which would also be found inside a name such as
  // "three.txt.preprocessed".
  EXPECT_EQ(q.find(L"three.txt"), std::wstring::npos) << q;
  EXPECT_EQ(t.Section(0)->GetNumEntries(), 1) << "No keeps the entries";
}

TEST_F(SegmentStage, AQuestionWithManyFilesNamesTheFirstAndCountsTheRest) {
  t.Add(0, L"old");
  // Numbers from 100 to 129 have the same width, so sorting by name follows the count. Ten names
  // are shown and 20 are summed up: f100 must be among those shown and f129, the last, must not.
  for (int i = 0; i < 30; ++i) dir.Write("f" + std::to_string(100 + i) + ".txt.preprocessed", "a;");
  zRunSegmentation(&t.doc, false, 0, L"\\w;", dir.Pattern(), dialogue);
  ASSERT_EQ(dialogue.aAsked.size(), 1u);
  const std::wstring& q = dialogue.aAsked[0];
  EXPECT_NE(q.find(L"30 pre-processed files"), std::wstring::npos) << q;
  EXPECT_NE(q.find(L"f100.txt.preprocessed"), std::wstring::npos) << q;
  EXPECT_EQ(q.find(L"f129.txt.preprocessed"), std::wstring::npos) << q;
  EXPECT_NE(q.find(L"and 20 more"), std::wstring::npos) << q;
}

// Entries that other sections refer to are not deleted from under the references: the stage
// refuses, counts the references and names the entries that hold them, and changes nothing, even
// with Yes ready for its question (as an unattended run must not delete them either). References
// among the section's own entries go with them and do not stop it.
TEST_F(SegmentStage, EntriesOtherEntriesReferToAreNeverDeleted) {
  enum Kind { Internal, ToEntry, ToSense, ToSubentrySense };
  const struct {
    const char* name;
    std::vector<Kind> refs;
    // For the last case this is 2 and not 3, because the reference from alpha to beta's sense
    // stays inside section 0.
    int outside;  // references from other sections that stop the stage
  } cases[] = {{"within the section only", {Internal}, 0},
               {"to an entry", {ToEntry}, 1},
               {"to a sense", {ToSense}, 1},
               {"to a sense of a subentry", {ToSubentrySense}, 1},
               {"several, and one within", {ToEntry, ToSense, Internal}, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImporterTestDoc doc;
    ScratchFolder folder;
    folder.Write("f.txt.preprocessed", "x;y;");
    zcDocument& d = doc.doc;
    zcEntry* a = doc.Add(0, L"alpha");
    // Beta holds a sense of its own and a subentry with a second sense. A reference can thus point
    // at the entry, one level below it or two levels below it, and the stage has to notice all
    // three.
    zcEntry* b = doc.Add(0, L"beta");
    zcNode* sense = d.AllocateElementByID(ELEMID_SENSE);
    b->AddChildLast(sense);
    zcNode* sub = d.AllocateElementByID(ELEMID_SUBENTRY);
    b->AddChildLast(sub);
    zcNode* subSense = d.AllocateElementByID(ELEMID_SENSE);
    sub->AddChildLast(subSense);
    // Gamma is in section 1, so it outlives the deletion, and its references would be left
    // pointing at nothing.
    zcEntry* other = doc.Add(1, L"gamma");
    // Makes a new references element on the holder at every call. In the last case gamma therefore
    // carries two of them, and both must be counted.
    auto refsOf = [&](zcEntry* holder) {
      auto* r = static_cast<zcReferences*>(d.AllocateElementByID(ELEMID_REFERENCES));
      holder->AddChildLast(r);
      return r;
    };
    for (Kind k : c.refs) {
      // Alpha refers to a sense of beta. Both would be deleted together, so nothing is left
      // dangling.
      if (k == Internal) refsOf(a)->AddRefSense(b->GetID(), sense->GetID(), 0);
      if (k == ToEntry) refsOf(other)->AddRefEntry(a->GetID(), 0);
      if (k == ToSense) refsOf(other)->AddRefSense(b->GetID(), sense->GetID(), 0);
      if (k == ToSubentrySense) refsOf(other)->AddRefSense(b->GetID(), subSense->GetID(), 0);
    }
    // Building the entries and references marks the document, so the mark is removed to let the
    // last check speak for the run alone.
    d.ClearDirty();
    RecordingDialogue dlg;
    dlg.answers = {true};
    const zsSegmentResult r = zRunSegmentation(&d, false, 0, L"\\w;", folder.Pattern(), dlg);
    // Nothing outside refers to the section, so the run goes through: the question is asked once
    // and both entries are deleted. The checks for a refusal below don't apply.
    if (c.outside == 0) {
      EXPECT_EQ(r.nDeleted, 2);
      EXPECT_EQ(dlg.aAsked.size(), 1u);
      EXPECT_TRUE(dlg.aTold.empty());
      continue;
    }
    EXPECT_FALSE(r.bChanged);
    // The references are looked for before the user is asked, so the prepared Yes is never used.
    EXPECT_TRUE(dlg.aAsked.empty());
    ASSERT_EQ(dlg.aTold.size(), 1u);
    const std::wstring& m = dlg.aTold[0];
    EXPECT_NE(m.find(std::to_wstring(c.outside) + L" cross-reference"), std::wstring::npos) << m;
    EXPECT_NE(m.find(L"\"gamma\""), std::wstring::npos) << "names the entry that holds them: " << m;
    EXPECT_NE(m.find(L"Nothing was changed"), std::wstring::npos) << m;
    EXPECT_EQ(doc.Section(0)->GetNumEntries(), 2);
    // Comparing the pointers shows that these are the same entries in the same order, not
    // replacements with equal content.
    EXPECT_EQ(doc.Section(0)->GetEntry(0), a);
    EXPECT_EQ(doc.Section(0)->GetEntry(1), b);
    EXPECT_EQ(d.GetNumDeleted(), 0u);
    EXPECT_FALSE(d.GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(L"SourceInput"));
    EXPECT_FALSE(d.IsDirty());
  }
}

}  // namespace
