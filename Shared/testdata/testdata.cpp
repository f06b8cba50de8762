/*
 * Makes random words, sentences and text files, and runs a sort method's comparison on random
 * strings. The words, sentences and files draw their numbers from zTestDataRand, which steps one
 * shared generator under a mutex, so a seed repeats them only while the calls come in the same
 * order. Words are joined into sentences and sentences into lines, and a file's bytes are gathered
 * in memory before a single write.
 */
#include "Shared/testdata/testdata.h"

#include "quendle/base/log.h"
#include "quendle/sort/sortplugin.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"

#include <mutex>
#include <random>
#include <string_view>

namespace {

// Guards g_Rand, whose state changes with each number drawn.
std::mutex g_RandMutex;
std::minstd_rand g_Rand(1);

// Repeated letters act as weights, since Draw picks a position and not a letter.
constexpr std::wstring_view kLatinConsonants =
    L"bcdfghjklmnpqrstvwxyzbcdfghjklmnprstvwybcdfjklmnprstvwybcdfjlmnrstv";
// An "e" fills 5 of the 21 places, so it comes up in about 24% of draws, "y" in about 10%.
constexpr std::wstring_view kLatinVowels = L"aaaaeeeeeiiioooouuuyy";
constexpr std::wstring_view kLatinStartVowels = L"aaaaeeeeeiiioooouuu";
constexpr std::wstring_view kGreekConsonants = L"βγδζθκλμνξπρσςτφχψ";
constexpr std::wstring_view kGreekVowels = L"αεηιουω";
constexpr std::wstring_view kHebrewLetters = L"אבגדהוזחטיךכלםמןנסעףפץצקרשת";

// The views point at string literals, so copies stay valid. An empty table tells zAppendRandomWord
// to leave that kind of letter out.
struct STables {
    std::wstring_view consonants, vowels, startVowels;
};

STables TablesFor(const std::wstring& language)
{
    // A prefix test, so a longer code such as "he-IL" selects the same table.
    if (language.rfind(L"he", 0) == 0)
        return {kHebrewLetters, {}, {}};
    if (language.rfind(L"el", 0) == 0)
        return {kGreekConsonants, kGreekVowels, {}};
    return {kLatinConsonants, kLatinVowels, kLatinStartVowels};
}

// The table must not be empty, as its size is the divisor; zAppendRandomWord tests each table
// before drawing.
wchar_t Draw(std::wstring_view table) { return table[static_cast<size_t>(zTestDataRand()) % table.size()]; }

}  // namespace

void zSeedTestData(unsigned seed)
{
    std::lock_guard<std::mutex> lock(g_RandMutex);
    // Seeds 0 and 1 start the same sequence.
    g_Rand.seed(seed ? seed : 1);
}

int zTestDataRand()
{
    std::lock_guard<std::mutex> lock(g_RandMutex);
    return static_cast<int>(g_Rand() % 32768u);
}

void zAppendRandomWord(std::wstring& text, const std::wstring& language)
{
    const STables t = TablesFor(language);
    int syllables;
    // The table is tested first, so Hebrew and Greek words use no draw here. Adding, dropping or
    // reordering draws changes all later output for a given seed.
    if (!t.startVowels.empty() && zTestDataRand() % 10 < 2) {
        // Zero is allowed here because the starting vowel already makes a word; the other branch
        // needs at least one syllable. A Latin word thus has 1 to 10 letters.
        syllables = zTestDataRand() % 5;
        text.push_back(Draw(t.startVowels));
    } else {
        syllables = zTestDataRand() % 5 + 1;
    }
    for (int i = 0; i < syllables; ++i) {
        // Hebrew has no vowel table, so each round adds one letter and a word has 1 to 5.
        if (!t.consonants.empty())
            text.push_back(Draw(t.consonants));
        if (!t.vowels.empty())
            text.push_back(Draw(t.vowels));
    }
}

std::wstring zGenFakeWord(const std::wstring& language)
{
    std::wstring w;
    zAppendRandomWord(w, language);
    return w;
}

