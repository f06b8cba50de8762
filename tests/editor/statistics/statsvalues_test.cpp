// Value and character censuses: counts, display order, the empty value, surrogates, the
// percentage and a cancelled census.
#include "editor/statistics/statsvalues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "quendle/runtime/progress.h"
#include "quendle/text/utf.h"
#include "tests/editor/statistics/statsdoc.h"

using statstest::zsSmallDoc;

namespace
{
using zValues = std::vector<std::pair<std::wstring, int>>;

// Pairs are something the test framework can compare and print whole, so one EXPECT_EQ on two
// flattened lists checks texts, counts and order together. The order of the list is kept as it is;
// nothing is sorted here, or a census in the wrong order would pass.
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
    // The texts hang under a single sense of one new entry in section 0. The entry's headword "x"
    // is an attribute value, not a text node, so it must not turn up in a census of text nodes.
    zcNode* sense = d.Child(d.Entry(0, L"x"), ELEMID_SENSE);
    for (const std::wstring& t : texts)
        d.TextChild(sense, ELEMID_TE, t);
}

// Update answers true for the first n - 1 calls and false from the n-th on: with 20 the 19th call
// still lets the census go on and the 20th stops it, with 1 the very first call stops it.
// ShouldUpdate always says yes, so a census that asks it first cannot pass over the Update call
// that cancels.
struct zcCancelAt : zcProgress
{
    int left;
    explicit zcCancelAt(int n) : left(n) {}
    void Init(const std::wstring&, const std::wstring&, int, int) override {}
    bool Update(int, const std::wstring&) override { return --left > 0; }
    bool ShouldUpdate() override { return true; }
};

// The value census worked out the plain way: every instance's display text counted in a map,
// the whole put in display order.
std::vector<zsStatsValue> PlainCensus(zcNode* root, zcElement* elem, zcAttribute* attr, std::vector<zsStatsValue> list)
{
    // Keyed by text, the map adds up the counts the list came with before the walk starts, so a
    // text found both in the list and in the document ends as one value with the sum.
    std::map<std::wstring, int> counts;
    for (const zsStatsValue& v : list)
        counts[v.m_strValue] += v.m_nCount;
    // An explicit stack takes the place of recursion. The order in which nodes come off it does
    // not matter, since only counts are kept. The root is tested like every other node, and a node
    // of the wanted element still has its children walked.
    std::vector<zcNode*> todo{root};
    while (!todo.empty()) {
        zcNode* n = todo.back();
        todo.pop_back();
        if (n->GetElement() == elem)
            ++counts[n->GetAttributeDisplayAsString(attr, L",")];
        todo.insert(todo.end(), n->GetChildren().begin(), n->GetChildren().end());
    }
    std::vector<zsStatsValue> out;
    for (const auto& [text, n] : counts)
        out.push_back(zsStatsValue{text, n});
    // The map hands the values over in text order; the display order is then left wholly to
    // zStatsValueBefore, the comparison that has its own checks in the last test.
    std::stable_sort(out.begin(), out.end(), zStatsValueBefore);
    return out;
}

}  // namespace

