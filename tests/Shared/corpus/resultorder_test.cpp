// The order of corpus results and the part-of-speech tags of tagged texts.
#include "Shared/corpus/postags.h"
#include "Shared/corpus/resultorder.h"

#include <gtest/gtest.h>

#include <random>

#include "quendle/model/dictionary.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

// Checks how results are ordered: each is reduced to ten values, and a list of key numbers says
// which values are compared and in what sequence. The same order is reached by comparing value by
// value, by comparing one joined string key, or by building that key straight from the UTF-8
// window, and random tests hold these routes against each other. The tag tests at the end stand
// apart. This order looks at the match first, then the next word, the previous word and the
// source, before the words further away.
const std::vector<int32_t> kDefaultOrder = {0, 5, 1, 9, 2, 3, 4, 6, 7, 8};

// Leaves the folding argument at its default, so these values keep their letter case.
zsCorpusSortValues Values(const std::wstring& left, const std::wstring& match, const std::wstring& right,
                          const std::wstring& source = L"a.txt")
{
    return zMakeCorpusSortValues(left, match, right, source);
}

} // namespace

TEST(CorpusResultOrder, TheTenKeysAreTheMatchTheWordsAroundItAndTheSource)
{
    // Slot 0 is the match, 1 to 4 the words before it counted outwards, 5 to 8 the words after it,
    // and 9 the source. "one" is a fifth word and is dropped, punctuation stays on its word, and
    // the absent fourth word on the right gives an empty value.
    const zsCorpusSortValues v = Values(L"one two, three four five", L"Match", L" six seven. eight", L"t/x.txt");
    const std::array<std::string, 10> want = {"Match", "five", "four", "three", "two,",
                                              "six", "seven.", "eight", "", "t/x.txt"};
    EXPECT_EQ(v.asValues, want);
}

TEST(CorpusResultOrder, TheWordsAreThoseOfTheCoresWordFunctionsFoldedOrNot)
{
    std::mt19937 rng(9);
    const wchar_t* pieces[] = {L" ", L"  ", L"\t", L"a", L"B\u00c9", L"x,", L"\u00a0", L"\u6771", L"."};
    for (int round = 0; round < 500; ++round) {
        std::wstring left, right;
        // Zero to eleven pieces, so empty contexts and contexts with fewer than four words come up
        // as well.
        for (int k = int(rng() % 12); k > 0; --k)
            left += pieces[rng() % 9];
        for (int k = int(rng() % 12); k > 0; --k)
            right += pieces[rng() % 9];
        const zsCorpusSortValues v = zMakeCorpusSortValues(left, L"M", right, L"s");
        const zsCorpusSortValues f = zMakeCorpusSortValues(left, L"M", right, L"s", true);
        for (size_t n = 1; n <= 4; ++n) {
            ASSERT_EQ(v.asValues[n], zToUTF8(zGetNthWordFromEnd(left, n)));
            ASSERT_EQ(v.asValues[4 + n], zToUTF8(zGetNthWord(right, n)));
            ASSERT_EQ(f.asValues[4 + n], zToUTF8(zStrToLower(zGetNthWord(right, n))));
        }
    }
}

TEST(CorpusResultOrder, FoldedValuesOrderAsTheCaseInsensitiveComparison)
{
    std::mt19937 rng(3);
    const wchar_t* words[] = {L"House", L"house", L"HOUSE", L"\u00c9t\u00e9", L"\u00e9T\u00c9", L"zebra", L"Zz", L"\u6771", L""};
    for (int round = 0; round < 2000; ++round) {
        const std::wstring a = words[rng() % 9], b = words[rng() % 9];
        const auto plainA = zMakeCorpusSortValues(L"", a, L"", L""), plainB = zMakeCorpusSortValues(L"", b, L"", L"");
        const auto foldA = zMakeCorpusSortValues(L"", a, L"", L"", true), foldB = zMakeCorpusSortValues(L"", b, L"", L"", true);
        // Folding beforehand must not change the answer, ties included: "House" and "HOUSE" are
        // each after or equal to the other in both forms.
        ASSERT_EQ(zCorpusResultSortsAfterOrEqual({0}, plainA, plainB, nullptr),
                  zCorpusResultSortsAfterOrEqual({0}, foldA, foldB, nullptr)) << zToUTF8(a) << " " << zToUTF8(b);
    }
}

