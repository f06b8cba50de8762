// The statistics interface's sibling-pattern filters, built from link texts for a window that
// records what it is given: the element set and the adjacent pair, duplicates and text siblings,
// short or malformed arguments, a method name in another letter case; the built filters kept on
// the nodes they describe.
#include "editor/statistics/statsfilters.h"

#include <gtest/gtest.h>

#include "editor/control/subtreeforms.h"
#include "quendle/filter/patternfilters.h"
#include "quendle/text/utf.h"
#include "tests/editor/statistics/statsdoc.h"

using statstest::zsSmallDoc;

namespace
{

struct zsRecordingWindow : zcSectionFilterTarget
{
    std::vector<std::unique_ptr<zcFilter>> filters;
    void AddTemporaryUserFilter(std::unique_ptr<zcFilter> filter) override { filters.push_back(std::move(filter)); }
    void DisplayHTML(const std::string&) override {}
};

int Matches(zcFilter& filter, zcNode* node)
{
    auto* f = dynamic_cast<zcFilterNode*>(&filter);
    int n = f && f->NodeMatch(node) ? 1 : 0;
    for (zcNode* c : node->GetChildren())
        n += Matches(filter, c);
    return n;
}

}  // namespace

TEST(StatsFilters, SiblingLinksGiveTheSetOfTheirElementTypes)
{
    zsSmallDoc d(1);
    struct Case
    {
        const wchar_t* link;
        std::set<moID> expected;
    };
    const Case cases[] = {
        {L"8,10/", {ELEMID_TE, ELEMID_DEFINITION}},
        {L"8,8", {ELEMID_TE}},                 // the same type twice: one member
        {L"0,8", {ELEMID_TE}},                 // a text sibling names no element type
        {L"10,9999,8", {ELEMID_TE, ELEMID_DEFINITION}},  // an ID the structure does not have
    };
    for (const Case& c : cases) {
        zsRecordingWindow w;
        EXPECT_TRUE(zStatsController().ICallMethodNew("FilterSiblingPattern", zSiblingPatternLinkArgs(d.doc.get(), &w, c.link, false)).GetBool());
        ASSERT_EQ(w.filters.size(), 1u) << zToUTF8(c.link);
        auto* f = dynamic_cast<zcFilterSiblingPattern*>(w.filters[0].get());
        ASSERT_NE(f, nullptr);
        std::set<moID> ids;
        for (zcElement* e : f->m_SiblingElements)
            ids.insert(e->GetID());
        EXPECT_EQ(ids, c.expected) << zToUTF8(c.link);
    }
}

TEST(StatsFilters, AnAdjacentLinkGivesTheLeftAndTheRightNodeType)
{
    zsSmallDoc d(1);
    zcNode* sense = d.Child(d.Entry(0, L"bank"), ELEMID_SENSE);
    zcNode* te = d.TextChild(sense, ELEMID_TE, L"oever");
    d.TextChild(sense, ELEMID_DEFINITION, L"edge");
    d.TextChild(d.Child(d.Entry(0, L"bark"), ELEMID_SENSE), ELEMID_DEFINITION, L"rind");
    zsRecordingWindow w;
    const std::wstring link = std::to_wstring(te->GetClassType()) + L",8," + std::to_wstring(te->GetClassType()) + L",10";
    EXPECT_TRUE(zStatsController()
                    .ICallMethodNew("FilterSiblingPatternAdjacent", zSiblingPatternLinkArgs(d.doc.get(), &w, link, true))
                    .GetBool());
    ASSERT_EQ(w.filters.size(), 1u);
    auto* f = dynamic_cast<zcFilterSiblingPatternAdjacent*>(w.filters[0].get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->m_AdjacentPattern.first.GetElement(), d.Elem(ELEMID_TE));
    EXPECT_EQ(f->m_AdjacentPattern.second.GetElement(), d.Elem(ELEMID_DEFINITION));
    EXPECT_EQ(Matches(*f, d.Section(0)), 1) << "only bank's TE is followed by a definition";
    // A sibling-set filter over the same document: the sense holding exactly a TE and a definition.
    zsRecordingWindow s;
    zStatsController().ICallMethodNew("FilterSiblingPattern", zSiblingPatternLinkArgs(d.doc.get(), &s, L"8,10", false));
    ASSERT_EQ(s.filters.size(), 1u);
    EXPECT_EQ(Matches(*s.filters[0], d.Section(0)), 1);
}

