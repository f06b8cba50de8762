// The character helper's page, code-point entry, name search and links, with the Unicode data
// that the system installs.
#include <gtest/gtest.h>

#include "Shared/characters/charhelper.h"
#include "quendle/intl/unicodedb.h"

namespace {

class CharacterHelper : public ::testing::Test
{
protected:
    // Loads the data once for the whole suite, because the tests only read it. The page and name
    // search receive it through g_UnicodeDB.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(LoadUnicodeDB(g_szSystemUnicodeFolder));
        ASSERT_TRUE(LoadUnicodeBlocks(g_szSystemUnicodeFolder));
        ASSERT_TRUE(LoadUnihanDB(g_szSystemUnicodeFolder));
    }
    static void TearDownTestSuite()
    {
        UnloadUnicodeDB();
        UnloadUnihanDB();
    }
    // Passes false for the last argument, which gives the plain Arial font list; the null-text
    // test passes true and expects Arial Unicode MS in front.
    static std::string Page(const std::wstring& text) { return zCharacterHelperPage(g_UnicodeDB, &text, false); }
    static size_t Count(const std::string& page, const std::string& part)
    {
        size_t n = 0;
        for (size_t at = page.find(part); at != std::string::npos; at = page.find(part, at + 1))
            ++n;
        return n;
    }
};

bool Has(const std::string& page, const std::string& part) { return page.find(part) != std::string::npos; }

TEST_F(CharacterHelper, OneRowForALetter)
{
    const std::string page = Page(L"A");
    EXPECT_TRUE(Has(page, "<b>Text:</b> A<br>Length: 1<br>"));
    EXPECT_EQ(Count(page, "<tr>"), 2u);  // header and one character
    EXPECT_TRUE(Has(page, ">0041 (65)</span>"));
    EXPECT_TRUE(Has(page, "<span style=\"font-size:0.9em\">41</span>"));
    EXPECT_TRUE(Has(page, ">[Basic Latin]</span>"));
    EXPECT_TRUE(Has(page, ">LATIN CAPITAL LETTER A</span>"));
    EXPECT_TRUE(Has(page, "<a href=\"zedra://openlink:www.fileformat.info/info/unicode/char/41/\">info</a>"));
    EXPECT_TRUE(Has(page, "<a href=\"zedra://zCopyUTF32CharToClipboard(65)\">copy</a>"));
    EXPECT_TRUE(Has(page, "<p>C/C++:&nbsp;\"\\u0041\"</p>"));
    EXPECT_TRUE(Has(page, "font-family: Arial,Verdana;font-size:1em"));
}

TEST_F(CharacterHelper, SurrogatePairsLoneSurrogatesAndHanCharacters)
{
    // One wchar_t here, but the page counts UTF-16 units, hence length 2. 1F600 less 10000 is F600
    // in hex: its upper bits, 3D, added to D800 give d83d, and its lower ten bits, 200, added to
    // DC00 give de00.
    std::string page = Page(L"\U0001F600");
    EXPECT_TRUE(Has(page, ">01f600 (Surrogate pair: d83d de00) (128512)</span>"));
    EXPECT_TRUE(Has(page, ">F0 9F 98 80</span>"));
    EXPECT_TRUE(Has(page, "Length: 2<br>"));
    EXPECT_TRUE(Has(page, ">GRINNING FACE</span>"));
    EXPECT_TRUE(Has(page, "\"\\ud83d\\ude00\""));
    EXPECT_TRUE(Has(page, "/info/unicode/char/1f600/"));

    page = Page(std::wstring(1, static_cast<wchar_t>(0xD83D)) + L"B");
    EXPECT_EQ(Count(page, "<tr>"), 3u);
    EXPECT_TRUE(Has(page, ">d83d (55357)</span>"));
    EXPECT_TRUE(Has(page, ">[High Surrogates]</span>"));
    EXPECT_TRUE(Has(page, "<td>&nbsp;</td>"));  // no name

    page = Page(L"\u6C34");
    EXPECT_TRUE(Has(page, "[CJK Unified Ideographs][Unihan: Radical 85 Strokes 4 Pinyin shu\u01D0]"));
    EXPECT_TRUE(Has(page, ">CJK UNIFIED IDEOGRAPH-6C34</span>"));
}

