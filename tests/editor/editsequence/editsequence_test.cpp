// Random sequences of the editor's edit commands on the sample and on a generated dictionary,
// with imports of files outside tools wrote now and then, each checked after every step
// (editsequence.h), and the sequences that reached the faults listed in knownopen.h, replayed.
//
// Options (environment):
//   ZD_EDITSEQ_SEED=n        the first sequence's seed (default 1; sequence k uses n + k)
//   ZD_EDITSEQ_SEQUENCES=n   sequences per fixture (default 6)
//   ZD_EDITSEQ_STEPS=n       steps per sequence (default 40)
//   ZD_EDITSEQ_ENABLE=a,b    shapes of knownopen.h to make anyway ("all": every one)
//   ZD_EDITSEQ_REPLAY="..."  runs this step list (as a failure prints it) in the Replay test,
//   ZD_EDITSEQ_FIXTURE=...   on "sample" (default) or "generated"
//   ZD_EDITSEQ_TRACE=1       prints each random step before it runs (for a sequence that hangs)
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <random>
#include <string>

#include "editsequence.h"
#include "knownopen.h"
#include "quendle/text/utf.h"

namespace {

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

std::wstring Folder(const std::string& name) {
  return zFromUTF8(testing::TempDir() + "zdeditseq-" + std::to_string(getpid()) + "-" + name);
}

struct SFolder {
  std::wstring path;
  explicit SFolder(const std::string& name) : path(Folder(name)) {}
  ~SFolder() {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(path), ec);
  }
};

// Runs the steps on a fresh copy of the fixture; the failure text names what to replay.
std::string RunSteps(zeEditFixture fixture, const std::vector<zsEditStep>& steps, const std::string& name) {
  SFolder folder(name);
  zcEditSequence seq(fixture, folder.path);
  if (!seq.GetOpenError().empty()) return zToUTF8(seq.GetOpenError());
  std::string failure;
  if (!seq.Check(failure)) return "the fixture itself fails the checks: " + failure;
  for (size_t i = 0; i < steps.size(); ++i)
    if (!seq.Run(steps[i], failure))
      return "step " + std::to_string(i + 1) + " of " + std::to_string(steps.size()) + ", " + failure;
  return std::string();
}

// One random sequence of `length` steps from `seed`; the failure text says how to replay it.
// With `imports`, "import" and "script" steps come in between, each drawn from a stream of its
// own (the seeds kept below as replays of found faults make the same steps as when they found
// them).
std::string RunSeed(zeEditFixture fixture, unsigned seed, int length, bool imports = false) {
  std::mt19937 random(seed);
  std::mt19937 importRandom(seed * 7919u + 17u);
  std::mt19937 scriptRandom(seed * 104729u + 3u);
  SFolder folder(std::string(zEditFixtureName(fixture)) + "-" + std::to_string(seed));
  zcEditSequence seq(fixture, folder.path);
  if (!seq.GetOpenError().empty()) return zToUTF8(seq.GetOpenError());
  std::string failure;
  if (!seq.Check(failure)) return "the fixture itself fails the checks: " + failure;
  std::vector<zsEditStep> steps = seq.RandomRefusals(random);
  for (const zsEditStep& s : steps)
    if (!seq.Run(s, failure)) return failure;
  for (int i = 0; i < length; ++i) {
    if (imports && importRandom() % 30 == 0)
      steps.push_back(seq.RandomImport(importRandom));
    else if (imports && scriptRandom() % 8 == 0)
      steps.push_back(seq.RandomScript(scriptRandom));
    else
      steps.push_back(seq.RandomStep(random));
    if (EnvInt("ZD_EDITSEQ_TRACE", 0)) std::fprintf(stderr, "%s\n", zFormatSteps({steps.back()}).c_str());
    if (!seq.Run(steps.back(), failure))
      return "fixture " + std::string(zEditFixtureName(fixture)) + ", seed " + std::to_string(seed) + ", step " +
             std::to_string(steps.size()) + ": " + failure + "\nReplay with:\n  ZD_EDITSEQ_FIXTURE=" +
             zEditFixtureName(fixture) + " ZD_EDITSEQ_REPLAY='" + zFormatSteps(steps) +
             "' tests/test_editor_editsequence --gtest_filter='*Replay*'\n" + "or: ZD_EDITSEQ_SEED=" +
             std::to_string(seed) + " ZD_EDITSEQ_SEQUENCES=1 ZD_EDITSEQ_STEPS=" + std::to_string(length);
  }
  return std::string();
}

