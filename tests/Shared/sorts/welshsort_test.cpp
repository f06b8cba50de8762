/*
 * Checks a Welsh comparison from three sides: hand-picked pairs, an alphabet put back in order,
 * and a word list compared pair by pair with ICU's collator. The tests look only at the sign of a
 * comparison, so its size is free to change. Those built on the fixture get a sorter that is
 * already initialised, while the registry test takes one through registering, finding, allocating,
 * initialising, comparing and unregistering.
 */
#include "Shared/sorts/welshsort.h"

#include "quendle/sort/sortregistry.h"
#include "quendle/sort/collator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Two comparers may return different magnitudes for the same order, so both results are cut down
// to -1, 0 or 1 first: 7 gives 1 - 0 = 1 and -3 gives 0 - 1 = -1.
int Sign(int v) { return (v > 0) - (v < 0); }

// For failure messages only. Each character outside ASCII turns into a question mark, so tŷ prints
// as t?.
std::string Narrow(const std::wstring& w)
{
    std::string s;
    for (wchar_t c : w)
        s += c < 128 ? char(c) : '?';
    return s;
}

class WelshSort : public ::testing::Test {
protected:
    // GoogleTest skips the body of a test whose SetUp fails fatally, so no comparison runs on a
    // sorter that was not initialised.
    void SetUp() override { ASSERT_EQ(m_Sort.InitializeSort(nullptr, 0), 0); }
    CWelshSort m_Sort;
};

TEST_F(WelshSort, DigraphsAreLettersOfTheirOwn)
{
    // In each row a must sort before b. Letter by letter the first row would go the other way, as
    // its second letters are w and l; it holds only because ll counts as one letter that follows
    // l.
    struct {
        const wchar_t* a;
        const wchar_t* b;
    } before[] = {
        {L"lw", L"llan"},        // ll after l
        {L"cyw", L"chwaer"},     // ch after c
        {L"dyn", L"ddoe"},       // dd after d
        {L"fy", L"ffordd"},      // ff after f
        {L"pysgod", L"pharo"},   // ph after p
        {L"ryw", L"rhy"},        // rh after r
        {L"tŷ", L"tha"},         // th after t
        {L"agor", L"angen"},     // ng after g: a, ng, e, n
        {L"angen", L"anadl"},    // ... and before n
        {L"gwyn", L"ngwyn"},
        {L"ngwyn", L"haf"},      // ng before h
        {L"Ngo", L"NGo"},        // NG is N then G; Ng is the letter ng
        {L"tan", L"tân"},        // accents decide after the letters
        {L"tân", L"tanc"},
        {L"cymru", L"Cymru"},    // lower case first
        {L"a", L"a-a"},
        {L"lo", L"Llan"},        // Ll is the letter ll, after l
    };
    for (const auto& c : before) {
        EXPECT_LT(m_Sort.Cmp(c.a, c.b), 0) << Narrow(c.a) << " < " << Narrow(c.b);
        // The swapped call must give the opposite sign, which std::sort relies on in the next
        // test.
        EXPECT_GT(m_Sort.Cmp(c.b, c.a), 0) << Narrow(c.b) << " > " << Narrow(c.a);
    }
    EXPECT_EQ(m_Sort.Cmp(L"llan", L"llan"), 0);
    // A null pointer counts as an empty string.
    EXPECT_EQ(m_Sort.Cmp(nullptr, L""), 0);
}

TEST_F(WelshSort, AlphabetOrder)
{
    const std::vector<std::wstring> alphabet = {L"a", L"b", L"c", L"ch", L"d", L"dd", L"e", L"f", L"ff",
                                                L"g", L"ng", L"h", L"i", L"j", L"k", L"l", L"ll", L"m",
                                                L"n", L"o", L"p", L"ph", L"q", L"r", L"rh", L"s", L"t",
                                                L"th", L"u", L"v", L"w", L"x", L"y", L"z"};
    // Starts from the exact reverse, so the expected order can't be left over from the input.
    std::vector<std::wstring> shuffled(alphabet.rbegin(), alphabet.rend());
    std::sort(shuffled.begin(), shuffled.end(),
              [&](const std::wstring& x, const std::wstring& y) { return m_Sort.Cmp(x.c_str(), y.c_str()) < 0; });
    EXPECT_EQ(shuffled, alphabet);
}

