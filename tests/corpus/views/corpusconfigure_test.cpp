// The texts list's rules: unsaved changes, tab titles, statistics cells, file-name states, what a
// text's statistics are computed on, and the column layout.
#include "corpus/views/corpusconfigure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>

#include "Shared/controls/gridcolumns.h"
#include "Shared/corpus/corpus.h"
#include "quendle/base/globals.h"
#include "quendle/text/utf.h"
#include "tests/platform/envguard.h"

// Checks the rules behind the texts list, first those that are plain functions of their arguments,
// such as the dirty flag, the tab title, the cells and the column widths, each from a table of
// cases. The later tests need real files, because a text's state and its statistics request depend
// on what is on disk. Their fixture supplies a temporary folder and moves the global program
// folder into it for the length of a test.
TEST(CorpusConfigure, OnlyOpeningAndClosingLeaveTheDocumentClean)
{
    using E = zeConfigureEvent;
    struct Case
    {
        E event;
        bool idle, loading, closing;  // marks dirty in each phase
    } cases[] = {
        {E::TextAdded, true, false, true},
        {E::TextChanged, true, false, true},
        {E::TextRemoved, true, true, false},
        {E::StatsRequested, true, true, true},
    };
    // The second argument says that a document is loading, the third that it is closing. Added and
    // changed texts do not count while loading, nor removed ones while closing, but a request for
    // statistics marks the document in all three phases.
    for (const auto& c : cases) {
        EXPECT_EQ(zConfigureEventMarksDirty(c.event, false, false), c.idle) << int(c.event);
        EXPECT_EQ(zConfigureEventMarksDirty(c.event, true, false), c.loading) << int(c.event);
        EXPECT_EQ(zConfigureEventMarksDirty(c.event, false, true), c.closing) << int(c.event);
    }
}

