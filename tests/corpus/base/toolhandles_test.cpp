// Tool handles and the corpus document's flags.
#include <gtest/gtest.h>

#include "Shared/corpus/corpus.h"
#include "corpus/base/corpusdocument.h"
#include "corpus/base/toolhandles.h"

namespace {

TEST(ToolHandles, CountFromOneAndSkipZeroWhenTheyWrap)
{
    zcToolHandleCounter counter;
    EXPECT_EQ(counter.Next(), 1);
    EXPECT_EQ(counter.Next(), 2);
    // As a signed 32-bit number 0xFFFFFFFE is -2. The next handle is -1, and the one after would
    // be 0, which is skipped in favour of 1.
    zcToolHandleCounter nearEnd(0xFFFFFFFEu);
    EXPECT_EQ(nearEnd.Next(), -2);
    EXPECT_EQ(nearEnd.Next(), -1);
    EXPECT_EQ(nearEnd.Next(), 1);  // never 0
}

TEST(ToolHandles, LookupFindsLivePanelsOnly)
{
    zcToolHandleCounter counter;
    std::vector<int32_t> pages = {counter.Next(), counter.Next()};
    EXPECT_EQ(zFindToolIndex(pages, 1), 0);
    EXPECT_EQ(zFindToolIndex(pages, 2), 1);
    // The list becomes {2, 3} once the new handle is added: 3 is found at index 1, and the closed
    // panel's handle 1 is not found or given out again.
    pages.erase(pages.begin());  // the first panel closed
    pages.push_back(counter.Next());
    EXPECT_EQ(pages.back(), 3);
    EXPECT_EQ(zFindToolIndex(pages, 1), -1);
    EXPECT_EQ(zFindToolIndex(pages, 3), 1);
    pages.push_back(0);  // a page added without Init
    EXPECT_EQ(zFindToolIndex(pages, 0), -1);
}

TEST(CorpusDocument, TextChangesMarkItDirtyExceptWhileLoadingOrClosing)
{
    CCorpus corpus(nullptr, 0, L"Corpus");
    CCorpusDocument doc;
    std::vector<bool> told;
    doc.sigDirtyChanged.Connect([&](bool d) { told.push_back(d); });
    doc.SetCorpus(&corpus);
    doc.BeginLoading();
    corpus.AddText(L"/t/a.txt", L"a", L"", false);
    doc.EndLoading();
    EXPECT_FALSE(doc.IsDirty());
    // Emptying the corpus is a text change too; without the closing bracket it would mark the
    // document dirty.
    doc.BeginClosing();
    corpus.Destroy();
    doc.EndClosing();
    EXPECT_FALSE(doc.IsDirty());
    // Outside loading and closing the same call does mark it. The signal fires only on a change of
    // state, so the removal and the second SetDirty(false) add nothing to told.
    corpus.AddText(L"/t/b.txt", L"b", L"", false);
    EXPECT_TRUE(doc.IsDirty());
    corpus.RemoveTextByIndex(0);
    doc.SetDirty(false);
    doc.SetDirty(false);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    doc.SetCorpus(nullptr);
    corpus.AddText(L"/t/c.txt", L"c", L"", false);  // let go: no more marks
    EXPECT_FALSE(doc.IsDirty());
}

TEST(CorpusDocument, StatisticsAreKeptByExactFileNameUntilLoadingOrClosing)
{
    CCorpusDocument doc;
    zsCachedStats s;
    // One count other than zero is enough for HasStats to be true; an all-zero record counts as
    // having none.
    s.counts = {1, 0, 0, 0, 0};
    doc.SetCachedStats(L"/t/A.txt", s);
    EXPECT_TRUE(doc.GetCachedStats(L"/t/A.txt") == s);
    EXPECT_FALSE(doc.GetCachedStats(L"/t/a.txt").HasStats());
    EXPECT_EQ(doc.RemoveCachedStats(L"/t/a.txt"), 1u);  // the question left an all-zero record
    EXPECT_EQ(doc.RemoveCachedStats(L"/t/a.txt"), 0u);
    // Starting to load drops the kept statistics. Those set during loading stay only until the
    // document closes.
    doc.BeginLoading();
    EXPECT_FALSE(doc.GetCachedStats(L"/t/A.txt").HasStats());
    doc.SetCachedStats(L"/t/A.txt", s);
    doc.EndLoading();
    doc.BeginClosing();
    doc.EndClosing();
    EXPECT_FALSE(doc.GetCachedStats(L"/t/A.txt").HasStats());
}

}  // namespace
