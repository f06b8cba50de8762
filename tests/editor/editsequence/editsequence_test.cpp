// Random sequences of the editor's edit commands on the sample and on a generated dictionary,
// each checked after every step (editsequence.h), and the sequences that reached the faults
// listed in knownopen.h, replayed.
//
// Options (environment):
//   ZD_EDITSEQ_SEED=n        the first sequence's seed (default 1; sequence k uses n + k)
//   ZD_EDITSEQ_SEQUENCES=n   sequences per fixture (default 6)
//   ZD_EDITSEQ_STEPS=n       steps per sequence (default 40)
//   ZD_EDITSEQ_ENABLE=a,b    shapes of knownopen.h to make anyway ("all": every one)
//   ZD_EDITSEQ_REPLAY="..."  runs this step list (as a failure prints it) in the Replay test,
//   ZD_EDITSEQ_FIXTURE=...   on "sample" (default) or "generated"
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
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

class EditSequence : public ::testing::TestWithParam<zeEditFixture> {};

TEST_P(EditSequence, RandomSequencesKeepTheDocumentConsistent) {
  const zeEditFixture fixture = GetParam();
  const int first = EnvInt("ZD_EDITSEQ_SEED", 1);
  const int sequences = EnvInt("ZD_EDITSEQ_SEQUENCES", 6);
  const int length = EnvInt("ZD_EDITSEQ_STEPS", 40);
  for (int k = 0; k < sequences; ++k) {
    const unsigned seed = static_cast<unsigned>(first + k);
    std::mt19937 random(seed);
    SFolder folder(std::string(zEditFixtureName(fixture)) + "-" + std::to_string(seed));
    zcEditSequence seq(fixture, folder.path);
    ASSERT_EQ(seq.GetOpenError(), L"");
    std::string failure;
    ASSERT_TRUE(seq.Check(failure)) << "the fixture itself fails the checks: " << failure;
    std::vector<zsEditStep> steps = seq.RandomRefusals(random);
    for (const zsEditStep& s : steps) ASSERT_TRUE(seq.Run(s, failure)) << failure;
    bool ok = true;
    for (int i = 0; i < length && ok; ++i) {
      steps.push_back(seq.RandomStep(random));
      ok = seq.Run(steps.back(), failure);
    }
    if (!ok) {
      ADD_FAILURE() << "fixture " << zEditFixtureName(fixture) << ", seed " << seed << ", step " << steps.size()
                    << ": " << failure << "\nReplay with:\n  ZD_EDITSEQ_FIXTURE=" << zEditFixtureName(fixture)
                    << " ZD_EDITSEQ_REPLAY='" << zFormatSteps(steps)
                    << "' tests/test_editor_editsequence --gtest_filter='*Replay*'\n"
                    << "or: ZD_EDITSEQ_SEED=" << seed << " ZD_EDITSEQ_SEQUENCES=1 ZD_EDITSEQ_STEPS=" << length;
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
    // "bank" 1: a second text under the first translation, cut, pasted onto the translation "edorva".
    {"paste-cut-text", zeEditFixture::Sample, "addtext:758:-1:0:;cut:758:1:0:;paste:764:-1:0:"},
    {"replace-with", zeEditFixture::Sample, "replace:758:-1:7:"},
    {"replace-referenced-sense", zeEditFixture::Sample, "replace:122:-1:7:"},
    // "bank" 2 is held by another user; "bank" 1 merges with it.
    {"merge", zeEditFixture::Sample, "refuse:767:-1:0:;mergenext:756:-1:0:"},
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
    // A rename out of a group another user holds: the group the entry joins is numbered.
    {"rename-held-homonym", zeEditFixture::Generated, "refuse:140:-1:0:;rename:136:-1:0:da;save:0:-1:0:"},
};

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
