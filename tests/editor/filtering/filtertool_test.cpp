// The combination rule: the tree shape for each mode with none, one and two conditions in each
// set, and what the shapes pass over real entries; the selection's tick rules.
#include "editor/filtering/filtertool.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "quendle/filter/combine.h"
#include "quendle/filter/elementfilters.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
/// The shape of a filter tree: class names with operands, leaves by their text.
std::string Shape(zcFilter* f)
{
    // Leaves are recognised first and print as "L" whichever condition they are, so a shape shows
    // structure but not which filter sits where.
    if (dynamic_cast<zcFilterElement*>(f) || dynamic_cast<zcFilterText*>(f))
        return "L";
    std::string s;
    if (dynamic_cast<zcFilterNodeIntersection*>(f))
        s = "Same";
    else if (dynamic_cast<zcFilterOr*>(f))
        s = "Or";
    else if (dynamic_cast<zcFilterAnd*>(f))
        s = "And";
    else if (dynamic_cast<zcFilterNot*>(f))
        s = "Not";
    else
        s = "?";
    s += "(";
    // Recurses through the operands with a comma before all but the first: an And over a leaf and
    // a Not of a leaf prints "And(L,Not(L))".
    for (size_t i = 0; i < f->m_apFilters.size(); ++i)
        s += (i ? "," : "") + Shape(f->m_apFilters[i]);
    return s + ")";
}

// The fixture owns the two conditions, while tools and built trees hold plain pointers to them.
// They must outlive every tree made in a test.
class FilterTool : public EditingTest
{
protected:
    // The base set-up has to come first, since the elements are looked up by name. The assertion
    // stops the test if either name was not found, as the filters would then have no element to
    // match.
    void SetUp() override
    {
        EditingTest::SetUp();
        te = std::make_unique<zcFilterElement>(Elem(L"TE"));
        def = std::make_unique<zcFilterElement>(Elem(L"Definition"));
        ASSERT_TRUE(te->m_pElement && def->m_pElement);
    }
    std::unique_ptr<zcFilterElement> te, def;
};
} // namespace

// Modes 1, 2 and 3 join a set by Or, And and Same. A single condition stands alone whatever the
// mode, and two conditions under mode 0 drop out. The exclude part is wrapped in Not, and And
// joins the two parts when both exist. Row {2, 1, 3, 2} shows this: one include gives L, two
// excludes under mode 3 give Not(Same(L,L)), and the result is And(L,Not(Same(L,L))). With neither
// part, an empty Not() stands for "pass everything".
TEST_F(FilterTool, TreeShapesByModeAndCount)
{
    struct Row
    {
        int modeI, nI, modeE, nE;
        const char* shape;
    };
    const Row rows[] = {
        {0, 0, 0, 0, "Not()"},                         // nothing ticked: every entry
        {1, 0, 0, 0, "Or()"},                          // any of nothing
        {2, 0, 0, 0, "And()"},
        {3, 0, 0, 0, "Same()"},
        {0, 1, 0, 0, "L"},                             // one include condition whatever the mode
        {3, 1, 0, 0, "L"},
        {0, 2, 0, 0, "Not()"},                         // two with mode 0: no include part
        {1, 2, 0, 0, "Or(L,L)"},
        {2, 2, 0, 0, "And(L,L)"},
        {3, 2, 0, 0, "Same(L,L)"},
        {0, 0, 0, 1, "Not(L)"},                        // one exclude condition even with mode 0
        {0, 0, 0, 2, "Not()"},                         // two with mode 0 hide nothing
        {0, 0, 1, 2, "Not(Or(L,L))"},
        {0, 0, 2, 2, "Not(And(L,L))"},
        {0, 0, 3, 2, "Not(Same(L,L))"},
        {1, 2, 2, 1, "And(Or(L,L),Not(L))"},
        {2, 1, 3, 2, "And(L,Not(Same(L,L)))"},
    };
    for (const Row& r : rows) {
        zcFilterTool tool;
        tool.m_nModeI = r.modeI;
        tool.m_nModeE = r.modeE;
        // Include ticks te first and exclude ticks def first, so one condition on each side means
        // two different filters.
        if (r.nI > 0) tool.SelectFilterConditionI(te.get(), true);
        if (r.nI > 1) tool.SelectFilterConditionI(def.get(), true);
        if (r.nE > 0) tool.SelectFilterConditionE(def.get(), true);
        if (r.nE > 1) tool.SelectFilterConditionE(te.get(), true);
        // Receives the nodes the builder allocates. The returned root need not be among them: with
        // one include condition the root is that condition itself.
        std::vector<zcFilter*> created;
        zcFilter* f = BuildFilterTree(tool, created);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(Shape(f), r.shape) << r.modeI << r.nI << r.modeE << r.nE;
        // The created list is what gets freed below. A condition in it would be deleted there and
        // again by the fixture's unique_ptr.
        for (zcFilter* c : created)
            EXPECT_TRUE(c != te.get() && c != def.get()) << "a condition was put into the created list";
        // Must come after the last use of f, which usually points into this list; the call also
        // has to leave the list empty.
        zDeleteBuiltFilters(created);
        EXPECT_TRUE(created.empty());
    }
}

