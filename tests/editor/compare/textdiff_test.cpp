/*
 * Checks the character diff of two texts at three levels: the runs it reports, the marks set into
 * a text, and the finished HTML. Runs turns a run list into a short string, so whole lists are
 * compared at once. For random texts no expected lists are written down; Unframed strips the
 * framed characters, and what remains on both sides is compared with each other and with the
 * length from LcsLength. Very long texts are held to fixed run lists or to equal remainders alone.
 */
#include "editor/compare/textdiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Gives "(2,1)(3,0)" for a run of one character at 2 followed by an empty run at 3, and an empty
// string for an empty list.
std::string Runs(const std::vector<zsTextRun>& runs)
{
    std::string out;
    for (const zsTextRun& r : runs)
        out += "(" + std::to_string(r.nStart) + "," + std::to_string(r.nLength) + ")";
    return out;
}

// The length of a longest common subsequence, the yardstick of a shortest edit script.
size_t LcsLength(const std::wstring& a, const std::wstring& b)
{
    // Two rows replace the full table: row[j] is the best length for the first i characters of a
    // and the first j of b, and needs just the row before it. Column 0 stays 0 in both, standing
    // for an empty b.
    std::vector<size_t> row(b.size() + 1, 0), prev(b.size() + 1, 0);
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j)
            row[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], row[j - 1]);
        std::swap(row, prev);
    }
    // The swap after each row leaves the finished one in prev, so the answer is read there. With
    // an empty a the loop never runs and the initial zeros give 0.
    return prev[b.size()];
}

// The characters of `text` outside the framed runs, in order.
std::wstring Unframed(const std::wstring& text, const std::vector<zsTextRun>& runs)
{
    std::wstring out;
    size_t pos = 0;
    for (const zsTextRun& r : runs) {
        // An empty run marks a place and covers no characters, so pos stays and the text before it
        // is copied with the next run or at the end.
        if (r.nLength == 0)
            continue;
        // Needs runs in ascending order without overlap: a start before pos would wrap the
        // unsigned count to a huge number and copy the whole rest of the text.
        out += text.substr(pos, static_cast<size_t>(r.nStart) - pos);
        pos = static_cast<size_t>(r.nStart + r.nLength);
    }
    return out + text.substr(pos);
}

// The bar stands in a text where the other side has characters that this one lacks; the navy frame
// goes around characters the other side lacks.
const std::string kBar = "<u><span style=\"border:1px solid red\">|</span></u>";
const std::string kOpen = "<u><span style=\"border:1px solid navy\">";
const std::string kClose = "</span></u>";

} // namespace

TEST(TextDiff, RunsOfBothSidesAtTheRightPlaces)
{
    struct Case {
        const wchar_t* left;
        const wchar_t* right;
        const char* leftRuns;
        const char* rightRuns;
    };
    // Each difference gives one run on both sides, with length 0 on the side that lacks the
    // characters. For "abcd" and "abxd" the "c" goes first, (2,1) left and (2,0) right, then the
    // "x" comes in, (3,0) left and (2,1) right.
    const Case cases[] = {
        {L"same text", L"same text", "", ""},
        {L"", L"", "", ""},
        {L"abc", L"ab", "(2,1)", "(2,0)"},
        {L"x", L"", "(0,1)", "(0,0)"},
        {L"ab", L"abc", "(2,0)", "(2,1)"},          // an insertion on the right is marked
        {L"", L"x", "(0,0)", "(0,1)"},
        {L"abcd", L"abxd", "(2,1)(3,0)", "(2,0)(2,1)"}, // the equal "d" is not framed
        {L"abc", L"xabc", "(0,0)", "(0,1)"},        // one character added at the start
        {L"xabc", L"abc", "(0,1)", "(0,0)"},
        {L"a\u05E9\u05DC\u05D5\u05DDb", L"a\u05E9\u05DCb", "(3,2)", "(3,0)"},
        {L"\u03BB\u03CC\u03B3\u03BF\u03C2", L"\u03BB\u03CC\u03B3\u03B9\u03B1", "(3,2)(5,0)", "(3,0)(3,2)"},
    };
    for (const Case& c : cases) {
        std::vector<zsTextRun> l, r;
        zDiffCharacterRuns(c.left, c.right, l, r);
        EXPECT_EQ(Runs(l), c.leftRuns) << "left runs of " << testing::PrintToString(std::wstring(c.left));
        EXPECT_EQ(Runs(r), c.rightRuns) << "right runs of " << testing::PrintToString(std::wstring(c.right));
    }
}

TEST(TextDiff, NullTextsCountAsEmpty)
{
    std::vector<zsTextRun> l, r;
    zDiffCharacterRuns(nullptr, nullptr, l, r);
    EXPECT_TRUE(l.empty() && r.empty());
    zDiffCharacterRuns(L"ab", nullptr, l, r);
    EXPECT_EQ(Runs(l), "(0,2)");
    EXPECT_EQ(Runs(r), "(0,0)");
}

