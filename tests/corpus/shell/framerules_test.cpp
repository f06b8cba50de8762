// The corpus program's window title, recent-files items and table zoom.
#include <gtest/gtest.h>

#include "corpus/shell/frametitle.h"
#include "corpus/shell/recentitems.h"
#include "corpus/shell/tablezoom.h"

namespace {

// The title is built up from the application name: " - " and the file if there is one, " *" when
// dirty, and the link mark last. The stress text brings its own leading space, as in L" [stress
// 12]", while the space before the link mark is added by the function.
TEST(CorpusFrameTitle, NamesTheFileAndMarksChangesAndTheLink)
{
    struct Case
    {
        const wchar_t* file;
        bool dirty, linked;
        const wchar_t* stress;
        const wchar_t* expect;
    } cases[] = {
        {L"", false, false, L"", L"zdCorpus"},
        {L"", true, false, L"", L"zdCorpus *"},
        {L"/c/a.zdcorpus", false, false, L"", L"zdCorpus - /c/a.zdcorpus"},
        {L"/c/a.zdcorpus", true, false, L"", L"zdCorpus - /c/a.zdcorpus *"},
        {L"/c/a.zdcorpus", true, true, L"", L"zdCorpus - /c/a.zdcorpus * [Linked-Mode Enabled]"},
        {L"", false, true, L" [stress 12]", L"zdCorpus [stress 12] [Linked-Mode Enabled]"},
    };
    for (const Case& c : cases) {
        zsCorpusTitleState s;
        s.sAppName = L"zdCorpus";
        s.sFilename = c.file;
        s.bDirty = c.dirty;
        s.bLinked = c.linked;
        s.sStressStatus = c.stress;
        EXPECT_EQ(zCorpusFrameTitle(s), c.expect);
    }
}

// Seventeen paths go in and sixteen items come out in the same order, so path 16 is dropped. The
// label is shortened and escaped, but the help text keeps the path in full.
TEST(CorpusRecentItems, ShowsSixteenShortenedEscapedPaths)
{
    std::vector<std::wstring> paths;
    for (int i = 0; i < 17; ++i)
        paths.push_back(L"/c/" + std::to_wstring(i) + L".zdcorpus");
    paths[1] = L"/c/R&D/a&&b.zdcorpus";
    // 150 characters with the slash, over the limit of 100: the label keeps 97 and adds three
    // dots.
    paths[2] = L"/" + std::wstring(149, L'x');
    const auto items = zCorpusRecentItems(paths, L"Open", L"(none)", L"Recent");
    ASSERT_EQ(items.size(), 16u);
    for (size_t i = 0; i < items.size(); ++i) {
        // The ids run without a gap, from 26023 for the first item to 26038 for the sixteenth.
        EXPECT_EQ(items[i].nId, 26023 + int(i));
        EXPECT_TRUE(items[i].bEnabled);
        EXPECT_EQ(items[i].sHelp, L"Open: " + paths[i]);
    }
    EXPECT_EQ(items[0].sLabel, L"&1. /c/0.zdcorpus");
    // A single & in a label marks the shortcut key, so each one in the path is doubled: "a&&b"
    // becomes "a&&&&b".
    EXPECT_EQ(items[1].sLabel, L"&2. /c/R&&D/a&&&&b.zdcorpus");
    EXPECT_EQ(items[2].sLabel, L"&3. " + paths[2].substr(0, 97) + L"...");
    EXPECT_EQ(items[15].sLabel, L"&16. /c/15.zdcorpus");
    // Exactly 100 characters stay whole.
    const std::wstring hundred(100, L'y');
    EXPECT_EQ(zCorpusRecentItems({hundred}, L"Open", L"", L"")[0].sLabel, L"&1. " + hundred);
}

// The placeholder has the same id as a first real entry, so only its disabled state sets it apart
// from one.
TEST(CorpusRecentItems, AnEmptyListGivesOneDisabledItem)
{
    const auto items = zCorpusRecentItems({}, L"Open", L"(none)", L"Recent");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].nId, 26023);
    EXPECT_EQ(items[0].sLabel, L"(none)");
    EXPECT_EQ(items[0].sHelp, L"Recent");
    EXPECT_FALSE(items[0].bEnabled);
}

// Out subtracts 1 but gives no less than 3: 3.5 would become 2.5 and gives 3, and 1.0 is raised to
// 3. In adds 1, with no cap even at 200. Default ignores the current size.
TEST(CorpusTableZoom, StepsStopAtThreeAndDefaultIsNine)
{
    struct Case
    {
        zeTableZoom step;
        double from, to;
    } cases[] = {
        {zeTableZoom::Out, 3.0, 3.0}, {zeTableZoom::Out, 3.5, 3.0}, {zeTableZoom::Out, 9.0, 8.0},
        {zeTableZoom::Out, 1.0, 3.0}, {zeTableZoom::In, 9.0, 10.0}, {zeTableZoom::In, 200.0, 201.0},
        {zeTableZoom::Default, 3.0, 9.0}, {zeTableZoom::Default, 42.0, 9.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(zTableZoomStep(c.step, c.from), c.to) << c.from;
}

}  // namespace
