// Value and character censuses: counts, display order, the empty value, surrogates, the
// percentage and a cancelled census.
#include "editor/statistics/statsvalues.h"

#include <gtest/gtest.h>

#include "quendle/runtime/progress.h"
#include "quendle/text/utf.h"
#include "tests/editor/statistics/statsdoc.h"

using statstest::zsSmallDoc;

namespace
{
using zValues = std::vector<std::pair<std::wstring, int>>;

zValues Flat(const std::vector<zsStatsValue>& list)
{
    zValues out;
    for (const zsStatsValue& v : list)
        out.emplace_back(v.m_strValue, v.m_nCount);
    return out;
}

// Text nodes of the given texts, one TE each, in one entry.
void Texts(zsSmallDoc& d, std::initializer_list<std::wstring> texts)
{
    zcNode* sense = d.Child(d.Entry(0, L"x"), ELEMID_SENSE);
    for (const std::wstring& t : texts)
        d.TextChild(sense, ELEMID_TE, t);
}

struct zcCancelAt : zcProgress
{
    int left;
    explicit zcCancelAt(int n) : left(n) {}
    void Init(const std::wstring&, const std::wstring&, int, int) override {}
    bool Update(int, const std::wstring&) override { return --left > 0; }
    bool ShouldUpdate() override { return true; }
};

}  // namespace

TEST(StatsValues, CharacterCensusOfTextNodes)
{
    struct Case
    {
        const char* name;
        std::wstring text;
        zValues expected;
    };
    const std::wstring pair = {wchar_t(0xD83D), wchar_t(0xDE00)};  // U+1F600 written as two units
    const Case cases[] = {
        {"abca", L"abca", {{L"a", 2}, {L"b", 1}, {L"c", 1}}},
        {"a surrogate pair is one character", L"x" + pair + pair, {{std::wstring(1, wchar_t(0x1F600)), 2}, {L"x", 1}}},
        {"a final high surrogate counts by itself", L"b" + std::wstring(1, wchar_t(0xD83D)),
         {{L"b", 1}, {std::wstring(1, wchar_t(0xD83D)), 1}}},
        {"a code point above the BMP is one character", std::wstring(1, wchar_t(0x1F600)) + L"a",
         {{L"a", 1}, {std::wstring(1, wchar_t(0x1F600)), 1}}},
    };
    for (const Case& c : cases) {
        zsSmallDoc d(1);
        // Text nodes hold UTF-8, which cannot carry a lone surrogate: those cases go through a
        // text attribute of the same node type instead.
        zcElement* ex = d.Elem(ELEMID_EXAMPLE);
        zcAttribute* sentence = ex->FindAttributeByName(L"Sentence");
        zcNode* n = d.Child(d.Child(d.Entry(0, L"x"), ELEMID_SENSE), ELEMID_EXAMPLE);
        n->SetAttributeS(sentence, c.text.c_str());
        std::vector<zsStatsValue> list;
        ASSERT_TRUE(statsGAC(d.doc.get(), 0, 1, 0, ex, sentence, list, nullptr)) << c.name;
        EXPECT_EQ(Flat(list), c.expected) << c.name;
    }
}

TEST(StatsValues, CharacterCensusOfEveryTextNode)
{
    zsSmallDoc d(2);
    Texts(d, {L"abca", L"\u03b1\u05d0a"});
    d.TextChild(d.Child(d.Entry(1, L"y"), ELEMID_SENSE), ELEMID_TE, L"b");
    std::vector<zsStatsValue> list;
    ASSERT_TRUE(statsGAC(d.doc.get(), 0, 1, 0, nullptr, nullptr, list, nullptr));
    EXPECT_EQ(Flat(list), (zValues{{L"a", 3}, {L"b", 2}, {L"c", 1}, {L"\u03b1", 1}, {L"\u05d0", 1}}));
}

