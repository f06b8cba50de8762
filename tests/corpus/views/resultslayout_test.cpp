// Concordance results tab layout: caption, word placement, colours, emphasis, collocate columns.
#include "corpus/views/resultslayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A fixed width of ten pixels per character lets the expected positions be worked out by hand,
// without a font.
int TenPerChar(const std::wstring& word)
{
    return static_cast<int>(word.size()) * 10;
}

TEST(ResultsLayout, Caption)
{
    const std::wstring q27(27, L'q');
    const std::wstring q28(28, L'q');
    struct Case
    {
        std::wstring query;
        int64_t results;
        bool running, paused;
        int64_t done, total;
        std::wstring expected;
    };
    // A query of up to 27 characters stays whole; one of 28 is cut to 26 plus two dots. The count
    // appears only above zero. The percentage needs a running search, a total above zero and work
    // left to do: 1 of 8 gives 12.5%, while 3 of 3 gives none. The pause sign replaces the
    // percentage, and a search that no longer runs shows neither, even if it is flagged as paused.
    const std::vector<Case> cases = {
        {q27, 0, false, false, 0, 0, q27},
        {q28, 0, false, false, 0, 0, std::wstring(26, L'q') + L".."},
        {L"the", 5, true, false, 1, 8, L"the [5] 12.5%"},
        {L"the", 5, true, true, 1, 8, L"the [5] ||"},
        {L"the", 5, false, false, 8, 8, L"the [5]"},
        {L"the", 5, false, true, 1, 8, L"the [5]"},
        {L"the", 0, true, false, 0, 0, L"the"},
        {L"the", 0, true, false, 0, 3, L"the 0.0%"},
        {L"the", 7, true, false, 3, 3, L"the [7]"},
        {L"und", 1234567, true, false, 2, 3, L"und [1234567] 66.7%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zResultsCaption(c.query, c.results, c.running, c.paused, c.done, c.total), c.expected)
            << std::string(c.expected.begin(), c.expected.end());
}

// A tie, 0 to 0 included, stays left to right.
TEST(ResultsLayout, RightToLeftOnlyWhenStrictlyMore)
{
    EXPECT_FALSE(zResultsRightToLeft(0, 0));
    EXPECT_FALSE(zResultsRightToLeft(3, 3));
    EXPECT_TRUE(zResultsRightToLeft(4, 3));
    EXPECT_FALSE(zResultsRightToLeft(2, 5));
    EXPECT_TRUE(zResultsRightToLeft(1, 0));
}

struct Placed
{
    std::wstring word;
    int index, left;
    bool ofLeft;
};

// The size check is an ASSERT, which leaves this helper at once, so the loop never indexes past
// the end of a shorter result. The caller then goes on with its next case.
void ExpectPlaced(const std::vector<zsPlacedWord>& got, const std::vector<Placed>& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].sWord, want[i].word) << what << " word " << i;
        EXPECT_EQ(got[i].nIndex, want[i].index) << what << " word " << i;
        EXPECT_EQ(got[i].nLeft, want[i].left) << what << " word " << i;
        EXPECT_EQ(got[i].bOfLeftContext, want[i].ofLeft) << what << " word " << i;
    }
}

