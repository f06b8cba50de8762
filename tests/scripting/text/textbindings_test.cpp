// The text, number, GUID, date and regular-expression functions, the match records, the filters,
// fetch and sleep as scripts call them through the generated package: the results in their
// order, the refusals and who owns what.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Shared/testdata/fixture.h"
#include "quendle/base/fetch.h"
#include "quendle/io/exportoptions.h"
#include "quendle/filter/combine.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"
#include "scripting/runtime/binding.h"

// Runs Lua chunks directly on the shared state g_pLua and checks the values they leave, in order,
// joined by "|". SetUp opens the state and the package, Eval runs one chunk and restores the
// stack, and ExpectCases feeds it tables of chunks with their expected text. Most tests need no
// document; those that do build their own and push objects with SetGlobal. The fetch handler and
// the trust callback are process-wide, so TearDown clears them before closing the state.
int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

class ScriptText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(zLuaInit());
        zcLuaLock lock;
        ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
        zLuaOpenPackageCore_Zedra(g_pLua);
    }
    void TearDown() override
    {
        zSetFetchHandler(nullptr);
        zSetDocumentTrustCallback(nullptr);
        zLuaDone();
    }

    // Runs the chunk; its results in order, each through tostring, joined by "|"; or
    // "error: <message>".
    static std::string Eval(const std::string& chunk)
    {
        zcLuaLock lock;
        lua_State* L = g_pLua;
        // Results are counted from this height, and both ways out return the stack to it, so many
        // chunks can run one after another.
        const int top = lua_gettop(L);
        // A chunk that does not compile and one that fails while running both leave their error
        // value on top, so one branch serves both. LUA_MULTRET keeps as many results as the chunk
        // gives.
        if (luaL_loadstring(L, chunk.c_str()) != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
            // lua_tostring gives null for an error value that is neither a string nor a number,
            // and a std::string must not be built from null, hence "?".
            std::string error = "error: " + std::string(lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
            lua_settop(L, top);
            return error;
        }
        std::string out;
        // The loop bound is read from the stack again each round, so the text luaL_tolstring
        // pushes has to be popped before the next test. With top 0 and two results it visits 1 and
        // 2.
        for (int i = top + 1; i <= lua_gettop(L); ++i) {
            if (i > top + 1)
                out += "|";
            // Appended as a C string, so a result is shown up to its first zero byte. Tests that
            // care about lengths ask Lua for them with #.
            out += luaL_tolstring(L, i, nullptr);
            lua_pop(L, 1);
        }
        lua_settop(L, top);
        return out;
    }
    static void SetGlobal(const char* name, void* object, const char* type)
    {
        zcLuaLock lock;
        zLuaPushObject(g_pLua, object, type);
        lua_setglobal(g_pLua, name);
    }
};

// A chunk needs a "return" for its values to show; without one the expected text is empty.
struct Case
{
    const char* chunk;
    const char* expected;  // the results joined by "|", or the start of "error: ..."
};

// Eval is a protected static member, so this free function cannot name it. The tests, which derive
// from the fixture, pass it in as a plain function pointer.
void ExpectCases(const Case* begin, const Case* end, std::string (*eval)(const std::string&))
{
    for (const Case* c = begin; c != end; ++c) {
        const std::string got = eval(c->chunk);
        const std::string expected = c->expected;
        // The text after "error: " may stand anywhere in the message, so Lua's position prefix
        // does not have to be spelled out.
        if (expected.rfind("error: ", 0) == 0)
            EXPECT_NE(got.find(expected.substr(7)), std::string::npos) << c->chunk << "\n  gave: " << got;
        else
            EXPECT_EQ(got, expected) << c->chunk;
    }
}