TEST_F(WelshSort, SubstitutesAreTheSameInEveryInstance)
{
    CWelshSort other;
    other.InitializeSort(nullptr, 0);
    EXPECT_EQ(other.m_mapDigraphs, m_Sort.m_mapDigraphs);
    // Eight digraphs in two spellings each, such as Ch and ch. The values below fit that: 0x100002
    // to 0x100011 is a run of sixteen.
    ASSERT_EQ(m_Sort.m_mapDigraphs.size(), 16u);
    EXPECT_EQ(m_Sort.m_mapDigraphs.at(L"Ch"), 0x100002u);
    EXPECT_EQ(m_Sort.m_mapDigraphs.at(L"ch"), 0x100003u);
    EXPECT_EQ(m_Sort.m_mapDigraphs.at(L"th"), 0x100011u);
    // A capital G after n or N keeps the two letters apart, so the text comes back as it went in.
    EXPECT_EQ(m_Sort.Substitute(L"NGo"), L"NGo");
    EXPECT_EQ(m_Sort.Substitute(L"nGo"), L"nGo");
}

// Lower-case, unaccented Welsh words: here the Welsh collation of the ICU "cy" locale and this
// sort must agree on every pair the collator does not deem equal.
const wchar_t* const kWords[] = {
    L"aber", L"abad", L"achos", L"adar", L"addysg", L"afal", L"afon", L"agor", L"angen", L"anadl",
    L"allan", L"alaw", L"am", L"amser", L"anifail", L"annwyl", L"ar", L"araf", L"arall", L"athro",
    L"bach", L"bara", L"bardd", L"blodau", L"blwyddyn", L"bore", L"brawd", L"braich", L"bryn", L"buwch",
    L"bwrdd", L"bwyd", L"byd", L"bywyd", L"cadair", L"cae", L"calon", L"canu", L"capel", L"car",
    L"cariad", L"carreg", L"castell", L"cath", L"cawl", L"cefn", L"ceffyl", L"cegin", L"cerdd", L"ci",
    L"cig", L"clust", L"coch", L"coeden", L"coleg", L"cwm", L"cwpan", L"cwrw", L"cyfaill", L"cymydog",
    L"cyngor", L"cyw", L"chwaer", L"chwarae", L"chwech", L"chwith", L"chwerw", L"da", L"dafad", L"dal",
    L"dant", L"dau", L"de", L"deg", L"derw", L"diod", L"dod", L"drws", L"du", L"dwr", L"dydd", L"dyn",
    L"dysgu", L"ddoe", L"ddim", L"ddwy", L"eglwys", L"eira", L"enw", L"eog", L"eto", L"ewythr",
    L"fan", L"fel", L"fy", L"ffair", L"ffenest", L"ffermwr", L"ffordd", L"ffrind", L"ffwrn", L"gair",
    L"gardd", L"gafr", L"geiriadur", L"glan", L"glas", L"glaw", L"gwaith", L"gwallt", L"gwely",
    L"gwlad", L"gwyn", L"gwynt", L"haf", L"hanes", L"hardd", L"haul", L"hen", L"heno", L"hir", L"hwyl",
    L"iaith", L"iach", L"iard", L"ifanc", L"ildio", L"injan", L"jam", L"jwg", L"lamp", L"lan", L"lle",
    L"llaeth", L"llais", L"llan", L"llaw", L"llefrith", L"llestri", L"llong", L"llun", L"llyfr",
    L"llygad", L"llyn", L"lw", L"mab", L"mam", L"march", L"mawr", L"merch", L"mis", L"mor", L"mynydd",
    L"nain", L"nant", L"neges", L"newydd", L"nhad", L"nos", L"nyth", L"ngardd", L"ngwlad", L"ochr",
    L"oer", L"ogof", L"olaf", L"oren", L"pysgod", L"pen", L"pentref", L"plant", L"plas", L"pont", L"pobl",
    L"pren", L"pwll", L"pharo", L"phen", L"phlant", L"rhad", L"rhaff", L"rhaid", L"rhedeg", L"rhew",
    L"rhif", L"rhosyn", L"rhyd", L"ras", L"radio", L"ryw", L"saith", L"sant", L"sebon", L"sgwrs", L"siop",
    L"sut", L"swn", L"syched", L"tad", L"tafod", L"tai", L"tan", L"te", L"tir", L"tref", L"trwyn",
    L"twll", L"tywydd", L"theatr", L"thad", L"thonnau", L"uchel", L"un", L"unig", L"ufudd", L"wal",
    L"wedi", L"wy", L"wyneb", L"wythnos", L"yma", L"ynys", L"ysgol", L"ysgyfarnog", L"ystafell",
};

