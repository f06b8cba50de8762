#pragma once
// Where two texts differ, character by character, and the two texts as HTML with the differing
// runs framed, for the compare preview. Pure functions, thread-safe.
//
// The diff is a shortest edit script (Myers, linear space) over wchar_t code units, which hold
// code points on this platform. For every place where the texts differ each side gets the run of
// its own characters that the other side lacks, framed, and a zero-length run (a deletion bar)
// where the other side has characters this side lacks. So an insertion is marked on whichever
// side it is: "ab" against "abc" frames the right "c" and puts a bar after the left "ab", and a
// replacement frames the differing characters only ("abcd" against "abxd" frames "c" and "x").
#include <string>
#include <vector>

/// One run of a text: start and length in wide characters; length 0 marks a place between two
/// characters.
struct zsTextRun
{
    int nStart = 0;
    int nLength = 0;
};

/// In-band markers put into a text before it is escaped for HTML (escaping leaves them as they are).
inline constexpr const wchar_t* kTextMarkDeletion = L"___zddeletion___";
inline constexpr const wchar_t* kTextMarkInsStart = L"___zdinsstart___";
inline constexpr const wchar_t* kTextMarkInsEnd = L"___zdinsend___";

/// Appends to `firstRuns` and `secondRuns` the runs where `first` and `second` differ (see the
/// header comment), each vector ascending by start; at one place the bar comes after a framed run
/// of the first text and before a framed run of the second. A null text counts as empty; equal
/// texts give no runs.
void zDiffCharacterRuns(const wchar_t* first, const wchar_t* second, std::vector<zsTextRun>& firstRuns,
                        std::vector<zsTextRun>& secondRuns);

/// Puts the markers of `runs` into `text`: a run of length above 0 between kTextMarkInsStart and
/// kTextMarkInsEnd, a zero-length run as kTextMarkDeletion. Positions are clamped to the text.
void zMarkTextRuns(std::wstring& text, const std::vector<zsTextRun>& runs);

/// The markers of `html` (UTF-8, already escaped) turned into the frames the preview shows:
/// a red-framed bar for a deletion, a navy frame around a run.
void zMarkersToHTML(std::string& html);

/// Both texts as escaped UTF-8 HTML, the runs each lacks in the other framed and the bars placed
/// (`leftHTML` and `rightHTML` are overwritten).
void zDoTextCompareHelper(const std::wstring& left, const std::wstring& right, std::string& leftHTML,
                          std::string& rightHTML);