TEST(ResultsLayout, WordPlacementPerColumnAndDirection)
{
    struct Case
    {
        const char* what;
        int column;
        bool rtl;
        std::wstring left, right;
        int width;
        std::vector<Placed> want;
    };
    // Placement keeps one pixel free at the edge and four between words. At width 70 "cccc" starts
    // at 70 - 1 - 40 = 29 and "bbb" at 29 - 4 - 30 = -5; that crosses the edge, so "aa" is not
    // placed. In column 2 the first word starts at 1 and the next at 1 + 20 + 4 = 25. A word's
    // index counts outwards from the match, whichever side it stands on.
    const std::vector<Case> cases = {
        // The nearest word at the right edge; the one crossing the left edge is the last drawn.
        {"column 0, left to right", 0, false, L"aa bbb cccc", L"x", 70,
         {{L"cccc", 0, 29, true}, {L"bbb", 1, -5, true}}},
        {"column 0, everything fits", 0, false, L"aa bb", L"", 200, {{L"bb", 0, 179, true}, {L"aa", 1, 155, true}}},
        // Two spaces: no empty word, no index taken, still 4 pixels between the words.
        {"column 0, two spaces", 0, false, L"aa  bb", L"", 200, {{L"bb", 0, 179, true}, {L"aa", 1, 155, true}}},
        {"column 0, empty context", 0, false, L"", L"ab cd", 100, {}},
        {"column 2, left to right", 2, false, L"x", L"ab cd ef gh", 50,
         {{L"ab", 0, 1, false}, {L"cd", 1, 25, false}, {L"ef", 2, 49, false}}},
        {"column 2, stops where p reaches the width", 2, false, L"", L"ab cd ef", 49,
         {{L"ab", 0, 1, false}, {L"cd", 1, 25, false}}},
        {"column 2, two spaces and a leading space", 2, false, L"", L" ab  cd", 100,
         {{L"ab", 0, 1, false}, {L"cd", 1, 25, false}}},
        // Mirrored: column 0 holds the words after the match, the first at the right edge.
        {"column 0, right to left", 0, true, L"zz", L"ab cd ef", 100,
         {{L"ab", 0, 79, false}, {L"cd", 1, 55, false}, {L"ef", 2, 31, false}}},
        {"column 0, right to left, crossing the edge", 0, true, L"", L"abcdef ghijk lm", 100,
         {{L"abcdef", 0, 39, false}, {L"ghijk", 1, -15, false}}},
        // Mirrored column 2 holds the words before the match, read from the match outwards; it
        // stops only once p is past the width, so a word starting right at the edge is drawn.
        {"column 2, right to left", 2, true, L"gh ef cd ab", L"zz", 49,
         {{L"ab", 0, 1, true}, {L"cd", 1, 25, true}, {L"ef", 2, 49, true}}},
        {"column 2, right to left, two spaces", 2, true, L"cd  ab", L"", 100, {{L"ab", 0, 1, true}, {L"cd", 1, 25, true}}},
        {"match column has no context words", 1, false, L"aa", L"bb", 100, {}},
    };
    for (const Case& c : cases)
        ExpectPlaced(zPlaceContextWords(c.column, c.rtl, c.left, c.right, c.width, TenPerChar), c.want, c.what);
}

// The first argument is the colour scheme, the second the word's distance from the match, counted
// from 0.
TEST(ResultsLayout, DistanceColours)
{
    const zsResultsColour navy{0, 0, 151};
    EXPECT_EQ(zResultsDistanceColour(0, 0), navy);
    // Scheme 0 starts over after ten colours, so distance 10 has the colour of distance 0.
    EXPECT_EQ(zResultsDistanceColour(0, 10), navy);
    EXPECT_EQ(zResultsDistanceColour(0, 1), (zsResultsColour{24, 74, 173}));
    EXPECT_EQ(zResultsDistanceColour(0, 19), (zsResultsColour{74, 0, 33}));
    EXPECT_EQ(zResultsMatchColour(0), navy);
    EXPECT_EQ(zResultsDistanceColour(1, 0), (zsResultsColour{144, 0, 0}));
    EXPECT_EQ(zResultsDistanceColour(1, 1), (zsResultsColour{0, 0, 144}));
    // Scheme 1 colours only the two nearest words; from distance 2 on the colour is the default
    // black.
    for (int i : {2, 3, 9, 10, 40})
        EXPECT_EQ(zResultsDistanceColour(1, i), zsResultsColour{}) << i;
    EXPECT_EQ(zResultsMatchColour(1), zsResultsColour{});
}

