// The rules of the concordance menus: the selected rows as lines, the collocate searches and the
// terms offered text commands.
#include "corpus/views/resultsmenu.h"

#include <chrono>
#include <thread>

#include "Shared/corpus/search.h"
#include "Shared/corpus/searchoptions.h"
#include "Shared/corpus/searchpattern.h"
#include "Shared/corpus/text.h"
#include "Shared/options/options.h"
#include "quendle/text/regex.h"
#include "tests/Shared/corpus/corpus_env.h"

namespace {

using Clock = std::chrono::steady_clock;

class ResultsMenuLines : public CorpusEnvTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and the search properties are registered before they
        // are given values. A high limit and a sampling step of 1 keep every hit, so the number of
        // rows depends on the text alone.
        CorpusEnvTest::SetUp();
        zRegisterCorpusSearchProperties();
        zGetOptions()->SetInt(L"/Corpus/Search", L"MaxResults", 10000);
        zGetOptions()->SetInt(L"/Corpus/Search", L"SampleEveryNthResult", 1);
        zGetOptions()->SetBool(L"/Corpus/Search", L"CaseSensitive", false);
    }
    // The finished search for "house" over one text of lines "w<n> house <n>."
    CCorpusSearch* Search(int lines)
    {
        std::string body;
        for (int i = 0; i < lines; ++i)
            body += "w" + std::to_string(i) + " house " + std::to_string(i) + ".\n";
        m_corpus.AddText(W(Write(m_data / "t.txt", body)), L"T", L"", false);
        // Search returns an ID and the search runs on by itself, so the helper polls until it ends
        // or 120 seconds pass. The search belongs to the corpus, and the pointer may be null.
        CCorpusSearch* s = m_corpus.GetSearchByID(m_corpus.Search(L"house"));
        const auto until = Clock::now() + std::chrono::seconds(120);
        while (s && s->IsRunning() && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // This is an EXPECT because GoogleTest's ASSERT macros cannot be used in a function that
        // returns a value. The caller therefore checks the pointer again before using it.
        EXPECT_TRUE(s && !s->IsRunning());
        return s;
    }
    CCorpus m_corpus{nullptr, 0, L"menu"};
};

TEST_F(ResultsMenuLines, SelectedRowsBecomeTheirLinesInRowOrder)
{
    CCorpusSearch* s = Search(5);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->GetNumberRows(), 5u);
    // Each line carries its own number after "house", so a right context tells which row a line
    // came from, without assuming that the rows follow the order of the text.
    std::vector<std::wstring> rights;  // the rows' right contexts, in row order
    for (size_t row = 0; row < 5; ++row) {
        zsCorpusResult r;
        ASSERT_TRUE(s->GetResult(row, r));
        rights.push_back(r.GetRight());
    }
    struct Case
    {
        const char* what;
        std::vector<size_t> rows;
        std::vector<size_t> expected;
    };
    // The selection behaves as a set: {4, 0, 4, 2} gives the lines of rows 0, 2 and 4. With five
    // results the last valid row is 4, so 5 is already beyond them.
    const Case cases[] = {
        {"no rows, no lines", {}, {}},
        {"one row", {2}, {2}},
        {"unordered and repeated rows come in row order once", {4, 0, 4, 2}, {0, 2, 4}},
        {"rows beyond the results are skipped", {1, 5, 99}, {1}},
        {"only rows beyond the results", {5, 6}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<zsConcordanceLine> lines = zConcordanceLinesAtRows(s, c.rows);
        ASSERT_EQ(lines.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].sMatch, L"house") << c.what;
            EXPECT_EQ(lines[i].sRight, rights[c.expected[i]]) << c.what;
            EXPECT_EQ(lines[i].sFile, m_corpus.GetText(0)->GetFilename()) << c.what;
        }
    }
    // A null search gives no lines, whatever rows are asked for.
    EXPECT_TRUE(zConcordanceLinesAtRows(nullptr, {0}).empty());
}