TEST_F(ScriptText, TextFunctionsGiveTheirResultsInOrder)
{
    // The function's own answer comes first, then its text parameters in order. zStrReplace gives
    // the new text and also the original, while zStrReplaceW gives a count and the changed text in
    // the original's place: 2, "a-b-", "X", "-". In the entity cases "&65;" becomes character 65,
    // "A", but "&#65;" is left alone and reported as false.
    const Case cases[] = {
        // one result: the trimmed text; two: the lower-cased text and the text as passed
        {"return zStrTrim('  a b  ')", "a b"},
        {"return zStrTrimL('  a ')", "a "},
        {"return zStrTrimR('  a ')", "  a"},
        {"return zMakeLower('ABC')", "abc|ABC"},
        {"return zMakeUpper('straße')", "STRAßE|straße"},  // one character for one
        {"return zStrToLower('ÄΣ')", "äσ|ÄΣ"},
        {"return zStrContainsW('Ελλάδα', 'λά')", "true|Ελλάδα|λά"},
        {"return zStrStartsWithW('שלום', 'של')", "true|שלום|של"},
        {"return zStrEndsWith('abc', 'b')", "false|abc|b"},
        {"return zStrReplace('aXbX', 'X', '-')", "a-b-|aXbX|X|-"},
        // the flag: every occurrence when true or left off, the first when false; the text after
        {"return zStrReplaceW('aXbX', 'X', '-')", "2|a-b-|X|-"},
        {"return zStrReplaceW('aXbX', 'X', '-', true)", "2|a-b-|X|-"},
        {"return zStrReplaceW('aXbX', 'X', '-', false)", "1|a-bX|X|-"},
        {"return zStripDiacritics('café Ἀθῆναι')", "cafe Αθηναι|café Ἀθῆναι"},
        {"return zStripDiacriticsInPlace('é')", "e"},
        {"return zStripDiacritic(233)", "101"},
        {"return zEscapeCSVString('a,\"b\"')", "\"a,\"\"b\"\"\"|a,\"b\""},
        {"return zUnEscapeCSVString('\"a,\"\"b\"\"\"')", "a,\"b\"|\"a,\"\"b\"\"\""},
        {"return zEscapeHTMLChars('<a & b>')", "&lt;a &amp; b&gt;"},
        {"return zEscapeHTMLChars8('<\\xff>')", "&lt;\xff&gt;"},
        {"return zStripMarkup('%bbold%b 100%% text')", "bold 100% text"},
        {"return zStrExpandNumericEntities('x&65;y')", "true|xAy"},
        {"return zStrExpandNumericEntities('x&#65;y')", "false|x&#65;y"},
        {"return zStrExpandNumericEntities('')", "false|"},
        {"return zCheckReservedXMLName('xmlns')", "true"},
        {"return zMakeValidXMLName('1 a')", "_1_a"},
        {"return zStrTrim()", "error: zStrTrim"},
        {"return zMakeLower('a', 'b')", "error: zMakeLower"},
    };
    ExpectCases(std::begin(cases), std::end(cases), Eval);
}

