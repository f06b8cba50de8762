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

#include <cstdlib>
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
