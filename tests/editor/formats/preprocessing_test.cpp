// Pre-processing of input files: which files, what is written, and what stays when a file fails
// or the user cancels. The output of simple rules is compared with perl's of the same rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <fstream>
#include <vector>

#include <unistd.h>

#include "editor/formats/preprocessing.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/utf.h"
#include "tests/editor/formats/importerfixture.h"

namespace fs = std::filesystem;

namespace {

// Keeps the order of the paths, so the tests can check sorting as well as selection. For a path
// without a slash, rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
std::vector<std::string> Names(const std::vector<std::wstring>& paths) {
  std::vector<std::string> out;
  for (const std::wstring& p : paths) {
    const std::string u = zToUTF8(p);
    out.push_back(u.substr(u.rfind('/') + 1));
  }
  return out;
}

// Cancels at the given Update call (1-based); every call is let through.
class CancellingProgress : public zcProgress {
public:
  explicit CancellingProgress(int cancelAt) : m_nCancelAt(cancelAt) {}
  void Init(const std::wstring& title, const std::wstring&, int max, int flags) override {
    sTitle = title;
    nMax = max;
    nFlags = flags;
  }
  // Returns false, the sign to cancel, at the chosen call alone. With 3 the answers are true,
  // true, false and then true again, so a run that overlooked the one false would go on and write
  // more files.
  bool Update(int, const std::wstring&) override { return ++nUpdates != m_nCancelAt; }
  bool ShouldUpdate() override { return true; }
  std::wstring sTitle;
  int nMax = 0, nFlags = 0, nUpdates = 0;

private:
  int m_nCancelAt;
};

TEST(Preprocessing, InputFilesLeaveOutResultsAndSortByUTF16Units) {
  ScratchFolder dir;
  // U+FF5E sorts after U+1F600 in UTF-16 units (surrogates 0xD83D...) but before it by code point.
  for (const char* name : {"b.txt", "a.txt", "B.txt", "a.txt.preprocessed", "c.PREPROCESSED", "\xEF\xBD\x9E.txt",
                           "\xF0\x9F\x98\x80.txt"})
    dir.Write(name, "x");
  fs::create_directory(dir.path / "sub.txt");  // folders are not input
  // Capital B (0x42) sorts before a (0x61). "c.PREPROCESSED" stays an input file because the
  // suffix is compared with its case. The emoji starts with the unit 0xD83D, which is below
  // 0xFF5E, so it comes before the full-width tilde.
  EXPECT_EQ(Names(zImporterInputFiles(dir.Pattern(), false)),
            (std::vector<std::string>{"B.txt", "a.txt", "b.txt", "c.PREPROCESSED", "\xF0\x9F\x98\x80.txt",
                                      "\xEF\xBD\x9E.txt"}));
  // With true the selection is reversed and the earlier results are listed, as segmentation needs
  // them.
  EXPECT_EQ(Names(zImporterInputFiles(dir.Pattern(), true)), (std::vector<std::string>{"a.txt.preprocessed"}));
  EXPECT_EQ(Names(zImporterInputFiles(dir.path.wstring() + L"/*.txt", false)),
            (std::vector<std::string>{"B.txt", "a.txt", "b.txt", "\xF0\x9F\x98\x80.txt", "\xEF\xBD\x9E.txt"}));
  EXPECT_TRUE(zImporterInputFiles(L"", false).empty());
  // A folder that doesn't exist gives an empty list, not an exception.
  EXPECT_TRUE(zImporterInputFiles(dir.path.wstring() + L"/missing/*.*", false).empty());
}

TEST(Preprocessing, SameOutputAsPerlWithTheSameRules) {
  ScratchFolder dir;
  const std::string input =
      "The colour of the sea, the color of the sky.\n"
      "mail: anna@example  bob@host\n"
      "Prices 12 and 345 \xE2\x82\xAC, caf\xC3\xA9 cr\xC3\xA8me\tbr\xC3\xBBl\xC3\xA9" "e.\n"
      "the end\n";
  dir.Write("in.txt", input);
  // Each pair is used by both engines, so it has to mean the same in both. A slash in a pattern or
  // replacement would also end the perl expression too early.
  const std::vector<std::pair<std::string, std::string>> rules = {
      {"colou?r", "hue"}, {"(\\w+)@(\\w+)", "$2 at $1"}, {"\\d+", "#"}, {"[ \\t]+", " "},
      {"\\bthe\\b", "THE"}, {"(caf)\xC3\xA9", "$1e"}, {"\\.$", "!"},
  };
  std::string ruleText, perlRules;
  for (auto& r : rules) {
    ruleText += r.first + "->" + r.second + "\n";
    // The g flag replaces all matches, and m lets $ match at line ends, which the last rule needs:
    // "sky." at the end of the first line becomes "sky!".
    perlRules += "s/" + r.first + "/" + r.second + "/gm; ";
  }
  RecordingDialogue dialogue;
  dialogue.answers = {true};
  const zsPreprocessResult result =
      zRunPreprocessing(zFromUTF8(ruleText), dir.Pattern(),
                        dialogue, nullptr);
  ASSERT_EQ(result.aWritten.size(), 1u);
  EXPECT_TRUE(dialogue.aTold.empty());
  // The script and perl's output go into the same folder, so they are created after the run;
  // before it, the folder pattern would pick them up as input.
  const std::string script = (dir.path / "rules.pl").string();
  {
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before perl reads it.
    std::ofstream(script) << perlRules;
  }
  const std::string perlOut = (dir.path / "perl.out").string();
  // With -0 the records end at NUL bytes, and as the input has none, perl sees the whole file at
  // once. The -C and utf8 switches make it treat data and rules as characters, not bytes. The
  // shell does not expand the result of cat again, so $1 reaches perl unchanged.
  const std::string cmd = "perl -CSD -Mutf8 -0pe \"$(cat '" + script + "')\" '" + (dir.path / "in.txt").string() +
                          "' > '" + perlOut + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::string ours = dir.Read("in.txt.preprocessed");
  EXPECT_EQ(ours, dir.Read("perl.out"));
  // Guards against both sides agreeing merely because no rule did anything.
  EXPECT_NE(ours, input);
}

TEST(Preprocessing, UTF16InputWithAMarkGivesUTF8WithoutOne) {
  ScratchFolder dir;
  const std::string text = "na\xC3\xAFve \xE2\x86\x92 \xF0\x9F\x98\x80 word\n";
  dir.Write("u8.txt", text);
  // The result gets a .dat name, and the UTF-8 source is removed below, which leaves the UTF-16
  // file as the sole input.
  const std::string cmd = "iconv -f UTF-8 -t UTF-16 '" + (dir.path / "u8.txt").string() + "' > '" +
                          (dir.path / "u16.dat").string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  fs::remove(dir.path / "u8.txt");
  // The bytes FF FE mean little-endian order. If iconv wrote no mark, the test would no longer
  // cover what its name says.
  ASSERT_EQ(dir.Read("u16.dat").substr(0, 2), "\xFF\xFE") << "iconv writes a byte-order mark";
  RecordingDialogue dialogue;
  dialogue.answers = {true};
  zRunPreprocessing(L"word->WORD", dir.Pattern(), dialogue, nullptr);
  EXPECT_EQ(dir.Read("u16.dat.preprocessed"), "na\xC3\xAFve \xE2\x86\x92 \xF0\x9F\x98\x80 WORD\n");
}

TEST(Preprocessing, EmptyRulesRewriteEveryFileAsUTF8) {
  ScratchFolder dir;
  dir.Write("bom.txt", "\xEF\xBB\xBFwith mark");
  dir.Write("latin1.txt", "caf\xE9");
  RecordingDialogue dialogue;
  dialogue.answers = {true};
  // Without rules the files are still converted: the mark EF BB BF is dropped, and the lone byte
  // E9, which is not valid UTF-8, is read as Latin-1 and written as C3 A9.
  const zsPreprocessResult r = zRunPreprocessing(L"", dir.Pattern(), dialogue, nullptr);
  EXPECT_EQ(r.aWritten.size(), 2u);
  EXPECT_EQ(dir.Read("bom.txt.preprocessed"), "with mark");
  EXPECT_EQ(dir.Read("latin1.txt.preprocessed"), "caf\xC3\xA9");
}

TEST(Preprocessing, AsksWithFolderAndCountAndDecliningWritesNothing) {
  ScratchFolder dir;
  dir.Write("a.txt", "a");
  dir.Write("b.txt", "b");
  RecordingDialogue dialogue;  // answers No
  const zsPreprocessResult r = zRunPreprocessing(L"a->b", dir.Pattern(), dialogue, nullptr);
  ASSERT_EQ(dialogue.aAsked.size(), 1u);
  EXPECT_NE(dialogue.aAsked[0].find(L"2 files"), std::wstring::npos) << dialogue.aAsked[0];
  EXPECT_NE(dialogue.aAsked[0].find(dir.path.wstring()), std::wstring::npos) << dialogue.aAsked[0];
  EXPECT_TRUE(r.aWritten.empty());
  EXPECT_FALSE(dir.Exists("a.txt.preprocessed"));
}

TEST(Preprocessing, ABadRuleListTouchesNoFile) {
  ScratchFolder dir;
  dir.Write("a.txt", "a");
  for (const wchar_t* rules : {L"a->b\nno arrow", L"(->x"}) {
    RecordingDialogue dialogue;
    // Yes is ready, so a missing output file can't be explained by a declined question. The rules
    // are read before the user is asked.
    dialogue.answers = {true};
    zRunPreprocessing(rules, dir.Pattern(), dialogue, nullptr);
    EXPECT_TRUE(dialogue.aAsked.empty());
    ASSERT_EQ(dialogue.aTold.size(), 1u);
    EXPECT_FALSE(dir.Exists("a.txt.preprocessed"));
  }
}

TEST(Preprocessing, NoFilesFoundShowsNothing) {
  ScratchFolder dir;
  RecordingDialogue dialogue;
  const zsPreprocessResult r = zRunPreprocessing(L"a->b", dir.Pattern(), dialogue, nullptr);
  // Tells this quiet result apart from a rule list that could not be read.
  EXPECT_TRUE(r.bRulesRead);
  EXPECT_TRUE(dialogue.aAsked.empty());
  EXPECT_TRUE(dialogue.aTold.empty());
}

TEST(Preprocessing, AnUnreadableFileKeepsItsOldOutputAndIsNamed) {
  ScratchFolder dir;
  dir.Write("a.txt", "new a");
  dir.Write("b.txt.preprocessed", "old b");
  // Removing the permissions has no effect on root, so that user needs a file that opens but can't
  // be read.
  if (::geteuid() == 0) {
    // Root reads every file it may open: a plain file whose read fails instead.
    fs::create_symlink("/proc/self/mem", dir.path / "b.txt");
  } else {
    dir.Write("b.txt", "new b");
    fs::permissions(dir.path / "b.txt", fs::perms::none);
  }
  RecordingDialogue dialogue;
  dialogue.answers = {true};
  const zsPreprocessResult r = zRunPreprocessing(L"new->NEW", dir.Pattern(), dialogue, nullptr);
  // One failing file does not stop the others.
  EXPECT_EQ(dir.Read("a.txt.preprocessed"), "NEW a");
  // The old result survives, so an output must not be emptied or replaced before its input has
  // been read.
  EXPECT_EQ(dir.Read("b.txt.preprocessed"), "old b");
  ASSERT_EQ(r.aFailed.size(), 1u);
  ASSERT_EQ(dialogue.aTold.size(), 1u);
  EXPECT_NE(dialogue.aTold[0].find(L"b.txt"), std::wstring::npos);
}

TEST(Preprocessing, CancelKeepsEarlierOutputsAndWritesNoMore) {
  ScratchFolder dir;
  for (const char* name : {"1.txt", "2.txt", "3.txt"}) {
    dir.Write(name, "x");
    dir.Write(std::string(name) + ".preprocessed", "old");
  }
  RecordingDialogue dialogue;
  dialogue.answers = {true};
  // Two rules per file: the third update is the first rule of the second file.
  CancellingProgress progress(3);
  // Three files with two rules each give a maximum of 6. Updates 1 and 2 belong to "1.txt", where
  // x becomes y and then z. Update 3 cancels in "2.txt" before its result is written, so that file
  // and "3.txt" keep "old".
  const zsPreprocessResult r = zRunPreprocessing(L"x->y\ny->z", dir.Pattern(), dialogue, &progress);
  EXPECT_EQ(progress.sTitle, L"Preprocessing");
  EXPECT_EQ(progress.nMax, 6);
  EXPECT_EQ(progress.nFlags, 0xEF);
  EXPECT_TRUE(r.bCancelled);
  EXPECT_EQ(dir.Read("1.txt.preprocessed"), "z");
  EXPECT_EQ(dir.Read("2.txt.preprocessed"), "old");
  EXPECT_EQ(dir.Read("3.txt.preprocessed"), "old");
  EXPECT_EQ(r.aWritten.size(), 1u);
}

}  // namespace
