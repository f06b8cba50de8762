// Quick filters on a small dictionary: the incomplete, completed, hide-all and current-entry
// filters with and without the incomplete attribute, the entry-flag and snapshot sets, the
// text-difference test (line ends, punctuation switch), tagging by a filter with a stop, and the
// visualization page's boxes and escaping.
#include "editor/filtering/quickfilters.h"

#include <gtest/gtest.h>

#include <regex>

#include "quendle/filter/combine.h"
#include "quendle/filter/elementfilters.h"
#include "quendle/filter/searchfilter.h"
#include "quendle/filter/snapshots.h"
#include "quendle/model/dtd.h"
#include "quendle/model/filter.h"
#include "quendle/text/utf.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
class QuickFilters : public EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        a = EntryWithTEs(en, L"a", {L"one"});
        b = EntryWithTEs(en, L"b", {L"two"});
        c = EntryWithTEs(en, L"c", {L"three"});
        b->SetIncomplete(true);
    }
    /// The lemma signs of the section's entries the filter passes, in list order.
    std::wstring Passed(zcFilter* f)
    {
        std::wstring out;
        for (int i = 0; i < en->GetNumEntries(); ++i)
            if (f->Pass(en->GetEntry(i), nullptr))
                out += en->GetEntry(i)->GetLemmaSignL();
        return out;
    }
    zcEntry *a = nullptr, *b = nullptr, *c = nullptr;
};
} // namespace

TEST_F(QuickFilters, NumberedFiltersWithAndWithoutTheIncompleteAttribute)
{
    struct Row
    {
        int number;
        bool withAttribute;
        zcEntry* current;
        const wchar_t* passed;  ///< null: no filter
    };
    const Row rows[] = {
        {0, true, nullptr, L"b"},   {1, true, nullptr, L"ac"},  {2, true, nullptr, L""},
        {3, true, c, L"c"},         {3, true, nullptr, nullptr}, {4, true, a, nullptr},
        {5, true, a, nullptr},      {-1, true, a, nullptr},     {0, false, nullptr, nullptr},
        {1, false, nullptr, nullptr}, {2, false, nullptr, L""}, {3, false, a, L"a"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.number);
        SCOPED_TRACE(r.withAttribute);
        if (!r.withAttribute && FindIncompleteAttributeHelper(doc.get()))
            doc->GetDTD()->GetElementByID(ELEMID_ENTRY)->DeleteAttribute(FindIncompleteAttributeHelper(doc.get()));
        ASSERT_EQ(FindIncompleteAttributeHelper(doc.get()) != nullptr, r.withAttribute);
        const std::unique_ptr<zcFilter> f = zNewQuickFilter(r.number, doc.get(), r.current);
        if (!r.passed) {
            EXPECT_EQ(f, nullptr);
            continue;
        }
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(Passed(f.get()), r.passed);
    }
}

TEST_F(QuickFilters, EntryFlagSetsAndSnapshotSet)
{
    a->SetChanged(true, false);
    c->SetNew(true, false);
    EXPECT_EQ(Passed(zNewEntryFlagsFilter(en, zeEntryFlagsFilter::Modified).get()), L"a");
    EXPECT_EQ(Passed(zNewEntryFlagsFilter(en, zeEntryFlagsFilter::New).get()), L"c");
    EXPECT_EQ(Passed(zNewEntryFlagsFilter(en, zeEntryFlagsFilter::NewOrModified).get()), L"ac");
    c->SetChanged(true, false);
    EXPECT_EQ(Passed(zNewEntryFlagsFilter(en, zeEntryFlagsFilter::NewOrModified).get()), L"ac");

    zcSnapshots snapshots;
    EXPECT_EQ(Passed(zNewSnapshotsFilter(snapshots).get()), L"");
    snapshots.CreateSnapshot(b->GetID(), "<p>two</p>");
    snapshots.CreateSnapshot(c->GetID(), "<p>three</p>");
    EXPECT_EQ(Passed(zNewSnapshotsFilter(snapshots).get()), L"bc");
}

