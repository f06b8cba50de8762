// The reader build keeps the sibling-pattern filters of the statistics pages: a
// "FILTER_SIBLING_PATTERN" link read by the reader's link reader becomes a filter for the window.
#include <gtest/gtest.h>

#include "editor/control/subtreeforms.h"
#include "editor/section/sectionlinks.h"
#include "editor/statistics/statsfilters.h"
#include "quendle/filter/patternfilters.h"
#include "tests/editor/statistics/statsdoc.h"

#ifndef ZD_READER
#error "this test belongs to the reader build"
#endif

namespace
{
struct zsRecordingWindow : zcSectionFilterTarget
{
    std::vector<std::unique_ptr<zcFilter>> filters;
    void AddTemporaryUserFilter(std::unique_ptr<zcFilter> filter) override { filters.push_back(std::move(filter)); }
    void DisplayHTML(const std::string&) override {}
};
}  // namespace

TEST(ReaderStatsFilters, ASiblingPatternLinkBuildsItsFilter)
{
    statstest::zsSmallDoc d(1);
    const zsSectionLink link = zParseSectionLink(L"zedra://FILTER_SIBLING_PATTERN:8,10/");
    ASSERT_EQ(link.eCommand, SLINK_FILTER_SIBLING_PATTERN);
    zsRecordingWindow w;
    const std::wstring args = zLinkAfterFirst(link.sCopy, L':');
    EXPECT_TRUE(zStatsController().ICallMethodNew("FilterSiblingPattern", zSiblingPatternLinkArgs(d.doc.get(), &w, args, false)).GetBool());
    ASSERT_EQ(w.filters.size(), 1u);
    auto* f = dynamic_cast<zcFilterSiblingPattern*>(w.filters[0].get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->m_SiblingElements, (std::set<zcElement*>{d.Elem(ELEMID_TE), d.Elem(ELEMID_DEFINITION)}));
}
