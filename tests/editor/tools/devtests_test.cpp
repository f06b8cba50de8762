// The developer test commands: the bulk and before/after output names, the option
// combinations, the string unit tests with their report, the word-count lines, and the bulk
// export of a document with two style sets (names, overwriting, text equal to a direct export).
#include "editor/tools/devtests.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "../shell/sampledoc_fixture.h"
#include "Shared/editing/editgate.h"
#include "quendle/export/textexport.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/dtd.h"
#include "quendle/model/styles.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace
{
// Reads in binary mode so that comparisons see the exact bytes, line breaks included. A file that
// cannot be opened gives an empty string, not an error, so two absent files would compare equal;
// the text comparison over two style sets therefore asserts that its file exists first.
std::string ReadAll(const std::wstring& path)
{
    std::ifstream in(zToUTF8(path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(BulkExportNames, LettersFollowTheBitsInTheirOwnOrder)
{
    // One row per single bit, then all seven and a pair. The place of a letter is not the place of
    // its bit: 8 changes the first letter, 1 the "-" after it, 2 the "d". 65 is 64 + 1, so the "~"
    // and the last letter change together: u~dnexA.
    struct Case
    {
        unsigned combination;
        const wchar_t* letters;
    } cases[] = {
        {0, L"u-dnexa"},   {1, L"u~dnexa"},   {2, L"u-Dnexa"},   {4, L"u-dNexa"},   {8, L"U-dnexa"},
        {16, L"u-dnExa"},  {32, L"u-dneXa"},  {64, L"u-dnexA"},  {127, L"U~DNEXA"}, {65, L"u~dnexA"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zBulkExportLetters(c.combination), c.letters) << c.combination;
    // The letters name the fields they set.
    const SExportOptions all = zBulkExportOptions(127), none = zBulkExportOptions(0), user = zBulkExportOptions(8);
    EXPECT_TRUE(all.bExpandTildes && all.bTimestamps && all.bNotes && all.bUsernames && all.bEntities &&
                all.bNoTransforms && all.bShowAll);
    // With no bit set, all seven fields must be off, so none of them may be on by default.
    EXPECT_FALSE(none.bExpandTildes || none.bTimestamps || none.bNotes || none.bUsernames || none.bEntities ||
                 none.bNoTransforms || none.bShowAll);
    // Bit 8 is tested by itself because its letter comes first while its value is in the middle; a
    // mapping that went by letter position would set another field here.
    EXPECT_TRUE(user.bUsernames && !user.bExpandTildes && !user.bShowAll);
}

TEST(BulkExportNames, TheMaskDecidesTheDistinctCombinations)
{
    // The result lists the subsets of the mask's bits in ascending order. 0 has the single subset
    // 0; 65 has two bits and so four subsets: 0, 1, 64 and 65.
    EXPECT_EQ(zBulkExportCombinations(0), std::vector<unsigned>{0});
    EXPECT_EQ(zBulkExportCombinations(65), (std::vector<unsigned>{0, 1, 64, 65}));
    // Bits above the seventh select nothing. A mask of 31 set bits still gives 2^7 = 128
    // combinations, the last being 127, and not one file per subset of all 31 bits.
    EXPECT_EQ(zBulkExportCombinations(0x7fffffff).size(), 128u);
    EXPECT_EQ(zBulkExportCombinations(0x7fffffff).back(), 127u);
}

TEST(BulkExportNames, StemsCarryTheStyleSetOnlyWithTwoOrMore)
{
    struct Case
    {
        // `set` counts from 0, but the number in the name counts from 1. The combination appears
        // twice, as eight lower-case hex digits and as letters: set 1 of 2 with 65 gives "(2)",
        // then 00000041, then u~dnexA.
        unsigned set, sets, combination;
        const wchar_t* stem;
    } cases[] = {
        {0, 1, 0, L"/o/d.zddict__#00000000#_u-dnexa"},
        {0, 2, 0, L"/o/d.zddict_(1)_#00000000#_u-dnexa"},
        {1, 2, 65, L"/o/d.zddict_(2)_#00000041#_u~dnexA"},
        {0, 1, 127, L"/o/d.zddict__#0000007f#_U~DNEXA"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zBulkExportStem(L"/o/", L"d.zddict", c.set, c.sets, c.combination), c.stem);
    // Text and HTML names are built on a stem, so they differ per style set and combination, and
    // HTML also per section. The Lua name is built on the dictionary's name alone, which makes it
    // one file per input.
    EXPECT_EQ(zBulkTextPath(L"/o/s"), L"/o/s.txt");
    EXPECT_EQ(zBulkHTMLPath(L"/o/s", 2), L"/o/s_2.html");
    EXPECT_EQ(zBulkLuaPath(L"/o/", L"d.zddict"), L"/o/d.zddict.lua");
    // The before/after names keep the same rule for a single style set, but the number follows the
    // file name directly and no combination is given.
    EXPECT_EQ(zBeforeAfterTextPath(L"/a/", L"d.zddict", 0, 1), L"/a/d.zddict.txt");
    EXPECT_EQ(zBeforeAfterTextPath(L"/a/", L"d.zddict", 1, 2), L"/a/d.zddict(2).txt");
}

TEST(BulkExportNames, RelativeNamesLoseTheFolderAndBecomeOneComponent)
{
    // When the folder is a prefix it is cut off and each separator left becomes "_". When it is
    // not, the whole path is flattened, so its leading slash gives a leading "_". "/in" is shorter
    // than "/in/" and counts as lying outside the folder.
    struct Case
    {
        const wchar_t *path, *folder;
        // Decides whether "/IN/" is taken for the folder "/in/". Without it the same path keeps
        // its folder part, as _IN_sub_a.zddict.
        bool ignoreCase;
        const wchar_t* rel;
    } cases[] = {
        {L"/in/a.zddict", L"/in/", true, L"a.zddict"},
        {L"/in/sub/a.zddict", L"/in/", true, L"sub_a.zddict"},
        {L"/IN/sub/a.zddict", L"/in/", true, L"sub_a.zddict"},
        {L"/IN/sub/a.zddict", L"/in/", false, L"_IN_sub_a.zddict"},
        {L"/other/a.zddict", L"/in/", true, L"_other_a.zddict"},
        {L"/in", L"/in/", true, L"_in"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zTestRelativeName(c.path, c.folder, c.ignoreCase), c.rel) << zToUTF8(c.path);
    // The separator is added once at most. An empty path stays empty, since a lone "/" would turn
    // "no folder" into the root folder.
    EXPECT_EQ(zWithTrailingSeparator(L"/x"), L"/x/");
    EXPECT_EQ(zWithTrailingSeparator(L"/x/"), L"/x/");
    EXPECT_EQ(zWithTrailingSeparator(L""), L"");
}

TEST(BulkExportFiles, DictionariesAreCollectedByKindThenName)
{
    zsTempFolder tmp("devtests-collect");
    zEnsureFolderTreeExists(tmp / L"sub");
    // The names are created out of the expected order, one of them in a subfolder. Each file holds
    // just "x", so what is collected here depends on the ending of the name; e.txt and
    // f.zddict.bak must be left out.
    for (const wchar_t* name : {L"b.zterm", L"sub/c.zddict", L"a.zddict", L"d.zddatabase", L"e.txt", L"f.zddict.bak"})
        std::ofstream(zToUTF8(tmp / name)) << "x";
    const std::vector<std::wstring> files = zCollectTestDictionaries(tmp.path);
    // The kind outranks the name: sub/c.zddict comes before b.zterm, although a plain sort by path
    // would put it after. The search also goes into subfolders.
    EXPECT_EQ(files, (std::vector<std::wstring>{tmp / L"a.zddict", tmp / L"sub/c.zddict", tmp / L"b.zterm",
                                                tmp / L"d.zddatabase"}));
    // A folder that does not exist gives an empty list, so callers need no check of their own
    // beforehand.
    EXPECT_TRUE(zCollectTestDictionaries(tmp / L"missing").empty());
}

TEST(StringUnitTests, TheProgramsFunctionsPassEveryCase)
{
    const zsUnitTestRun run = zRunUnitTests(zDefaultUnitTestFunctions());
    // The number of cases is fixed here and again in the totals line below. Adding or removing a
    // case means changing the counts in this test and in the test with faulty functions.
    EXPECT_EQ(run.nPassed, 77);
    EXPECT_EQ(run.nFailed, 0);
    // Stops the test on an empty report, because front() on an empty vector is undefined.
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.front(), L"TESTS:START");
    const auto done = std::find(run.lines.begin(), run.lines.end(), L"TESTS:DONE [TOTAL=77 Passed=77 Failed=0]");
    // Has to stop the test: the loop below runs up to `done`, and the last check reads the line
    // after it.
    ASSERT_NE(done, run.lines.end());
    // Every line before the totals is checked, so a failing case is printed by name and not just
    // seen as a wrong count.
    for (auto it = run.lines.begin(); it != done; ++it)
        EXPECT_FALSE(zStrStartsWithW(*it, L"FAIL")) << zToUTF8(*it);
    // The report names the cases as given, null ones included.
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(),
                        L"PASS: zStrIsTrueHelper(\"oN\") => true, expected true"), run.lines.end());
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(),
                        L"PASS: zStrStartsWithC(\"(null)\",\"(null)\") => false, expected false"), run.lines.end());
    // The word counts follow the totals.
    EXPECT_EQ(*(done + 1), L"WORDCOUNT_TEST: 0 WORD(S) []");
}

TEST(StringUnitTests, AFaultyFunctionIsReportedAsFailed)
{
    // Starts from the program's own functions and swaps two of them, so the other cases must still
    // pass and any failure comes from a swapped one.
    zsUnitTestFunctions f = zDefaultUnitTestFunctions();
    // A prefix test that lets the empty prefix begin every text, and a truth test taking any
    // text beginning with "on".
    f.startsWith = [](const char* t, const char* p) { return t && p && std::string_view(t).substr(0, strlen(p)) == p; };
    // The comparison with "on" is exact; all other texts go on to the real function, so "oN" is
    // still true and just the text "onn" changes its result. The null test comes first because a
    // string view cannot be built from a null pointer.
    f.isTrue = [](const wchar_t* t) { return t && (std::wstring_view(t).substr(0, 2) == L"on" || zStrIsTrueHelper(std::wstring_view(t))); };
    const zsUnitTestRun run = zRunUnitTests(f);
    // One failure for each swapped function: the empty prefix of "Brenlow" and the truth of "onn".
    // The total stays at 77, as 75 + 2, so a failed case does not end the run.
    EXPECT_EQ(run.nFailed, 2);
    EXPECT_EQ(run.nPassed, 75);
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(),
                        L"FAIL: zStrStartsWithC(\"Brenlow\",\"\") => true, expected false"), run.lines.end());
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), L"FAIL: zStrIsTrueHelper(\"onn\") => true, expected false"),
              run.lines.end());
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), L"TESTS:DONE [TOTAL=77 Passed=75 Failed=2]"),
              run.lines.end());
}