TEST_F(ScriptText, ATextPassedBackIsItsWideFormEncodedAgain)
{
    // A text parameter that comes back among the results is the text the function saw, encoded
    // again: invalid bytes repaired, a number as its digits, nothing after a zero byte.
    const Case cases[] = {
        {"local a, b = zMakeLower('ÅNGSTRÖM 𐐀') return a, b, b == 'ÅNGSTRÖM 𐐀'", "ångström 𐐨|ÅNGSTRÖM 𐐀|true"},
        {"return zMakeLower('A\\xffB\\xe6\\xbc')", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD|A\xEF\xBF\xBD" "B\xEF\xBF\xBD"},
        {"return zMakeLower('\\u{D800}x')", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"},
        {"local a, b = zMakeUpper(12) return a, b, math.type(b), type(b)", "12|12|nil|string"},
        {"local a, b = zMakeLower('AB\\0CD') return a, b, #a, #b", "ab|AB|2|2"},
        {"return zMakeUpper('')", "|"},
        // a callee that changes its text gives the changed text back
        {"return zStrReplaceW('ΑλφαΑ', 'Α', 'ω')", "2|ωλφαω|Α|ω"},
        {"return zStripDiacriticsInPlace('Ἀθῆναι')", "Αθηναι"},
    };
    ExpectCases(std::begin(cases), std::end(cases), Eval);
}

TEST_F(ScriptText, TheCaseFunctionsGiveWhatTheWideTextGivesByteForByte)
{
    // Each case function over texts of every kind, malformed ones among them, against the wide
    // form of the same call: the bytes read up to the first zero byte and decoded, the case
    // mapped, encoded again; the text passed back as it was when it was well-formed UTF-8, else
    // its decoded form encoded again.
    std::vector<std::string> texts = {
        "", "ABC xyz 123", "ÅNGSTRÖM", "ΑΒΓ ΣΊΣΥΦΟΣ ὈΔΥΣΣΕΎΣ ἄλφα", "שָׁלוֹם עולם", "İstanbul IıiI", "Ⱥȿ ⱥɀ ẞß",
        "𐐀𐐨 𞤀𞤢 😀", "Déjà\tvu\n", "A\xff" "B\xe6\xbc", "\xe6\xbc", "\xf0\x9f\x98", "\xc0\xaf", "\xe0\x80\xaf",
        "\xed\xa0\x80x", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\x80\xbf", "\xc2", "a\xe2\x82", std::string("AB\0cd", 5),
        std::string("\xff\0Z", 3), std::string(5000, 'Q') + "Ω\xfe" + std::string(3000, 'e'),
    };
    // Puts each byte from 80 to FF alone between ASCII letters, where none of them is valid UTF-8.
    // The counter is an int, because a one-byte type could not go past FF to end the loop.
    for (int b = 0x80; b <= 0xFF; ++b)
        texts.push_back("Xy" + std::string(1, static_cast<char>(b)) + "Zw");
    // Pairs a script function's name with the wide function whose result it must reproduce. Two
    // names share each wide function.
    struct Form
    {
        const char* name;
        std::wstring (*wide)(std::wstring_view);
    };
    const Form forms[] = {{"zMakeLower", zStrToLower}, {"zStrToLower", zStrToLower},
                          {"zMakeUpper", zStrToUpper}, {"zStrToUpper", zStrToUpper}};
    {
        zcLuaLock lock;
        lua_State* L = g_pLua;
        // This test works on the stack itself and not through Eval, because Eval's joined text
        // would hide zero bytes and exact lengths.
        const int top = lua_gettop(L);
        for (const Form& form : forms)
            for (const std::string& text : texts) {
                // c_str() ends the view at the first zero byte, as the script function does:
                // "AB\0cd" is decoded as "AB".
                const std::wstring wide = zFromUTF8(std::string_view(text.c_str()));
                const std::string mapped = zToUTF8(form.wide(wide));
                const std::string back = zIsUTF8Of(text, wide) ? text : zToUTF8(wide);
                // Pushed with its length, so bytes after a zero reach the function and it is the
                // function that has to stop there.
                lua_pushlstring(L, text.data(), text.size());
                // The text travels in a global and not inside the chunk, so arbitrary bytes need
                // no quoting in Lua source.
                lua_setglobal(L, "T");
                const std::string chunk = std::string("return ") + form.name + "(T)";
                ASSERT_EQ(luaL_loadstring(L, chunk.c_str()), LUA_OK);
                ASSERT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), LUA_OK) << lua_tostring(L, -1);
                // Exactly two results are needed, the mapped text and the text passed back, before
                // the indexes top + 1 and top + 2 are read.
                ASSERT_EQ(lua_gettop(L), top + 2) << form.name;
                size_t n1 = 0, n2 = 0;
                // The pointers stay valid while the values are on the stack, so the strings are
                // compared before lua_settop drops them.
                const char* r1 = lua_tolstring(L, top + 1, &n1);
                const char* r2 = lua_tolstring(L, top + 2, &n2);
                EXPECT_EQ(std::string(r1, n1), mapped) << form.name << " of \"" << text << "\"";
                EXPECT_EQ(std::string(r2, n2), back) << form.name << " of \"" << text << "\" passed back";
                lua_settop(L, top);
            }
    }
    // nil is taken as empty text and gives two empty results, hence the lone "|". A number is
    // taken as its digits, while a table or a missing argument is refused.
    const Case cases[] = {
        {"return zMakeLower(nil)", "|"},
        {"return zStrToUpper(-1.5)", "-1.5|-1.5"},
        {"return zMakeUpper({})", "error: zMakeUpper"},
        {"return zStrToLower()", "error: zStrToLower"},
    };
    ExpectCases(std::begin(cases), std::end(cases), Eval);
}