TEST_F(CharacterHelper, EmptyAndNullTexts)
{
    const std::string none = zCharacterHelperPage(g_UnicodeDB, nullptr, true);
    EXPECT_TRUE(Has(none, "<p>\n</body></html>"));
    EXPECT_FALSE(Has(none, "<table"));
    EXPECT_TRUE(Has(none, "font-family: Arial Unicode MS,Arial,Verdana"));
    // An empty text still gets a table with its header row, unlike a null text, which gets no
    // table.
    const std::string empty = Page(L"");
    EXPECT_TRUE(Has(empty, "<b>Text:</b> <br>Length: 0<br>"));
    EXPECT_EQ(Count(empty, "<tr>"), 1u);
    EXPECT_FALSE(Has(empty, "C/C++"));
}

TEST_F(CharacterHelper, MarkupCharactersAreEscapedEverywhere)
{
    const std::string page = Page(L"<&\"");
    EXPECT_TRUE(Has(page, "<b>Text:</b> &lt;&amp;&quot;<br>"));
    EXPECT_TRUE(Has(page, ">&lt;</td>"));
    EXPECT_TRUE(Has(page, ">&amp;</td>"));
    EXPECT_TRUE(Has(page, ">&quot;</td>"));
    // The raw pair would appear if the text were inserted unescaped in one place, so this covers
    // the page as a whole.
    EXPECT_FALSE(Has(page, "<&"));
}

TEST(CharacterCodes, HexDecimalAndSkippedPieces)
{
    // An x or X prefix means hexadecimal; a piece without it must be wholly decimal. So x41 and 66
    // give AB, while 0x43 is skipped and adds no C. Zero, a bare X, signed numbers and trailing
    // letters are skipped as well, as is 1114112 (hex 110000), one past the last code point.
    const std::pair<const wchar_t*, std::wstring> cases[] = {
        {L"x41 66 0x43", L"AB"},
        {L"x1F600 65 0 abc X", L"\U0001F600A"},
        {L"  X61   98  ", L"ab"},
        {L"x110000 1114112 -5 +7 65x", L""},
        {L"", L""},
    };
    for (const auto& [codes, text] : cases)
        EXPECT_EQ(zCharacterCodesToText(codes), text);
}

TEST_F(CharacterHelper, NameSearchKeepsTheFirstThousand)
{
    // The second match is GRINNING CAT FACE WITH SMILING EYES: the words need not be adjacent in
    // the name, and case does not matter.
    EXPECT_EQ(zCharacterNameSearchText(g_UnicodeDB, L"grinning face with smiling eyes"), L"\U0001F601\U0001F638");
    const std::wstring han = zCharacterNameSearchText(g_UnicodeDB, L"cjk unified ideograph");
    EXPECT_EQ(han.size(), 1000u);
    // U+3400 is the lowest code point with such a name, so the cut at 1000 keeps the beginning of
    // the range.
    EXPECT_EQ(han[0], L'\u3400');
    EXPECT_EQ(zCharacterNameSearchText(g_UnicodeDB, L"no such character name"), L"");
}

TEST(CharacterLinks, CopyOpenAndSwallow)
{
    std::wstring copied;
    int offered = 0;
    // Counts the links offered to the application and accepts only the openlink ones, which leaves
    // the others to the helper itself.
    auto appLink = [&](const std::wstring& link) {
        ++offered;
        return link.rfind(L"zedra://openlink:", 0) == 0;
    };
    auto copy = [&](const std::wstring& text) { copied = text; };
    EXPECT_TRUE(zCharacterHelperLink(L"zedra://zCopyUTF32CharToClipboard(128512)", appLink, copy));
    EXPECT_EQ(copied, L"\U0001F600");
    copied.clear();
    // Code 0 is still reported as handled, but nothing is copied. The clear above makes a leftover
    // from the previous link impossible.
    EXPECT_TRUE(zCharacterHelperLink(L"zedra://zCopyUTF32CharToClipboard(0)", appLink, copy));
    EXPECT_TRUE(copied.empty());
    EXPECT_TRUE(zCharacterHelperLink(L"zedra://somethingElse(1)", appLink, copy));
    EXPECT_TRUE(copied.empty());
    EXPECT_TRUE(zCharacterHelperLink(L"zedra://openlink:www.example.org/", appLink, copy));
    // A link outside the zedra scheme that the application declines is reported as not handled.
    EXPECT_FALSE(zCharacterHelperLink(L"https://www.example.org/", appLink, copy));
    // Five links, five offers: the copy links went through the application callback too.
    EXPECT_EQ(offered, 5);
}

}  // namespace