class EditSequence : public ::testing::TestWithParam<zeEditFixture> {};

TEST_P(EditSequence, RandomSequencesKeepTheDocumentConsistent) {
  const zeEditFixture fixture = GetParam();
  const int first = EnvInt("ZD_EDITSEQ_SEED", 1);
  const int sequences = EnvInt("ZD_EDITSEQ_SEQUENCES", 6);
  const int length = EnvInt("ZD_EDITSEQ_STEPS", 40);
  for (int k = 0; k < sequences; ++k) {
    const std::string failure = RunSeed(fixture, static_cast<unsigned>(first + k), length, true);
    if (!failure.empty()) {
      ADD_FAILURE() << failure;
      return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EditSequence, ::testing::Values(zeEditFixture::Sample, zeEditFixture::Generated),
                         [](const auto& info) { return std::string(zEditFixtureName(info.param)); });

TEST(EditSequenceReplay, Replay) {
  const char* line = std::getenv("ZD_EDITSEQ_REPLAY");
  if (!line) GTEST_SKIP() << "ZD_EDITSEQ_REPLAY is not set";
  const char* name = std::getenv("ZD_EDITSEQ_FIXTURE");
  const zeEditFixture fixture =
      name && std::string(name) == "generated" ? zeEditFixture::Generated : zeEditFixture::Sample;
  std::vector<zsEditStep> steps;
  std::string error;
  ASSERT_TRUE(zParseSteps(line, steps, error)) << error;
  EXPECT_EQ(RunSteps(fixture, steps, "replay"), "");
}

// The shortest sequences that reached each fault of knownopen.h. A case is skipped while its
// fault is listed there and must pass once the line is gone.
struct SFaultCase {
  const char* sKnownOpen;
  zeEditFixture eFixture;
  const char* sSteps;
};

const SFaultCase kFaultCases[] = {
    // "apple" refers to entry 13 alone: deleting that entry empties apple's references node.
    {"entry-deletion-empties-references", zeEditFixture::Sample, "delentry:13:-1:0:"},
    // "bank" 1: a second text under the first translation, cut, pasted onto the translation "edorva".
    {"paste-cut-text", zeEditFixture::Sample, "addtext:758:-1:0:;cut:758:1:0:;paste:764:-1:0:"},
    {"replace-with", zeEditFixture::Sample, "replace:758:-1:7:"},
    {"replace-referenced-sense", zeEditFixture::Sample, "replace:122:-1:7:"},
    // "bank" 2 is held by another user; "bank" 1 merges with it.
    {"merge", zeEditFixture::Sample, "refuse:767:-1:0:;mergenext:756:-1:0:"},
    // The selected node merged into the one before it (the window is not told).
    {"merge", zeEditFixture::Sample, "add:1173:-1:0:;mergeprev:119:-1:0:;save:0:-1:0:"},
    {"rename-resort", zeEditFixture::Sample, "rename:1277:-1:0:bank;save:0:-1:0:"},
    // The sense of "bank" 2 that "bank" 1 and "unqua" refer to, moved into "bank" 1.
    {"move-referenced-sense", zeEditFixture::Sample, "cut:768:-1:0:;paste:756:-1:0:;save:0:-1:0:"},
    {"move-referenced-sense", zeEditFixture::Sample, "demote:661:-1:0:;promote:1337:-1:0:;save:0:-1:0:"},
    // "unqua" refers to "bank" 2, which is deleted; "unqua" is restored.
    {"restore-after-delete", zeEditFixture::Sample, "delentry:767:-1:0:;restore:771:-1:0:;save:0:-1:0:"},
    {"unparsable-text", zeEditFixture::Sample, "type:758:-1:3:;save:0:-1:0:"},
    {"new-homonym", zeEditFixture::Sample, "new:477:-1:0:laedae;save:0:-1:0:"},
    {"subentry-changed-flag", zeEditFixture::Sample, "demote:756:-1:0:;save:0:-1:0:;type:758:-1:0:;save:0:-1:0:"},
    {"delete-only-referenced-sense", zeEditFixture::Sample, "deletethis:872:-1:0:;save:0:-1:0:"},
    // A rename into a group another user holds ("bank"): the group the entry left is renumbered.
    {"rename-held-homonym", zeEditFixture::Sample, "refuse:756:-1:0:;rename:835:-1:0:bank;save:0:-1:0:"},
    // A restore takes an entry's saved headword and number back: the group it leaves (in the
    // second section) is renumbered.
    {"restore-renumber", zeEditFixture::Sample, "new:499:-1:0:bank;rename:37:-1:0:bank;restore:37:-1:0:;save:0:-1:0:"},
    // A rename out of a group another user holds: the group the entry joins is numbered.
    {"rename-held-homonym", zeEditFixture::Generated, "refuse:140:-1:0:;rename:136:-1:0:da;save:0:-1:0:"},
    // Two renames into "hobesibu" around the deletion of a third entry, then a restore of the second.
    {"restore-out-of-group", zeEditFixture::Generated,
     "rename:439:-1:0:hobesibu;delentry:121:-1:0:;rename:233:-1:0:hobesibu;restore:233:-1:0:"},
    // CSV, then CEDICT (the headword attribute becomes "Simplified"), then native XML imported;
    // a rename afterwards finds the merged entries without headwords.
    {"merge-renamed-headword", zeEditFixture::Generated,
     "import:0:-1:2:;demote:711:-1:0:;replace:1310:-1:6:;add:749:-1:7:;demote:201:-1:0:;import:0:-1:1:;"
     "new:1093:-1:0:alpha;import:0:-1:0:;rename:1811:-1:0:\u53e3\u76ee"},
};

// Replace all over a section between other edits: with an entry holding the word refused
// ("bark" 1), then restored, twice in a row (groups; a lemma sign emptied), on both fixtures.
TEST(EditSequenceFixed, ReplaceAllBetweenEditsSavesAndReopensWhole) {
  const std::pair<zeEditFixture, const char*> cases[] = {
      {zeEditFixture::Sample, "refuse:778:-1:0:;replaceall:758:-1:1:;save:0:-1:0:"},
      {zeEditFixture::Sample, "type:758:-1:0:;replaceall:758:-1:0:;restore:758:-1:0:;save:0:-1:0:"},
      {zeEditFixture::Sample, "replaceall:758:-1:2:;replaceall:758:-1:3:;save:0:-1:0:"},
      {zeEditFixture::Generated, "replaceall:136:-1:3:;save:0:-1:0:;replaceall:136:-1:2:;save:0:-1:0:"},
  };
  for (const auto& [fixture, line] : cases) {
    std::vector<zsEditStep> steps;
    std::string error;
    ASSERT_TRUE(zParseSteps(line, steps, error)) << error;
    EXPECT_EQ(RunSteps(fixture, steps, "replaceall"), "") << line;
  }
}

// File > Import of each file an outside tool wrote (native XML, CEDICT, CSV, a workbook) into
// each starting file, then Save and reopen: the file holds what memory holds.
TEST(EditSequenceFixed, EachImportedFileSavesAndReopensWhole) {
  for (zeEditFixture fixture : {zeEditFixture::Sample, zeEditFixture::Generated})
    for (const char* line : {"import:0:-1:0:", "import:0:-1:1:", "import:0:-1:2:", "import:0:-1:3:"}) {
      std::vector<zsEditStep> steps;
      std::string error;
      ASSERT_TRUE(zParseSteps(line, steps, error)) << error;
      EXPECT_EQ(RunSteps(fixture, steps, "import"), "") << zEditFixtureName(fixture) << ": " << line;
    }
}

// A CSV row whose rescued value adds an attribute to the entry element, then a save: every entry
// must read back (rows coded before the structure changed used to be left as they were, and the
// entries of those rows were lost on reopening).
TEST(EditSequenceFixed, AStructureChangeRewritesEveryEntryOnSave) {
  std::vector<zsEditStep> steps;
  std::string error;
  ASSERT_TRUE(zParseSteps("csvrow:0:-1:751:jeratetaji;save:0:-1:0:", steps, error)) << error;
  EXPECT_EQ(RunSteps(zeEditFixture::Generated, steps, "fixed"), "");
}

// Two entries of one headword both numbered 0 (the group is held by another user, so the one
// joining it is not numbered) must come back from Save and reopen in the order they had.
TEST(EditSequenceFixed, AnUnnumberedPairInAHeldGroupKeepsItsOrderThroughSaveAndReopen) {
  std::vector<zsEditStep> steps;
  std::string error;
  ASSERT_TRUE(zParseSteps("refuse:871:-1:0:;rename:13:-1:0:and;save:0:-1:0:", steps, error)) << error;
  EXPECT_EQ(RunSteps(zeEditFixture::Sample, steps, "fixed"), "");
}

// Drags in the tree: a translation's text dropped onto another's (one text afterwards, also in
// the file read back), a referenced sense dragged into the entry that refers to it (the reference
// names the sense's new entry), a text dragged out of the translation onto its sense's example.
TEST(EditSequenceFixed, DragsInTheTreeJoinTextsAndTakeReferencesAlong) {
  for (const char* line : {"drag:6:0:12:0;save:0:-1:0:", "drag:14:-1:4:;save:0:-1:0:",
                           "drag:14:-1:5:;drag:6:0:7:;save:0:-1:0:"}) {
    std::vector<zsEditStep> steps;
    std::string error;
    ASSERT_TRUE(zParseSteps(line, steps, error)) << error;
    EXPECT_EQ(RunSteps(zeEditFixture::Sample, steps, "fixed"), "") << line;
  }
}

// Random runs that reached that order difference.
TEST(EditSequenceFixed, SeedsThatReachedTheHeldGroupOrder) {
  for (unsigned seed : {5140u, 7058u, 8001u, 7041u})
    for (zeEditFixture fixture : {zeEditFixture::Sample, zeEditFixture::Generated})
      EXPECT_EQ(RunSeed(fixture, seed, 80), "");
}

// Sequences of the section commands that reached faults: "Parse now" over the whole section
// with its question answered No (the section was wiped); Replace of an "e" in a headword (the
// renumbered homonym was not marked); parser actions inside a demoted sub-entry after a save (the
// top-level entry was not marked); a parse that empties a headword (the section stayed unsorted).
TEST(EditSequenceFixed, SectionCommandSequences) {
  const std::pair<zeEditFixture, const char*> cases[] = {
      {zeEditFixture::Sample, "parsenow:1289:-1:9:;save:0:-1:0:"},
      {zeEditFixture::Sample, "findreplace:950:-1:4:;save:0:-1:0:"},
      {zeEditFixture::Generated, "demote:271:-1:0:;save:0:-1:0:;parser:267:-1:0:;save:0:-1:0:"},
      // "Parse entry now" that leaves the headword empty: the entry stayed where its old headword was.
      {zeEditFixture::Sample, "parsenow:1067:-1:0:"},
      {zeEditFixture::Generated, "parsenow:246:-1:0:"},
      // Its cleared attributes read back from the file as their defaults, not empty as in memory.
      {zeEditFixture::Generated, "parsenow:267:-1:0:;save:0:-1:0:"},
  };
  for (const auto& [fixture, line] : cases) {
    std::vector<zsEditStep> steps;
    std::string error;
    ASSERT_TRUE(zParseSteps(line, steps, error)) << error;
    EXPECT_EQ(RunSteps(fixture, steps, "fixed"), "") << line;
  }
}

// The F5 panel's node actions: moving or deleting a numbered sense left the other senses' numbers
// as they were (a reopened file numbers them afresh); a deletion or unwrapping inside a sub-entry
// marked only the sub-entry, so the change was lost on Save.
TEST(EditSequenceFixed, NodeActionsRenumberAndMarkTheEntryThatIsSaved) {
  const std::pair<zeEditFixture, const char*> cases[] = {
      {zeEditFixture::Sample, "nodeaction:491:-1:7:;save:0:-1:0:"},
      {zeEditFixture::Sample, "nodeaction:491:-1:0:;save:0:-1:0:"},
      {zeEditFixture::Generated, "nodeaction:172:-1:0:"},
      {zeEditFixture::Generated, "nodeaction:167:-1:1:"},
  };
  for (const auto& [fixture, line] : cases) {
    std::vector<zsEditStep> steps;
    std::string error;
    ASSERT_TRUE(zParseSteps(line, steps, error)) << error;
    EXPECT_EQ(RunSteps(fixture, steps, "fixed"), "") << line;
  }
}

// Random runs that reached them, and a move into a section with the entry's homonyms (the groups
// were not numbered).
TEST(EditSequenceFixed, SeedsThatReachedTheSectionCommandFaults) {
  const std::pair<zeEditFixture, unsigned> seeds[] = {{zeEditFixture::Sample, 100},
                                                      {zeEditFixture::Sample, 117},
                                                      {zeEditFixture::Generated, 102},
                                                      {zeEditFixture::Generated, 138},
                                                      {zeEditFixture::Generated, 167}};
  for (const auto& [fixture, seed] : seeds) EXPECT_EQ(RunSeed(fixture, seed, 80), "");
}

// The tagged entries moved into another entry as sub-entries: "bank" 2 into "bird" left "bank" 1
// alone with its number; "bank" 1 copied leaves the group as it was; both moved empty it.
TEST(EditSequenceFixed, TaggedEntriesPastedAsSubentriesRenumberTheGroupsTheyLeave) {
  const std::pair<zeEditFixture, const char*> cases[] = {
      {zeEditFixture::Sample, "tag:767:-1:0:;pastesub:180:-1:0:;save:0:-1:0:"},
      {zeEditFixture::Sample, "tag:756:-1:0:;pastesub:180:-1:1:;save:0:-1:0:"},
      {zeEditFixture::Sample, "tag:756:-1:0:;tag:767:-1:0:;pastesub:180:-1:0:;save:0:-1:0:"},
      // Cancelled half-way: the first of the two moved (its group renumbered), the second untouched.
      {zeEditFixture::Sample, "tag:756:-1:0:;tag:767:-1:0:;pastesub:180:-1:2:;save:0:-1:0:"},
      {zeEditFixture::Sample, "tag:756:-1:0:;tag:767:-1:0:;pastesub:180:-1:3:;save:0:-1:0:"},
  };
  for (const auto& [fixture, line] : cases) {
    std::vector<zsEditStep> steps;
    std::string error;
    ASSERT_TRUE(zParseSteps(line, steps, error)) << error;
    EXPECT_EQ(RunSteps(fixture, steps, "fixed"), "") << line;
  }
}

// Find and Replace over the entries a native XML import brought, whose fixed "Status" value they
// hold: the value changed in memory ("draft" to "drfat", "draaft") and the file kept "draft".
TEST(EditSequenceFixed, FindAndReplaceLeavesFixedValuesAsTheFileKeepsThem) {
  for (const char* line : {"import:0:-1:0:;findreplace:1458:-1:1:;save:0:-1:0:",
                           "import:0:-1:0:;findreplace:1458:-1:2:;save:0:-1:0:"}) {
    std::vector<zsEditStep> steps;
    std::string error;
    ASSERT_TRUE(zParseSteps(line, steps, error)) << error;
    EXPECT_EQ(RunSteps(zeEditFixture::Generated, steps, "fixed"), "") << line;
  }
}

// The random runs that reached it.
TEST(EditSequenceFixed, SeedsThatReachedTheFixedValueReplace) {
  for (unsigned seed : {1087u, 1164u}) EXPECT_EQ(RunSeed(zeEditFixture::Generated, seed, 60, true), "");
}

// Parser-match actions that merge a sense into the one before it, in entries whose senses are
// numbered automatically (a native XML import brings the numbering): the senses after it kept
// their numbers in memory, and the file numbered them afresh.
TEST(EditSequenceFixed, ParserActionsNumberTheSensesAsTheFileDoes) {
  std::vector<zsEditStep> steps;
  std::string error;
  ASSERT_TRUE(zParseSteps("import:0:-1:0:;parser:834:-1:1:;save:0:-1:0:", steps, error)) << error;
  EXPECT_EQ(RunSteps(zeEditFixture::Generated, steps, "fixed"), "");
  EXPECT_EQ(RunSeed(zeEditFixture::Generated, 5200, 60, true), "") << "the random run that reached it";
}

// "write" demoted to a sub-entry of itself, then its sense (named by "speak" through "write")
// deleted: the reference in "speak" was left naming a sense that is gone.
TEST(EditSequenceFixed, DeletingASenseOfADemotedEntryCleansTheReferencesToIt) {
  std::vector<zsEditStep> steps;
  std::string error;
  ASSERT_TRUE(zParseSteps("demote:384:-1:0:;delete:384:-1:0:;save:0:-1:0:", steps, error)) << error;
  EXPECT_EQ(RunSteps(zeEditFixture::Sample, steps, "fixed"), "");
  EXPECT_EQ(RunSeed(zeEditFixture::Sample, 12183, 60, true), "") << "the random run that reached it";
}

// "apple"'s references node 1298 names only sense 14 of entry 13: each way of taking that
// reference takes the node too (the check after each step says so), and the file saved after it
// reads back equal. Removing the sense row alone leaves the entry's own reference, and the node.
TEST(EditSequenceFixed, AReferencesNodeGoesWithItsLastReference) {
  const char* const cases[] = {
      "delete:14:-1:0:;save:0:-1:0:",
      "deletethis:14:-1:0:;save:0:-1:0:",
      "replace:14:-1:7:;save:0:-1:0:",
      "xrefremove:1298:-1:0:;save:0:-1:0:",
      "xrefremove:1298:-1:1:;save:0:-1:0:",
  };
  for (const char* line : cases) {
    std::vector<zsEditStep> steps;
    std::string error;
    ASSERT_TRUE(zParseSteps(line, steps, error)) << error;
    EXPECT_EQ(RunSteps(zeEditFixture::Sample, steps, "fixed"), "") << line;
  }
}

// Dictionary > Full reversal between edits, each word limit, with and without incomplete marks,
// run whole and cancelled half-way, then again: saved and reopened whole each time.
TEST(EditSequenceFixed, FullReversalsBetweenEditsSaveAndReopenWhole) {
  const std::pair<zeEditFixture, const char*> cases[] = {
      {zeEditFixture::Sample, "fullreversal:14:-1:3:;save:0:-1:0:;fullreversal:14:-1:3:;save:0:-1:0:"},
      {zeEditFixture::Sample, "fullreversal:14:-1:9:;save:0:-1:0:;fullreversal:14:-1:7:;save:0:-1:0:"},
      {zeEditFixture::Generated, "fullreversal:20:-1:1:;save:0:-1:0:;rename:20:-1:0:zebra;fullreversal:20:-1:15:;save:0:-1:0:"},
  };
  for (const auto& [fixture, line] : cases) {
    std::vector<zsEditStep> steps;
    std::string error;
    ASSERT_TRUE(zParseSteps(line, steps, error)) << error;
    EXPECT_EQ(RunSteps(fixture, steps, "fixed"), "") << line;
  }
}

// The tree's "merge with previous / next" on a sense another entry refers to (in the entries a
// native XML import brought): the references were left naming the deleted sense.
TEST(EditSequenceFixed, MergingAReferredSenseKeepsTheReferencesWhole) {
  for (const char* line : {"import:0:-1:0:;mergeprev:1035:-1:0:;save:0:-1:0:",
                           "new:600:-1:0:Haus12;import:0:-1:0:;mergenext:1445:-1:0:;save:0:-1:0:"}) {
    std::vector<zsEditStep> steps;
    std::string error;
    ASSERT_TRUE(zParseSteps(line, steps, error)) << error;
    EXPECT_EQ(RunSteps(zeEditFixture::Generated, steps, "fixed"), "") << line;
  }
  EXPECT_EQ(RunSeed(zeEditFixture::Generated, 40029, 60, true), "");
  EXPECT_EQ(RunSeed(zeEditFixture::Generated, 50007, 150, true), "");
}

class EditSequenceFault : public ::testing::TestWithParam<size_t> {};

TEST_P(EditSequenceFault, SequenceThatReachedTheFaultPasses) {
  const SFaultCase& c = kFaultCases[GetParam()];
  if (zIsKnownOpen(c.sKnownOpen)) GTEST_SKIP() << c.sKnownOpen << " is listed as open in knownopen.h";
  std::vector<zsEditStep> steps;
  std::string error;
  ASSERT_TRUE(zParseSteps(c.sSteps, steps, error)) << error;
  EXPECT_EQ(RunSteps(c.eFixture, steps, "fault"), "") << c.sKnownOpen << ": " << c.sSteps;
}

INSTANTIATE_TEST_SUITE_P(KnownOpen, EditSequenceFault, ::testing::Range<size_t>(0, std::size(kFaultCases)),
                         [](const auto& info) {
                           std::string name = kFaultCases[info.param].sKnownOpen;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name + "_" + std::to_string(info.param);
                         });

TEST(EditSequenceSteps, ReadBackAsWritten) {
  std::vector<zsEditStep> steps(3);
  steps[0] = {"refuse", 12, -1, 0, L""};
  steps[1] = {"rename", 40, -1, 0, L"a:b;c%d\u03b4\n"};
  steps[2] = {"type", 7, 2, 4, L""};
  std::vector<zsEditStep> back;
  std::string error;
  ASSERT_TRUE(zParseSteps(zFormatSteps(steps), back, error)) << error;
  ASSERT_EQ(back.size(), steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(back[i].sKind, steps[i].sKind);
    EXPECT_EQ(back[i].nID, steps[i].nID);
    EXPECT_EQ(back[i].nChild, steps[i].nChild);
    EXPECT_EQ(back[i].nArg, steps[i].nArg);
    EXPECT_EQ(back[i].sText, steps[i].sText);
  }
  EXPECT_FALSE(zParseSteps("fly:1:-1:0:", back, error));
  EXPECT_FALSE(zParseSteps("cut:x:-1:0:", back, error));
  EXPECT_FALSE(zParseSteps("cut:1:-1", back, error));
}

}  // namespace