TEST_F(ScriptText, CharactersAreCodePoints)
{
    // 0x110041 lies above 0x10FFFF, so its low 16 bits, 0x41 or "A", are kept and lower-cased to
    // 97; -1 becomes 65535 in the same way. The pair D83D, DE00 joins to 0x10000 + (0x3D << 10) +
    // 0x200 = 128512. In '😀y' position 0 gives that whole character, position 1 its low half
    // 56832, position 2 the "y", and position 3, past the end, 0.
    const Case cases[] = {
        {"return zToUpper(97)", "65"},
        {"return zToUpper(97.9)", "65"},
        // 65 + 2^16 is a code point outside the Basic Multilingual Plane, passed whole
        {"return zToLower(65 + 2^16)", "65601"},
        {"return zToLower(0x10FFFF)", "1114111"},
        // above the last code point: the low 16 bits, as a 16-bit character would keep
        {"return zToLower(0x110041)", "97"},
        {"return zToLower(-1)", "65535"},
        {"return zToUpper(0x10428)", "66560"},  // DESERET SMALL LONG I to capital
        {"return zIsWhitespace(32), zIsWhitespace(0x3000), zIsWhitespace(65)", "true|true|false"},
        {"return zIsBracket(40), zIsPunctuation(33), zIsNonLetter(0x1F600), zIsNonLetter(0x10428)",
         "true|true|true|false"},
        {"return zIsSurrogateHi(0xD800), zIsSurrogateLo(0xD800), zIsSurrogateLo(0xDFFF)", "true|false|true"},
        {"return zSurrogatePairToChar(0xD83D, 0xDE00)", "128512"},
        {"return zIsSurrogatePair('ab'), zIsSurrogatePair('')", "false|false"},
        // UTF-16 positions: the character outside the plane takes 0 and 1
        {"return zUTF16StringCharToUTF32('😀y', 0), zUTF16StringCharToUTF32('😀y', 1), "
         "zUTF16StringCharToUTF32('😀y', 2), zUTF16StringCharToUTF32('😀y', 3)",
         "128512|56832|121|0"},
        {"return zUTF32CharToString(0x1F600), zUTF32CharToString(0x3B1)", "😀|α"},
        {"return zUTF32ToStr(nil)", ""},
        {"return zToUpper('x')", "error: zToUpper"},
    };
    ExpectCases(std::begin(cases), std::end(cases), Eval);
}

// Covers conversions whose forms are told apart by the number and kind of arguments, such as
// zLevenshteinDistance and zStringToGUID.
TEST_F(ScriptText, NumbersSimilarityGuidsAndDates)
{
    // With costs 1, 1, 5 turning 'abc' into 'abd' takes a removal and an insertion for 2, cheaper
    // than one replacement for 5. 'ab' to 'ba' also costs 2 until a sixth argument prices a swap
    // of neighbours at 1. A nil in that sixth place still counts as an argument and is refused.
    const Case cases[] = {
        {"return zIntToString(-42), zDoubleToString(2.5)", "-42|2.5"},
        {"return zStringToInt('17'), zStringToLong('-5'), zStringToDouble('2.25'), zToNumber(' 3.5 ')",
         "17|-5|2.25|3.5"},
        {"return zToNumber('x')", "0.0"},
        // moUINT64 and zINT64 take a Lua integer as well as their own values
        {"return zCommafyInt(1234567), zCommafyIntC(0)", "1,234,567|0"},
        {"return tostring(zStringToInt64('9007199254740993')):match('^zINT64') ~= nil", "true"},
        {"return zCommafyInt(-1)", "error: zCommafyInt"},
        {"return zCommafyInt(1.5)", "error: zCommafyInt"},
        {"return zCommafyInt(nil)", "error: zCommafyInt"},
        // edit distances: three costs (two to five arguments), four costs (six arguments)
        {"return zLevenshteinDistance('abc', 'abd')", "1|abc|abd"},
        {"return zLevenshteinDistance('abc', 'abd', 1, 1, 5)", "2|abc|abd"},
        {"return zLevenshteinDistance('ab', 'ba', 1, 1, 5)", "2|ab|ba"},
        {"return zLevenshteinDistance('ab', 'ba', 1, 1, 5, 1)", "1|ab|ba"},
        {"return zLevenshteinDistance('ab', 'ba', 1, 1, 5, nil)", "error: zLevenshteinDistance"},
        {"return zLevenshteinDistance('😀a', 'a')", "1|😀a|a"},
        {"return zSoundex('')", "|"},
        {"return zSoundex('a')", "A000|a"},
        {"return zSoundex('Robert')", "R163|Robert"},
        // one string: a new zGUID and the string; a zGUID and a string: the string only
        {"local g, s = zStringToGUID('{6B29FC40-CA47-1067-B31D-00DD010662DA}') "
         "return zGUIDToString2(g), zGUIDToString(g), s",
         "{6B29FC40-CA47-1067-B31D-00DD010662DA}|40FC296B47CA6710B31D00DD010662DA|"
         "{6B29FC40-CA47-1067-B31D-00DD010662DA}"},
        {"local g = zStringToGUID('{6B29FC40-CA47-1067-B31D-00DD010662DA}') "
         "return select('#', zStringToGUID(g, '{00000000-0000-0000-0000-000000000001}')), zGUIDToString2(g)",
         "1|{00000000-0000-0000-0000-000000000001}"},
        {"local g = zStringToGUID('x') local ok = zCreateGUID(g) "
         "return ok, zGUIDToString(g) ~= '{00000000-0000-0000-0000-000000000000}'",
         "true|true"},
        {"return zStringToGUID(1, 2, 3)", "error: zStringToGUID"},
        {"return zDateTimeToStr((zStrToDateTime('2026-03-29 01:30:00')))", "2026-03-29T01:30:00.000Z"},
        {"local d, s = zStrToDateTime('2026-10-25T02:30:00+01:00') return zDateTimeToStr(d), s",
         "2026-10-25T01:30:00.000Z|2026-10-25T02:30:00+01:00"},
        {"return zDateTimeToStr(nil)", "error: zDateTimeToStr"},
    };
    // zGUIDToString writes the first three groups with their bytes reversed, so 6B29FC40 appears
    // as 40FC296B, while zGUIDToString2 writes the usual form. A time with an offset is turned
    // into UTC: 02:30 at +01:00 is 01:30. The inner parentheses around zStrToDateTime cut its
    // results to one, so the text passed back does not become a second argument.
    ExpectCases(std::begin(cases), std::end(cases), Eval);
}