TEST_F(WelshSort, AgreesWithIcuWelshCollation)
{
    zcCollator icu("cy");
    ASSERT_TRUE(icu.IsValid());
    std::vector<std::wstring> words(std::begin(kWords), std::end(kWords));
    // Generated syllables that put every digraph next to its first letter in every position.
    const wchar_t* const onsets[] = {L"c", L"ch", L"d", L"dd", L"f", L"ff", L"g", L"ng", L"h",
                                     L"l", L"ll", L"n", L"p", L"ph", L"r", L"rh", L"t", L"th"};
    const wchar_t* const vowels[] = {L"a", L"w", L"y"};
    const wchar_t* const codas[] = {L"n", L"ng", L"l", L"ll", L"dd"};
    // 18 onsets, 3 vowels and 5 codas make 270 syllables. Some repeat a listed word, as l + a + n
    // gives lan; such a pair compares as equal and is skipped below.
    for (auto o : onsets)
        for (auto v : vowels)
            for (auto k : codas)
                words.push_back(std::wstring(o) + v + k);
    ASSERT_GE(words.size(), 400u);
    int compared = 0;
    for (const auto& a : words)
        for (const auto& b : words) {
            const int expected = Sign(icu.CmpCollationOnly(a, b));
            if (expected == 0)
                continue;
            ++compared;
            ASSERT_EQ(Sign(m_Sort.Cmp(a.c_str(), b.c_str())), expected) << Narrow(a) << " vs " << Narrow(b);
        }
    // Guards against an empty success: if the collator called nearly everything equal, the loop
    // would skip those pairs and fail nowhere. 400 words give 160,000 ordered pairs, so the bound
    // leaves room for equal ones.
    EXPECT_GT(compared, 100000);
}

TEST(WelshSortRegistry, RegistersAndCreatesWorkingInstances)
{
    zcSortRegistry registry;
    // The register and unregister calls take no registry as an argument; they reach the local one
    // through this global pointer.
    zcSortRegistry* saved = g_pSortRegistry;
    g_pSortRegistry = &registry;
    EXPECT_TRUE(zRegisterWelshSort());
    EXPECT_FALSE(zRegisterWelshSort());
    SSortPlugin info;
    ASSERT_TRUE(registry.FindSortPlugin(zWELSH_SORT_GUID, info));
    EXPECT_EQ(info.sName, L"Welsh Digraph Sort");
    EXPECT_EQ(info.sDescription, L"Welsh digraph sorting");
    EXPECT_EQ(zGUIDToString(zWELSH_SORT_GUID), zGUIDToString(zStringToGUID(L"{16E5070A-A0DD-4D16-90E9-ADE5980CC1F7}")));
    // The caller owns the sort that AllocateSort returns, so the unique_ptr deletes it.
    std::unique_ptr<zcSort> sort(registry.AllocateSort(zWELSH_SORT_GUID));
    ASSERT_TRUE(sort);
    EXPECT_EQ(sort->InitializeSort(nullptr, 0), 0);
    // The first pair of the table above, this time through the base class pointer: a sort by
    // single letters would put llan first.
    EXPECT_LT(sort->Cmp(L"lw", L"llan"), 0);
    EXPECT_TRUE(zUnregisterWelshSort());
    EXPECT_FALSE(registry.FindSortPlugin(zWELSH_SORT_GUID, info));
    g_pSortRegistry = saved;
}

}  // namespace
