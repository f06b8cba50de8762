#pragma once
// The layout rules of the concordance results tab, without windows: the tab caption, where each
// context word of a line is drawn and in which colour, which words are emphasised, and where the
// collocates of each word position go. The panel and its renderer only draw what these give.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// The caption of a results tab: the query (27 characters at most shown whole, longer ones cut to
/// their first 26 and ".."), " [n]" when there are results, and while running " ||" when paused,
/// else " 12.5%" (one decimal) while done is below a positive total. Nothing follows once finished.
std::wstring zResultsCaption(const std::wstring& query, int64_t numResults, bool running, bool paused, int64_t done,
                             int64_t total);

/// True when the collocates and the lines are laid out right to left: only when the corpus holds
/// strictly more right-to-left texts than left-to-right ones.
bool zResultsRightToLeft(size_t rightToLeftTexts, size_t leftToRightTexts);

struct zsResultsColour
{
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const zsResultsColour& o) const { return r == o.r && g == o.g && b == o.b; }
};

/// The colour of a context word index (0 the nearest to the match) in a scheme: 0 a ten-colour
/// palette repeating every ten words, 1 three colours, black from the third word on.
zsResultsColour zResultsDistanceColour(int scheme, int index);
/// The match's colour: the first distance colour in scheme 0, black in scheme 1.
zsResultsColour zResultsMatchColour(int scheme);
/// The colour of the sort order's key place 0-3 (scheme 1): black, red, blue, green.
zsResultsColour zResultsSortKeyColour(int place);

/// The place (0-3) of the first of the sort order's first four keys that a context word matches,
/// or -1. Only orders of three keys or more count. A word of the left context at index i matches
/// key i + 1, one of the right context key i + 5 (the sort keys of resultorder.h).
int zResultsSortKeyPlace(const std::vector<int32_t>& order, bool ofLeftContext, int index);

/// One context word as a cell draws it.
struct zsPlacedWord
{
    std::wstring sWord;
    int nIndex = 0;       ///< 0 for the word nearest the match; empty pieces take none
    int nLeft = 0;        ///< left edge, from the cell's left edge (may be negative: clipped)
    int nWidth = 0;
    bool bOfLeftContext = false;  ///< the word comes from the context before the match
};

/// The words of concordance column 0 (before the match on the screen) or 2 (after it) of a result,
/// in drawing order, for a cell `width` pixels wide. Words are split at single spaces; the nearest
/// sits at the edge next to the match, 4 pixels between words, and the last one drawn is the one
/// that reaches past the cell's far edge. A right-to-left result swaps the contexts: column 0 holds
/// the words after the match. textWidth gives a word's drawn width.
std::vector<zsPlacedWord> zPlaceContextWords(int column, bool rightToLeft, const std::wstring& left,
                                             const std::wstring& right, int width,
                                             const std::function<int(const std::wstring&)>& textWidth);

/// How one placed word is drawn under the display options.
struct zsWordStyle
{
    zsResultsColour text;        ///< the word itself
    zsResultsColour decoration;  ///< its number and hover copy
    bool bEmphasised = false;    ///< drawn bold (shadow copy) when bold is on
};

/// The style of word (placed in column 0 or 2) in scheme, under the sort order; hovered when the
/// mouse is over it. Emphasised: a sort-key word, the first word after the match, and the hovered
/// word in column 0 of a left-to-right line. In scheme 1 a sort-key word takes its key's colour;
/// its number and hover copy take it too only in column 0 of a left-to-right line.
zsWordStyle zResultsWordStyle(const zsPlacedWord& word, int column, bool rightToLeft, int scheme,
                              const std::vector<int32_t>& order, bool hovered);

/// The collocates grid: 17 columns, a collocate and its count per word position with a gap
/// column between the pairs.
constexpr int zRESULTS_COLLOCATE_COLUMNS = 17;

struct zsCollocatePlace
{
    int nWordColumn = -1;
    int nCountColumn = -1;
    bool bRightAligned = false;  ///< the word stands next to the match's side
};

/// The columns of position -3..-1 or 1..3 (nWordColumn -1 for any other); right to left mirrors them.
zsCollocatePlace zResultsCollocatePlace(int position, bool rightToLeft);
/// The label of a collocates column: "B3".."B1", "A1".."A3" on the word and count columns, "" on gaps.
std::wstring zResultsCollocateLabel(int column, bool rightToLeft);
/// A collocate as shown: right to left behind U+202E.
std::wstring zResultsCollocateText(const std::wstring& word, bool rightToLeft);
/// The width shares of the collocates columns and of the four concordance columns.
const std::vector<double>& zResultsCollocateProportions();
const std::vector<double>& zResultsLineProportions();