TEST_F(ScriptText, RegularExpressionsAndTheirMatches)
{
    // Backslashes pass through two languages: four in the C++ source are two in the Lua source and
    // one in the pattern. zRegMatch has to cover the whole text, so 'b' does not match 'abc',
    // while zRegContains looks anywhere in it.
    const Case cases[] = {
        {"return zRegContains('Ελλάδα', 'λά')", "true|Ελλάδα|λά"},
        {"return zRegContains('ABC', 'b')", "false|ABC|b"},
        {"return zRegContains('ABC', 'b', false)", "true|ABC|b"},
        {"return zRegMatch('abc', 'b')", "false|abc|b"},
        {"return zRegMatch('abc', 'a.c')", "true|abc|a.c"},
        {"return zRegReplace('a1b22', '(\\\\d+)', '<$1>')", "a<1>b<22>|a1b22|(\\d+)|<$1>"},
        {"return zRegReplaceW('xyx', 'x', 'z')", "zyz|xyx|x|z"},
        // an invalid pattern is an error with the engine's text, not "no match"
        {"return zRegContains('a', '(')", "error: zRegContains: "},
        {"return zRegMatch('a', '[')", "error: zRegMatch: "},
        {"return zRegSearch('a', 'a{2,1}')", "error: zRegSearch: "},
        {"return zRegReplace('a', '(', 'b')", "error: zRegReplace: "},
        // positions count characters, also outside the Basic Multilingual Plane
        {"local v = zRegSearch('a😀b😀', '😀') return v:size(), v[0]:GetPos(), v[1]:GetPos(), v[1]:GetLen()",
         "2|1|3|1"},
        {"local m = zRegSearch('xab', 'a(b)(c)?')[0] "
         "return m:GetNumSubmatches(), m:GetSubmatch(1):GetStr(), m:GetSubmatch(1):GetPos(), "
         "m:GetSubmatch(2):Matched(), m:GetSubmatch(2):GetPos(), m:GetStr() == m:GetStrW()",
         "3|b|2|false|-1|true"},
        // a sub-match is a read-only copy: its index is checked, Init and AddSubmatch refuse it
        {"local m = zRegSearch('ab', 'a(b)')[0] return m:GetSubmatch(2)", "error: out of range 0..1"},
        {"local m = zRegSearch('ab', 'a(b)')[0] return m:GetSubmatch(1):Init(0, 1, 'x')", "error: Init"},
        {"local m = zRegSearch('ab', 'a(b)')[0] return m:GetSubmatch(1):AddSubmatch(0, 1, 'x')",
         "error: AddSubmatch"},
        {"local m = zRegSearch('ab', 'a(b)')[0] local s = m:GetSubmatch(1) m = nil collectgarbage() "
         "return s:GetStr()",
         "b"},
        // Matched at -1 and 0; Init and AddSubmatch give back their text alone
        {"local m = zRegSearch('a', 'a')[0] return m:Init(-1, 0, 'x'), m:Matched(), m:GetPos()", "x|false|-1"},
        {"local m = zRegSearch('a', 'a')[0] return m:Init(0, 1, 'a'), m:Matched(), m:GetPos()", "a|true|0"},
        {"local m = zRegSearch('a', 'a')[0] local t = m:AddSubmatch(0, 1, 'a') "
         "return t, m:GetNumSubmatches(), m:GetSubmatch(1):GetStr()",
         "a|2|a"},
        {"local v = zRegSearch('abc', 'x') return v:size()", "0"},
        // the vector's elements are copies: changing one leaves the vector alone
        {"local v = zRegSearch('aa', 'a') v[0]:Init(-1, 0, '') return v[0]:Matched()", "true"},
    };
    // Sub-match 0 is the whole match, so 'a(b)(c)?' counts 3. In 'xab' group 1 is "b" at position
    // 2; group 2 took no part and reports position -1 and false. A sub-match stays usable after
    // its match has been collected, and AddSubmatch on a fresh match raises the count from 1 to 2.
    ExpectCases(std::begin(cases), std::end(cases), Eval);
}