TEST(CorpusResultOrder, TheOneStringKeyOrdersAsTheValues)
{
    std::mt19937 rng(11);
    // NUL and U+0001 are the hard cases for a joined key. A value that is a prefix of another must
    // sort first whatever value follows it in the key, even when the longer one goes on with such
    // a low character.
    const std::wstring pieces[] = {L"a", L"A", L"b", std::wstring(1, L'\0'), std::wstring(1, L'\1'), L"\u00e9", L" "};
    auto text = [&] {
        std::wstring t;
        for (int k = int(rng() % 6); k > 0; --k)
            t += pieces[rng() % 7];
        return t;
    };
    const std::vector<int32_t> order = {0, 5, 42, 1, 9};
    for (int round = 0; round < 3000; ++round) {
        const auto a = zMakeCorpusSortValues(text(), text(), text(), text(), true);
        const auto b = zMakeCorpusSortValues(text(), text(), text(), text(), true);
        // std::string compares bytes as unsigned, which for UTF-8 is the order of the code points.
        // Key 42 in the order names no value, so both routes have to pass over it.
        const bool byKey = zMakeCorpusSortKey(a, order) >= zMakeCorpusSortKey(b, order);
        ASSERT_EQ(byKey, zCorpusResultSortsAfterOrEqual(order, a, b, nullptr)) << round;
    }
}

TEST(CorpusResultOrder, KeysCompareInOrderCaseInsensitivelyOrByTheSectionLanguage)
{
    // Asking in both directions tells three outcomes apart: true and false means a sorts after b,
    // false and true means before, and true twice means equal.
    struct Case { const char* what; std::vector<int32_t> order; zsCorpusSortValues a, b; bool aAfterOrEqual, bAfterOrEqual; };
    // "apple" comes before "Banana" only because case is ignored; by code point "B" (66) would
    // precede "a" (97). With keys 42 and -1 skipped, key 1 decides between the nearest left words
    // "b" and "c".
    const std::vector<Case> cases = {
        {"match decides", kDefaultOrder, Values(L"x", L"beta", L"y"), Values(L"x", L"alpha", L"y"), true, false},
        {"equal match, next key", kDefaultOrder, Values(L"", L"w", L"apple"), Values(L"", L"w", L"Banana"), false, true},
        {"letter case alone is equal", kDefaultOrder, Values(L"", L"w", L"House, x"), Values(L"", L"w", L"house, x"),
         true, true},
        {"source last", {9}, Values(L"", L"w", L"", L"b.txt"), Values(L"", L"w", L"", L"a.txt"), true, false},
        {"keys outside 0-9 skipped", {42, -1, 1}, Values(L"a b", L"w", L""), Values(L"a c", L"w", L""), false, true},
        {"empty order: all equal", {}, Values(L"", L"z", L""), Values(L"", L"a", L""), true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zCorpusResultSortsAfterOrEqual(c.order, c.a, c.b, nullptr), c.aAfterOrEqual) << c.what;
        EXPECT_EQ(zCorpusResultSortsAfterOrEqual(c.order, c.b, c.a, nullptr), c.bAfterOrEqual) << c.what;
    }
    // A section language without a sort method of its own compares code points: "B" before "a".
    zcLanguage language;
    EXPECT_LT(zCompareCorpusSortValue("B", "a", &language), 0);
    // A null language selects the comparison that ignores case, also outside ASCII, as the next
    // line shows.
    EXPECT_GT(zCompareCorpusSortValue("B", "a", nullptr), 0);
    EXPECT_EQ(zCompareCorpusSortValue("\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", nullptr), 0);
    // A prefix sorts before the longer word. The literal is split because "a" is a hex digit and
    // would be read as part of the escape.
    EXPECT_LT(zCompareCorpusSortValue("\xC3\xA9", "\xC3\xA9" "a", nullptr), 0);
    EXPECT_GT(zCompareCorpusSortValue("\xE6\x9D\xB1", "z", nullptr), 0);
}

