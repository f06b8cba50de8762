// What the concordance grid shows of results: cells (right-to-left mirrored), the sentence of a
// result, column widths, the lemma query of the automatic search, the sort keys' names and paths
// under the program folder.
#include "corpus_env.h"

#include "Shared/corpus/lemmaquery.h"
#include "Shared/corpus/resultcells.h"
#include "Shared/corpus/text.h"
#include "quendle/text/utf.h"

namespace {

// Checks the functions that turn a corpus result into what the grid shows, along with the lemma
// query, sort key names and program paths. This helper builds the result that the cell and
// sentence tests pass on: one UTF-8 window holding left context, match and right context without a
// gap, plus the position of the match. The contexts are not stored by themselves; they are
// whatever lies before and after the match.
zsCorpusResult Result(const std::wstring& left, const std::wstring& match, const std::wstring& right, bool rtl = false,
                      const std::wstring& source = L"/texts/a.txt")
{
    zsCorpusResult r;
    const std::string l = zToUTF8(left), m = zToUTF8(match);
    r.sWindow = l + m + zToUTF8(right);
    // Offset and length count UTF-8 bytes, not characters, so they are taken after the conversion.
    // The Arabic sample below has a left context of 5 characters but offset 9, and a match of 3
    // letters but length 6.
    r.nMatchOffset = uint32_t(l.size());
    r.nMatchLength = uint32_t(m.size());
    r.bRTL = rtl;
    r.pSource = std::make_shared<const std::wstring>(source);
    return r;
}

} // namespace

TEST(CorpusCells, ColumnsAreContextsMatchAndSourceMirroredForRightToLeft)
{
    const std::wstring left = L"\u0641\u064A \u0627\u0644", match = L"\u0628\u064A\u062A", right = L" \u0643\u0628\u064A\u0631";
    // For right-to-left text the contexts swap columns, and the three text cells start with
    // U+202E, the right-to-left override. The source keeps its column and gets no mark. Column 4,
    // like -1, lies outside the grid and gives "?".
    const struct {
        bool rtl;
        std::wstring cells[5];
    } cases[] = {
        {false, {left, match, right, L"/texts/a.txt", L"?"}},
        {true, {L"\u202E" + right, L"\u202E" + match, L"\u202E" + left, L"/texts/a.txt", L"?"}},
    };
    for (const auto& c : cases) {
        const zsCorpusResult r = Result(left, match, right, c.rtl);
        for (int col = 0; col < 5; ++col)
            EXPECT_EQ(zGetCorpusCellText(r, col), c.cells[col]) << "rtl " << c.rtl << " column " << col;
        EXPECT_EQ(zGetCorpusCellText(r, -1), L"?");
    }
}