TEST(StatsValues, ALargeDocumentCountsAsThePlainCensus)
{
    // Enough entries for the census to share the walk out; texts that differ only after their
    // seventh unit, prefixes of each other, above the BMP, at the top of the BMP, lone surrogates,
    // empty, Greek and Hebrew, each repeated a different number of times so that counts tie and
    // differ; long example sentences (held as UTF-8) and list values on the senses.
    const std::wstring odd[] = {L"",
                                L"a",
                                L"ab",
                                L"abcdefg",
                                L"abcdefgh",
                                L"abcdefgi",
                                L"abcdefghij",
                                L"abcdefghik",
                                L"abcdefg\U0001F600",
                                std::wstring(1, wchar_t(0xFFFE)) + L"x",
                                std::wstring(1, wchar_t(0xFFFF)) + L"y",
                                std::wstring(1, wchar_t(0xFFFE)) + L"y",
                                std::wstring(1, wchar_t(0x10FFFF)),
                                L"x" + std::wstring(1, wchar_t(0xD800)),
                                L"\u03b1\u03b2\u03b3\u03b4\u03b5\u03b6\u03b7\u03b8",
                                L"\u05d0\u05d1\u05d2"};
    // There are 16 texts in the table, and the entry loop goes round them by index.
    const size_t nOdd = sizeof odd / sizeof odd[0];
    zsSmallDoc d(2);
    zcAttribute* lemma = d.Attr(ELEMID_ENTRY, L"LemmaSign");
    zcAttribute* sentence = d.Attr(ELEMID_EXAMPLE, L"Sentence");
    zcAttribute* usage = d.Attr(ELEMID_SENSE, L"Usage");
    const wchar_t* usages[] = {L"", L"formal", L"rare", L"formal,rare", L"slang"};
    // Every third entry takes one of the odd texts, with a "z" added unless i divides by 11: i = 3
    // gives "az", i = 33 gives row 11 unchanged. The others give "w", i % 9973, "-" and i % 7, so
    // i = 1 is "w1-1" and i = 9974 is "w1-6". As 9973 and 7 have no common factor and 9973 * 7 is
    // more than 40000, each of these words occurs once, which makes a long run of equal counts to
    // put in order.
    for (int i = 0; i < 40000; ++i) {
        const std::wstring word = i % 3 == 0 ? odd[(size_t)i / 3 % nOdd] + std::wstring(i % 11 == 0 ? L"" : L"z")
                                             : L"w" + std::to_wstring(i % 9973) + L"-" + std::to_wstring(i % 7);
        // Entries alternate between the two sections, so a census that stopped after the first
        // section would come out with about half the counts.
        zcNode* e = d.Entry(i % 2, word.c_str());
        // Every fifth entry gets a sense with an example, 8000 of each. The usage goes round the
        // five texts: i = 0 gives the empty one, 5 "formal", 10 "rare", 15 "formal,rare", 20
        // "slang", 25 the empty one again, so each is set 1600 times.
        if (i % 5 == 0) {
            zcNode* sense = d.Child(e, ELEMID_SENSE);
            sense->SetAttributeDeprecatedByString(usage, usages[i % 5 == 0 ? (size_t)i / 5 % 5 : 0], false);
            // Thirteen different sentences that share everything up to the number, so they can
            // only be told apart at their end. Over 8000 examples each occurs 615 or 616 times,
            // which gives both ties and near ties.
            const std::wstring longText = L"Ein l\u00e4ngerer Satz, der als UTF-8 gehalten wird, Nummer " + std::to_wstring(i % 13);
            d.Child(sense, ELEMID_EXAMPLE)->SetAttributeS(sentence, longText.c_str());
        }
    }
    struct Case
    {
        const char* name;
        moID elem;
        zcAttribute* attr;
    };
    // The same document is counted through three kinds of value: short headwords, long sentences
    // and list values. The case name in each message tells which one failed.
    for (const Case& c : {Case{"headwords", ELEMID_ENTRY, lemma}, Case{"sentences", ELEMID_EXAMPLE, sentence},
                          Case{"list values", ELEMID_SENSE, usage}}) {
        // A list that holds counts already: they are added to the new ones.
        const std::vector<zsStatsValue> before{{L"abcdefgh", 5}, {L"not in the document", 2}};
        std::vector<zsStatsValue> list = before;
        ASSERT_TRUE(statsGAV(d.doc.get(), 0, 1, 40000, d.Elem(c.elem), c.attr, list, nullptr)) << c.name;
        EXPECT_EQ(Flat(list), Flat(PlainCensus(d.doc->GetDocumentRoot(), d.Elem(c.elem), c.attr, before))) << c.name;
        // The second census starts from an empty list, so a result that leaned on the values
        // already there would show.
        list.clear();
        ASSERT_TRUE(statsGAV(d.doc.get(), 0, 1, 40000, d.Elem(c.elem), c.attr, list, nullptr)) << c.name;
        EXPECT_EQ(Flat(list), Flat(PlainCensus(d.doc->GetDocumentRoot(), d.Elem(c.elem), c.attr, {}))) << c.name;
    }
    // Cancelled part of the way through the shared walk: false, the list as it was.
    std::vector<zsStatsValue> list{{L"kept", 1}};
    // Nineteen updates pass before the twentieth stops the census, so it has begun its work by
    // then. The value already in the list would show a partial result merged in before the answer
    // was known.
    zcCancelAt cancel(20);
    EXPECT_FALSE(statsGAV(d.doc.get(), 0, 1, 40000, d.Elem(ELEMID_ENTRY), lemma, list, &cancel));
    EXPECT_EQ(Flat(list), (zValues{{L"kept", 1}}));
}