TEST(CorpusResultOrder, InsertionKeepsTheListSortedAndEqualResultsInTheOrderFound)
{
    struct Result { zsCorpusSortValues values; int sequence; };
    std::vector<Result> results;
    std::mt19937 rng(5);
    // Two of the five words differ only in case, so the 2000 results share 4 * 4 = 16 ranks and
    // nearly every insertion meets equals.
    const wchar_t* words[] = {L"house", L"House", L"tree", L"apple", L"zebra"};
    for (int i = 0; i < 2000; ++i) {
        Result r{Values(L"", words[rng() % 5], std::wstring(words[rng() % 5]) + L" next"), i};
        // The search relies on the list being sorted already, so each result goes in before the
        // next is placed. The position has to lie behind all equal results; the accessor returns a
        // reference to spare copying the values.
        const size_t at = zCorpusSortedInsertPosition(results, r.values, kDefaultOrder, nullptr,
                                                      [](const Result& x) -> const zsCorpusSortValues& { return x.values; });
        results.insert(results.begin() + static_cast<std::ptrdiff_t>(at), r);
    }
    for (size_t i = 1; i < results.size(); ++i) {
        const bool after = zCorpusResultSortsAfterOrEqual(kDefaultOrder, results[i].values, results[i - 1].values, nullptr);
        ASSERT_TRUE(after) << i;
        // The check above gave one direction; if the other holds too, the neighbours are equal and
        // their sequence numbers must rise.
        if (zCorpusResultSortsAfterOrEqual(kDefaultOrder, results[i - 1].values, results[i].values, nullptr)) {
            ASSERT_LT(results[i - 1].sequence, results[i].sequence) << "equal results stay in the order found";
        }
    }
}