TEST_F(ResultsMenuLines, TheLanguageAndSourceComeFromTheTextOfTheSameName)
{
    CText* text = m_corpus.AddText(W(Write(m_data / "novels" / "Der Roman.txt", "x")), L"R", L"", false, L"de");
    const std::wstring file = text->GetFilename();
    EXPECT_EQ(zConcordanceLineLanguage(file, &m_corpus), L"de");
    // The whole file name has to match: one character more finds no text, and the language is then
    // empty, as it is without a corpus.
    EXPECT_EQ(zConcordanceLineLanguage(file + L"x", &m_corpus), L"");
    EXPECT_EQ(zConcordanceLineLanguage(file, nullptr), L"");
    // The line is put together as "a. B c d. e" and cut at the sentence ends on both sides of the
    // match, which leaves "B c d.". The source is the file name without its folder and extension.
    const zsCorpusSentence sentence = zConcordanceSentence({L"a. B ", L"c", L" d. e", file}, &m_corpus);
    EXPECT_EQ(sentence.sExample, L"B c d.");
    EXPECT_EQ(sentence.sSource, L"Der Roman");
}

// This is the reverse of zResultsCollocatePlace: position 2 stands in columns 12 and 13 there, and
// both columns lead back to 2 here. The gap between two pairs gives 0, which stands for no
// position, and the mirrored layout only changes the sign.
TEST(ResultsMenu, CollocateColumnsMapToWordPositions)
{
    const int ltr[] = {-3, -3, 0, -2, -2, 0, -1, -1, 0, 1, 1, 0, 2, 2, 0, 3, 3};
    for (int column = 0; column < 17; ++column) {
        EXPECT_EQ(zCollocateColumnPosition(column, false), ltr[column]) << column;
        EXPECT_EQ(zCollocateColumnPosition(column, true), -ltr[column]) << column;
    }
    for (int outside : {-1, 17, 100})
        EXPECT_EQ(zCollocateColumnPosition(outside, false), 0);
}

TEST(ResultsMenu, PairQueriesPutTheCollocateWhereItStands)
{
    // The gap takes a run of punctuation and horizontal white space, so ", " is one gap, while a
    // line break is not matched by \h and keeps a pair within one line.
    const std::wstring gap = L"([[:punct:]\\h]+)";
    const std::wstring word = gap + L"\\w+";
    struct Case
    {
        int position;
        std::wstring query, preview;
    };
    // A collocate at distance d has d - 1 free words between it and the query, so -3 puts two in
    // between and -1 none. A negative position puts the collocate first, a positive one last. The
    // query escapes the collocate, the preview shows it as it is, and position 0 gives nothing.
    const Case cases[] = {
        {-3, L"c\\+\\+" + word + word + gap + L"ha.s", L"c++ (word) (word) ha.s"},
        {-2, L"c\\+\\+" + word + gap + L"ha.s", L"c++ (word) ha.s"},
        {-1, L"c\\+\\+" + gap + L"ha.s", L"c++ ha.s"},
        {0, L"", L""},
        {1, L"ha.s" + gap + L"c\\+\\+", L"ha.s c++"},
        {2, L"ha.s" + word + gap + L"c\\+\\+", L"ha.s (word) c++"},
        {3, L"ha.s" + word + word + gap + L"c\\+\\+", L"ha.s (word) (word) c++"},
    };
    // The panel's query "ha.s" is an expression already and stays as typed.
    for (const Case& c : cases) {
        EXPECT_EQ(zCollocatePairQuery(L"c++", c.position, L"ha.s"), c.query) << c.position;
        EXPECT_EQ(zCollocatePairPreview(L"c++", c.position, L"ha.s"), c.preview) << c.position;
    }
    // An empty collocate gives an empty query and preview even at a valid position; otherwise the
    // pattern would search for the query beside nothing.
    EXPECT_EQ(zCollocatePairQuery(L"", 2, L"house"), L"");
    EXPECT_EQ(zCollocatePairPreview(L"", 2, L"house"), L"");
}

