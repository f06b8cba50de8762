#pragma once
// Guessing the encoding and the language of a text file from its first bytes and characters.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// The encoding name of a text file: "unicode" (UTF-16 little-endian mark), "unicodeFFFE"
/// (big-endian mark), "utf-8" (UTF-8 mark, or no mark and the judged bytes form only well-formed
/// UTF-8 sequences (see zScanUTF8; a sequence cut off by their end does not count against it), or
/// no byte with the high bit set in the first 4 MiB of a longer file), "us-ascii" (no byte
/// of the whole file has the high bit set), or "" when the file cannot be opened, is empty, or holds
/// other bytes (the caller's default then applies). The judged bytes are the first 32768, or, when
/// those are all plain, the 32768 from the first byte with the high bit set.
std::wstring zDetectTextFileEncoding(const std::wstring& path);

/// The language code of a text file read in the named encoding (see zDetectTextLanguage), from
/// its first 4096 characters as zReadTextFileHead gives them; "" when the file cannot be opened.
std::wstring zDetectTextFileLanguage(const std::wstring& path, const std::wstring& encodingName);

/// What zDetectTextFileEncoding and then zDetectTextFileLanguage in the encoding found (in
/// encodingName when none is found) give, from one opening of the file.
struct zsTextFileGuess
{
    std::wstring sEncoding;
    std::wstring sLanguage;
};
zsTextFileGuess zGuessTextFile(const std::wstring& path, const std::wstring& encodingName);

/// A file for zGuessTextFiles: its path and the encoding name zGuessTextFile is given.
struct zsTextFileToGuess
{
    std::wstring sPath;
    std::wstring sEncoding;
};
/// zGuessTextFile of every file, in their order, read by up to `threads` threads of their own (none
/// to spare: on the calling thread). ready(i, guess), when given, runs on the calling thread for
/// each file in order, as soon as its guess is made.
std::vector<zsTextFileGuess> zGuessTextFiles(const std::vector<zsTextFileToGuess>& files, unsigned threads,
                                             const std::function<void(size_t, const zsTextFileGuess&)>& ready = {});

/// The language code of the script most characters of the text belong to (spaces not counted;
/// the earlier block wins a tie, and characters of no listed block count together before every
/// block): "el", "hy", "he", "ar", "syr", "ta", "ml", "th", "chr", "tl", "mn", "Brai", "ja",
/// "Bopo", or "" when unlisted characters are the most frequent or the winning script names no
/// language. Arabic script with more than 10 of the Persian letters U+067E, U+0686, U+0698 and
/// U+06AF gives "fa".
std::wstring zDetectTextLanguage(std::wstring_view text);

/// Counts of a UTF-8 scan: plain bytes, well-formed sequences of two, three and four bytes, and
/// errors (a lead byte without its continuation bytes, a stray continuation byte, F8 to FF, an
/// overlong form, a surrogate, a value above U+10FFFF). A sequence cut off by the end of the data
/// is neither counted nor an error.
struct zsUTF8Scan
{
    int nPlain = 0;
    int nTwo = 0;
    int nThree = 0;
    int nFour = 0;
    int nErrors = 0;
};
zsUTF8Scan zScanUTF8(const unsigned char* data, size_t size);