TEST_F(ScriptText, SleepTakesTheClassTableAndTruncatesItsNumber)
{
    // A dot call passes 100 where the class table belongs, and the colon call passes the table but
    // no time. Both are refused.
    EXPECT_NE(Eval("zcSleep.MilliSleep(100)").find("error in function 'MilliSleep'"), std::string::npos);
    EXPECT_NE(Eval("zcSleep:MilliSleep()").find("error in function 'MilliSleep'"), std::string::npos);
    // The steady clock cannot be set back during the wait. Only a lower bound is checked, because
    // a busy machine may sleep longer.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Eval("return zcSleep:MilliSleep(100)"), "");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(Eval("return zcSleep:MilliSleep(2.9)"), "");
    EXPECT_EQ(Eval("return zcSleep:Sleep(0)"), "");
}

// The last address handed to FakeFetch. Tests read it to learn whether a request got as far as the
// handler.
std::string g_sFetched;
std::string FakeFetch(const std::string& url)
{
    g_sFetched = url;
    // The length 9 counts the zero byte between the two words. Without it the string would end at
    // "page" and the cut-off made by the binding would not be tested.
    return std::string("page\0tail", 9);
}

TEST_F(ScriptText, FetchTakesOnlyWebAddressesAndGivesTheBodyUpToAZeroByte)
{
    // No handler is installed yet, so even an acceptable address fails, with a message of its own.
    EXPECT_NE(Eval("return zcFetch:Fetch('http://127.0.0.1/')").find("Fetch: this program has no network client"),
              std::string::npos);
    zSetFetchHandler(FakeFetch);
    EXPECT_EQ(Eval("return zcFetch:Fetch('http://127.0.0.1/a')"), "page|http://127.0.0.1/a");
    EXPECT_EQ(g_sFetched, "http://127.0.0.1/a");
    // The scheme is recognised whatever its case, and the address comes back as it was written.
    EXPECT_EQ(Eval("return zcFetch:Fetch('HTTPS://x/')"), "page|HTTPS://x/");
    // Emptied so that an empty value after the loop proves that none of the refused addresses
    // reached the handler.
    g_sFetched.clear();
    for (const char* refused : {"file:///etc/passwd", "ftp://x/", "http://", "", "javascript:alert(1)"}) {
        const std::string got = Eval(std::string("return zcFetch:Fetch('") + refused + "')");
        EXPECT_NE(got.find("Fetch: only http and https addresses are fetched"), std::string::npos) << got;
    }
    EXPECT_EQ(g_sFetched, "") << "a refused address never reaches the network";
    EXPECT_NE(Eval("return zcFetch.Fetch('http://x/')").find("error in function 'Fetch'"), std::string::npos);
}

// Answers yes for any document, so a refusal in the next test cannot come from a missing
// permission.
bool TrustEverything(zcDocument*) { return true; }