// Runs the shapes on three entries: one with a TE and a definition, one with a TE alone, and one
// with neither. Or passes the first two, And just the first, and Not(definition) the last two.
TEST_F(FilterTool, ShapesPassTheRightEntries)
{
    zcEntry* both = EntryWithTEs(en, L"both", {L"a"});
    Child(both->GetChild(0), ELEMID_DEFINITION);
    zcEntry* onlyTe = EntryWithTEs(en, L"onlyte", {L"b"});
    zcEntry* neither = Entry(en, L"neither");
    // Both on one node never happens (a node is one element): "same node" passes nothing.
    struct Row
    {
        int modeI;
        bool exclude;
        bool passBoth, passTe, passNeither;
    };
    const Row rows[] = {
        {1, false, true, true, false},
        {2, false, true, false, false},
        {3, false, false, false, false},
        {0, true, false, true, true},  // exclude definition only
    };
    for (const Row& r : rows) {
        zcFilterTool tool;
        tool.m_nModeI = r.modeI;
        if (r.exclude) {
            tool.SelectFilterConditionE(def.get(), true);
        } else {
            tool.SelectFilterConditionI(te.get(), true);
            tool.SelectFilterConditionI(def.get(), true);
        }
        std::vector<zcFilter*> created;
        zcFilter* f = BuildFilterTree(tool, created);
        EXPECT_EQ(f->Pass(both), r.passBoth) << r.modeI;
        EXPECT_EQ(f->Pass(onlyTe), r.passTe) << r.modeI;
        EXPECT_EQ(f->Pass(neither), r.passNeither) << r.modeI;
        zDeleteBuiltFilters(created);
    }
}

// Each selection behaves as a set: a second tick adds no duplicate, and unticking an absent
// condition leaves the list as it was. Ticking def and te and then unticking def leaves te.
TEST_F(FilterTool, TickingTwiceKeepsOneAndUntickingAStrangerChangesNothing)
{
    zcFilterTool tool;
    tool.SelectFilterConditionI(te.get(), true);
    tool.SelectFilterConditionI(te.get(), true);
    tool.SelectFilterConditionI(def.get(), false);
    EXPECT_EQ(tool.m_apFilterConditionsI, std::vector<zcFilter*>{te.get()});
    tool.SelectFilterConditionE(def.get(), true);
    tool.SelectFilterConditionE(te.get(), true);
    tool.SelectFilterConditionE(def.get(), false);
    EXPECT_EQ(tool.m_apFilterConditionsE, std::vector<zcFilter*>{te.get()});
    tool.m_nModeI = 2;
    // Clearing has to reset the mode as well as both lists, because a mode left at 2 would build
    // And() for an empty selection instead of the Not() that passes every entry.
    tool.Clear();
    EXPECT_TRUE(tool.m_apFilterConditionsI.empty() && tool.m_apFilterConditionsE.empty());
    EXPECT_EQ(tool.m_nModeI, 0);
}