// Random texts over a small alphabet: the unframed characters of both sides are one common
// subsequence of greatest length, and every framed character really is left out.
TEST(TextDiff, AShortestEditOnRandomTexts)
{
    // The fixed seed repeats the same texts in each run. Lengths go from 0 to 39, and four letters
    // make many equal characters, so there are many ways to line the texts up.
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        std::wstring a, b;
        const int na = static_cast<int>(rng() % 40), nb = static_cast<int>(rng() % 40);
        for (int i = 0; i < na; ++i)
            a += static_cast<wchar_t>(L'a' + rng() % 4);
        for (int i = 0; i < nb; ++i)
            b += static_cast<wchar_t>(L'a' + rng() % 4);
        std::vector<zsTextRun> l, r;
        zDiffCharacterRuns(a.c_str(), b.c_str(), l, r);
        const std::wstring ca = Unframed(a, l), cb = Unframed(b, r);
        ASSERT_EQ(ca, cb) << testing::PrintToString(a) << " / " << testing::PrintToString(b);
        ASSERT_EQ(ca.size(), LcsLength(a, b)) << testing::PrintToString(a) << " / " << testing::PrintToString(b);
        // Equal starts are allowed, since an empty run may share its place with the run after it,
        // as in (2,0)(2,1).
        for (size_t k = 1; k < l.size(); ++k)
            ASSERT_LE(l[k - 1].nStart, l[k].nStart);
    }
}

TEST(TextDiff, LongTextsWithFewDifferencesAndNoneInCommon)
{
    std::wstring a(50000, L'a'), b = a;
    // Replacing one character keeps the later positions of both texts in step, so the inserted
    // "zz" is reported at 40000 on both sides.
    b[100] = L'b';
    b.insert(40000, L"zz");
    std::vector<zsTextRun> l, r;
    zDiffCharacterRuns(a.c_str(), b.c_str(), l, r);
    EXPECT_EQ(Runs(r), "(100,0)(100,1)(40000,2)");
    EXPECT_EQ(Runs(l), "(100,1)(101,0)(40000,0)");
    l.clear();
    r.clear();
    const std::wstring c(20000, L'c');
    zDiffCharacterRuns(a.c_str(), c.c_str(), l, r);
    EXPECT_EQ(Runs(l), "(0,50000)(50000,0)");
    EXPECT_EQ(Runs(r), "(0,0)(0,20000)");
    // Many scattered changes, past the bound of work: the marks still leave one common text.
    std::mt19937 rng(11);
    std::wstring d, e;
    // Just the equality of the remainders is checked for these texts; LcsLength would need 30000 *
    // 30000 = 900 million steps.
    for (int i = 0; i < 30000; ++i) {
        d += static_cast<wchar_t>(L'a' + rng() % 3);
        e += static_cast<wchar_t>(L'a' + rng() % 3);
    }
    l.clear();
    r.clear();
    zDiffCharacterRuns(d.c_str(), e.c_str(), l, r);
    EXPECT_EQ(Unframed(d, l), Unframed(e, r));
}

TEST(TextDiff, MarkingClampsPositions)
{
    std::wstring text = L"abc";
    // {-3, 1} ends before the text and shrinks to an empty insertion mark at 0, {2, 10} is cut to
    // the "c", and {7, 0} moves back to the end at 3. The deletion mark goes with a requested
    // length of 0, not with a length that clamping brought to 0.
    zMarkTextRuns(text, {{-3, 1}, {2, 10}, {7, 0}});
    EXPECT_EQ(text, std::wstring(kTextMarkInsStart) + kTextMarkInsEnd + L"ab" + kTextMarkInsStart + L"c" +
                        kTextMarkInsEnd + kTextMarkDeletion);
}

TEST(TextDiff, CompareHelperGivesEscapedFramedHTML)
{
    struct Case {
        const wchar_t* left;
        const wchar_t* right;
        std::string leftHTML;
        std::string rightHTML;
    };
    // Positions count characters of the raw text, so an escaped character stays whole inside its
    // frame: "< " becomes "&lt; " between kOpen and kClose.
    const Case cases[] = {
        {L"a<b&c", L"a<b&c", "a&lt;b&amp;c", "a&lt;b&amp;c"},
        {L"abc", L"ab", "ab" + kOpen + "c" + kClose, "ab" + kBar},
        {L"ab", L"abc", "ab" + kBar, "ab" + kOpen + "c" + kClose},
        {L"", L"x", kBar, kOpen + "x" + kClose},
        {L"x", L"", kOpen + "x" + kClose, kBar},
        {L"1 < 2 & 3", L"1 2", "1 " + kOpen + "&lt; " + kClose + "2" + kOpen + " &amp; 3" + kClose, "1 " + kBar + "2" + kBar},
        {L"\u05D0\u05D1", L"\u05D0", "\xD7\x90" + kOpen + "\xD7\x91" + kClose, "\xD7\x90" + kBar},
    };
    for (const Case& c : cases) {
        // The old contents must be gone afterwards, which shows that the helper replaces its
        // results and doesn't append to them.
        std::string lh = "old", rh = "old";
        zDoTextCompareHelper(c.left, c.right, lh, rh);
        EXPECT_EQ(lh, c.leftHTML) << testing::PrintToString(std::wstring(c.left));
        EXPECT_EQ(rh, c.rightHTML) << testing::PrintToString(std::wstring(c.right));
    }
}