TEST(StatsFilters, ShortOrForeignArgumentsBuildNothing)
{
    zsSmallDoc d(1);
    zsRecordingWindow w;
    const zcVariant doc(static_cast<void*>(d.doc.get()), "zcDocument");
    const zcVariant window(static_cast<void*>(static_cast<zcSectionFilterTarget*>(&w)), kSectionFilterTargetTag);
    struct Case
    {
        const char* method;
        std::vector<zcVariant> args;
        bool answer;
    };
    const Case cases[] = {
        {"FilterSiblingPattern", {}, true},
        {"FilterSiblingPattern", {doc, window}, true},
        {"FilterSiblingPattern", {doc, window, zcVariant(3), zcVariant(8)}, true},         // three announced, one given
        {"FilterSiblingPattern", {doc, window, zcVariant(1), zcVariant(8), zcVariant(9)}, true},  // more than announced
        {"FilterSiblingPattern", {doc, window, zcVariant(0)}, true},
        {"FilterSiblingPattern", {doc, zcVariant(8), zcVariant(1), zcVariant(8)}, true},   // no window
        {"FilterSiblingPattern", {zcVariant(), window, zcVariant(1), zcVariant(8)}, true}, // no document
        {"FilterSiblingPatternAdjacent", {doc, window, zcVariant(0), zcVariant(8), zcVariant(0)}, true},
        {"filtersiblingpattern", {doc, window, zcVariant(1), zcVariant(8)}, false},        // another letter case
        {"FilterChildValues", {doc, window, zcVariant(1), zcVariant(8)}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zStatsController().ICallMethodNew(c.method, c.args).GetBool(), c.answer)
            << c.method << " with " << c.args.size() << " arguments";
    EXPECT_TRUE(w.filters.empty()) << "nothing reached the window";
}

// The details page's left-sibling row of a first child ("*,TE") links with "any" as the left
// node type: a first child has no left sibling, so the filter keeps just the TEs that come first.
TEST(StatsFilters, TheLeftSiblingLinkOfAFirstChildMatchesOnlyFirstChildren)
{
    zsSmallDoc d(1);
    zcNode* first = d.TextChild(d.Child(d.Entry(0, L"bank"), ELEMID_SENSE), ELEMID_TE, L"oever");
    zcNode* bark = d.Child(d.Entry(0, L"bark"), ELEMID_SENSE);
    zcNode* definition = d.TextChild(bark, ELEMID_DEFINITION, L"rind");
    d.TextChild(bark, ELEMID_TE, L"schors");
    struct Case
    {
        const wchar_t* link;
        zcNode* matched;
    };
    const std::wstring pair = std::to_wstring(definition->GetClassType()) + L",10," +
                              std::to_wstring(first->GetClassType()) + L",8/";
    const Case cases[] = {
        {L"-1,0,0,8/", first},        // as the page writes the first child's row
        {pair.c_str(), definition},   // a definition right before a TE: the pair's left node
    };
    for (const Case& c : cases) {
        zsRecordingWindow w;
        EXPECT_TRUE(zStatsController()
                        .ICallMethodNew("FilterSiblingPatternAdjacent", zSiblingPatternLinkArgs(d.doc.get(), &w, c.link, true))
                        .GetBool());
        ASSERT_EQ(w.filters.size(), 1u) << zToUTF8(c.link);
        auto* f = dynamic_cast<zcFilterNode*>(w.filters[0].get());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(Matches(*f, d.Section(0)), 1) << zToUTF8(c.link);
        EXPECT_TRUE(f->NodeMatch(c.matched)) << zToUTF8(c.link);
    }
}