TEST(StringUnitTests, PrefixesOfTheEmptyText)
{
    // The empty prefix is accepted for the empty text but refused for "Brenlow", unlike the usual
    // rule that it begins every string. A null on either side gives false.
    EXPECT_TRUE(zStrStartsWithC("", ""));
    EXPECT_FALSE(zStrStartsWithC("Brenlow", ""));
    EXPECT_FALSE(zStrStartsWithC(nullptr, ""));
    EXPECT_FALSE(zStrStartsWithC("", nullptr));
    EXPECT_TRUE(zStrStartsWithC(std::string("abc"), std::string("ab")));
}

TEST(StringUnitTests, WordCountLines)
{
    struct Case
    {
        const wchar_t* text;
        // The first line repeats the text unchanged, outer spaces included, with the number of
        // words. Then comes one line per distinct word in sorted order with its count: "b a b" has
        // 3 words but two lines, a once and b twice. An empty text gives the first line alone.
        std::vector<std::wstring> lines;
    } cases[] = {
        {L"", {L"WORDCOUNT_TEST: 0 WORD(S) []"}},
        {L" a ", {L"WORDCOUNT_TEST: 1 WORD(S) [ a ]", L"    [a,1]"}},
        {L"a b ", {L"WORDCOUNT_TEST: 2 WORD(S) [a b ]", L"    [a,1]", L"    [b,1]"}},
        {L"b a b", {L"WORDCOUNT_TEST: 3 WORD(S) [b a b]", L"    [a,1]", L"    [b,2]"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zWordCountTestLines(c.text), c.lines) << zToUTF8(c.text);
}

// A document with two style sets exported as the bulk test does.
TEST(BulkExportDocument, TwoStyleSetsMaskAndOverwrite)
{
    zsSampleDoc sample(3);
    zcDocument* doc = sample.doc.get();
    // Brings the sample up to two style sets whether it starts with none or with one; the
    // assertion below stops the test if it started with more.
    if (doc->GetNumStyleSets() == 0)
        doc->AddStyleSet(new zcStyles);
    doc->AddStyleSet(new zcStyles);
    ASSERT_EQ(doc->GetNumStyleSets(), 2u);
    zsTempFolder tmp("devtests-bulk");
    zsBulkExportSettings s;
    // Written in another case than the "/in/" of the document's path. The files are still expected
    // under "d.zddict", so the run has to strip the folder without regard to case.
    s.sInFolder = L"/IN/";
    s.sOutFolder = zWithTrailingSeparator(tmp.path);
    // Two bits, so four combinations per style set: 0, 1, 64 and 65.
    s.nMask = 65;
    int calls = 0;
    std::vector<int> positions;
    // The 2 is the document's index in the run and shifts the progress positions. The callback
    // records each position and returns true every time, so it does not cancel.
    const zsBulkExportDocResult first = zBulkExportDocument(
        doc, L"/in/d.zddict", 2, s, [&](int pos, const std::wstring&) { positions.push_back(pos); return ++calls > 0; },
        nullptr);
    const int sections = doc->GetNumSections();
    // Two style sets times four combinations, each with one text file and one HTML file per
    // section.
    EXPECT_EQ(first.nWritten, 2 * 4 * (1 + sections));
    EXPECT_EQ(first.nFailed, 0);
    // The run leaves the document on its second style set, so code that goes on using the document
    // has to select the one it needs.
    EXPECT_EQ(doc->GetCurrentStyleSet(), 1);
    ASSERT_FALSE(positions.empty());
    // Each document takes 128 positions, one per possible combination: index 2 starts at 2 * 128 =
    // 256, and the last combination, 65, is reported at 256 + 65 = 321.
    EXPECT_EQ(positions.front(), 256);
    EXPECT_EQ(positions.back(), 256 + 65);
    for (unsigned set : {0u, 1u})
        for (unsigned f : {0u, 1u, 64u, 65u})
        {
            const std::wstring stem = zBulkExportStem(s.sOutFolder, L"d.zddict", set, 2, f);
            // Asserted before the contents are compared, as an absent file would read as empty
            // text.
            ASSERT_TRUE(zFileExists(zBulkTextPath(stem))) << zToUTF8(stem);
            // Section numbers in the HTML names start at 1, so the last section is included in the
            // loop.
            for (int sec = 1; sec <= sections; ++sec)
                EXPECT_TRUE(zFileExists(zBulkHTMLPath(stem, sec))) << zToUTF8(stem);
            // The text equals a direct export of the same document with the same options.
            const std::wstring direct = tmp / L"direct.txt";
            // The same direct.txt is written again in each round; its name has no stem, so it
            // cannot replace a file of the bulk run.
            ASSERT_TRUE(zExportTextFile(doc, direct, doc->GetStyleSet(set), zBulkExportOptions(f)));
            EXPECT_EQ(ReadAll(zBulkTextPath(stem)), ReadAll(direct)) << zToUTF8(stem);
        }
    // Without overwriting, a second run keeps every file; with it, each is written again.
    const std::wstring probe = zBulkTextPath(zBulkExportStem(s.sOutFolder, L"d.zddict", 0, 2, 0));
    // Puts a marker into one output. Whether it survives shows if the file was really left alone,
    // which the counters by themselves would not prove.
    std::ofstream(zToUTF8(probe)) << "kept";
    // Both callbacks may be null. Files already there count as kept and not as written, so the two
    // numbers change places compared with the first run.
    const zsBulkExportDocResult second = zBulkExportDocument(doc, L"/in/d.zddict", 0, s, nullptr, nullptr);
    EXPECT_EQ(second.nWritten, 0);
    EXPECT_EQ(second.nKept, first.nWritten);
    EXPECT_EQ(ReadAll(probe), "kept");
    s.bOverwrite = true;
    EXPECT_EQ(zBulkExportDocument(doc, L"/in/d.zddict", 0, s, nullptr, nullptr).nWritten, first.nWritten);
    EXPECT_NE(ReadAll(probe), "kept");
}

TEST(BulkExportDocument, CancelAndMemoryStopEndTheRun)
{
    zsSampleDoc sample(1);
    if (sample.doc->GetNumStyleSets() == 0)
        sample.doc->AddStyleSet(new zcStyles);
    zsTempFolder tmp("devtests-cancel");
    zsBulkExportSettings s;
    s.sOutFolder = zWithTrailingSeparator(tmp.path);
    // Without HTML each step writes a single text file, which lets the counts below follow
    // directly from the number of callback calls.
    s.bHTML = false;
    int calls = 0;
    // The callback is asked before each file: calls 1 and 2 allow one file each, and call 3
    // returns false before the third is written.
    const zsBulkExportDocResult cancelled =
        zBulkExportDocument(sample.doc.get(), L"d.zddict", 0, s, [&](int, const std::wstring&) { return ++calls < 3; }, nullptr);
    EXPECT_TRUE(cancelled.bCancelled);
    EXPECT_EQ(cancelled.nWritten, 2);
    // The folder is emptied because overwriting is off: files left by the cancelled run would be
    // kept, and the next count of written files would be wrong.
    zRmDir(tmp.path, true);
    zEnsureFolderTreeExists(tmp.path);
    // The memory check asks to stop at once, yet one file is written. It is consulted after a
    // file, not before, so a run gets at least that far.
    const zsBulkExportDocResult stopped =
        zBulkExportDocument(sample.doc.get(), L"d.zddict", 0, s, nullptr, [] { return true; });
    EXPECT_TRUE(stopped.bMemoryStop);
    EXPECT_EQ(stopped.nWritten, 1);
}

TEST(BeforeAfterExport, OneTextFilePerStyleSet)
{
    zsSampleDoc sample(2);
    zcDocument* doc = sample.doc.get();
    if (doc->GetNumStyleSets() == 0)
        doc->AddStyleSet(new zcStyles);
    zsTempFolder tmp("devtests-beforeafter");
    const std::wstring after = zWithTrailingSeparator(tmp / L"after");
    zEnsureFolderTreeExists(after);
    // The dictionary's path serves for the name alone: no such file exists, and the document comes
    // from memory. The return value is the number of files written, one per style set.
    EXPECT_EQ(zBeforeAfterExportDocument(doc, tmp / L"sub/d.zddict", zWithTrailingSeparator(tmp.path), after, nullptr),
              int(doc->GetNumStyleSets()));
    // The subfolder is folded into the name as "sub_". The name without a number holds while the
    // sample has a single style set; with two it would end in "(1)".
    EXPECT_TRUE(zFileExists(after + L"sub_d.zddict.txt"));
    // A callback that returns false ends the export with -1, which differs from any count of
    // files.
    EXPECT_EQ(zBeforeAfterExportDocument(doc, tmp / L"d.zddict", tmp.path + L"/", after, [] { return false; }), -1);
}
} // namespace

namespace
{
TEST(RandomElements, AddsUsableTypesBelowElementsAndAnnouncesTheChange)
{
    zsSampleDoc sample(1);
    zcEntry* entry = sample.dict->GetLanguage(0)->GetEntry(0);
    ASSERT_NE(entry, nullptr);
    // Give the entry an element child to grow below.
    zcDTD* dtd = sample.doc->GetDTD();
    // Takes the first type that is neither special nor the entry type, the same condition that the
    // added elements are checked against below.
    zcElement* usable = nullptr;
    for (unsigned i = 0; i < dtd->GetNumElements() && !usable; ++i)
        if (zcElement* e = dtd->GetElement(i); !zIsSpecialElement(e->GetID()) && e->GetID() != ELEMID_ENTRY)
            usable = e;
    ASSERT_NE(usable, nullptr);
    entry->AddChildLast(sample.doc->AllocateElement(usable, true, false));
    // Adding the child is itself an edit. Both marks are cleared afterwards so that the last two
    // checks can only be met by the call under test.
    entry->SetChanged(false, false);
    sample.doc->ClearDirty();
    std::vector<zcNode*> before, after;
    entry->GetAllDescendants(before);
    EXPECT_EQ(zAddRandomElements(entry, 1000, 7), 1000);
    entry->GetAllDescendants(after);
    EXPECT_EQ(after.size(), before.size() + 1000);
    // Nodes that were there before are exempt from the type rule; nodes that are not elements are
    // skipped because they have no element type to check.
    for (zcNode* n : after)
        if (n->IsElementNode())
            EXPECT_TRUE(n->GetElementTypeID() != ELEMID_ENTRY && !zIsSpecialElement(n->GetElementTypeID()) ||
                        std::find(before.begin(), before.end(), n) != before.end());
    EXPECT_TRUE(sample.doc->IsDirty());
    EXPECT_TRUE(entry->HasChanged());
}

TEST(RandomElements, ARefusedEditAddsNothing)
{
    zsSampleDoc sample(1);
    zcEntry* entry = sample.dict->GetLanguage(0)->GetEntry(0);
    std::vector<zcNode*> before, after;
    entry->GetAllDescendants(before);
    zSetEditGateClosed(true);
    // An expectation and not an assertion, so the test goes on and opens the gate again even if
    // this fails. -1 means refused, as opposed to the 0 for a null entry below.
    EXPECT_EQ(zAddRandomElements(entry, 1000, 1), -1);
    // The gate must be open again before the final call, which expects three elements to be added.
    zSetEditGateClosed(false);
    entry->GetAllDescendants(after);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_FALSE(sample.doc->IsDirty());
    EXPECT_EQ(zAddRandomElements(nullptr, 1000, 1), 0);
    // The entry itself takes children when it has no element below it.
    EXPECT_EQ(zAddRandomElements(entry, 3, 1), 3);
}
} // namespace

namespace
{
// The Lua statistics of a bulk run: one chunk per input, which the Lua compiler accepts.
TEST(BulkExportDocument, LuaStatisticsAreAChunkLuaReads)
{
    zsSampleDoc sample(3);
    zsTempFolder tmp("devtests-lua");
    zsBulkExportSettings s;
    s.sOutFolder = zWithTrailingSeparator(tmp.path);
    // With text and HTML off, the statistics file is the single output, which is why exactly one
    // written file is expected.
    s.bText = s.bHTML = false;
    s.bLua = true;
    const zsBulkExportDocResult r = zBulkExportDocument(sample.doc.get(), L"d.zddict", 0, s, nullptr, nullptr);
    const std::wstring lua = zBulkLuaPath(s.sOutFolder, L"d.zddict");
    EXPECT_EQ(r.nWritten, 1);
    ASSERT_TRUE(zFileExists(lua));
    // No ".part" file may remain beside the finished one.
    EXPECT_FALSE(zFileExists(lua + L".part"));
    // The checks above have already run by now, so a machine without the Lua compiler skips just
    // the syntax check.
    if (std::system("command -v luac5.4 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "luac5.4 is not installed";
    // With -p the compiler parses the chunk without writing any output. The quotes keep the path
    // one shell word, and a failure prints the whole chunk.
    EXPECT_EQ(std::system(("luac5.4 -p '" + zToUTF8(lua) + "'").c_str()), 0) << ReadAll(lua);
}
} // namespace

namespace
{
// A folder of four dictionaries (the shipped sample and three made here, one with two style
// sets) exported as the bulk test does: every text output equals the core's text export of the
// same document made directly, and the names keep the files apart.
TEST(BulkExportFolder, EveryTextOutputEqualsTheDirectExport)
{
    zsTempFolder tmp("devtests-folder");
    const std::wstring in = zWithTrailingSeparator(tmp / L"in"), out = zWithTrailingSeparator(tmp / L"out");
    zEnsureFolderTreeExists(in + L"more");
    zEnsureFolderTreeExists(out);
    ASSERT_TRUE(zCopyFile(zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.zddict"), in + L"sample.zddict"));
    for (int i = 0; i < 3; ++i)
    {
        zsSampleDoc made(4 + i, (L"Made " + std::to_wstring(i)).c_str());
        // Adds two style sets to the middle dictionary and one to the others, so names with and
        // without a style set number can both occur.
        for (int sets = 0; sets < (i == 1 ? 2 : 1); ++sets)
            made.doc->AddStyleSet(new zcStyles((L"Set " + std::to_wstring(sets)).c_str()));
        zcZedraFile save;
        save.SetDoc(made.doc.get());
        ASSERT_EQ(save.SaveAs(in + L"more/made" + std::to_wstring(i) + L".zddict"), 0);
        save.Close();
    }
    const std::vector<std::wstring> files = zCollectTestDictionaries(in);
    ASSERT_EQ(files.size(), 4u);
    zsBulkExportSettings s;
    s.sInFolder = in;
    s.sOutFolder = out;
    s.bHTML = false;
    // One bit gives the combinations 0 and 1, hence two text files per style set in the count
    // below.
    s.nMask = 1;
    int texts = 0;
    for (size_t k = 0; k < files.size(); ++k)
    {
        std::unique_ptr<zcDocument> doc = zLoadNativeFile(files[k]);
        ASSERT_NE(doc, nullptr) << zToUTF8(files[k]);
        const zsBulkExportDocResult r = zBulkExportDocument(doc.get(), files[k], int(k), s, nullptr, nullptr);
        EXPECT_EQ(r.nFailed, 0);
        // Counted on the loaded document, so it includes style sets that the file brings along by
        // itself.
        const unsigned sets = doc->GetNumStyleSets();
        EXPECT_EQ(r.nWritten, int(2 * sets)) << zToUTF8(files[k]);
        for (unsigned j = 0; j < sets; ++j)
            for (unsigned f : {0u, 1u})
            {
                // With two style sets, the second set of more/made1.zddict and combination 1 give
                // more_made1.zddict_(2)_#00000001#_u~dnexa.txt.
                const std::wstring bulk =
                    zBulkTextPath(zBulkExportStem(out, zTestRelativeName(files[k], in, true), j, sets, f));
                const std::wstring direct = tmp / L"direct.txt";
                ASSERT_TRUE(zExportTextFile(doc.get(), direct, doc->GetStyleSet(j), zBulkExportOptions(f)));
                EXPECT_EQ(ReadAll(bulk), ReadAll(direct)) << zToUTF8(bulk);
                ++texts;
            }
    }
    std::vector<std::wstring> written;
    zFindAllFilesW(out, L"*.txt", written, false);
    // If two outputs shared a name, one would have replaced the other and fewer files would be
    // found than were compared. direct.txt lies outside the output folder and is not counted.
    EXPECT_EQ(int(written.size()), texts);
}
} // namespace