TEST(CorpusConfigure, TabTitleCountsTheTextsOnceThereAreAny)
{
    // The count appears in brackets only from 1 upwards and has no thousands separator, unlike the
    // statistics cells. The converter flag changes the wording alone.
    struct Case
    {
        size_t texts;
        bool converter;
        const wchar_t* title;
    } cases[] = {
        {0, false, L"Configure Corpus"},
        {1, false, L"Configure Corpus [1]"},
        {3, false, L"Configure Corpus [3]"},
        {50000, false, L"Configure Corpus [50000]"},
        {0, true, L"Configure File List"},
        {3, true, L"Configure File List [3]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zConfigureTabTitle(c.texts, c.converter), c.title) << c.texts << " " << c.converter;
}

TEST(CorpusConfigure, StatisticsCellsHaveSeparatorsAndTheRatioOneDecimal)
{
    struct Case
    {
        std::array<uint64_t, 5> counts;  // size, types, tokens, characters, character types
        // There is one cell more than there are counts: the ratio of types to tokens, in percent,
        // is inserted as cell 3. For 2,000 types and 15,000 tokens it is 13.33, shown as 13.3; 2
        // of 3 gives 66.7. The largest 64-bit number must keep all its digits.
        std::array<const wchar_t*, 6> cells;
    } cases[] = {
        {{1234567, 2000, 15000, 1200000, 95}, {L"1,234,567", L"2,000", L"15,000", L"13.3", L"1,200,000", L"95"}},
        // No tokens: the ratio is 0.0, nothing is divided.
        {{10, 0, 0, 3, 2}, {L"10", L"0", L"0", L"0.0", L"3", L"2"}},
        // Every token a new type; a ratio that rounds up at the decimal.
        {{999, 7, 7, 999, 1000}, {L"999", L"7", L"7", L"100.0", L"999", L"1,000"}},
        {{1, 2, 3, 4, 5}, {L"1", L"2", L"3", L"66.7", L"4", L"5"}},
        {{0, 1, 8, 0, 0}, {L"0", L"1", L"8", L"12.5", L"0", L"0"}},
        {{18446744073709551615ull, 1, 3, 1000, 1000000},
         {L"18,446,744,073,709,551,615", L"1", L"3", L"33.3", L"1,000", L"1,000,000"}},
    };
    for (const auto& c : cases) {
        zsCachedStats stats;
        stats.counts = c.counts;
        const auto cells = zStatsCellTexts(stats);
        for (size_t i = 0; i < cells.size(); ++i)
            EXPECT_EQ(cells[i], c.cells[i]) << "cell " << i << " of size " << c.counts[0];
    }
}

TEST(CorpusConfigure, ColumnsShareAboutTwiceTheVisibleWidth)
{
    // Labels, scrollbar and a further 20 are taken off the width before it is multiplied, and the
    // product is cut, not rounded: 1683.6 becomes 1683. A width of 85 leaves exactly 0, and one of
    // 0 would leave -85, which also has to give 0.
    struct Case
    {
        int client, labels, scrollbar, total;
    } cases[] = {
        {1000, 50, 15, 1683},  // (1000 - 50 - 15 - 20) × 1.84 = 1683.6
        {800, 50, 12, 1321},   // 718 × 1.84 = 1321.12
        {85, 50, 15, 0},       // nothing left
        {0, 50, 15, 0},
        {86, 50, 15, 1},       // 1 × 1.84
    };
    for (const auto& c : cases)
        EXPECT_EQ(zConfigureColumnsTotal(c.client, c.labels, c.scrollbar), c.total) << c.client;
    // Stops the test if the weights do not match the columns, since the checks below address
    // columns by their index.
    ASSERT_EQ(zConfigureColumnWeights().size(), size_t(kConfigureColumns));
    for (int width : {200, 900, 1280, 1920, 3840}) {
        const int total = zConfigureColumnsTotal(width, 50, 15);
        // The sum is compared only when the total has room for every column at its minimum width.
        // max_element returns the first of equal maxima, so the answer 12 means that the URL
        // column is strictly wider than every column before it, even at a width of 200, where the
        // total is 211.
        const auto shares = zGridColumnShares(total, zConfigureColumnWeights());
        if (total >= kConfigureColumns * kMinGridColumnWidth)
            EXPECT_EQ(std::accumulate(shares.begin(), shares.end(), 0), total) << width;
        // The URL column is the widest, the direction column never wider than the name.
        EXPECT_EQ(std::max_element(shares.begin(), shares.end()) - shares.begin(), 12) << width;
        EXPECT_LE(shares[2], shares[0]) << width;
    }
}

namespace {

// Each test makes its corpus as a local variable, so the corpus is gone before the program folder
// is restored and the temporary folder destroyed.
class CorpusConfigureFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = g_sAppPath;
        g_sAppPath = W(m_tmp.Path() / "app");
        std::filesystem::create_directories(m_tmp.Path() / "app");
    }
    void TearDown() override { g_sAppPath = m_saved; }

    static std::wstring W(const std::filesystem::path& p) { return zFromUTF8(p.string()); }
    // Does not create parent folders: a name with a subfolder needs that folder to exist already.
    std::filesystem::path Write(const std::string& name, const std::string& bytes)
    {
        const auto p = m_tmp.Path() / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    TempFolder m_tmp;
    std::wstring m_saved;
};

} // namespace

TEST_F(CorpusConfigureFiles, FileNameStateFollowsTheSourceAndTheConvertedCopy)
{
    CCorpus corpus(nullptr, 0, L"c");
    CText* plain = corpus.AddText(W(Write("a.txt", "words")), L"a", L"", false, L"en", L"utf-8");
    CText* gone = corpus.AddText(W(Write("gone.txt", "words")), L"g", L"", false);
    CText* waiting = corpus.AddText(W(Write("w.html", "<p>x</p>")), L"w", L"", false);
    CText* copyGone = corpus.AddText(W(Write("c.html", "<p>x</p>")), L"c", L"", false);
    CText* converted = corpus.AddText(W(Write("d.html", "<p>x</p>")), L"d", L"", false);
    CText* sourceGoneToo = corpus.AddText(W(Write("e.html", "<p>x</p>")), L"e", L"", false);
    // The file existed when its text was added and goes only now, so the state has to come from
    // the disk at the time of the question.
    std::filesystem::remove(m_tmp.Path() / "gone.txt");
    // This copy is named but never written: a recorded name alone does not make the document
    // ready.
    copyGone->SetConvertedFilename(W(m_tmp.Path() / "c.converted.txt"));
    converted->SetConvertedFilename(W(Write("d.converted.txt", "x")));
    sourceGoneToo->SetConvertedFilename(W(Write("e.converted.txt", "x")));
    // Here the copy exists and only the source is gone; the missing source outweighs the usable
    // copy.
    std::filesystem::remove(m_tmp.Path() / "e.html");

    using S = zeFileNameState;
    const std::pair<CText*, S> cases[] = {
        {plain, S::Ready},          {gone, S::SourceMissing}, {waiting, S::AwaitsConversion},
        {copyGone, S::AwaitsConversion}, {converted, S::Ready}, {sourceGoneToo, S::SourceMissing},
    };
    for (const auto& [text, state] : cases) {
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(zGetFileNameState(*text), state) << zToUTF8(text->GetName());
    }
}

TEST_F(CorpusConfigureFiles, StatisticsAreComputedOnTheSourceOrTheConvertedCopyAndNeverOnNothing)
{
    CCorpus corpus(nullptr, 0, L"c");
    const auto source = Write("a.txt", "words");
    CText* plain = corpus.AddText(W(source), L"a", L"", false, L"de", L"windows-1252");
    CText* waiting = corpus.AddText(W(Write("w.html", "<p>x</p>")), L"w", L"", false, L"fr", L"");
    CText* converted = corpus.AddText(W(Write("d.html", "<p>x</p>")), L"d", L"", false, L"nl", L"windows-1252");
    const auto copy = Write("d.converted.txt", "x");
    converted->SetConvertedFilename(W(copy));

    // One request serves all the calls, so the converted text also has to replace the file name,
    // encoding and language left by the plain one.
    zsStatsRequest request;
    ASSERT_TRUE(zGetStatsRequest(*plain, request));
    EXPECT_EQ(request.sFilename, W(source));
    EXPECT_EQ(request.sEncoding, L"windows-1252");
    EXPECT_EQ(request.sLanguage, L"de");

    ASSERT_TRUE(zGetStatsRequest(*converted, request));
    EXPECT_EQ(request.sFilename, W(copy));
    // The text itself is recorded as windows-1252, but that describes the source; its converted
    // copy is read as UTF-8.
    EXPECT_EQ(request.sEncoding, L"utf-8");
    EXPECT_EQ(request.sLanguage, L"nl");

    // Without a copy the HTML source is not offered instead, and naming a copy that does not exist
    // changes nothing.
    EXPECT_FALSE(zGetStatsRequest(*waiting, request));
    waiting->SetConvertedFilename(W(m_tmp.Path() / "never-made.txt"));
    EXPECT_FALSE(zGetStatsRequest(*waiting, request));
}

TEST_F(CorpusConfigureFiles, AStoredPathInsideTheProgramFolderIsMeasuredByItsFullPath)
{
    // Texts inside the program folder are stored relative to it; the worker must not depend on
    // the current folder to find them.
    std::filesystem::create_directories(m_tmp.Path() / "app" / "texts");
    const auto inside = m_tmp.Path() / "app" / "texts" / "in.txt";
    std::ofstream(inside) << "x";
    CCorpus corpus(nullptr, 0, L"c");
    CText* text = corpus.AddText(W(inside), L"in", L"", false);
    ASSERT_NE(text, nullptr);
    // The test proves something only if the stored name is relative, so this is made sure of
    // first.
    ASSERT_FALSE(std::filesystem::path(text->GetFilename()).is_absolute());
    zsStatsRequest request;
    ASSERT_TRUE(zGetStatsRequest(*text, request));
    // Compared as paths, with the expected one made canonical, because the temporary folder's own
    // path may contain symbolic links.
    EXPECT_EQ(std::filesystem::path(request.sFilename), std::filesystem::weakly_canonical(inside));
}