TEST_F(ScriptText, SleepAndFetchAreNotAvailableToDocumentScripts)
{
    // With a working handler in place, a failing fetch cannot be explained by the missing network
    // client.
    zSetFetchHandler(FakeFetch);
    zSetDocumentTrustCallback(TrustEverything);
    zcDocument doc;
    // Here the expected text either starts with "ok: " and the run must succeed, or is part of the
    // message of a run that must fail. The zMakeLower case shows that document scripts do run, so
    // the refusals belong to the functions themselves.
    const Case cases[] = {
        {"return zcSleep:MilliSleep(1)", "not available to scripts stored in documents"},
        {"return zcSleep:Sleep(0)", "not available to scripts stored in documents"},
        {"return zcFetch:Fetch('http://x/')", "zcFetch"},
        {"return Test_ExportXML(nil, '/tmp/x.xml')", "not available to scripts stored in documents"},
        {"return zMakeLower('A')", "ok: a"},
    };
    for (const Case& c : cases) {
        std::wstring result;
        const int rc = zLuaRunDocumentScript(&doc, zFromUTF8(c.chunk), result, "main", {});
        const std::string got = (rc == zLUA_OK ? "ok: " : "error: ") + zToUTF8(result);
        // Compares just as many characters as the expectation has, so a successful answer may go
        // on after it.
        if (std::string(c.expected).rfind("ok: ", 0) == 0)
            EXPECT_EQ(got.substr(0, std::string(c.expected).size()), c.expected) << c.chunk;
        else
            EXPECT_TRUE(rc != zLUA_OK && got.find(c.expected) != std::string::npos) << c.chunk << " gave " << got;
    }
    // The variable is not cleared in this test. It starts empty and the fetch test leaves it
    // empty, so a test added before this one has to do the same.
    EXPECT_EQ(g_sFetched, "");
}

TEST_F(ScriptText, FiltersAnswerThroughTheirOwnTests)
{
    // "not (a or of nothing)": every node passes
    auto* all = new zcFilterAnd();
    // An "or" without members passes nothing, "not" turns that into a pass, and an "and" with this
    // one member passes too.
    all->AddFilter(new zcFilterNot(new zcFilterOr()));
    all->m_anEntries = {4, 7};
    zcDocument doc;
    zBuildFixtureDictionary(doc, 2, 1, zeFixtureShape::Short);
    zcNode* root = doc.GetSection(0)->GetEntry(0);
    SetGlobal("f", all, "zcFilter");
    SetGlobal("node", root, "zcNode");
    const std::string label = zToUTF8(all->GetFilterString());
    std::wstring html;
    // GenerateHTMLTree takes the counter and the text as variables it changes. Lua has no such
    // parameters, so the script form returns both, and the values left here are what it must
    // match.
    int counter = 1;
    all->GenerateHTMLTree(html, 1, counter);
    // The dot call makes the node the object and leaves no argument, so it is refused.
    // CalcAllPasses refuses nil, while Pass accepts nil as its second argument.
    const Case cases[] = {
        {"return f:Pass(node), f:Pass(node, nil)", "true|true"},
        {"return f:RequiresLoadedEntries() ~= nil", "true"},
        {"return select('#', f:GenerateHTMLTree('', 1, 1))", "2"},
        {"return f.m_anEntries:size(), f.m_anEntries[1]", "2|7"},
        {"return f:CalcAllPasses(nil)", "error: CalcAllPasses"},
        {"return f.Pass(node)", "error: Pass"},
        {"return zcFilter.new", "nil"},
    };
    ExpectCases(std::begin(cases), std::end(cases), Eval);
    // Kept out of the table because the expected text is computed while the test runs.
    EXPECT_EQ(Eval("return f:GetFilterString()"), label);
    EXPECT_EQ(Eval("local h, n = f:GenerateHTMLTree('', 1, 1) return h, n"),
              zToUTF8(html) + "|" + std::to_string(counter));
    // A freed filter's values are dead.
    delete all;
    // The global f still exists in Lua after the delete. The runtime has to notice that its object
    // is gone and raise an error without touching freed memory.
    EXPECT_NE(Eval("return f:GetFilterString()").find("(the object was deleted)"), std::string::npos);
}