TEST(StatsValues, ValueCensusCountsEveryInstanceInDisplayOrder)
{
    zsSmallDoc d(2);
    zcAttribute* lemma = d.Attr(ELEMID_ENTRY, L"LemmaSign");
    for (const wchar_t* w : {L"abc", L"ab", L"b", L"ab", L"abc", L"", L"b", L"b"})
        d.Entry(0, w);
    d.Entry(1, L"");
    std::vector<zsStatsValue> list;
    ASSERT_TRUE(statsGAV(d.doc.get(), 0, 1, 9, d.Elem(ELEMID_ENTRY), lemma, list, nullptr));
    // Equal counts in character order, a proper prefix first; instances without a value under "".
    EXPECT_EQ(Flat(list), (zValues{{L"b", 3}, {L"", 2}, {L"ab", 2}, {L"abc", 2}}));
}

TEST(StatsValues, ValueCensusOfAListAttributeUsesItsDisplayText)
{
    zsSmallDoc d(1);
    zcAttribute* usage = d.Attr(ELEMID_SENSE, L"Usage");
    zcNode* e = d.Entry(0, L"x");
    d.Child(e, ELEMID_SENSE)->SetAttributeDeprecatedByString(usage, L"formal,rare", false);
    d.Child(e, ELEMID_SENSE)->SetAttributeDeprecatedByString(usage, L"rare", false);
    d.Child(e, ELEMID_SENSE);
    std::vector<zsStatsValue> list;
    ASSERT_TRUE(statsGAV(d.doc.get(), 0, 1, 3, d.Elem(ELEMID_SENSE), usage, list, nullptr));
    EXPECT_EQ(Flat(list), (zValues{{L"", 1}, {L"formal,rare", 1}, {L"rare", 1}}));
}

TEST(StatsValues, ACancelledCensusReturnsFalseAndLeavesTheListAsItWas)
{
    zsSmallDoc d(1);
    for (int i = 0; i < 2000; ++i)
        d.Entry(0, (L"w" + std::to_wstring(i % 7)).c_str());
    std::vector<zsStatsValue> list{{L"kept", 1}};
    zcCancelAt cancel(1);
    EXPECT_FALSE(statsGAV(d.doc.get(), 0, 1, 2000, d.Elem(ELEMID_ENTRY), d.Attr(ELEMID_ENTRY, L"LemmaSign"), list, &cancel));
    EXPECT_EQ(Flat(list), (zValues{{L"kept", 1}}));
    zcCancelAt cancel2(1);
    EXPECT_FALSE(statsGAC(d.doc.get(), 0, 1, 2000, nullptr, nullptr, list, &cancel2));
    EXPECT_EQ(Flat(list), (zValues{{L"kept", 1}}));
    zcCancelAt never(1 << 30);
    ASSERT_TRUE(statsGAV(d.doc.get(), 0, 1, 2000, d.Elem(ELEMID_ENTRY), d.Attr(ELEMID_ENTRY, L"LemmaSign"), list, &never));
    EXPECT_EQ(list.size(), 8u);
}

TEST(StatsValues, AddValueKeepsTheListInTextOrder)
{
    std::vector<zsStatsValue> list;
    struct Case { const wchar_t* text; size_t pos; };
    for (const Case& c : {Case{L"b", 0}, Case{L"a", 0}, Case{L"b", 1}, Case{L"ab", 1}, Case{L"", 0}, Case{L"c", 4}})
        EXPECT_EQ(zStatsAddValue(list, c.text), c.pos) << zToUTF8(c.text);
    EXPECT_EQ(Flat(list), (zValues{{L"", 1}, {L"a", 1}, {L"ab", 1}, {L"b", 2}, {L"c", 1}}));
}

TEST(StatsValues, PercentAndDisplayOrder)
{
    struct Case { unsigned part, whole, pct; };
    for (const Case& c : {Case{1, 3, 33}, Case{5, 0, 0}, Case{0, 0, 0}, Case{3, 3, 100}, Case{2, 3, 66}, Case{0, 7, 0}})
        EXPECT_EQ(zStatsPercent(c.part, c.whole), c.pct) << c.part << "/" << c.whole;
    EXPECT_TRUE(zStatsValueBefore({L"z", 2}, {L"a", 1}));
    EXPECT_TRUE(zStatsValueBefore({L"ab", 1}, {L"abc", 1}));
    EXPECT_FALSE(zStatsValueBefore({L"abc", 1}, {L"ab", 1}));
    EXPECT_TRUE(zStatsValueBefore({L"b", -1}, {L"a", 5}));  // counts compare unsigned
}