TEST(CorpusCells, TheSentenceOfAResultEndsAtTheNearestBreaksAndLosesOuterBlanks)
{
    // In the second case the left context is cut after "Two!" and the right one after "four?",
    // which leaves " Three house four?" before trimming. A break at the very end of the left
    // context, as in "end.", leaves nothing of it.
    const struct {
        std::wstring left, match, right, sentence;
    } cases[] = {
        // No break character on either side: both contexts whole, only the outer blanks trimmed.
        {L"  the old ", L"house", L" stood there  ", L"the old house stood there"},
        // Several breaks: after the last one on the left, up to and including the first on the right.
        {L"One. Two! Three ", L"house", L" four? Five. Six", L"Three house four?"},
        {L"end.", L"house", L".", L"house."},
        // The parts are joined as they stand: no blank added between them.
        {L"a.b", L"house", L"c!d", L"bhousec!"},
        {L"\t\n ", L"house", L" \t", L"house"},
        // Other scripts' break characters.
        {L"\u3002\u305D\u306E", L"\u5BB6", L"\u3002\u6B21", L"\u305D\u306E\u5BB6\u3002"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zGetCorpusResultSentence(Result(c.left, c.match, c.right)), c.sentence) << zToUTF8(c.left);
}

TEST(CorpusCells, ColumnWidthsSplitTheWidthAndKeepTheirSharesWhenResized)
{
    // Match and source take a fixed 60 and 80, and the contexts halve the rest: (740 - 140) / 2 =
    // 300. With too little room each context still gets 10, so the sum may exceed the width.
    EXPECT_EQ(zCorpusInitialColumnWidths(740), (std::array<int, 4>{300, 60, 300, 80}));
    EXPECT_EQ(zCorpusInitialColumnWidths(141), (std::array<int, 4>{10, 60, 10, 80}));
    EXPECT_EQ(zCorpusInitialColumnWidths(20), (std::array<int, 4>{10, 60, 10, 80}));

    // Each column gets current * width / sum, rounded down. At the floor of 100, 300 * 100 / 740
    // gives 40, while 60 * 100 / 740 gives 8 and is raised to 10. In the last case the current
    // widths are first raised to 10, 10, 10 and 40, so the shares are 10 * 300 / 70 = 42 and 40 *
    // 300 / 70 = 171.
    const struct {
        std::array<int, 4> current;
        int width;
        std::array<int, 4> resized;
    } cases[] = {
        {{300, 60, 300, 80}, 1480, {600, 120, 600, 160}},
        {{300, 60, 300, 80}, 370, {150, 30, 150, 40}},
        // Narrower than the floor of 100: taken as 100; no column below 10.
        {{300, 60, 300, 80}, 40, {40, 10, 40, 10}},
        {{0, -5, 3, 40}, 300, {42, 42, 42, 171}},
    };
    for (const auto& c : cases) {
        const auto w = zCorpusResizedColumnWidths(c.current, c.width);
        EXPECT_EQ(w, c.resized) << c.width;
        for (int x : w)
            EXPECT_GE(x, 10);
    }
}

TEST(CorpusLemmaQuery, MorphemeHyphensBecomeWildcardsAndEverythingElseIsLiteral)
{
    // Only a hyphen at the start or end is a wildcard, and a lone one yields a single ".*". The
    // backslashes are doubled for C++: the query for "a.m." is really a\.m\.
    const struct {
        const wchar_t* lemma;
        const wchar_t* query;
    } cases[] = {
        {L"-ness", L".*ness"},
        {L"un-", L"un.*"},
        {L"-ise-", L".*ise.*"},
        {L"-", L".*"},
        {L"--", L".*.*"},
        {L"well-known", L"well-known"},
        {L"C++", L"C\\+\\+"},
        {L"(to) go", L"\\(to\\) go"},
        {L"a.m.", L"a\\.m\\."},
        {L"[x]{2}|y^$?*\\", L"\\[x\\]\\{2\\}\\|y\\^\\$\\?\\*\\\\"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zMakeCorpusLemmaQuery(c.lemma), c.query) << zToUTF8(c.lemma);
}

TEST(CorpusSortKeyNames, EachKeyHasItsNameAndOthersAQuestionMark)
{
    const wchar_t* names[] = {L"Search Term Match",
                              L"(B1) Word Before Search Term",
                              L"(B2) 2nd Word Before Search Term",
                              L"(B3) 3rd Word Before Search Term",
                              L"(B4) 4th Word Before Search Term",
                              L"(A1) Word After Search Term",
                              L"(A2) 2nd Word After Search Term",
                              L"(A3) 3rd Word After Search Term",
                              L"(A4) 4th Word After Search Term",
                              L"Source",
                              L"?"};
    // The index in names is the key itself; 10 is the first value past the last key.
    for (unsigned key = 0; key <= 10; ++key)
        EXPECT_EQ(zGetCorpusSortKeyName(key), names[key]) << key;
    // This value would turn negative in a signed 32-bit integer, so it guards the range check
    // against narrowing.
    EXPECT_EQ(zGetCorpusSortKeyName(4000000000u), L"?");
}

TEST_F(CorpusEnvTest, PathsUnderTheProgramFolderAreResolvedAndNormalised)
{
    const std::wstring app = W(m_app);
    // Relative paths are joined to the program folder and absolute ones are not, but both lose
    // their "." and ".." parts. An empty path stays empty instead of becoming the folder itself.
    EXPECT_EQ(zGetFullPathFromAppPath(L"Texts/a.txt"), app + L"/Texts/a.txt");
    EXPECT_EQ(zGetFullPathFromAppPath(L"Texts/../Other/./b.txt"), app + L"/Other/b.txt");
    EXPECT_EQ(zGetFullPathFromAppPath(L"/data/x/../y/./c.txt"), L"/data/y/c.txt");
    EXPECT_EQ(zGetFullPathFromAppPath(L""), L"");
}
