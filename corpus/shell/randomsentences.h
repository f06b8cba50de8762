#pragma once
// The random sentence selector without windows: which texts it may read, the count the user typed,
// the draw (a file with a chance proportional to its size, then one of its pieces at random), the
// cutting and cleaning of pieces, and the run that writes distinct sentences to a file. Each file
// is read and cut once per run, when it is first drawn, not again for every attempt.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCorpus;

/// Most sentences one run selects.
inline constexpr int kMaxRandomSentences = 10000000;
/// Most characters read of one file, and most pieces cut from it.
inline constexpr size_t kRandomSentenceMaxChars = 268435456;
inline constexpr size_t kRandomSentenceMaxPieces = 1000000;

/// One readable source file.
struct zsSentenceSource
{
    std::wstring sPath;  ///< absolute
    int nEncoding = 0;   ///< zeEncoding used to decode it
    uint64_t nSize = 0;  ///< bytes, above 0
};

/// The corpus texts the selector reads, listed under the corpus lock in corpus order: a text that
/// needs conversion is read from its converted copy (UTF-8), any other from its source file (made
/// absolute against the program folder, with the encoding its name gives, else g_nEncoding). A
/// file is used when it exists, is not of a binary type and is not empty. Encrypted texts are
/// never read; their names are listed apart.
struct zsSentenceSources
{
    std::vector<zsSentenceSource> aFiles;
    uint64_t nTotal = 0;
    std::vector<std::wstring> aSkippedEncrypted;
};
zsSentenceSources zListSentenceSources(const CCorpus& corpus);

/// The count typed into the dialog, read with zStringToInt (anything not a number is 0). nCount
/// is 0 when there is nothing to do; bCapped when the value was above kMaxRandomSentences, which
/// is then the count.
struct zsSentenceCount
{
    int nCount = 0;
    bool bCapped = false;
};
zsSentenceCount zRandomSentenceCount(const std::wstring& typed);

/// A random number source with at least 8 random low bits per call (the standard rand, or a
/// seeded one in tests).
using zRandomSentenceRand = std::function<int()>;
/// A fraction from six calls of `next` (the low byte of each, the first the lowest): a 48-bit
/// number divided by 2^48, so 0 <= r < 1.
double zRandomSentenceFraction(const zRandomSentenceRand& next);
/// The file that the fraction r picks: the files are laid end to end by size and
/// J = (total - 1) * r + 1 names a byte among them; the first file for an empty list or a total of 0.
size_t zPickSentenceSource(const std::vector<zsSentenceSource>& files, uint64_t total, double r);

/// Cuts text into pieces: each runs up to and including the next sentence-break character
/// (zFindSentenceBreakCharacterW); the rest after the last break is the final piece. At most
/// `maxPieces` pieces; returned as end offsets (piece i runs from end[i-1], or 0, to end[i]).
std::vector<size_t> zCutSentencePieces(const std::wstring& text, size_t maxPieces = kRandomSentenceMaxPieces);
/// A piece as a sentence: "\r\n", then "\r", then "\n" become blanks, double blanks become one
/// (one pass from the left), white space trimmed at both ends.
std::wstring zCleanSentencePiece(std::wstring piece);

/// The pieces of one file, read once and kept cleaned (UTF-8, to halve the memory of wide text).
class zcSentencePieces
{
public:
    /// Reads the file line by line (each line followed by "\r\n", at most kRandomSentenceMaxChars
    /// characters) and cuts it; false when it cannot be opened.
    bool Load(const zsSentenceSource& source);
    size_t Count() const { return m_aEnds.size(); }
    /// The cleaned piece i; "" past the end.
    std::wstring Piece(size_t i) const;

private:
    std::string m_sText;
    std::vector<size_t> m_aEnds;
};

/// How a run ended.
enum class zeSentenceRunEnd
{
    Done,           ///< N sentences chosen, or 20 x N attempts made
    Cancelled,      ///< the progress callback answered false; what was written stays
    NoOutput,       ///< the output file could not be created
    WriteFailed,    ///< writing a sentence failed; what was written before stays
};

struct zsSentenceRunResult
{
    zeSentenceRunEnd eEnd = zeSentenceRunEnd::Done;
    size_t nChosen = 0;
    uint64_t nAttempts = 0;
    size_t nFilesRead = 0;
    size_t nFilesFailed = 0;  ///< files that could not be opened (each costs its attempts)
};

/// Called before every attempt with the number chosen so far and the last sentence written ("" before
/// the first); false cancels.
using zSentenceProgress = std::function<bool(size_t chosen, const std::wstring& last)>;

/// Draws until `count` distinct sentences are written to `outPath` (UTF-8, one a line, "\n"
/// after each, the file flushed after each) or 20 x count attempts were made. The attempt's file
/// ("FILE:%d") and each file read go to the log, and the chosen sentences ("{%s}", in code-unit
/// order) at the end.
zsSentenceRunResult zRunRandomSentences(const zsSentenceSources& sources, int count, const std::wstring& outPath,
                                        const zRandomSentenceRand& next, const zSentenceProgress& progress = {});
