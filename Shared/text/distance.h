#pragma once
// Phonetic codes and edit distances between words, used by fuzzy look-ups and scripts.
#include <string>

/// Soundex code of a word: upper-cased first character kept as it is, then up to three digits
/// from the letter table "01230120022455012623010202" (A to Z), padded with "0" to four
/// characters. Digits "0" and a digit equal to the code's last character are not appended,
/// so vowels never separate equal digits; characters outside A to Z after the first are
/// ignored; a comma ends the word. An empty word, or one that begins with a comma, gives "".
std::wstring zSoundex(const std::wstring& word);

/// Weighted edit distance from `first` to `second`: each character of `first` that is dropped
/// costs `costFirst`, each character of `second` that is added costs `costSecond`, and a
/// substitution costs `costSubstitute`. Whole characters are compared.
unsigned zLevenshteinDistance(const std::wstring& first, const std::wstring& second,
                              unsigned costFirst = 1, unsigned costSecond = 1,
                              unsigned costSubstitute = 1);

/// The same distance where swapping two adjacent characters costs `costTranspose` (optimal
/// string alignment: a transposed pair is not edited again). Swapping the first two
/// characters counts as one transposition like any other pair.
int zLevenshteinDistance(const std::wstring& first, const std::wstring& second,
                         int costFirst, int costSecond, int costSubstitute, int costTranspose);
