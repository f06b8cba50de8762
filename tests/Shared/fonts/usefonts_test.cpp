/*
 * Checks how font rules are loaded from Fonts.txt into the global list g_aUseFonts and how
 * zFindUseFont searches that list. The first test writes rules through the CSV escaper and expects
 * them back unchanged; the second fills the list directly. Each test clears the list at its end,
 * because it outlives the fixture.
 */
#include "Shared/fonts/usefonts.h"

#include "quendle/text/escape.h"
#include "tests/Shared/settings_env.h"

#include <vector>

namespace {
using UseFontsTest = SettingsEnvTest;
} // namespace

TEST_F(UseFontsTest, FontsFileRulesRoundTrip)
{
    struct Rule {
        std::wstring language, field, font;
    };
    // The values need escaping or care: a comma, quotes, and blanks at both ends that must
    // survive.
    const std::vector<Rule> rules = {
        {L"Chinese", L"Entry|Pinyin", L"Noto Serif CJK"},
        {L"Greek, Ancient", L"Sense|Gloss", L"\"GFS\" Didot"},
        {L"Welsh", L"Entry|Lemma", L" Spaced Font "},
    };
    std::wstring text;
    for (const Rule& r : rules)
        text += zEscapeCSVString(r.language) + L"," + zEscapeCSVString(r.field) + L","
                + zEscapeCSVString(r.font) + L"\r\n";
    // Lines with four, one, no or two fields give no rule, so the count stays at three.
    text += L"four,fields,are,ignored\nno commas at all\n\nEntry|X,Font\n";
    // The byte order mark must not become part of the first language name.
    WriteText(m_app / "Fonts.txt", "\xEF\xBB\xBF" + zToUTF8(text));
    LoadUseFonts();
    ASSERT_EQ(g_aUseFonts.size(), rules.size());
    for (size_t i = 0; i < rules.size(); ++i) {
        EXPECT_EQ(g_aUseFonts[i].sLanguage, rules[i].language);
        EXPECT_EQ(g_aUseFonts[i].sElementAttribute, rules[i].field);
        EXPECT_EQ(g_aUseFonts[i].sFont, rules[i].font);
    }
    EXPECT_EQ(zFindUseFont(L"Welsh", L"Entry", L"Lemma"), L" Spaced Font ");
    EXPECT_EQ(zFindUseFont(L"welsh", L"Entry", L"Lemma"), L"");
    // The field is compared whole: "Entry|Pin" is only the beginning of "Entry|Pinyin".
    EXPECT_EQ(zFindUseFont(L"Chinese", L"Entry", L"Pin"), L"");

    // Loading again does not double the rules; a missing file leaves them as they were.
    LoadUseFonts();
    EXPECT_EQ(g_aUseFonts.size(), rules.size());
    std::filesystem::remove(m_app / "Fonts.txt");
    LoadUseFonts();
    EXPECT_EQ(g_aUseFonts.size(), rules.size());
    g_aUseFonts.clear();
}

TEST_F(UseFontsTest, LastMatchingFontRuleWins)
{
    g_aUseFonts = {{L"L", L"E|A", L"first"}, {L"L", L"E|B", L"other"}, {L"L", L"E|A", L"last"}};
    EXPECT_EQ(zFindUseFont(L"L", L"E", L"A"), L"last");
    g_aUseFonts.clear();
}