// A sort key is a number for one context word: index + 1 before the match and index + 5 after it.
// Key 2 is thus the second word before the match and key 6 the second word after it. The result is
// the key's place in the order, or -1 if it has none.
TEST(ResultsLayout, SortKeyPlaces)
{
    struct Case
    {
        std::vector<int32_t> order;
        bool ofLeft;
        int index;
        int place;
    };
    // A key in the fifth place no longer counts, so key 1 at the end of {9, 0, 2, 6, 1} gives -1.
    // An order of only two keys gives -1 even for a key it holds, as {1, 5} shows. A repeated key
    // gives its first place.
    const std::vector<Case> cases = {
        {{1, 5, 0}, true, 0, 0},       {{1, 5, 0}, false, 0, 1},     {{1, 5, 0}, true, 1, -1},
        {{0, 9}, true, 0, -1},         {{1, 5}, true, 0, -1},        {{9, 0, 2, 6, 1}, true, 1, 2},
        {{9, 0, 2, 6, 1}, false, 1, 3}, {{9, 0, 2, 6, 1}, true, 0, -1}, {{4, 8, 3}, true, 3, 0},
        {{4, 8, 3}, false, 3, 1},      {{4, 8, 3}, false, 4, -1},    {{2, 2, 2, 2}, true, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zResultsSortKeyPlace(c.order, c.ofLeft, c.index), c.place)
            << "left " << c.ofLeft << " index " << c.index << " keys " << c.order.size();
}

TEST(ResultsLayout, WordStylesAndEmphasis)
{
    const zsResultsColour black{}, red{144, 0, 0}, navy{0, 0, 151};
    // Only the side and the number vary between the cases; the word's text is a filler and its
    // pixel position is left unset.
    auto word = [](bool ofLeft, int index) {
        zsPlacedWord w;
        w.sWord = L"w";
        w.nIndex = index;
        w.bOfLeftContext = ofLeft;
        return w;
    };
    struct Case
    {
        const char* what;
        zsPlacedWord w;
        int column;
        bool rtl;
        int scheme;
        std::vector<int32_t> order;
        bool hovered;
        // Text and decoration are compared separately because they can differ: the decoration may
        // keep the colour of the word's distance while the text takes that of its sort place.
        zsResultsColour text, decoration;
        bool emphasised;
    };
    // In scheme 1 a sort key's place picks the text colour: black for the first place, {180, 0, 0}
    // for the second. In column 0, left to right, the decoration follows the text; in the mirrored
    // and column 2 cases it stays with the distance colour. Emphasis goes to sort keys, to the
    // first word after the match in either layout, and to a hovered word only in column 0 read
    // left to right.
    const std::vector<Case> cases = {
        {"word before the match, no sort key", word(true, 0), 0, false, 1, {0, 9, 0}, false, red, red, false},
        {"word before the match, order starting with key 1", word(true, 0), 0, false, 1, {1, 0, 9}, false, black,
         black, true},
        {"sort key in scheme 0 keeps its colour", word(true, 0), 0, false, 0, {1, 0, 9}, false, navy, navy, true},
        {"first word after the match always", word(false, 0), 2, false, 0, {}, false, navy, navy, true},
        {"second word after the match", word(false, 1), 2, false, 0, {}, false, {24, 74, 173}, {24, 74, 173}, false},
        {"mirrored: first word after the match in column 0", word(false, 0), 0, true, 1, {}, false, red, red, true},
        {"mirrored sort-key word keeps its number's colour", word(true, 0), 2, true, 1, {1, 0, 9}, false, black, red,
         true},
        {"second sort key after the match", word(false, 1), 2, false, 1, {0, 6, 9}, false, {180, 0, 0},
         {0, 0, 144}, true},
        {"hovered word in column 0", word(true, 2), 0, false, 1, {}, true, black, black, true},
        {"hovered word in column 2", word(false, 2), 2, false, 1, {}, true, black, black, false},
        {"hovered in mirrored column 0", word(false, 2), 0, true, 0, {}, true, {16, 148, 173}, {16, 148, 173},
         false},
    };
    for (const Case& c : cases) {
        const zsWordStyle s = zResultsWordStyle(c.w, c.column, c.rtl, c.scheme, c.order, c.hovered);
        EXPECT_EQ(s.text, c.text) << c.what;
        EXPECT_EQ(s.decoration, c.decoration) << c.what;
        EXPECT_EQ(s.bEmphasised, c.emphasised) << c.what;
    }
}

// Each position takes three columns: word, count and a gap. Left to right, position p has its word
// in column (p + 3) * 3 before the match and (p + 2) * 3 after it, so -2 gives 3 and 2 gives 12.
// The mirrored layout places p where -p would stand.
TEST(ResultsLayout, CollocateColumnsInBothLayouts)
{
    struct Case
    {
        int position;
        bool rtl;
        int word, count;
        bool right;
    };
    // Words left of the match are right-aligned so that they end towards it; this follows the side
    // on screen and not the sign of the position. Positions 0 and 4 have no column and give -1 for
    // both.
    const std::vector<Case> cases = {
        {-1, false, 6, 7, true},   {-2, false, 3, 4, true},   {-3, false, 0, 1, true},   {1, false, 9, 10, false},
        {2, false, 12, 13, false}, {3, false, 15, 16, false}, {3, true, 0, 1, true},     {2, true, 3, 4, true},
        {1, true, 6, 7, true},     {-1, true, 9, 10, false},  {-2, true, 12, 13, false}, {-3, true, 15, 16, false},
        {0, false, -1, -1, false}, {4, true, -1, -1, false},
    };
    for (const Case& c : cases) {
        const zsCollocatePlace p = zResultsCollocatePlace(c.position, c.rtl);
        EXPECT_EQ(p.nWordColumn, c.word) << c.position << " rtl " << c.rtl;
        EXPECT_EQ(p.nCountColumn, c.count) << c.position << " rtl " << c.rtl;
        // Alignment is compared only where a column exists; for a position without one its value
        // does not matter here.
        if (c.word >= 0) {
            EXPECT_EQ(p.bRightAligned, c.right) << c.position << " rtl " << c.rtl;
        }
    }
    // Six pairs of columns with five gaps between them make 17. Word and count column share a
    // label, and a gap has an empty one.
    const std::vector<std::wstring> ltr = {L"B3", L"B3", L"", L"B2", L"B2", L"", L"B1", L"B1", L"",
                                           L"A1", L"A1", L"", L"A2", L"A2", L"", L"A3", L"A3"};
    for (int col = 0; col < zRESULTS_COLLOCATE_COLUMNS; ++col) {
        EXPECT_EQ(zResultsCollocateLabel(col, false), ltr[col]) << col;
        // Right to left reads the same list from its end: column 0 gets entry 16, "A3".
        EXPECT_EQ(zResultsCollocateLabel(col, true), ltr[zRESULTS_COLLOCATE_COLUMNS - 1 - col]) << col;
    }
    // Columns on either side of the range 0 to 16 give an empty label and no access outside the
    // table.
    EXPECT_EQ(zResultsCollocateLabel(17, false), L"");
    EXPECT_EQ(zResultsCollocateLabel(-1, true), L"");
    // Right-to-left text gets U+202E, the right-to-left override, put in front; other text is
    // returned unchanged.
    EXPECT_EQ(zResultsCollocateText(L"שלום", true), L"\u202Eשלום");
    EXPECT_EQ(zResultsCollocateText(L"the", false), L"the");
    // One proportion for each column, the gaps included; a list of another length would not fit
    // the columns.
    EXPECT_EQ(zResultsCollocateProportions().size(), size_t(zRESULTS_COLLOCATE_COLUMNS));
}

}  // namespace
