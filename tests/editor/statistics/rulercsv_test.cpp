// Ruler CSV files read and written, typed percentages and the ruler tool's links.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "editor/statistics/rulercsv.h"
#include "editor/statistics/rulers.h"

namespace
{

// Builds a ruler without a document. The preset of 9 tells the outcomes apart: a letter that a
// successful read didn't set ends at 0, while a refused file leaves the 9 in place.
zcRuler Ruler(std::initializer_list<const wchar_t*> letters)
{
    zcRuler r(nullptr, 0);
    for (const wchar_t* l : letters) {
        zsRulerLetter letter;
        letter.m_sLetter = l;
        letter.m_fPercent = 9.0f;  // every read starts from 0
        r.m_aLetters.push_back(letter);
    }
    return r;
}

// Lists the percentages in the order of the letters, so that a whole ruler can be compared at
// once.
std::vector<float> Percentages(const zcRuler& r)
{
    std::vector<float> out;
    for (const auto& l : r.m_aLetters)
        out.push_back(l.m_fPercent);
    return out;
}

// A line belongs to the first letter in ruler order that its name starts with. With A before Ab,
// the line "Ab,5" therefore sets A to 5 and leaves Ab at 0.
TEST(RulerCSV, EachLineSetsTheFirstLetterThatBeginsItsName)
{
    const struct
    {
        const char* what;
        std::initializer_list<const wchar_t*> letters;
        const char* csv;
        std::vector<float> expected;
        // Line numbers counted from 1. Only values that can't be converted are listed; a name that
        // fits no letter, such as "a", is passed over silently.
        std::vector<int> bad;
    } cases[] = {
        {"A before Ab takes Ab's line", {L"A", L"Ab", L"B"}, "Ab,5\n", {5, 0, 0}, {}},
        {"Ab before A takes it", {L"Ab", L"A", L"B"}, "Ab,5\nB,1.5\n", {5, 0, 1.5f}, {}},
        {"lower case names no upper-case letter", {L"A", L"B"}, "a,3\n", {0, 0}, {}},
        {"a leading blank converts", {L"A", L"B"}, "A, 2.25\n", {2.25f, 0}, {}},
        {"a trailing blank does not", {L"A", L"B"}, "A,2.25 \nB,1\n", {0, 1}, {1}},
        {"a comma inside a quoted letter", {L"A", L"C,D"}, "\"C,D\",7\nA,1", {1, 7}, {}},
        {"a locale's comma is no decimal separator", {L"A"}, "A,2,5\n", {0}, {1}},
        {"empty names, values and lines are skipped", {L"A", L"B"}, "\n,4\nA,\nB,3\r\n", {0, 3}, {}},
        {"words and missing lines", {L"A", L"B", L"C"}, "A,many\nC,12.5\n", {0, 0, 12.5f}, {1}},
        {"a UTF-8 mark and accented letters", {L"\u00C9", L"E"}, "\xEF\xBB\xBF\xC3\x89,4\nE,6\n", {4, 6}, {}},
    };
    for (const auto& c : cases) {
        zcRuler r = Ruler(c.letters);
        zsRulerCSVRead read;
        // A bad line doesn't make the read fail: it still returns true, and the other lines take
        // effect.
        ASSERT_TRUE(zRulerFromCSV(c.csv, r, read)) << c.what;
        EXPECT_EQ(Percentages(r), c.expected) << c.what;
        EXPECT_EQ(read.aBadLines, c.bad) << c.what;
    }
}

// Files are read as text files are: by their mark, by what their content shows, else in the
// fallback encoding (a spreadsheet's CSV in a single-byte encoding keeps its accented letters).
TEST(RulerCSV, TheTextIsReadInTheEncodingItShowsElseInTheFallback)
{
    using namespace std::string_literals;
    struct Case
    {
        const char* what;
        // A std::string and not a char pointer, since the UTF-16 samples contain zero bytes that
        // would end a C string.
        std::string csv;
        int fallback;
        std::vector<float> expected;  // for the letters \u00C9 and E
    };
    // The samples are split, as in "\x00" "4", because a hex escape takes in every hex digit that
    // follows it. The s suffix keeps the zero bytes in the string.
    const std::vector<Case> cases = {
        {"windows-1252 by the fallback", "\xC9,4\nE,6\n", zENCODING_WINDOWS1252, {4, 6}},
        {"UTF-8 by its content, whatever the fallback", "\xC3\x89,4\nE,6\n", zENCODING_WINDOWS1252, {4, 6}},
        {"UTF-16 BE by its mark", "\xFE\xFF\x00\xC9\x00,\x00" "4\x00\n\x00" "E\x00,\x00" "6"s, zENCODING_NONE, {4, 6}},
        {"UTF-16 LE without a mark", "\xC9\x00,\x00" "4\x00\n\x00" "E\x00,\x00" "6\x00"s, zENCODING_NONE, {4, 6}},
        {"bytes that are not UTF-8 under a UTF-8 fallback: that line only is lost", "\xC9,4\nE,6\n", zENCODING_UTF8, {0, 6}},
    };
    for (const Case& c : cases) {
        zcRuler r = Ruler({L"\u00C9", L"E"});
        zsRulerCSVRead read;
        ASSERT_TRUE(zRulerFromCSV(c.csv, r, read, c.fallback)) << c.what;
        EXPECT_EQ(Percentages(r), c.expected) << c.what;
    }
}

TEST(RulerCSV, BytesThatAreNotATextChangeNothing)
{
    using namespace std::string_literals;
    zcRuler r = Ruler({L"A"});
    zsRulerCSVRead read;
    // The zero and control bytes mark the content as binary, so the call returns false although
    // the first line alone would be valid.
    EXPECT_FALSE(zRulerFromCSV("A,1\n\x00\x01\x02\x03\xFF\xFE\xFD 1\n"s, r, read));
    // Still the preset 9 and not 0: the ruler isn't reset before the content is accepted.
    EXPECT_EQ(Percentages(r), std::vector<float>{9});
}

// The private folder locales the system lacks are compiled into: this process's own, since two
// runs of the suite side by side would otherwise read each other's half-written locale.
std::string LocaleFolder()
{
    return testing::TempDir() + "zd-locales-" + std::to_string(::getpid());
}

// Sets the locale, compiling it into the private folder (LOCPATH) when the system lacks it.
bool UseLocale(const std::string& name)
{
    // A locale that the system has is used as it is, and nothing is compiled.
    if (std::setlocale(LC_ALL, name.c_str()))
        return true;
    // A folder per locale: the C library remembers a name it did not find under a path.
    const std::string base = name.substr(0, name.find('.'));
    // For "de_DE.UTF-8" the folder ends in de_DE and the compiled locale in it is called
    // de_DE.utf8, the spelling of the encoding under which the C library looks it up.
    const std::string dir = LocaleFolder() + "/" + base;
    // localedef run with LOCPATH set (by an earlier call) looks for its sources there.
    std::system(("mkdir -p '" + dir + "' && env -u LOCPATH localedef -i " + base + " -f UTF-8 '" + dir + "/" + base + ".utf8' >/dev/null 2>&1").c_str());
    ::setenv("LOCPATH", dir.c_str(), 1);
    // LOCPATH has to be set before this second try. Its result also covers a failed localedef,
    // whose exit status isn't looked at.
    return std::setlocale(LC_ALL, name.c_str()) != nullptr;
}

TEST(RulerCSV, AnExportReadBackRestoresEveryPercentageWhateverTheLocale)
{
    // The letters hold what a CSV writer has to protect: a comma, quotation marks, outer blanks
    // and a character outside ASCII.
    zcRuler r = Ruler({L"A", L"B,\"quoted\"", L" spaced ", L"\u0160", L"Z"});
    // The values need all six decimals that the export writes, down to the smallest step of
    // 0.000001, and include the upper limit of 100.
    const float values[] = {6.123456f, 0.000001f, 100.0f, 33.333333f, 0.5f};
    for (size_t i = 0; i < 5; ++i)
        r.m_aLetters[i].m_fPercent = values[i];
    for (const char* locale : {"de_DE.UTF-8", "en_US.UTF-8"}) {
        ASSERT_TRUE(UseLocale(locale)) << locale;
        char probe[32];
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        EXPECT_STREQ(probe, std::string(locale) == "de_DE.UTF-8" ? "0,5" : "0.5");  // the locale is in force
        const std::string csv = zRulerToCSV(r);
        // With the German locale in force, a writer that followed it would put "6,123456" here and
        // split the number into two fields.
        EXPECT_EQ(csv.find("6,12"), std::string::npos) << locale;
        zcRuler back = Ruler({L"A", L"B,\"quoted\"", L" spaced ", L"\u0160", L"Z"});
        zsRulerCSVRead read;
        ASSERT_TRUE(zRulerFromCSV(csv, back, read)) << locale;
        EXPECT_TRUE(read.aBadLines.empty()) << locale;
        // The tolerance is half a unit of the sixth decimal, the most that rounding to six
        // decimals may change.
        for (size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(back.m_aLetters[i].m_fPercent, values[i], 0.0000005) << locale << " " << i;
        // The locale belongs to the whole process, so it is set back for the code that runs after
        // this.
        std::setlocale(LC_ALL, "C");
    }
    EXPECT_EQ(zRulerToCSV(Ruler({L"A"})), "A,9.000000\n");
    // The folder exists only if a locale had to be compiled. With the error code passed in, a
    // failed removal is not thrown and doesn't fail the test.
    std::error_code ec;
    std::filesystem::remove_all(LocaleFolder(), ec);
}

// Fractions are accepted; what must be whole is the text, which may hold nothing but the number
// and outer blanks. Both limits, 0 and 100, are allowed.
TEST(RulerCSV, TypedPercentagesMustBeWholeNumbersFrom0To100)
{
    const struct
    {
        const wchar_t* text;
        // A point is accepted whatever this character is, but a comma only when it is the decimal
        // character: "4,5" is 4.5 with a comma set and refused with a point.
        wchar_t decimal;
        bool ok;
        float value;
    } cases[] = {
        {L"4.5", L'.', true, 4.5f},   {L" 4.5 ", L'.', true, 4.5f}, {L"4,5", L',', true, 4.5f},
        {L"4.5", L',', true, 4.5f},   {L"4,5", L'.', false, 0},     {L"abc", L'.', false, 0},
        {L"", L'.', false, 0},        {L"101", L'.', false, 0},     {L"-1", L'.', false, 0},
        {L"100", L'.', true, 100},    {L"0", L',', true, 0},        {L"4.5x", L'.', false, 0},
        {L"1,000.5", L',', false, 0}, {L"nan", L'.', false, 0},
    };
    for (const auto& c : cases) {
        // The preset lies outside the valid range and shows that a refused text leaves the output
        // untouched.
        float v = -7;
        EXPECT_EQ(zRulerParsePercentage(c.text, c.decimal, v), c.ok) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(v, c.ok ? c.value : -7.0f);
    }
}

// Unknown is for links that have the ruler tool's prefix but no valid command, including a missing
// closing bracket or another letter case. Other addresses are NotRuler, so a caller can tell the
// two apart.
TEST(RulerLinks, TheFourCommandsAndWhatIsNotOne)
{
    const struct
    {
        const wchar_t* url;
        zeRulerLink link;
        int argument;
    } cases[] = {
        {L"zedra://RulerTool.SetCurrentLanguage(1)", zeRulerLink::SetCurrentLanguage, 1},
        {L"zedra://RulerTool.SetCurrentRuler(12)", zeRulerLink::SetCurrentRuler, 12},
        {L"zedra://RulerTool.ViewRuler()", zeRulerLink::ViewRuler, 0},
        {L"zedra://RulerTool.ViewGraph()", zeRulerLink::ViewGraph, 0},
        {L"zedra://RulerTool.SetCurrentRuler(3", zeRulerLink::Unknown, 0},
        {L"zedra://RulerTool.Delete(1)", zeRulerLink::Unknown, 0},
        {L"zedra://RulerTool.viewgraph()", zeRulerLink::Unknown, 0},
        {L"zedra://RulerTool.SetCurrentRuler(x)", zeRulerLink::SetCurrentRuler, 0},
        {L"zedra://STATS", zeRulerLink::NotRuler, 0},
        {L"https://RulerTool.ViewGraph()", zeRulerLink::NotRuler, 0},
    };
    for (const auto& c : cases) {
        // The parser writes the argument in every case, with 0 where there is none or where it
        // isn't a number, so the preset must never survive.
        int argument = -5;
        EXPECT_EQ(zParseRulerLink(c.url, argument), c.link);
        EXPECT_EQ(argument, c.argument);
    }
}

}  // namespace