TEST(CorpusPOSTags, PatternsFollowTheTagTable)
{
    struct Case { std::vector<int> pos, features, classes; std::wstring lemma, pattern; };
    // Alternatives are joined with "|" inside one pair of parentheses. A feature adds its ending
    // to a tag that has none, so 165 turns "_V" into "_V+ng" but leaves "_V+eng" alone. A lemma
    // can contribute a tag of its own: 999 adds nothing, yet "nka" still gives "_ke+ka".
    const std::vector<Case> cases = {
        {{4}, {166}, {}, L"", L"(_N+ng|_N_PROP+ng)"},
        {{4}, {}, {}, L"", L"(_N|_N_PROP)"},
        {{6}, {165}, {}, L"", L"(_V+ng|_V+eng)"},
        {{6}, {192}, {}, L"", L"(_V+go|_V+eng)"},
        {{6}, {}, {}, L"", L"(_V|_V+eng)"},
        {{183}, {192}, {}, L"", L"(_ASP+go)"},
        {{209}, {}, {108}, L"", L"(_CP15)"},
        {{10, 46}, {}, {}, L"", L"(_ADV|_CONJ)"},
        {{10}, {}, {}, L"kang", L"(_ADV|_ka+eng)"},
        {{999}, {}, {}, L"nka", L"(_ke+ka)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zBuildPOSTagPattern(c.pos, c.features, c.classes, c.lemma), c.pattern);
    // With no criteria the pattern lists every tag; only its first 11 characters and its closing
    // parenthesis are pinned here, and the whole string serves as the reference below.
    const std::wstring all = zBuildPOSTagPattern({}, {}, {}, L"");
    EXPECT_EQ(all.substr(0, 11), L"(_ADJ|_ADV|");
    EXPECT_EQ(all.back(), L')');
    EXPECT_EQ(zBuildPOSTagPattern({209}, {}, {}, L""), all) << "a value that adds nothing gives every tag";

    zcEntry entry;
    // An entry with nothing set gives the full pattern, but only for a path ending in lower-case
    // ".pos". Other paths and a null entry give an empty pattern.
    EXPECT_EQ(zGetPOSTagPattern(L"texts/tagged.pos", &entry), all);
    EXPECT_EQ(zGetPOSTagPattern(L"texts/tagged.txt", &entry), L"");
    EXPECT_EQ(zGetPOSTagPattern(L"texts/tagged.POS", &entry), L"");
    EXPECT_EQ(zGetPOSTagPattern(L"texts/tagged.pos", nullptr), L"");
}

TEST(CorpusPOSTags, StrippingTakesLongerTagsFirst)
{
    struct Case { std::wstring in, out; };
    // Were "_N" removed first, "Lesotho_N_PROP+ng" would keep a stray "_PROP+ng". The no-break
    // space before "_PUNC" belongs to the text and stays.
    const std::vector<Case> cases = {
        {L"ntate_N o_SC tsamaya_V+eng", L"ntate o tsamaya"},
        {L"Lesotho_N_PROP+ng ke_COP_V", L"Lesotho ke"},
        {L"ho_ASP+go ja_V .\u00a0_PUNC", L"ho ja .\u00a0"},
        {L"no tags here", L"no tags here"},
    };
    // Taken by value because zStripPOSTags changes its argument in place and the cases are const.
    for (Case c : cases) {
        zStripPOSTags(c.in);
        EXPECT_EQ(c.in, c.out);
    }
}

TEST(CorpusResultOrder, TheKeyFromTheUTF8WindowEqualsTheKeyOfTheDecodedValues)
{
    // Random windows of words in several scripts between every kind of white space, cases that
    // fold outside ASCII (the Kelvin sign to "k"), NUL and U+0001 bytes, empty contexts.
    const std::vector<std::wstring> pieces = {
        L"House", L"\u039f\u03a1\u039f\u03a3", L"\u05de\u05d5\u05e0\u05d7", L"\u4eba", L"\u212a", L"\u00c9T\u00c9",
        L"a\u0000b", L"\u0001", L"\U0001F600", L"x", L" ", L"\t", L"\u00a0", L"\u3000", L"\r\n", L"  "};
    // Includes an empty order and keys outside 0 to 9, which must add nothing to either key.
    const std::vector<std::vector<int32_t>> orders = {{0, 5, 1, 9, 2, 3, 4, 6, 7, 8}, {9, 8, 7}, {4, 0}, {}, {-1, 12, 3}};
    std::mt19937 rng(11);
    auto text = [&](size_t n) {
        std::wstring t;
        for (size_t i = 0; i < n; ++i)
            t += pieces[rng() % pieces.size()];
        return t;
    };
    for (int i = 0; i < 3000; ++i) {
        const std::wstring left = text(rng() % 12), match = text(1 + rng() % 2), right = text(rng() % 12);
        const std::string l = zToUTF8(left), m = zToUTF8(match), r = zToUTF8(right);
        // Sources alternate by 2 and orders by 5, so every order meets both the empty source and
        // the one with a control byte within ten rounds.
        const std::string source = i % 2 ? "dir/a\x01.txt" : "";
        const std::vector<int32_t>& order = orders[size_t(i) % orders.size()];
        zsCorpusSortValues values = zMakeCorpusSortValues(left, match, right, std::wstring(), true);
        // The source is handed over by pointer, in place of the empty one given above, so the
        // string must outlive the building of the key.
        values.pSource = &source;
        std::string key;
        // Offset and length are in bytes of the UTF-8 window, as in a stored result.
        ASSERT_TRUE(zMakeFoldedCorpusSortKey(l + m + r, l.size(), m.size(), source, order, key));
        ASSERT_EQ(key, zMakeCorpusSortKey(values, order)) << i;
    }
    // The preset text shows that a failed call leaves the caller's key untouched. The byte FF
    // cannot occur in UTF-8, and in the second call the match would end at byte 6 of a 2-byte
    // window.
    std::string key = "kept";
    EXPECT_FALSE(zMakeFoldedCorpusSortKey("a\xFF b", 0, 1, "", {0}, key)) << "not UTF-8: the caller decodes";
    EXPECT_FALSE(zMakeFoldedCorpusSortKey("ab", 1, 5, "", {0}, key));
    EXPECT_EQ(key, "kept");
}