TEST(StatsValues, CharacterCensusOfTextNodes)
{
    struct Case
    {
        const char* name;
        std::wstring text;
        zValues expected;
    };
    // A wchar_t holds a whole code point on this platform, so the pair is two elements of the
    // string. The census has to join them and count them under the single element 0x1F600, the
    // same key a code point written whole gets.
    const std::wstring pair = {wchar_t(0xD83D), wchar_t(0xDE00)};  // U+1F600 written as two units
    // Two pairs after "x" are five units but three characters: 0x1F600 twice and "x" once, the
    // higher count first. A high surrogate at the very end has no unit after it to join with and
    // is kept as its own character. Where counts tie, the lower character comes first, as "b"
    // before "c".
    const Case cases[] = {
        {"abca", L"abca", {{L"a", 2}, {L"b", 1}, {L"c", 1}}},
        {"a surrogate pair is one character", L"x" + pair + pair, {{std::wstring(1, wchar_t(0x1F600)), 2}, {L"x", 1}}},
        {"a final high surrogate counts by itself", L"b" + std::wstring(1, wchar_t(0xD83D)),
         {{L"b", 1}, {std::wstring(1, wchar_t(0xD83D)), 1}}},
        {"a code point above the BMP is one character", std::wstring(1, wchar_t(0x1F600)) + L"a",
         {{L"a", 1}, {std::wstring(1, wchar_t(0x1F600)), 1}}},
    };
    for (const Case& c : cases) {
        // A new document for each case, so that the characters of one case are not counted in the
        // next.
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
    // With neither element nor attribute given, the census takes the text nodes. "a" comes twice
    // from the first text and once from the second, "b" once from the first and once from the
    // other section. The headwords "x" and "y" are missing from the expected list because
    // attribute values are not part of this census.
    ASSERT_TRUE(statsGAC(d.doc.get(), 0, 1, 0, nullptr, nullptr, list, nullptr));
    EXPECT_EQ(Flat(list), (zValues{{L"a", 3}, {L"b", 2}, {L"c", 1}, {L"\u03b1", 1}, {L"\u05d0", 1}}));
}

TEST(StatsValues, ValueCensusCountsEveryInstanceInDisplayOrder)
{
    zsSmallDoc d(2);
    zcAttribute* lemma = d.Attr(ELEMID_ENTRY, L"LemmaSign");
    for (const wchar_t* w : {L"abc", L"ab", L"b", L"ab", L"abc", L"", L"b", L"b"})
        d.Entry(0, w);
    // The second entry without a headword lies in the other section, so the count of 2 under the
    // empty text needs both sections.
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
    // This sense has no usage set at all, and is still counted, under the empty text.
    // "formal,rare" is one value of its own and adds nothing to the count of "rare".
    d.Child(e, ELEMID_SENSE);
    std::vector<zsStatsValue> list;
    ASSERT_TRUE(statsGAV(d.doc.get(), 0, 1, 3, d.Elem(ELEMID_SENSE), usage, list, nullptr));
    EXPECT_EQ(Flat(list), (zValues{{L"", 1}, {L"formal,rare", 1}, {L"rare", 1}}));
}

TEST(StatsValues, ACancelledCensusReturnsFalseAndLeavesTheListAsItWas)
{
    zsSmallDoc d(1);
    // Two thousand entries over seven words, "w0" to "w6".
    for (int i = 0; i < 2000; ++i)
        d.Entry(0, (L"w" + std::to_wstring(i % 7)).c_str());
    std::vector<zsStatsValue> list{{L"kept", 1}};
    zcCancelAt cancel(1);
    EXPECT_FALSE(statsGAV(d.doc.get(), 0, 1, 2000, d.Elem(ELEMID_ENTRY), d.Attr(ELEMID_ENTRY, L"LemmaSign"), list, &cancel));
    EXPECT_EQ(Flat(list), (zValues{{L"kept", 1}}));
    // A new object is needed for the character census: the first has already run down. The list is
    // the same one, so it must have come through both cancelled runs unchanged.
    zcCancelAt cancel2(1);
    EXPECT_FALSE(statsGAC(d.doc.get(), 0, 1, 2000, nullptr, nullptr, list, &cancel2));
    EXPECT_EQ(Flat(list), (zValues{{L"kept", 1}}));
    // With 1 << 30 the count does not run out here, so the census finishes. It shows that the
    // calls above failed because of the cancelling and not because of their other arguments.
    zcCancelAt never(1 << 30);
    ASSERT_TRUE(statsGAV(d.doc.get(), 0, 1, 2000, d.Elem(ELEMID_ENTRY), d.Attr(ELEMID_ENTRY, L"LemmaSign"), list, &never));
    // The seven words and the value "kept" that the list held from the start.
    EXPECT_EQ(list.size(), 8u);
}

TEST(StatsValues, AddValueKeepsTheListInTextOrder)
{
    std::vector<zsStatsValue> list;
    struct Case { const wchar_t* text; size_t pos; };
    // The list grows as b; a b; then the second "b" is found at 1 and only counted; a ab b; then
    // the empty text goes to the front; and "c" to the end at 4. The position returned is that of
    // the text after the call, whether it was put in or already there.
    for (const Case& c : {Case{L"b", 0}, Case{L"a", 0}, Case{L"b", 1}, Case{L"ab", 1}, Case{L"", 0}, Case{L"c", 4}})
        EXPECT_EQ(zStatsAddValue(list, c.text), c.pos) << zToUTF8(c.text);
    // "b" stands fourth in spite of its higher count: this list is held in text order, not in the
    // display order of the censuses.
    EXPECT_EQ(Flat(list), (zValues{{L"", 1}, {L"a", 1}, {L"ab", 1}, {L"b", 2}, {L"c", 1}}));
}

TEST(StatsValues, PercentAndDisplayOrder)
{
    struct Case { unsigned part, whole, pct; };
    // The percentage is cut off, not rounded: 2 of 3 is 66.67 and gives 66. A whole of 0 gives 0
    // instead of a division by zero.
    for (const Case& c : {Case{1, 3, 33}, Case{5, 0, 0}, Case{0, 0, 0}, Case{3, 3, 100}, Case{2, 3, 66}, Case{0, 7, 0}})
        EXPECT_EQ(zStatsPercent(c.part, c.whole), c.pct) << c.part << "/" << c.whole;
    // The count decides before the text, so "z" with 2 goes before "a" with 1. Only at equal
    // counts does the text decide, and then a prefix goes before the longer text.
    EXPECT_TRUE(zStatsValueBefore({L"z", 2}, {L"a", 1}));
    EXPECT_TRUE(zStatsValueBefore({L"ab", 1}, {L"abc", 1}));
    EXPECT_FALSE(zStatsValueBefore({L"abc", 1}, {L"ab", 1}));
    EXPECT_TRUE(zStatsValueBefore({L"b", -1}, {L"a", 5}));  // counts compare unsigned
}