TEST_F(QuickFilters, TextDifferences)
{
    struct Row
    {
        const char* snapshot;
        const char* current;
        bool strip;
        bool differs;
    };
    const Row rows[] = {
        {"one\r\ntwo", "one\ntwo", false, false},   // Windows line ends equal "\n"
        {"one\rtwo", "one\ntwo", false, false},     // a lone "\r" too
        {"one two", "one, two", false, true},       // an added comma
        {"one two", "one, two", true, false},       // not a difference with stripping on
        {"one two", "one  two", false, false},      // markup text: blanks collapse as rendered
        {"one two", "one , two", false, true},      // a comma between blanks
        {"one two", "one , two", true, false},      // stripped, the doubled blank made single
        {"one two", "one , , two", true, true},     // three blanks leave two: one pass
        {"a \xE2\x89\x88 b", "a  b", true, false},  // the approximately-equal sign is punctuation
        {"One", "one", true, true},                 // case counts
        {"<b>one</b>", "one", false, false},        // markup is not text
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.snapshot) + " | " + r.current + (r.strip ? " strip" : ""));
        zcSnapshots snapshots;
        snapshots.CreateSnapshot(a->GetID(), r.snapshot);
        snapshots.CreateSnapshot(b->GetID(), r.snapshot);
        const auto render = [&](zcEntry* e) { return e == a ? std::string(r.current) : std::string(r.snapshot); };
        EXPECT_EQ(Passed(zNewTextDiffsFilter(en, snapshots, render, r.strip).get()), r.differs ? L"a" : L"");
    }
}

TEST_F(QuickFilters, TagByFilterTagsWhatPassesAndStopsWhenAsked)
{
    zcFilterNot all(nullptr);
    std::vector<zcNode*> tagged;
    const auto tag = [&](zcNode* n) {
        tagged.push_back(n);
        return true;
    };
    EXPECT_EQ(zTagByFilter(en, &all, tag, {}), 3);
    EXPECT_EQ(tagged, (std::vector<zcNode*>{a, b, c}));

    tagged.clear();
    std::vector<std::tuple<int, int, int>> steps;
    const auto stopAtTwo = [&](int i, int n, int done) {
        steps.emplace_back(i, n, done);
        return i < 2;
    };
    EXPECT_EQ(zTagByFilter(en, &all, tag, stopAtTwo), 2);
    EXPECT_EQ(steps, (std::vector<std::tuple<int, int, int>>{{0, 3, 0}, {1, 3, 1}, {2, 3, 2}}));

    const std::unique_ptr<zcFilter> none = zNewQuickFilter(2, doc.get(), nullptr);
    tagged.clear();
    EXPECT_EQ(zTagByFilter(en, none.get(), tag, {}), 0);
    EXPECT_TRUE(tagged.empty());
    // A refused tag is not counted.
    EXPECT_EQ(zTagByFilter(en, &all, [](zcNode*) { return false; }, {}), 0);
}

TEST_F(QuickFilters, VisualizationPageHasOneBoxPerFilterNodeAndIsWellFormed)
{
    zcFilterAnd both;
    both.AddFilter(new zcFilterElement(Elem(L"TE")));
    auto* inner = new zcFilterOr;
    auto* search = new zcFilterSearchSection;
    search->m_sText = L"x'</script><b>\\";
    inner->AddFilter(search);
    inner->AddFilter(new zcFilterNot(new zcFilterElement(Elem(L"Sense"))));
    both.AddFilter(inner);
    const std::string page = zBuildFilterGraphPage(&both, "function HTree(){}");
    const std::regex add(R"(t\.add\((\d+), (\d+), )");
    std::vector<std::pair<int, int>> boxes;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), add); it != std::sregex_iterator(); ++it)
        boxes.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
    // AND(TE, OR(search, NOT(Sense))): six boxes, each below its combination's box.
    EXPECT_EQ(boxes, (std::vector<std::pair<int, int>>{{2, 1}, {3, 2}, {4, 2}, {5, 4}, {6, 4}, {7, 6}}));
    const auto count = [&](const std::string& s) {
        size_t n = 0;
        for (size_t p = page.find(s); p != std::string::npos; p = page.find(s, p + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("</body>"), 1u);
    EXPECT_EQ(count("</html>"), 1u);
    EXPECT_EQ(count("</script>"), 1u);  // the filter text cannot end the script
    EXPECT_NE(page.find("alt='Zoom in'"), std::string::npos);
    EXPECT_NE(page.find("alt='Zoom out'"), std::string::npos);
    EXPECT_NE(page.find("\tt.config.selectMode = HTree.SL_SINGLE;\n"), std::string::npos);
}
