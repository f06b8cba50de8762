// Sorting entry rows: by the section's comparator, then homonym number, then original
// position; the key path and the comparison path give the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "quendle/sort/sortplugin.h"
#include "quendle/sort/sortkeys.h"
#include "quendle/sort/sortwindows.h"

namespace {

struct Row {
    std::wstring text;
    int hom;
};

std::vector<uint32_t> SortedIndexes(zcStrCmp* cmp, const std::vector<Row>& rows)
{
    std::vector<zsSortItem> items;
    for (size_t i = 0; i < rows.size(); ++i)
        items.push_back({rows[i].text.c_str(), rows[i].hom, uint32_t(i)});
    EXPECT_TRUE(zSortItems(cmp, items));
    std::vector<uint32_t> out;
    for (const auto& it : items)
        out.push_back(it.nIndex);
    return out;
}

// A comparator that is the locale sort but cannot make keys, to exercise the other path.
class NoKeys : public zcStrCmp {
public:
    int Cmp(const wchar_t* a, const wchar_t* b) override { return m_Sort.Cmp(a, b); }
    zcSortWindows m_Sort{"de"};
};

// A broken plug-in: answers at random-looking, inconsistently.
class Inconsistent : public zcStrCmp {
public:
    int Cmp(const wchar_t*, const wchar_t*) override { return (m_n++ % 3) - 1; }
    unsigned m_n = 0;
};

const std::vector<Row> kRows = {
    {L"Bank", 2}, {L"Bank", 1}, {L"Äpfel", 0}, {L"bank", 0}, {L"Bank", 1},
    {L"Apfel", 0}, {L"Zug", 0}, {L"Bank", 2}, {L"", 0},
};
// Expected: "" ; Apfel ; Äpfel ; bank ; Bank(1) idx1, Bank(1) idx4 ; Bank(2) idx0, idx7 ; Zug
const std::vector<uint32_t> kExpected = {8, 5, 2, 3, 1, 4, 0, 7, 6};

TEST(SortItems, LemmaThenHomonymThenOriginalPosition)
{
    zcSortWindows de("de");
    EXPECT_EQ(SortedIndexes(&de, kRows), kExpected);
    NoKeys noKeys;
    EXPECT_EQ(SortedIndexes(&noKeys, kRows), kExpected);
}

// Many short texts over a few letters: keys that share long beginnings, keys shorter than others
// that begin the same, equal keys of different texts. The key path orders them as the comparator,
// its keys made on several threads too (50,000 rows).
TEST(SortItems, TheKeyPathOrdersManySimilarTextsAsTheComparator)
{
    const wchar_t letters[] = {L'a', L'A', L'\u00e4', L'b', L' ', L'-'};
    std::vector<Row> rows;
    unsigned seed = 7;
    for (int i = 0; i < 50000; ++i) {
        seed = seed * 1103515245u + 12345u;
        std::wstring text;
        for (unsigned n = (seed >> 16) % 13, k = 0; k < n; ++k) {
            seed = seed * 1103515245u + 12345u;
            text += letters[(seed >> 16) % 6];
        }
        rows.push_back({text, int((seed >> 8) % 3)});
    }
    zcSortWindows de("de");
    NoKeys noKeys;
    EXPECT_EQ(SortedIndexes(&de, rows), SortedIndexes(&noKeys, rows));
}

TEST(SortItems, RowsAlreadyInOrderStayAndOneRowOutOfPlaceIsMoved)
{
    // The rows in the order the sort gives them (a section read from a file) come back as they
    // are; one row out of place, by text or by homonym number alone, is still sorted.
    std::vector<Row> ordered;
    for (uint32_t i : kExpected)
        ordered.push_back(kRows[i]);
    std::vector<uint32_t> identity(ordered.size());
    for (uint32_t i = 0; i < identity.size(); ++i)
        identity[i] = i;
    zcSortWindows de("de");
    NoKeys noKeys;
    for (zcStrCmp* cmp : {static_cast<zcStrCmp*>(&de), static_cast<zcStrCmp*>(&noKeys)}) {
        EXPECT_EQ(SortedIndexes(cmp, ordered), identity);
        std::vector<Row> textSwapped = ordered;
        std::swap(textSwapped[1], textSwapped[2]);  // Äpfel before Apfel
        EXPECT_EQ(SortedIndexes(cmp, textSwapped), (std::vector<uint32_t>{0, 2, 1, 3, 4, 5, 6, 7, 8}));
        std::vector<Row> homSwapped = ordered;
        std::swap(homSwapped[5], homSwapped[6]);  // Bank 2 before Bank 1
        EXPECT_EQ(SortedIndexes(cmp, homSwapped), (std::vector<uint32_t>{0, 1, 2, 3, 4, 6, 5, 7, 8}));
    }
    const std::vector<Row> codePoints = {{L"B", 0}, {L"a", 0}, {L"b", 1}, {L"b", 2}, {L"\u00C4", 0}};
    EXPECT_EQ(SortedIndexes(nullptr, codePoints), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
}

TEST(SortItems, WithoutSortMethodSortsByCodePoint)
{
    const std::vector<Row> rows = {{L"b", 0}, {L"B", 0}, {L"\u00C4", 0}, {L"a", 0}, {L"b", 0}};
    EXPECT_EQ(SortedIndexes(nullptr, rows), (std::vector<uint32_t>{1, 3, 0, 4, 2}));
}

// Without a sort method most comparisons end at the texts' first characters taken as a number;
// the order must stay the code-point order, with texts sharing their beginnings, texts that are
// beginnings of others, texts sharing long beginnings, empty and missing texts, and values beyond
// the Unicode range (wchar_t holds them) before and after the characters that decide.
TEST(SortItems, WithoutSortMethodManyTextsSortAsByComparison)
{
    const wchar_t alphabet[] = {L'a', L'b', L'\u00e4', L'\u4e2d', wchar_t(0x1F600), wchar_t(0x10FFFF),
                                wchar_t(0x7FFFFFFF), wchar_t(0x200000), wchar_t(0x1FFFFF), wchar_t(1)};
    std::vector<std::wstring> texts;
    unsigned seed = 11;
    for (int i = 0; i < 4000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Some texts share a long beginning.
        std::wstring text(i % 5 == 0 ? size_t(i % 45) : 0, L'a');
        for (unsigned n = (seed >> 16) % 6, k = 0; k < n; ++k) {
            seed = seed * 1103515245u + 12345u;
            text += alphabet[(seed >> 16) % 10];
        }
        texts.push_back(text);
    }
    std::vector<zsSortItem> items, expected;
    for (size_t i = 0; i < texts.size(); ++i)
        items.push_back({i % 97 == 0 ? nullptr : texts[i].c_str(), int(i % 3), uint32_t(i)});
    expected = items;
    std::stable_sort(expected.begin(), expected.end(), [](const zsSortItem& a, const zsSortItem& b) {
        return zCmpLemma(nullptr, a.pText, a.nHomonym, b.pText, b.nHomonym) < 0;
    });
    ASSERT_TRUE(zSortItems(nullptr, items));
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i)
        ASSERT_EQ(items[i].nIndex, expected[i].nIndex) << "at " << i;
}

// Without a sort method, against a plain reference (texts as arrays of unsigned code points, then
// homonym number, then place) on generated texts of many shapes: groups sharing a beginning of up to
// a hundred characters of every encoded width (so that equal beginnings end anywhere, inside a
// character too, and past the depth where texts are compared whole), texts that begin others, equal
// texts with homonym numbers, empty and missing texts, values at every width's edge up to 2^32 - 1.
TEST(SortItems, WithoutSortMethodGeneratedTextsSortAsTheReferenceOrder)
{
    // Each width's first and last values, and neighbours that differ in their lowest bits only.
    const uint32_t edges[] = {1,          'a',        'b',        0x7F,        0x80,       0x81,      0xE4,
                              0x7FF,      0x800,      0x801,      0x4E2D,      0x4E2E,     0xFFFF,    0x10000,
                              0x10001,    0x1F600,    0x10FFFF,   0x1FFFFF,    0x200000,   0x200001,  0x3FFFFFF,
                              0x4000000,  0x4000001,  0x7FFFFFFF, 0x80000000u, 0x80000001u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    constexpr size_t kEdges = sizeof edges / sizeof edges[0];
    struct Shape {
        const char* name;
        int texts;
        int stems;         // groups of texts sharing a beginning
        int shortestStem;  // the lengths of the shared beginnings
        int longestStem;
        bool asciiStems;   // beginnings of three ASCII letters, else of every edge value
        int tailLength;    // the longest part after the beginning
        int equalPercent;  // texts that repeat their group's beginning exactly
    };
    const Shape shapes[] = {
        {"none", 0, 1, 0, 0, true, 0, 0},
        {"one", 1, 1, 0, 3, false, 2, 0},
        {"short texts of every width", 3000, 1, 0, 0, false, 6, 0},
        {"ASCII beginnings about sixteen long", 3000, 40, 12, 20, true, 3, 20},
        {"beginnings of every width", 3000, 60, 0, 40, false, 4, 20},
        {"beginnings up to and past the compared-whole depth", 2000, 12, 0, 100, true, 5, 15},
        {"ASCII beginnings that end at that depth", 2000, 6, 63, 65, true, 3, 10},
        {"wide beginnings up to and past that depth", 2000, 12, 40, 100, false, 5, 15},
        {"mostly equal texts", 2000, 30, 0, 8, false, 1, 70},
        {"many texts", 40000, 2000, 0, 24, false, 4, 10},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        unsigned seed = 2024;
        const auto next = [&seed](unsigned bound) {
            seed = seed * 1103515245u + 12345u;
            return bound ? (seed >> 8) % bound : 0u;
        };
        const auto character = [&](bool ascii) {
            return ascii ? wchar_t('a' + next(3)) : wchar_t(edges[next(kEdges)]);
        };
        std::vector<std::wstring> stems;
        for (int s = 0; s < shape.stems; ++s) {
            std::wstring stem;
            const unsigned n = unsigned(shape.shortestStem) + next(unsigned(shape.longestStem - shape.shortestStem) + 1);
            for (unsigned k = 0; k < n; ++k)
                stem += character(shape.asciiStems);
            stems.push_back(stem);
        }
        std::vector<std::wstring> texts;
        for (int i = 0; i < shape.texts; ++i) {
            std::wstring text = stems[next(unsigned(stems.size()))];
            if (int(next(100)) >= shape.equalPercent)
                for (unsigned n = next(unsigned(shape.tailLength) + 1), k = 0; k < n; ++k)
                    text += character(false);
            texts.push_back(text);
        }
        const int homonyms[] = {0, 1, 2, INT_MAX, -1};
        std::vector<zsSortItem> items;
        for (size_t i = 0; i < texts.size(); ++i)
            items.push_back({i % 101 == 7 ? nullptr : texts[i].c_str(), homonyms[next(5)], uint32_t(i)});
        std::vector<zsSortItem> expected = items;
        const auto codePoints = [](const wchar_t* t) {
            std::vector<uint32_t> v;
            for (; t && *t; ++t)
                v.push_back(uint32_t(*t));
            return v;
        };
        std::sort(expected.begin(), expected.end(), [&](const zsSortItem& a, const zsSortItem& b) {
            const std::vector<uint32_t> x = codePoints(a.pText), y = codePoints(b.pText);
            if (x != y)
                return x < y;
            if (a.nHomonym != b.nHomonym)
                return a.nHomonym < b.nHomonym;
            return a.nIndex < b.nIndex;
        });
        ASSERT_TRUE(zSortItems(nullptr, items));
        ASSERT_EQ(items.size(), expected.size());
        for (size_t i = 0; i < items.size(); ++i) {
            ASSERT_EQ(items[i].nIndex, expected[i].nIndex) << "at " << i;
            // The rows themselves come back whole, not only their places.
            ASSERT_EQ(items[i].pText, expected[i].pText) << "at " << i;
            ASSERT_EQ(items[i].nHomonym, expected[i].nHomonym) << "at " << i;
        }
    }
}

TEST(SortItems, ABrokenComparatorNeitherCrashesNorLosesRows)
{
    std::vector<Row> rows;
    for (int i = 0; i < 500; ++i)
        rows.push_back({std::to_wstring(i * 7919 % 1000), 0});
    Inconsistent cmp;
    std::vector<uint32_t> order = SortedIndexes(&cmp, rows);
    std::sort(order.begin(), order.end());
    for (uint32_t i = 0; i < order.size(); ++i)
        ASSERT_EQ(order[i], i);
}

TEST(SortItems, CmpLemmaUsesHomonymOnlyForEqualTexts)
{
    zcSortWindows en("en");
    EXPECT_LT(zCmpLemma(&en, L"lead", 2, L"leaf", 1), 0);
    EXPECT_LT(zCmpLemma(&en, L"lead", 1, L"lead", 2), 0);
    EXPECT_EQ(zCmpLemma(&en, L"lead", 1, L"lead", 1), 0);
    EXPECT_GT(zCmpLemma(nullptr, L"b", 0, L"a", 9), 0);
}

}  // namespace
