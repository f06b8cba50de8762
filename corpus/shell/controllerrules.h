#pragma once
// The controller's rules that need no window: which corpus-wide command a number stands for,
// the character tool's size, and the count lists the exports write.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

/// What a command number of the frame's File menu (`DoCommand`) or of the configuration panel's
/// text menu (`DoTextsCommand`) asks for.
enum class zeCorpusCommand
{
    None,               ///< a number that does nothing
    SaveCharList,       ///< DoCommand 14
    ExportCharBigrams,  ///< DoCommand 15
    ExportWordNGrams,   ///< DoCommand 16 to 19, n = number - 14
    CharsOfTexts,       ///< DoTextsCommand 20: the character tool on the texts' characters
};

/// The command behind `DoCommand` number; `n` is set for word n-grams (2 to 5).
zeCorpusCommand zCorpusFileCommand(unsigned number, int& n);
/// The command behind `DoTextsCommand` number.
zeCorpusCommand zCorpusTextsCommand(unsigned number);

/// The character tool's window size from the frame's width w: W = w × 7 / 10 within 200 to 1200,
/// H = (w × 7 / 10) × 3 / 4 within 200 to 900, and the window (W + 60) × (H + 20).
std::pair<int, int> zCharacterToolSize(int frameWidth);

/// Entries of a count map in export order: highest count first, equal counts by their UTF-16
/// code units ascending.
std::vector<std::pair<std::wstring, int64_t>> zCountOrdered(const std::map<std::wstring, int64_t>& counts);

/// The list file's text: one "entry,count\n" line per entry in export order, UTF-8, no header.
std::string zFormatCountList(const std::map<std::wstring, int64_t>& counts);

/// Writes the list beside `path` and renames it into place, so a failed write leaves any earlier
/// file whole. False when it could not be written.
bool zSaveCountList(const std::wstring& path, const std::map<std::wstring, int64_t>& counts);