TEST_F(ScriptText, WithoutADocumentTheStyleAndParentLookUpsGiveTheirDefaults)
{
    // The defaults below hold only without a current document, so one left over from another test
    // stops this test here.
    ASSERT_EQ(zApp()->GetCurrentDoc(), nullptr);
    zcStyles empty(L"empty");
    SetGlobal("styles", &empty, "zcStyles");
    // The plain look-ups fill in a default, "909090", the caller's 'abcdef' or "Arial". The Helper
    // forms give empty text instead, so their two results show as a lone "|".
    const Case cases[] = {
        {"return GetParentID(4)", "-1"},
        {"return GetStyleColour(styles, 4)", "909090"},
        {"return GetStyleColour(styles, 4, -1, 'abcdef', false)", "abcdef"},
        {"return GetStyleFont(styles, 4)", "Arial"},
        {"return GetStyleFontHelper(styles, 4), GetStyleColourHelper(styles, 4, -1, true)", "|"},
        {"return GetIOFlags(nil)", "0"},
    };
    ExpectCases(std::begin(cases), std::end(cases), Eval);
}

TEST_F(ScriptText, ExportOptionsFromNewStayWhileNewLocalOnesAreCollected)
{
    // The count covers the whole state, so each check is made relative to this value and not to
    // zero.
    const long long before = zLuaCollectedCount(g_pLua);
    // The global kept holds the record while the local goes away, so even two full collections
    // have nothing to take.
    EXPECT_EQ(Eval("local o = SExportOptions:new() kept = o o = nil collectgarbage() collectgarbage() return 1"), "1");
    EXPECT_EQ(zLuaCollectedCount(g_pLua), before);
    // The record stays the script's; nothing in Lua frees it, so the test does once the check is done.
    lua_getglobal(g_pLua, "kept");
    // The unique_ptr frees the record when the test ends. The pointer outlives the pop below
    // because Lua does not own what it points to.
    std::unique_ptr<SExportOptions> kept(static_cast<SExportOptions*>(zLuaToObject(g_pLua, -1)));
    lua_pop(g_pLua, 1);
    ASSERT_NE(kept, nullptr);
    // With its last reference gone, the Lua value can be collected, but the count must not move.
    // Otherwise the unique_ptr would free the record a second time.
    EXPECT_EQ(Eval("kept = nil collectgarbage() collectgarbage() return 1"), "1");
    EXPECT_EQ(zLuaCollectedCount(g_pLua), before) << "new: Lua does not own the record";
    // new_local makes Lua the owner, so dropping the last reference raises the count by one.
    EXPECT_EQ(Eval("local o = SExportOptions:new_local() o.bNotes = true o = nil collectgarbage() collectgarbage() "
                   "return 1"),
              "1");
    EXPECT_EQ(zLuaCollectedCount(g_pLua), before + 1);
    // Calling the class itself behaves like new_local and not like new: the record is collected
    // and the count reaches before + 2.
    EXPECT_EQ(Eval("local o = SExportOptions() o = nil collectgarbage() collectgarbage() return 1"), "1");
    EXPECT_EQ(zLuaCollectedCount(g_pLua), before + 2);
    EXPECT_EQ(Eval("return SExportOptions.delete"), "nil");
    EXPECT_NE(Eval("return SExportOptions.new()").find("error in function 'new'"), std::string::npos);
}

TEST_F(ScriptText, OutsideReferencesAgreeOverTheWordListAndThePatternPairs)
{
    const std::string python = ZD_SYSTEM_PYTHON3;
    // The tests run from left to right and stop at the first that holds, so an empty interpreter
    // path is never handed to the shell. std::system gives 0 when a command succeeds.
    if (python.empty() || std::system((python + " -c 'import icu' 2>/dev/null").c_str()) != 0 ||
        std::system("perl -e 1") != 0)
        GTEST_SKIP() << "needs perl and python3 with the ICU module";
    const std::string data = ZD_TEXT_DATA;
    const std::string out = (std::filesystem::temp_directory_path() / "zd-text-references.tsv").string();
    // Sets three globals, then runs references.lua in the same state, where the package's
    // functions are at hand. The closing return 1 makes success visible: a Lua error gives text
    // starting with "error: " instead of "1".
    const std::string run = "WORDS = [[" + data + "/words.txt]] PAIRS = [[" + data + "/regexpairs.tsv]] OUT = [[" +
                            out + "]] dofile([[" + data + "/references.lua]]) return 1";
    // An ASSERT, because comparing would make no sense if the script had failed before writing its
    // results.
    ASSERT_EQ(Eval(run), "1");
    const std::string compare = python + " " + ZD_TEXT_REFERENCES + " " + out;
    // The comparison is done by an outside program, and its exit status is the verdict: 0 means
    // full agreement.
    EXPECT_EQ(std::system(compare.c_str()), 0) << "mismatches printed above";
    std::filesystem::remove(out);
}

}  // namespace
