#pragma once
// Random test data: fake words and sentences in a Latin, Greek or Hebrew look, a fixed test
// string with characters outside the Basic Multilingual Plane, random text files, and a fuzz run
// of a sort method's comparison. Random numbers (0..32767) come from one process-wide generator.
#include <string>

class zcSort;

/// Seeds the process-wide generator (the stress tester does this; the default seed is 1).
void zSeedTestData(unsigned seed);
/// The next number of the process-wide generator, 0..32767.
int zTestDataRand();

/// A fake word: "he..." Hebrew letters only, "el..." Greek consonant-vowel syllables, anything else
/// Latin (20% may start with a vowel).
std::wstring zGenFakeWord(const std::wstring& language);
/// Appends a fake word to text.
void zAppendRandomWord(std::wstring& text, const std::wstring& language);
/// minWords + R % (maxWords - minWords + 1) words separated by single spaces, no final
/// punctuation; with capitalise the first character is upper case. maxWords below minWords
/// counts as minWords.
std::wstring zGenFakeSentence(int minWords, int maxWords, bool capitalise, const std::wstring& language);
/// Draws the language (20% Hebrew, 10% Greek, 70% Latin), then zGenFakeSentence.
std::wstring zGenFakeSentenceRandomLanguage(int minWords, int maxWords, bool capitalise);
/// U+1F334 " surrogate pairs (" U+1F34C x3 ")" U+1F4A9, and in 40% of calls a space and up to five
/// more characters from U+1F300..U+1F5FF.
std::wstring zGenSurrogatePairTestString();
/// Writes a UTF-8 file of up to maxLines - 1 lines of fake sentences (2% of calls, and always
/// for maxLines 0: an empty file); withSurrogates mixes in the test string. The file is written
/// beside the target and renamed into place, so an existing file is replaced whole or not at
/// all. False when the file cannot be created.
bool zCreateFakeRandomFile(const std::wstring& path, bool withSurrogates = true, int maxLines = 1000);
/// Compares count pairs of random texts (0 to 20 characters) with the sort method; with log every
/// result goes to the log as "pass,result,first,second". Nothing without a sort method.
void zSortFuzzTest(zcSort* sort, int count, bool log);