TEST(ResultsMenu, ACollocateIsSearchedAsTheWordItIs)
{
    struct Case
    {
        std::wstring collocate, query;
    };
    // Characters with a meaning in expressions get a backslash, and plain words pass through
    // unchanged.
    const Case cases[] = {
        {L"house", L"house"},
        {L"c++", L"c\\+\\+"},
        {L"(1.5)", L"\\(1\\.5\\)"},
        {L"c#", L"c\\x{23}"},  // "#" would split the query into two searches
        {L"a|b", L"a\\|b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zCollocateQuery(c.collocate), c.query);
    // The pair query finds the literal collocate and not what its characters would mean.
    const std::wstring pair = zCollocatePairQuery(L"c++", 1, L"learn");
    EXPECT_TRUE(zRegContains(L"we learn c++ now", pair));
    // Without the escapes "c++" would be read as a repeated "c" and would match "ccc".
    EXPECT_FALSE(zRegContains(L"we learn ccc now", pair));
    // Position 2 needs exactly one word in between, here "then"; the comma and the space after
    // "learn" together make one gap.
    EXPECT_TRUE(zRegContains(L"to learn, then c++", zCollocatePairQuery(L"c++", 2, L"learn")));
    // And the corpus's own matcher reads the escapes the same way.
    for (const std::wstring collocate : {L"c#", L"c++", L"a.b"}) {
        zcCorpusPattern pattern;
        std::wstring error;
        // The query is rewritten before it is compiled, so the escapes have to survive both steps.
        ASSERT_TRUE(pattern.Compile(zRewriteCorpusQuery(zCollocateQuery(collocate), false), false, error)) << error;
        // The second text holds "cc" and "axb", which "c++" and "a.b" would match if they were
        // read as expressions.
        const std::string text = "x " + zToUTF8(collocate) + " y", other = "x cc axb y";
        size_t start = 0, end = 0;
        ASSERT_EQ(pattern.Match(text.data(), text.size(), 0, false, start, end), zcCorpusPattern::zMATCH_FULL);
        // The offsets count UTF-8 bytes and the end is exclusive: "c#" in "x c# y" runs from 2 to
        // 4.
        EXPECT_EQ(text.substr(start, end - start), zToUTF8(collocate));
        EXPECT_EQ(pattern.Match(other.data(), other.size(), 0, false, start, end), zcCorpusPattern::zMATCH_NONE);
    }
}

TEST(ResultsMenu, TermsAreOfferedOnceEach)
{
    // The plain form is the pointed one without its three marks U+05C1, U+05B8 and U+05B9, which
    // leaves the four letters.
    const std::wstring pointed = L"\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD";  // shalom, pointed
    const std::wstring plain = L"\u05E9\u05DC\u05D5\u05DD";
    struct Case
    {
        const char* what;
        std::vector<zsConcordanceLine> lines;
        std::wstring hovered;
        std::vector<std::wstring> terms;
    };
    // The match comes first, then its form without points if that differs, or the sentence around
    // it. The hovered word loses the punctuation at both ends before it is compared, so "house!"
    // adds nothing to a match "house", and "..." leaves no term at all.
    const Case cases[] = {
        {"a plain match once, then its sentence", {{L"Yes. The ", L"house", L" stood. Then", L""}}, L"",
         {L"house", L"The house stood."}},
        {"a pointed match with and without points",
         {{L"", pointed, L"", L""}}, L"", {pointed, plain}},
        {"a sentence that is the match itself is not offered again", {{L"", L"house", L"", L""}}, L"",
         {L"house"}},
        {"the hovered word without the punctuation around it", {}, L"\u201E(house),", {L"house"}},
        {"a hovered pointed word twice", {}, pointed + L".", {pointed, plain}},
        {"a hovered word that is the match is not repeated", {{L"", L"house", L"", L""}}, L"house!", {L"house"}},
        {"nothing at all", {}, L"", {}},
        {"only punctuation hovered", {}, L"...", {}},
        {"only the first line counts", {{L"", L"one", L"", L""}, {L"", L"two", L"", L""}}, L"", {L"one"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zResultsMenuTerms(c.lines, L"en", c.hovered), c.terms) << c.what;
}

// The three parts are joined with no spaces added, so those in the result come from the contexts.
// With no corpus given, the element holds the sentence and nothing else.
TEST(ResultsMenu, TheExampleTextEscapesEachAmpersandOnce)
{
    // Already escaped text is escaped again as it stands: "&amp;" in a line is five characters.
    EXPECT_EQ(zBuildCorpusLineXML({{L"Tom &amp; ", L"Jerry", L" <3", L"/nowhere.txt"}}, nullptr),
              L"<zdCorpus><sentence>Tom &amp;amp; Jerry &lt;3</sentence></zdCorpus>");
}

}  // namespace
