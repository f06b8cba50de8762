// Locale collation through ICU: word lists per language come out in dictionary order, sort
// keys agree with comparison, and the locale sort's configuration block round-trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "quendle/sort/sortplugin.h"
#include "quendle/sort/collator.h"
#include "quendle/sort/sortwindows.h"
#include "quendle/text/stream.h"

namespace {

struct LanguageCase {
    const char* tag;
    std::vector<std::wstring> expected;  // dictionary order
};

// Each list is in a different order from plain code points, so a collator that fell back
// to code points fails.
const LanguageCase kLanguages[] = {
    {"en", {L"apple", L"Apple", L"banana", L"cote", L"coté", L"côte", L"côté", L"resume",
            L"résumé", L"rope", L"zebra"}},
    {"de", {L"Apfel", L"Äpfel", L"Bär", L"Masse", L"Maße", L"Mast", L"Zucker"}},
    {"af", {L"appel", L"bêre", L"berg", L"eier", L"ête", L"Ête", L"kos", L"oë", L"ou"}},
    {"zu", {L"amanzi", L"inkosi", L"Inkosi", L"isiZulu", L"ukudla", L"umuntu"}},
    {"he", {L"אבג", L"אָגא", L"בית", L"גדול", L"דג", L"שלום"}},
    {"ar", {L"بَاب", L"بات", L"بيت", L"تفاح", L"ثعلب", L"جمل"}},
};

class CollationByLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(CollationByLanguage, SortsWordsInDictionaryOrder)
{
    const LanguageCase& c = GetParam();
    zcCollator coll(c.tag);
    ASSERT_TRUE(coll.IsValid());

    std::vector<std::wstring> words(c.expected.rbegin(), c.expected.rend());
    std::sort(words.begin(), words.end(),
              [&](const std::wstring& a, const std::wstring& b) { return coll.Cmp(a, b) < 0; });
    EXPECT_EQ(words, c.expected);

    std::vector<std::wstring> byCodePoint = c.expected;
    std::sort(byCodePoint.begin(), byCodePoint.end());
    EXPECT_NE(byCodePoint, c.expected) << "the case does not tell collation from code points";
}

TEST_P(CollationByLanguage, SortKeysOrderLikeComparison)
{
    const LanguageCase& c = GetParam();
    zcCollator coll(c.tag);
    for (const auto& a : c.expected)
        for (const auto& b : c.expected) {
            int byKey = coll.GetSortKey(a).compare(coll.GetSortKey(b));
            int byCmp = coll.CmpCollationOnly(a, b);
            EXPECT_EQ((byKey > 0) - (byKey < 0), byCmp) << c.tag;
        }
}

INSTANTIATE_TEST_SUITE_P(Languages, CollationByLanguage, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.tag); });

TEST(Collation, GermanAndSwedishDifferOnUmlauts)
{
    // The same pair orders differently by language: "ä" is an "a" in German and a letter
    // after "z" in Swedish.
    zcCollator de("de"), sv("sv");
    EXPECT_LT(de.Cmp(L"är", L"zon"), 0);
    EXPECT_GT(sv.Cmp(L"är", L"zon"), 0);
}

TEST(Collation, ZeroOnlyForIdenticalTexts)
{
    zcCollator en("en");
    // Canonically equivalent forms are equal to ICU; the code-point tie-break keeps the
    // order total and deterministic.
    const std::wstring composed = L"\u00E9", decomposed = L"e\u0301";
    EXPECT_EQ(en.CmpCollationOnly(composed, decomposed), 0);
    EXPECT_NE(en.Cmp(composed, decomposed), 0);
    EXPECT_EQ(en.Cmp(composed, decomposed), -en.Cmp(decomposed, composed));
    EXPECT_EQ(en.Cmp(L"same", L"same"), 0);
    EXPECT_EQ(en.Cmp(nullptr, L""), 0);
    EXPECT_LT(en.Cmp(nullptr, L"a"), 0);
}

TEST(Collation, CharactersOutsideTheBasicPlaneAndInvalidCodePoints)
{
    zcCollator root("");
    ASSERT_TRUE(root.IsValid());
    // U+1D400 (mathematical bold A) sorts with the letter a, not after every BMP letter.
    EXPECT_LT(root.CmpCollationOnly(L"\U0001D400b", L"ac"), 0);
    // A lone surrogate or a value beyond Unicode is compared, not crashed on.
    std::wstring bad = L"a";
    bad.push_back(wchar_t(0xD800));
    bad.push_back(wchar_t(0x7FFFFFFF));
    EXPECT_NE(root.Cmp(bad, L"a"), 0);
    EXPECT_FALSE(root.GetSortKey(bad).empty());
}

TEST(Collation, MalformedTagIsRefused)
{
    zcCollator bad("not a tag!");
    EXPECT_FALSE(bad.IsValid());
    EXPECT_LT(bad.Cmp(L"B", L"a"), 0);  // code points
    zcCollator unknown("xx-YY");        // well formed, no data: falls back
    EXPECT_TRUE(unknown.IsValid());
}

TEST(LocaleSort, ConfigurationBlockRoundTrips)
{
    zcSortWindows sort("de");
    zcMemoryOutStream out;
    sort.SaveCfgBlock(&out);

    zcSortWindows other;
    EXPECT_EQ(other.InitializeSort(out.GetData(), unsigned(out.GetSize())), 0);
    EXPECT_EQ(other.GetLanguageTag(), "de");
    EXPECT_LT(other.Cmp(L"Äpfel", L"Bär"), 0);

    zcMemoryInStream in(out.GetString());
    zcSortWindows third;
    EXPECT_TRUE(third.ReadCfgBlock(&in));
    EXPECT_EQ(third.GetLanguageTag(), "de");
}

TEST(LocaleSort, MalformedBlockKeepsTheLanguage)
{
    zcSortWindows sort("sv");
    zcMemoryOutStream good;
    zcSortWindows("de").SaveCfgBlock(&good);
    const std::string& bytes = good.GetString();

    const std::string cases[] = {
        bytes.substr(0, 3),                 // truncated version
        bytes.substr(0, bytes.size() - 1),  // truncated tag
        std::string("\x02\0\0\0", 4) + bytes.substr(4),  // unknown version
    };
    for (const auto& block : cases) {
        EXPECT_EQ(sort.InitializeSort(block.data(), unsigned(block.size())), -1);
        EXPECT_EQ(sort.GetLanguageTag(), "sv");
    }
    EXPECT_EQ(sort.InitializeSort(nullptr, 0), 0);  // no block: no change
    EXPECT_EQ(sort.GetLanguageTag(), "sv");
}

TEST(LocaleSort, ComparesFromSeveralThreadsAtOnce)
{
    zcSortWindows sort("de");
    zcStrCmp* cmp = &sort;
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i)
                if (cmp->Cmp(L"Äpfel", L"Bär") >= 0 || cmp->Cmp(L"Maße", L"Masse") <= 0)
                    ++failures[t];
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
