/*
 * Pins the behaviour of the text helpers: Soundex codes, edit distances, hex text, menu labels,
 * key classes, encoding and language detection, and the script hooks. Most tests run a table of
 * inputs and exact results through one function, so a changed rule shows up as a named row. The
 * detection tests write raw bytes into a folder made for the running test and pass on its path.
 * The script hook test is the one that touches global state, the log and the application
 * interface, and it resets the interface before it ends.
 */
#include "Shared/text/distance.h"
#include "Shared/text/hextext.h"
#include "Shared/text/menulabel.h"
#include "Shared/text/scripthooks.h"
#include "Shared/text/textdetect.h"

#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/runtime/interface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
struct SoundexCase
{
    const wchar_t* word;
    const wchar_t* code;
};

// The codes pin this variant: vowels never separate equal digits (Tymczak), the first letter's
// digit does not suppress the next one (Pfister), a comma ends the word.
TEST(TextSoundex, Codes)
{
    // Tymczak: m gives 5, c gives 2, z repeats the 2 and is dropped, and so is k, although a vowel
    // stands before it; zero padding makes T520. In Pfister the f keeps its 1 after the P, but the
    // second l of Lloyd adds nothing, leaving only the 3 of d. In "1abc" the b would give 1, which
    // the leading character already is, so c's 2 comes next: 1200.
    const SoundexCase cases[] = {
        {L"Robert", L"R163"},  {L"Rupert", L"R163"},   {L"robert", L"R163"},
        {L"Pfister", L"P123"}, {L"Tymczak", L"T520"},  {L"Ashcraft", L"A261"},
        {L"Lee", L"L000"},     {L"Lloyd", L"L300"},    {L"Bob,by", L"B100"},
        {L"", L""},            {L",abc", L""},         {L"Jäger", L"J260"},
        {L"éva", L"É100"},     {L"1abc", L"1200"},     {L"A", L"A000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zSoundex(c.word), c.code) << "word: " << testing::PrintToString(std::wstring(c.word));
}

struct DistanceCase
{
    const wchar_t* first;
    const wchar_t* second;
    // Weights in the order the function takes them: a for dropping a character of the first text,
    // b for adding one of the second, c for substituting.
    unsigned a, b, c;
    unsigned expected;
};

TEST(TextLevenshtein, WeightedDistance)
{
    // The unit weights give countable edits: kitten to sitting is two substitutions and one added
    // g, so 3; flaw to lawn drops the f and adds an n, so 2. The rows with unequal weights tell
    // the three parameters apart: an empty first text against "abc" with b = 2 costs 3 × 2 = 6.
    const DistanceCase cases[] = {
        {L"kitten", L"sitting", 1, 1, 1, 3},
        {L"", L"abc", 1, 1, 1, 3},
        {L"abc", L"", 1, 1, 1, 3},
        {L"same", L"same", 1, 1, 1, 0},
        {L"flaw", L"lawn", 1, 1, 1, 2},
        {L"abc", L"ab", 2, 1, 1, 2},   // dropping a character of the first text costs a
        {L"ab", L"abc", 2, 5, 1, 5},   // adding a character of the second text costs b
        {L"", L"abc", 1, 2, 1, 6},
        {L"a", L"b", 1, 1, 3, 2},      // a drop and an add are cheaper than the substitution
        {L"αβ", L"αγ", 1, 1, 1, 1},    // whole characters, not their narrow forms
        {L"日本", L"中国", 1, 1, 1, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zLevenshteinDistance(c.first, c.second, c.a, c.b, c.c), c.expected)
            << testing::PrintToString(std::wstring(c.first)) << " / "
            << testing::PrintToString(std::wstring(c.second));
}

struct TranspositionCase
{
    const wchar_t* first;
    const wchar_t* second;
    // The fourth weight, d, is the price of swapping two neighbouring characters; the other three
    // mean the same as in the plain distance.
    int a, b, c, d;
    int expected;
};

TEST(TextLevenshtein, DistanceWithTranspositions)
{
    // "ca" to "abc" separates two kinds of algorithm. If a swapped pair could be edited again, a
    // swap to "ac" and an added b would cost 2; the expected 3 rules that out. The last row has
    // one swap in each of its four words, so it costs 4.
    const TranspositionCase cases[] = {
        {L"ab", L"ba", 1, 1, 1, 1, 1},       // a swap of the first two characters
        {L"abcd", L"acbd", 1, 1, 1, 1, 1},
        {L"abcd", L"abdc", 1, 1, 1, 1, 1},
        {L"ca", L"abc", 1, 1, 1, 1, 3},      // a transposed pair is not edited again
        {L"kitten", L"sitting", 1, 1, 1, 1, 3},
        {L"ab", L"ba", 1, 1, 1, 5, 2},       // an expensive swap loses to two substitutions
        {L"жз", L"зж", 1, 1, 1, 1, 1},
        {L"", L"", 1, 1, 1, 1, 0},
        {L"", L"abc", 1, 2, 1, 1, 6},        // borders are weighted like the inner cells
        {L"abc", L"", 3, 1, 1, 1, 9},
        {L"the quick brown fox", L"teh quikc borwn fxo", 1, 1, 1, 1, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zLevenshteinDistance(c.first, c.second, c.a, c.b, c.c, c.d), c.expected)
            << testing::PrintToString(std::wstring(c.first)) << " / "
            << testing::PrintToString(std::wstring(c.second));
}

TEST(TextLevenshtein, ExpensiveSwapsGiveThePlainDistance)
{
    // The longest word has 19 characters, so no distance at unit weights can exceed 19 and a swap
    // at 1000 never pays. "dictionary" and "dictoinary" are the telling pair: one swap apart, but
    // 2 by the plain distance.
    const wchar_t* words[] = {L"", L"a", L"dictionary", L"dictoinary", L"lexicography",
                              L"lexicon", L"ΛΕΞΙΚΟ", L"λεξικό", L"entry sense example"};
    for (const wchar_t* a : words)
        for (const wchar_t* b : words)
            EXPECT_EQ(zLevenshteinDistance(a, b, 1, 1, 1, 1000),
                      static_cast<int>(zLevenshteinDistance(std::wstring(a), std::wstring(b))))
                << testing::PrintToString(std::wstring(a)) << " / " << testing::PrintToString(std::wstring(b));
}

TEST(TextHex, EncodesUpperCaseHighNibbleFirst)
{
    // 0x00 must keep both zeros, and 0x9F and 0xA0 lie on either side of the step from digit to
    // letter in the high nibble.
    const uint8_t bytes[] = {0x00, 0x9F, 0xA0, 0xFF};
    EXPECT_EQ(zBinToHex(bytes, sizeof bytes), L"009FA0FF");
    std::wstring text = L"x=";
    // This form appends to the string it is given and also returns the text, so both are checked.
    EXPECT_EQ(zBinToHex(text, bytes, 2), L"x=009F");
    EXPECT_EQ(text, L"x=009F");
    EXPECT_EQ(zBinToHex(bytes, 0), L"");
}

struct HexDecodeCase
{
    const wchar_t* text;
    bool ok;
    std::vector<uint8_t> bytes;
};

TEST(TextHex, DecodesEitherCaseAndRejectsMalformedText)
{
    // The last four malformed texts have an even length, so they must fail on a character and not
    // on the length check. "+1" matters because common number parsers accept a sign.
    const HexDecodeCase cases[] = {
        {L"009FA0FF", true, {0x00, 0x9F, 0xA0, 0xFF}},
        {L"009fa0ff", true, {0x00, 0x9F, 0xA0, 0xFF}},
        {L"", true, {}},
        {L"009FA", false, {}},   // odd length
        {L"0G", false, {}},      // not a digit
        {L"0 1F", false, {}},
        {L"+1", false, {}},
        {L"é1", false, {}},
    };
    for (const auto& c : cases)
    {
        // Starts with a byte in it to show that the decoder replaces the old content on success
        // and empties the vector on failure.
        std::vector<uint8_t> out = {0x55};
        EXPECT_EQ(zHexToBinHelper(c.text, out), c.ok) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(out, c.bytes) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST(TextHex, DecoderRefusesMoreThanItsLimit)
{
    std::vector<uint8_t> out;
    // Eight digits are four bytes, one over the limit of three. The text is refused as a whole,
    // not cut to the first three bytes; six digits just fit.
    EXPECT_FALSE(zHexToBinHelper(L"00112233", out, 3));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(zHexToBinHelper(L"001122", out, 3));
    EXPECT_EQ(out.size(), 3u);
}

TEST(TextHex, RoundTripOfEveryByte)
{
    // All 256 byte values together cover every pair of high and low nibble.
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> back;
    ASSERT_TRUE(zHexToBinHelper(zBinToHex(all.data(), all.size()), back));
    EXPECT_EQ(back, all);
}

TEST(TextHex, CommandLinkCarriesUtf8OfTheCommand)
{
    // The command is turned into UTF-8 first and then into hex: é becomes C3 A9 and € becomes E2
    // 82 AC. Commas and blanks end up as 2C and 20, so the link needs no further escaping.
    const struct
    {
        const wchar_t* command;
        const char* link;
    } cases[] = {
        {L"A", "zedra://COMMANDS_HEX/41"},
        {L"", "zedra://COMMANDS_HEX/"},
        {L"é€", "zedra://COMMANDS_HEX/C3A9E282AC"},
        {L"Call,a b", "zedra://COMMANDS_HEX/43616C6C2C612062"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zMakeCommandsHexLink(c.command), c.link);
}

struct LabelCase
{
    const wchar_t* in;
    const wchar_t* out;
};

TEST(TextMenuLabel, MenuStringKeepsThisPlatformsForm)
{
    // The text is cut at the last "/mac/" and the part before it stays. A shortcut after the tab
    // survives only if it stands before that marker: "Quit\tCtrl+Q/mac/Cmd+Q" keeps Ctrl+Q, while
    // "Preferences/mac/Settings\tCtrl+P" loses its shortcut along with the Mac text.
    const LabelCase cases[] = {
        {L"Preferences/mac/Settings\tCtrl+P", L"Preferences"},
        {L"Quit\tCtrl+Q/mac/Cmd+Q", L"Quit\tCtrl+Q"},
        {L"Options/mac/Preferences", L"Options"},
        {L"a/mac/b/mac/c", L"a/mac/b"},
        {L"Plain\tCtrl+X", L"Plain\tCtrl+X"},
        {L"Save &As...", L"Save &As..."},
        {L"/mac/Only", L""},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcessMenuString(c.in), c.out) << testing::PrintToString(std::wstring(c.in));
}

TEST(TextMenuLabel, OtherLabelsKeepWhatStandsBeforeTheLastMarker)
{
    const LabelCase cases[] = {
        {L"Close/mac/Done", L"Close"},
        {L"A\tB/mac/C", L"A\tB"},
        {L"x/mac/y/mac/z", L"x/mac/y"},
        {L"No marker", L"No marker"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ProcessButtonString(c.in), c.out);
        EXPECT_EQ(ProcessMessageBoxString(c.in), c.out);
        EXPECT_EQ(ProcessMultiPlatformStringGeneric(c.in), c.out);
    }
}

TEST(TextMenuLabel, AmpersandEscaping)
{
    const LabelCase cases[] = {
        {L"R&D", L"R&&D"}, {L"&&", L"&&&&"}, {L"none", L"none"}, {L"", L""}, {L"&", L"&&"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(EscapeMenuString(c.in), c.out);
        EXPECT_EQ(UnEscapeMenuString(c.out), c.in);
    }
    // Read from the left, the first two ampersands become one and the third, which has no partner,
    // stays as it is; so three give two.
    EXPECT_EQ(UnEscapeMenuString(L"a&&&b"), L"a&&b");
}

TEST(TextMenuLabel, StartsWith)
{
    // A null text starts with nothing, not even a null prefix, whereas a null or empty prefix fits
    // any text that is not null. Letter case counts.
    EXPECT_FALSE(zStartsWith(nullptr, L"a"));
    EXPECT_FALSE(zStartsWith(nullptr, nullptr));
    EXPECT_TRUE(zStartsWith(L"abc", nullptr));
    EXPECT_TRUE(zStartsWith(L"abc", L""));
    EXPECT_TRUE(zStartsWith(L"abc", L"ab"));
    EXPECT_TRUE(zStartsWith(L"abc", L"abc"));
    EXPECT_FALSE(zStartsWith(L"abc", L"abcd"));
    EXPECT_FALSE(zStartsWith(L"", L"a"));
    EXPECT_FALSE(zStartsWith(L"Abc", L"a"));
}

// The modifiers are not treated alike: Control is a non-typing key, Shift and Alt are not. 0 and
// -1 show that values outside the named keys give false.
TEST(TextKeys, NonTypingKeys)
{
    // Tab, Start, Control, Menu, Pause, End, Home, the arrows, Select, Page Up/Down, system keys.
    for (int key : {9, 300, 308, 309, 310, 312, 313, 314, 315, 316, 317, 318, 366, 367, 393, 394, 395})
        EXPECT_TRUE(zIsNonTypingKey(key)) << key;
    // Shift, Alt, Caps Lock, Insert, Delete, F1, Escape, Return, Space, letters.
    for (int key : {306, 307, 311, 322, 127, 340, 27, 13, 32, 65, 0, -1})
        EXPECT_FALSE(zIsNonTypingKey(key)) << key;
}

TEST(TextDetect, Utf8ScanCounters)
{
    // The middle counters count whole sequences, the last one counts bad bytes. After a bad lead
    // byte the scan goes on with the very next byte: E2 41 41 is one error and two plain letters,
    // while ED A0 80 is three errors, since both continuation bytes are then strays. The dash
    // after some sequences must still be counted as plain.
    const struct
    {
        std::string bytes;
        int plain, two, three, four, errors;
    } cases[] = {
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 1, 1, 1, 1, 0},
        {"\x80", 0, 0, 0, 0, 1},                 // stray continuation byte
        {"\xFF\xF8", 0, 0, 0, 0, 2},
        {"ab\xE2\x82", 2, 0, 0, 0, 0},           // cut off by the end: not counted
        {"\xE2\x41\x41", 2, 0, 0, 0, 1},         // lead byte without its continuation bytes
        {"caf\xE9 ok", 6, 0, 0, 0, 1},
        {"\xC2\x80\xDF\xBF", 0, 2, 0, 0, 0},        // the two-byte range ends
        {"\xC0\x80\xC1\xBF", 0, 0, 0, 0, 4},        // overlong: lead, then stray byte
        {"\xE0\x9F\xBF-", 1, 0, 0, 0, 3},           // overlong three-byte form
        {"\xED\xA0\x80-", 1, 0, 0, 0, 3},           // a surrogate
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", 0, 0, 1, 1, 0},
        {"\xF4\x90\x80\x80-", 1, 0, 0, 0, 4},       // above U+10FFFF
        {"", 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        const zsUTF8Scan s =
            zScanUTF8(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(s.nPlain, c.plain) << testing::PrintToString(c.bytes);
        EXPECT_EQ(s.nTwo, c.two);
        EXPECT_EQ(s.nThree, c.three);
        EXPECT_EQ(s.nFour, c.four);
        EXPECT_EQ(s.nErrors, c.errors) << testing::PrintToString(c.bytes);
    }
}

class TextFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and test name together keep parallel test programs and the tests of one
        // program in separate folders.
        m_Dir = std::filesystem::temp_directory_path() /
                ("zd_text_test_" + std::to_string(::getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_Dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_Dir); }

    // Writes the bytes exactly as given; binary mode keeps line ends untouched. Returns the wide
    // path that the detection functions take. An existing file of that name is overwritten.
    std::wstring Write(const std::string& name, const std::string& bytes)
    {
        const auto path = m_Dir / name;
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path.wstring();
    }

    std::filesystem::path m_Dir;
};

TEST_F(TextFiles, EncodingByMarkAndContent)
{
    // The UTF-16 rows give their length because a string built from a bare literal would stop at
    // the first zero byte. The first literal is split after FE, since the following "a" would
    // otherwise be read as another hex digit of the escape. An empty result means that no encoding
    // was found, which is also the answer for an empty file.
    const struct
    {
        const char* name;
        std::string bytes;
        const wchar_t* encoding;
    } cases[] = {
        {"le.txt", std::string("\xFF\xFE" "a\0b\0", 6), L"unicode"},
        {"be.txt", std::string("\xFE\xFF\0a\0b", 6), L"unicodeFFFE"},
        {"bom8.txt", "\xEF\xBB\xBFhello", L"utf-8"},
        {"ascii.txt", "plain 7-bit text\n", L"us-ascii"},
        {"utf8.txt", "caf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC", L"utf-8"},
        {"latin1.txt", "caf\xE9 na\xEFve", L""},
        {"empty.txt", "", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zDetectTextFileEncoding(Write(c.name, c.bytes)), c.encoding) << c.name;
    EXPECT_EQ(zDetectTextFileEncoding((m_Dir / "missing.txt").wstring()), L"");
}

TEST_F(TextFiles, OnlyTheFirst32KiBAreScanned)
{
    // The 32768-byte head ends inside a three-byte sequence: still UTF-8.
    std::string head(32767, 'a');
    // An é at the start gives the head a high byte. A purely plain head would be read on beyond 32
    // KiB, which is the subject of the next test.
    head[0] = '\xC3';
    head[1] = '\xA9';
    // The E2 is the last of the 32768 bytes and its two continuation bytes fall outside; a
    // sequence cut off by the end must not count against UTF-8.
    EXPECT_EQ(zDetectTextFileEncoding(Write("cut.txt", head + "\xE2\x82\xAC")), L"utf-8");
    // A Latin-1 byte after the head is not seen.
    std::string late(32768, 'a');
    late[0] = '\xC3';
    late[1] = '\xA9';
    EXPECT_EQ(zDetectTextFileEncoding(Write("late.txt", late + "\xE9")), L"utf-8");
    // The same byte inside the head is.
    EXPECT_EQ(zDetectTextFileEncoding(Write("early.txt", "\xC3\xA9 \xE9" + late)), L"");
}

TEST_F(TextFiles, APlainHeadIsAsciiOnlyWhenTheWholeFileIs)
{
    // 40 KiB of plain text, then a tail in another alphabet: the tail decides.
    const std::string head(40 * 1024, 'a');
    // Eight two-byte letters and a line end, 17 bytes in all.
    const std::string greek = "\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1\n";
    const struct
    {
        const char* name;
        std::string bytes;
        const wchar_t* encoding;
    } cases[] = {
        {"greektail.txt", head + greek, L"utf-8"},
        {"latin1tail.txt", head + "caf\xE9 au lait", L""},
        {"plainlong.txt", head + head, L"us-ascii"},
        // The first high byte lands exactly on a 32 KiB boundary.
        {"boundary.txt", std::string(65536, 'b') + greek, L"utf-8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zDetectTextFileEncoding(Write(c.name, c.bytes)), c.encoding) << c.name;
}

TEST_F(TextFiles, APlainStartIsReadOnToFourMiBAndLongerIsUtf8)
{
    const size_t limit = 4 * 1024 * 1024;
    // The file's first 64 KiB are read at once; the read-on's blocks of 256 KiB follow.
    const size_t headEnd = 65536;
    // 65536 + 262144 = 327680. Text that starts 5 bytes before such an edge has two whole Greek
    // letters there and the lead byte of a third, whose second byte comes with the next read.
    const size_t blockEnd = headEnd + 262144;
    std::string greek;
    // Repeats the 17-byte line until 40001 bytes are reached, more than the 32768 that are judged.
    // A bad byte after it therefore lies out of sight, while one after its first 20000 bytes is
    // seen. 20000 is 1176 lines and 8 bytes, which ends between two letters, so the E9 put there
    // is the fault that decides.
    while (greek.size() < 40000)
        greek += "\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1\n";
    // The limit itself still belongs to the scan: 4194304 plain bytes are ASCII, one more makes it
    // UTF-8. The two files whose names end in "last" are filled to exactly the limit, so their
    // high bytes must be seen.
    const struct
    {
        const char* name;
        std::string bytes;
        const wchar_t* encoding;
    } cases[] = {
        {"plainlimit.txt", std::string(limit, 'a'), L"us-ascii"},
        {"plainbeyond.txt", std::string(limit + 1, 'a'), L"utf-8"},
        // Past the limit nothing more is read: a Latin-1 tail is not seen.
        {"latin1beyond.txt", std::string(limit, 'a') + "caf\xE9", L"utf-8"},
        {"greeklast.txt", std::string(limit - 2, 'a') + "\xCE\xBA", L"utf-8"},
        {"latin1last.txt", std::string(limit - 4, 'a') + "\xE9" "abc", L""},
        // The first high byte near the end of the first read or of a block: the judged bytes run
        // into the next.
        {"greekafterhead.txt", std::string(headEnd - 5, 'a') + greek, L"utf-8"},
        {"latin1afterhead.txt", std::string(headEnd - 5, 'a') + greek.substr(0, 20000) + "\xE9" + greek, L""},
        {"greekacross.txt", std::string(blockEnd - 5, 'a') + greek, L"utf-8"},
        {"latin1across.txt", std::string(blockEnd - 5, 'a') + greek.substr(0, 20000) + "\xE9" + greek, L""},
        // 32768 bytes from the first high byte are judged, no more.
        {"latin1late.txt", std::string(blockEnd - 5, 'a') + greek + "\xE9", L"utf-8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zDetectTextFileEncoding(Write(c.name, c.bytes)), c.encoding) << c.name;
}

// The single call must agree with the two separate steps on every file. If it came to judge other
// bytes than they do, the rows with late or mixed content would differ.
TEST_F(TextFiles, OneGuessGivesWhatTheEncodingAndThenTheLanguageGive)
{
    std::string persian;
    for (int i = 0; i < 11; ++i)
        persian += "\xDA\xAF";
    std::string greek;
    while (greek.size() < 3000)
        greek += "\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 ";
    const std::string plain(40 * 1024, 'a');
    const struct
    {
        const char* name;
        std::string bytes;
        const wchar_t* given;  // the text's encoding before detection
    } cases[] = {
        {"fa.txt", persian + " \xD8\xB3\xD9\x84", L""},
        {"el16.txt", std::string("\xFF\xFE\xB1\x03\xB2\x03 \0\xB3\x03", 10), L""},
        {"el16be.txt", std::string("\xFE\xFF\x03\xB1\x03\xB2\0 \x03\xB3", 10), L"utf-8"},
        {"ascii.txt", "plain words", L"utf-8"},
        // Greek in windows-1253 bytes: no encoding found, the given one reads them.
        {"greek1252.txt", "\xEA\xE1\xEB\xE7\xEC\xDD\xF1\xE1 \xEA\xFC\xF3\xEC\xE5", L"windows-1252"},
        {"greektail.txt", plain + greek, L""},
        {"greekfar.txt", std::string(100 * 1024, 'b') + greek, L""},
        {"greekhead.txt", greek + plain, L"us-ascii"},
        {"latin1tail.txt", plain + "caf\xE9 au lait", L"us-ascii"},
        {"empty.txt", "", L"utf-8"},
    };
    for (const auto& c : cases) {
        const std::wstring path = Write(c.name, c.bytes);
        const std::wstring encoding = zDetectTextFileEncoding(path);
        // The given encoding comes into play only where detection found none; the single call has
        // to make the same choice.
        const std::wstring language = zDetectTextFileLanguage(path, encoding.empty() ? c.given : encoding);
        const zsTextFileGuess guess = zGuessTextFile(path, c.given);
        EXPECT_EQ(guess.sEncoding, encoding) << c.name;
        EXPECT_EQ(guess.sLanguage, language) << c.name;
    }
    const zsTextFileGuess missing = zGuessTextFile((m_Dir / "missing.txt").wstring(), L"utf-8");
    EXPECT_EQ(missing.sEncoding + missing.sLanguage, L"");
    // The cases are not all alike: some find a language, some an encoding.
    EXPECT_EQ(zGuessTextFile(m_Dir.wstring() + L"/fa.txt", L"").sLanguage, L"fa");
    EXPECT_EQ(zGuessTextFile(m_Dir.wstring() + L"/greekfar.txt", L"").sEncoding, L"utf-8");
}

struct LanguageCase
{
    std::wstring text;
    const wchar_t* code;
};

TEST(TextDetect, LanguageOfText)
{
    // The block with the most characters wins, and letters outside the listed blocks count as a
    // group of their own. Two Latin letters against three Greek ones give "el", three against two
    // give no language. For Persian, ten letters U+06AF are still Arabic and the eleventh tips the
    // text to "fa".
    const LanguageCase cases[] = {
        {L"καλημέρα κόσμε", L"el"},
        {L"שלום עולם", L"he"},
        {L"Բարեւ", L"hy"},
        {L"สวัสดี", L"th"},
        {L"ひらがな カタカナ", L"ja"},
        {L"ᏣᎳᎩ", L"chr"},
        {L"नमस्ते दुनिया", L""},          // Devanagari names no language
        {L"hello world", L""},            // unlisted characters win
        {L"", L""},
        {L"α β γ δ", L"el"},              // spaces do not count
        {L"ab αβγ", L"el"},
        {L"abc αβ", L""},
        {L"אב" L"سل", L"he"},              // a tie goes to the earlier block
        {std::wstring(10, L'\x06AF') + L"سلام", L"ar"},
        {std::wstring(11, L'\x06AF') + L"سلام", L"fa"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zDetectTextLanguage(c.text), c.code) << testing::PrintToString(c.text);
}

TEST_F(TextFiles, LanguageOfFile)
{
    // Eleven Persian letters in UTF-8 Arabic script.
    std::string persian;
    for (int i = 0; i < 11; ++i)
        persian += "\xDA\xAF";
    // The caller names the encoding here. DA AF is U+06AF in UTF-8, and eleven of them are just
    // enough for Persian.
    EXPECT_EQ(zDetectTextFileLanguage(Write("fa.txt", persian + " \xD8\xB3\xD9\x84"), L"utf-8"), L"fa");
    // Greek in UTF-16 little-endian with its mark.
    const std::string greek("\xFF\xFE\xB1\x03\xB2\x03 \0\xB3\x03", 10);
    EXPECT_EQ(zDetectTextFileLanguage(Write("el.txt", greek), L"unicode"), L"el");
    EXPECT_EQ(zDetectTextFileLanguage(Write("latin.txt", "plain words"), L"us-ascii"), L"");
    EXPECT_EQ(zDetectTextFileLanguage((m_Dir / "missing.txt").wstring(), L"utf-8"), L"");
}

TEST(TextScriptHooks, LogLinesAndHelp)
{
    zLuaLog(L"hello é");
    zLuaBreakpoint(L"here");
    const std::string recent = zcLog::GetRecentLines(10);
    // The log keeps its lines as UTF-8, so the é is looked for as its two bytes.
    EXPECT_NE(recent.find("LUA: hello \xC3\xA9"), std::string::npos);
    EXPECT_NE(recent.find("LuaBreakpoint: here"), std::string::npos);

    // Without the controller's interface the topic comes back and nothing is called.
    zSetAppInterface(nullptr);
    EXPECT_EQ(zShowHelp(L"topic"), L"topic");

    std::vector<zcVariant> received;
    zcInterfaceLambda controller;
    controller.AddFunction("ShowHelp", [&](const std::vector<zcVariant>& args) { received = args; });
    zSetAppInterface(&controller);
    EXPECT_EQ(zShowHelp(L"Editing/Entries"), L"Editing/Entries");
    // The interface is a global pointer to a local object, so it must be cleared before the
    // controller goes out of scope.
    zSetAppInterface(nullptr);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].GetString(), L"Editing/Entries");
}
} // namespace