std::wstring zGenFakeSentence(int minWords, int maxWords, bool capitalise, const std::wstring& language)
{
    if (minWords < 0)
        minWords = 0;
    if (maxWords < minWords)
        maxWords = minWords;
    // Both bounds are included: 1 and 20 give 1 + (0..19). The clamps above keep the divisor at 1
    // or more for ordinary bounds, and 0 and 0 give an empty sentence.
    const int n = minWords + zTestDataRand() % (maxWords - minWords + 1);
    std::wstring s;
    for (int i = 0; i < n; ++i) {
        if (i)
            s.push_back(L' ');
        zAppendRandomWord(s, language);
    }
    // With no words there is no first character to change.
    if (capitalise && !s.empty())
        s[0] = zToUpper(s[0]);
    return s;
}

std::wstring zGenFakeSentenceRandomLanguage(int minWords, int maxWords, bool capitalise)
{
    const int d = zTestDataRand() % 100;
    const wchar_t* language = d < 20 ? L"he" : d < 30 ? L"el" : L"";
    return zGenFakeSentence(minWords, maxWords, capitalise, language);
}

std::wstring zGenSurrogatePairTestString()
{
    // Built as UTF-32 so that each character is one element, whatever the width of wchar_t.
    std::u32string s = U"\U0001F334 surrogate pairs (\U0001F34C\U0001F34C\U0001F34C)\U0001F4A9";
    if (zTestDataRand() % 100 < 40) {
        s.push_back(U' ');
        // May be 0, in which case the text ends with the space just added.
        const int extra = zTestDataRand() % 6;
        for (int i = 0; i < extra; ++i)
            s.push_back(static_cast<char32_t>(0x1F300 + zTestDataRand() % 768));
    }
    return zUTF32ToStr(s.c_str());
}

bool zCreateFakeRandomFile(const std::wstring& path, bool withSurrogates, int maxLines)
{
    moLog("zCreateFakeRandomFile");
    // The whole text is made first and written beside the target, then renamed into place: a
    // reader never sees half a file, and a failed write leaves the old file as it was.
    if (zTestDataRand() % 50 == 0)
        return zWriteFileAtomic(path, std::string_view());
    // The line end and the language are drawn once, so they stay the same throughout the file.
    const char* lineEnd = zTestDataRand() % 100 < 50 ? "\n" : "\r\n";
    const int e = zTestDataRand() % 100;
    const std::wstring language = e < 10 ? L"he" : e < 20 ? L"el" : L"";
    // Fewer lines than the bound; a bound of 0 gives an empty file (no division by zero).
    const int lines = maxLines > 0 ? zTestDataRand() % maxLines : 0;
    std::string bytes;
    auto writeLine = [&](const std::wstring& line) {
        bytes += zToUTF8(line);
        bytes += lineEnd;
    };
    for (int i = 0; i < lines; ++i) {
        const int sentences = zTestDataRand() % 12 + 1;
        std::wstring line;
        for (int j = 0; j < sentences; ++j) {
            if (j)
                line.push_back(L' ');
            // At least one word is asked for, so the full stop never stands alone.
            line += zGenFakeSentence(1, 20, true, language) + L".";
            if (withSurrogates && zTestDataRand() % 100 < 7)
                line += L" " + zGenSurrogatePairTestString() + L".";
        }
        writeLine(line);
        if (withSurrogates && zTestDataRand() % 100 < 15)
            writeLine(zGenSurrogatePairTestString());
    }
    return zWriteFileAtomic(path, bytes);
}

void zSortFuzzTest(zcSort* sort, int count, bool log)
{
    moLog("zSortFuzzTest");
    if (!sort)
        return;
    // A count of zero or less does nothing. Without log the comparisons still run and their
    // results are dropped.
    for (int i = 0; i < count; ++i) {
        const std::wstring a = zRandomUnicodeString(0, 20);
        const std::wstring b = zRandomUnicodeString(0, 20);
        const int r = sort->Cmp(a.c_str(), b.c_str());
        if (log)
            moLog(L"%d,%d,%ls,%ls", i, r, a.c_str(), b.c_str());
    }
}
