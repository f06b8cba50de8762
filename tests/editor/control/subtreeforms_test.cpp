// Subtree forms, the similar-subtree filter over a table of entries, the statistics and their
// report and links, and the merge and replace node actions, on a dictionary built in code.
#include "editor/control/subtreeforms.h"

#include <gtest/gtest.h>

#include "Shared/editing/editgate.h"
#include "editor/control/namedinterfaces.h"
#include "editor/control/nodeactions.h"
#include "editor/control/settingsdialogs.h"
#include "quendle/filter/combine.h"
#include "quendle/model/highlight.h"
#include "quendle/model/privilege.h"
#include "quendle/model/references.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
// Builds five entries whose senses differ in one respect at a time: the number of definitions, the
// number of senses, the kind of the second child, or no sense at all. Many expected counts below
// are sums over these five, so a new entry or sense here changes them.
class SubtreeForms : public EditingTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the entries below are made in the document and
        // language it provides.
        EditingTest::SetUp();
        two = Entry(en, L"two");           // Sense(Definition(text), Definition(text))
        // One test merges three with the entry after it and asserts that this is twice, so no
        // entry may come to stand between the two.
        three = Entry(en, L"three");       // Sense(Definition(text) x 3)
        twice = Entry(en, L"twice");       // two senses of the form of "two"
        mixed = Entry(en, L"mixed");       // Sense(Definition(text), Example)
        bare = Entry(en, L"bare");         // no sense
        Sense(two, 2);
        Sense(three, 3);
        Sense(twice, 2);
        Sense(twice, 2);
        zcNode* s = Child(mixed, ELEMID_SENSE);
        Text(Child(s, ELEMID_DEFINITION), L"d");
        // The Example gets no children. It is also the one Example in the fixture, which the test
        // on excluding the only form depends on.
        Child(s, ELEMID_EXAMPLE);
        // The list of last forms is reached through a free function and outlives a test, so it is
        // emptied here; otherwise a link index could still hit a form collected by an earlier
        // test.
        zLastSubtreeForms().clear();
    }
    // Adds one sense with the given number of definitions, each holding a single text node. The
    // wording is the same everywhere and does not matter to the forms, which record a text node
    // but not its content. The sense is returned for tests that refer to it or merge it.
    zcNode* Sense(zcEntry* e, int definitions)
    {
        zcNode* s = Child(e, ELEMID_SENSE);
        for (int i = 0; i < definitions; ++i)
            Text(Child(s, ELEMID_DEFINITION), L"d");
        return s;
    }
    zcEntry *two, *three, *twice, *mixed, *bare;
};

// Serves as both kinds of target: the frame's list holds it as a settings target, and the filters
// arrive through the filter target. It owns what it is given, so a test can run the filters on
// entries after the call has returned.
struct RecordingWindow : zcSectionSettingsTarget, zcSectionFilterTarget
{
    // Kept in order of arrival, so index 0 is the filter of the first call that reached this
    // window and index 1 that of the second.
    std::vector<std::unique_ptr<zcFilter>> filters;
    std::string page;
    // The section this window claims to show, independent of its place in the frame's list.
    int section = 0;
    void ApplySettingsChange_AttributesWindow() override {}
    void ApplySettingsChange_Preview() override {}
    void ApplySettingsChange_TreeView() override {}
    void RefreshWholeWindow() override {}
    int GetSectionIndex() const override { return section; }
    void AddTemporaryUserFilter(std::unique_ptr<zcFilter> filter) override { filters.push_back(std::move(filter)); }
    void DisplayHTML(const std::string& p) override { page = p; }
};

// Returns the list in the order the test gave it, so a test can swap windows by assigning the list
// anew.
struct Windows : zcSectionWindowSource
{
    std::vector<zcSectionSettingsTarget*> list;
    std::vector<zcSectionSettingsTarget*> GetSectionSettingsTargets() override { return list; }
};
} // namespace

TEST_F(SubtreeForms, TheSimilarFilterOnATableOfEntries)
{
    // Compares whole subtrees. The form taken from two is a sense with exactly two definitions, so
    // three fails because of its third one.
    zcFilterSimilar same(zSimilarForm(two->GetChild(0)));
    // Looks no further than the first two children: three passes here although the whole-subtree
    // filter rejects it, while mixed fails because its second child is an Example.
    zcFilterSimilar firstTwo(zSimilarChild2Form(two->GetChild(0)));
    struct Row
    {
        zcEntry* entry;
        bool same;
        // One highlight for each matching sense, not one for each entry: twice has two such senses
        // and expects 2. An entry that fails expects none.
        size_t sameHighlights;
        bool firstTwo;
    };
    const Row table[] = {
        {two, true, 1, true}, {three, false, 0, true}, {twice, true, 2, true},
        {mixed, false, 0, false}, {bare, false, 0, false},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.entry->GetLemmaSignL());
        // A fresh list for each row, since the count is compared with this row's matches alone.
        std::vector<zsHighlight> marks;
        EXPECT_EQ(same.Pass(row.entry, &marks), row.same);
        EXPECT_EQ(marks.size(), row.sameHighlights);
        for (const zsHighlight& mark : marks) {
            EXPECT_EQ(mark.node->GetElementTypeID(), moID(ELEMID_SENSE));
            EXPECT_EQ(mark.style.BorderL.GetWidth(), 2.0f);
            EXPECT_EQ(mark.style.BorderT.GetColour(), L"404090");
        }
        // A null list must be accepted: the caller then gets the answer without highlights.
        EXPECT_EQ(firstTwo.Pass(row.entry, nullptr), row.firstTwo);
    }
    EXPECT_EQ(same.GetFilterString(), L"Filter similar");
}

TEST_F(SubtreeForms, FormsPrintAsXMLLikeText)
{
    EXPECT_EQ(zSimilarForm(mixed->GetChild(0)).AsText(), L"<Sense><Definition>text</Definition><Example/></Sense>");
    // The form starts at the node passed in, here the entry itself. Without children it prints as
    // a self-closed element.
    EXPECT_EQ(zSimilarForm(bare).AsText(), L"<Lemma/>");
    // The three steps lead from the entry to its sense, the definition and the text node. A text
    // node prints as the bare word text, whatever it contains; here the content is "d".
    EXPECT_EQ(zSimilarForm(mixed->GetChild(0)->GetChild(0)->GetChild(0)).AsText(), L"text");
    // Equal forms are neither less nor unequal; a form with fewer children sorts first.
    const zsSubtreeForm a = zSimilarForm(two->GetChild(0)), b = zSimilarForm(twice->GetChild(1)),
                        c = zSimilarForm(three->GetChild(0));
    // The two senses belong to different entries, so equality has to rest on structure and not on
    // which nodes the forms were taken from.
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a < b || b < a);
    EXPECT_TRUE(a < c && !(c < a));
}

TEST_F(SubtreeForms, StatisticsCountEachFormAndTheReportLinksFilterByThem)
{
    zsSubtreeStats stats;
    // The node passed in selects what is counted, here every sense in the dictionary; its own form
    // does not narrow the result. The senses are 1 in two, 1 in three, 2 in twice and 1 in mixed,
    // which makes 5 in 3 forms.
    ASSERT_TRUE(zCollectSubtreeStats(two->GetChild(0), false, stats));
    ASSERT_EQ(stats.aForms.size(), 3u);
    EXPECT_EQ(stats.TotalCount(), 5);
    // The list is ordered by form and not by frequency: the form counted 3 times stands between
    // two that occur once.
    EXPECT_EQ(stats.aForms[0].first.AsText(), L"<Sense><Definition>text</Definition><Example/></Sense>");
    EXPECT_EQ(stats.aForms[1].second, 3);  // two definitions: "two" and both of "twice"
    EXPECT_EQ(stats.aForms[2].second, 1);
    // Collecting also stores the forms for later use by the links, whose numbers are positions in
    // this stored list.
    EXPECT_EQ(zLastSubtreeForms().size(), 3u);
    const std::string page = zBuildSubtreeStatsHTML(stats);
    EXPECT_NE(page.find("<div>Total element instance count: 5</div>"), std::string::npos);
    EXPECT_NE(page.find("<div>Unique subtree forms: 3</div>"), std::string::npos);
    // The row of form 1 starts with its count, 3, and both links carry the index 1. The form's
    // angle brackets are escaped, or a browser would take them for tags.
    EXPECT_NE(page.find("<td>3</td><td><a href=\"zedra://STATS_FILTER_SUBTREE/1\">Filter</a></td>"
                        "<td><a href=\"zedra://STATS_FILTER_SUBTREE_EXCEPT/1\">Filter-</a></td>"
                        "<td>&lt;Sense&gt;&lt;Definition&gt;text"),
              std::string::npos);
    // The line about filters belongs to a collection that used the section filters, which this one
    // did not.
    EXPECT_EQ(page.find("USE FILTERS"), std::string::npos);
    EXPECT_EQ(zSubtreeStatsText(stats, true).substr(0, 2), "1,");

    RecordingWindow left, right;
    Windows frame;
    frame.list = {&left, &right};
    // The result is the number of windows that received a filter, and each window gets a filter
    // object of its own.
    EXPECT_EQ(zDoFilterTest(&frame, 1, false), 2);
    ASSERT_EQ(left.filters.size(), 1u);
    // Form 1 is the sense with two definitions, so twice passes and three does not.
    EXPECT_TRUE(left.filters[0]->Pass(twice) && !left.filters[0]->Pass(three));
    EXPECT_EQ(zDoFilterTest(&frame, 1, true), 2);
    // The "except" link is built as an Or over the other forms, here 0 and 2, and not as a
    // negation. An entry passes if it has a sense of one of those forms: three and mixed do, two
    // does not.
    auto* others = dynamic_cast<zcFilterOr*>(left.filters[1].get());
    ASSERT_NE(others, nullptr);
    EXPECT_EQ(others->m_apFilters.size(), 2u);
    EXPECT_TRUE(others->Pass(three) && others->Pass(mixed) && !others->Pass(two));
    // Three forms give the valid indexes 0 to 2, so 3 is the first one past the end and reaches no
    // window.
    EXPECT_EQ(zDoFilterTest(&frame, 3, false), 0);  // outside the list
}

// "Filter similar" goes to the window of the selected section, also when swapping the windows
// put it first in the frame's list.
TEST_F(SubtreeForms, TheSimilarFilterGoesToTheSelectedSectionsWindowWhereverItStands)
{
    RecordingWindow first, second;
    first.section = 0;
    second.section = 1;
    Windows frame;
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped" : "in order");
        // Both windows live through the two rounds, so filters left from the first round would
        // spoil the counts of the second.
        first.filters.clear();
        second.filters.clear();
        // Both branches name the vector type because a braced list cannot be an operand of the
        // conditional operator.
        frame.list = swapped ? std::vector<zcSectionSettingsTarget*>{&second, &first}
                             : std::vector<zcSectionSettingsTarget*>{&first, &second};
        // Section 1 is shown by second, which stands at position 1 in the first round and at
        // position 0 in the swapped one. Using the section number as a position in the list would
        // pick the wrong window in the swapped round.
        zZedraApp()->nSelectedSection = 1;
        EXPECT_TRUE(zFilterSimilarInSelectedSection(&frame, two->GetChild(0), false));
        EXPECT_TRUE(first.filters.empty());
        ASSERT_EQ(second.filters.size(), 1u);
        EXPECT_TRUE(second.filters[0]->Pass(twice) && !second.filters[0]->Pass(three));
        zZedraApp()->nSelectedSection = 0;
        EXPECT_TRUE(zFilterSimilarInSelectedSection(&frame, two->GetChild(0), true));
        EXPECT_EQ(first.filters.size(), 1u);
        // Still the one filter from the call before: the change of the selected section sent the
        // new filter to first alone.
        EXPECT_EQ(second.filters.size(), 1u);
    }
    zZedraApp()->nSelectedSection = 2;  // no window shows it
    EXPECT_FALSE(zFilterSimilarInSelectedSection(&frame, two->GetChild(0), false));
    // Without a frame there is no list to search, and the answer is null even for a valid section
    // number.
    EXPECT_EQ(zSectionWindowOfSection(nullptr, 0), nullptr);
    zZedraApp()->nSelectedSection = -1;
    EXPECT_EQ(zSectionWindowOfSection(&frame, -1), nullptr);
}

TEST_F(SubtreeForms, FilteredStatisticsCountOnlyEntriesPassingTheSectionFilters)
{
    zcFilterSimilar onlyMixed(zSimilarForm(mixed->GetChild(0)));
    // The document is given the address of a local filter. It has to be taken out again before the
    // test ends, because the document belongs to the fixture and outlives this function.
    doc->SetFilter(0, &onlyMixed);
    zsSubtreeStats stats;
    // The node comes from two, yet the one sense counted is that of mixed: the section filter
    // decides which entries are visited, and the node only which element is counted.
    ASSERT_TRUE(zCollectSubtreeStats(two->GetChild(0), true, stats));
    // One of the five entries passes, and it holds one sense, hence 1 passed, 5 in all and a total
    // count of 1.
    EXPECT_EQ(stats.nPassed, 1);
    EXPECT_EQ(stats.nTotal, 5);
    EXPECT_EQ(stats.TotalCount(), 1);
    EXPECT_NE(zBuildSubtreeStatsHTML(stats).find("<div>USE FILTERS: 1/5 entries</div>"), std::string::npos);
    doc->SetFilter(0, nullptr);
}

TEST_F(SubtreeForms, NoOccurrenceGivesAnEmptyReportAndOldLinksDoNothing)
{
    zsSubtreeStats stats;
    ASSERT_TRUE(zCollectSubtreeStats(two->GetChild(0), false, stats));
    // Makes sure that the stored list holds forms at this point, so that finding it empty later
    // proves the second collection replaced it.
    ASSERT_FALSE(zLastSubtreeForms().empty());
    zcFilterOr nothing;  // passes no entry
    doc->SetFilter(0, &nothing);
    zsSubtreeStats none;
    // Finding nothing is a success with empty statistics. A false result is kept for cases where
    // collecting was not possible, such as a failed load or a null node.
    ASSERT_TRUE(zCollectSubtreeStats(two->GetChild(0), true, none));
    doc->SetFilter(0, nullptr);
    const std::string page = zBuildSubtreeStatsHTML(none);
    EXPECT_NE(page.find("<div>Total element instance count: 0</div>"), std::string::npos);
    EXPECT_NE(page.find("<div>Unique subtree forms: 0</div>"), std::string::npos);
    EXPECT_NE(page.find("<table></table>"), std::string::npos);
    EXPECT_TRUE(zLastSubtreeForms().empty());
    RecordingWindow window;
    Windows frame;
    frame.list = {&window};
    // Index 0 was valid after the first collection. With the stored list now empty it is out of
    // range, so no filter is made.
    EXPECT_EQ(zDoFilterTest(&frame, 0, false), 0);
    EXPECT_TRUE(window.filters.empty());
}

TEST_F(SubtreeForms, ExcludingTheOnlyFormBuildsAnEmptyOr)
{
    zsSubtreeStats stats;
    ASSERT_TRUE(zCollectSubtreeStats(mixed->GetChild(0)->GetChild(1), false, stats));  // the one Example
    ASSERT_EQ(zLastSubtreeForms().size(), 1u);
    // Leaving out form 0 of a list of one leaves nothing to join. The result is still a filter
    // object, an Or without members, and not null.
    std::unique_ptr<zcFilter> filter = zMakeSubtreeLinkFilter(0, true);
    auto* any = dynamic_cast<zcFilterOr*>(filter.get());
    ASSERT_NE(any, nullptr);
    EXPECT_TRUE(any->m_apFilters.empty());
    // An Or without members passes no entry, which fits the request: no entry has an Example of
    // another form.
    EXPECT_FALSE(any->Pass(mixed));
}

TEST_F(SubtreeForms, StatisticsNeedAFullLoadFirst)
{
    UseDriver(true);
    // Makes the full load fail, so the call must give up before it counts anything and leave the
    // statistics empty.
    io.loadAllResult = false;
    zsSubtreeStats stats;
    EXPECT_FALSE(zCollectSubtreeStats(two->GetChild(0), false, stats));
    EXPECT_TRUE(stats.aForms.empty());
    io.loadAllResult = true;
    EXPECT_TRUE(zCollectSubtreeStats(two->GetChild(0), false, stats));
    // A null node is refused even though the load would succeed now.
    EXPECT_FALSE(zCollectSubtreeStats(nullptr, false, stats));
}

TEST_F(SubtreeForms, MergeNextTakesTheSiblingsChildrenButNeverATextSibling)
{
    zcNode* sense = three->GetChild(0);
    zcNode* first = sense->GetChild(0);
    // Cleared right before the merge, so that the dirty state seen afterwards comes from the merge
    // and not from building the entries.
    doc->ClearDirty();
    zcNodeActionMergeNext merge;
    EXPECT_TRUE(merge.Apply(doc.get(), first).GetBool());
    // Three definitions with one text each become two: the first now holds its own text and that
    // of its former neighbour, and the emptied neighbour is gone.
    EXPECT_EQ(sense->GetNumChildren(), 2);
    EXPECT_EQ(first->GetNumChildren(), 2);
    EXPECT_TRUE(doc->IsDirty());

    zcNode* def = Child(bare, ELEMID_DEFINITION);
    // This text stands directly under the entry, right after the definition. Merging would delete
    // the sibling and the words in it, as a text node has no children to hand over, so the action
    // must refuse.
    zcNode* text = Text(bare, L"keep me");
    doc->ClearDirty();
    EXPECT_FALSE(merge.Apply(doc.get(), def).GetBool());
    EXPECT_EQ(text->GetParent(), bare);
    EXPECT_FALSE(doc->IsDirty());
    // After the first merge the sense has two children, so index 1 is the last one and has no next
    // sibling.
    EXPECT_FALSE(merge.Apply(doc.get(), sense->GetChild(1)).GetBool());  // the last child
}

TEST_F(SubtreeForms, MergePrevMovesTheChildrenBackOnlyWhenThereAreAny)
{
    zcNode* sense = three->GetChild(0);
    zcNode* second = sense->GetChild(1);
    zcNodeActionMergePrev merge;
    EXPECT_TRUE(merge.Apply(doc.get(), second).GetBool());
    EXPECT_EQ(sense->GetNumChildren(), 2);
    EXPECT_EQ(sense->GetChild(0)->GetNumChildren(), 2);

    // The Example has a definition before it, so a missing neighbour is not what stops the merge.
    // It has no children to move, and for that reason nothing may change.
    zcNode* empty = Child(sense, ELEMID_EXAMPLE);
    doc->ClearDirty();
    EXPECT_FALSE(merge.Apply(doc.get(), empty).GetBool());
    EXPECT_EQ(empty->GetParent(), sense);
    EXPECT_FALSE(doc->IsDirty());
}

// Only a change marks the entry, and it is announced once (the windows showing it follow: an
// attribute panel still showing a merged-away node would edit a freed one).
TEST_F(SubtreeForms, ThroughTheGateOnlyAChangeMarksTheEntry)
{
    UseDriver(true);
    std::vector<zcEntry*> announced;
    // Its address serves as the key under which the handler is added and later removed; the value
    // is not used.
    int token = 0;
    Evt_EntryChanged.AddHandler(&token, [&](zcEvent*, void*, void* b) { announced.push_back(static_cast<zcEntry*>(b)); });
    zcNodeActionMergePrev merge;
    zcNode* empty = Child(mixed->GetChild(0), ELEMID_EXAMPLE);
    // Adding the Example may itself have marked the entry, so the mark is cleared before the
    // action that must not set it.
    mixed->SetChanged(false, false);
    EXPECT_FALSE(zApplyNodeActionChecked(merge, empty));
    EXPECT_FALSE(mixed->HasChanged());
    // The gate is set to refuse the very node passed to the action, not the entry around it.
    gate.refused.insert(three->GetChild(0)->GetChild(1));  // checked out elsewhere
    EXPECT_FALSE(zApplyNodeActionChecked(merge, three->GetChild(0)->GetChild(1)));
    EXPECT_EQ(three->GetChild(0)->GetNumChildren(), 3);
    gate.refused.clear();
    three->SetChanged(false, false);
    EXPECT_TRUE(announced.empty()) << "nothing changed, nothing announced";
    EXPECT_TRUE(zApplyNodeActionChecked(merge, three->GetChild(0)->GetChild(1)));
    EXPECT_TRUE(three->HasChanged());
    // The handler refers to local variables, so it must be removed before they go out of scope.
    Evt_EntryChanged.RemoveHandler(&token);
    // Holds exactly one element: the two attempts without effect announced nothing, and the
    // successful merge announced its entry once.
    EXPECT_EQ(announced, std::vector<zcEntry*>{three});
}

TEST_F(SubtreeForms, ReplaceWithPutsANodeOfTheTargetElementInItsPlace)
{
    zcNode* sense = mixed->GetChild(0);
    zcNode* def = sense->GetChild(0);
    zcNodeActionReplaceWith replace(Elem(L"TE"));
    EXPECT_TRUE(replace.Apply(doc.get(), def).GetBool());
    zcNode* made = replace.GetNewNode();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetElementTypeID(), moID(ELEMID_TE));
    EXPECT_EQ(made->GetParent(), sense);
    EXPECT_EQ(made->GetNumChildren(), 1);  // the text came along
    // An entry has its language as parent, so the conditional yields null here: the action must
    // answer false for a null node.
    EXPECT_FALSE(replace.Apply(doc.get(), bare->GetParent() ? nullptr : bare).GetBool());
}

// References to a replaced sense follow it when the new node is a sense, otherwise they go; either
// way the referring entry is checked out first and marked changed, and a refused check-out changes
// nothing.
TEST_F(SubtreeForms, ReplacingAReferencedSenseRewritesTheReferencesToIt)
{
    UseDriver(true);
    // A different element of the sense class. The replacement is thus a new node with an ID of its
    // own that can still be the target of a sense reference.
    zcElement* otherSense = NewElem(L"OtherSense");
    otherSense->SetClass(NODE_SENSE);
    const struct
    {
        const char* what;
        zcElement* target;
        bool refused;
        bool follows;
    } cases[] = {
        {"a sense takes the references over", otherSense, false, true},
        {"a sub-entry cannot be referred to: the references go, their node with them",
         doc->GetDTD()->GetElementByID(ELEMID_SUBENTRY), false, false},
        {"the referring entry is held elsewhere", otherSense, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.target, nullptr);
        zcEntry* held = Entry(en, L"held");
        zcNode* sense = Sense(held, 1);
        zcEntry* referring = Entry(en, L"referring");
        auto* refs = static_cast<zcReferences*>(Child(referring, ELEMID_REFERENCES));
        refs->AddRefSense(held->GetID(), sense->GetID(), 0);
        // Read beforehand, because a successful replacement removes the sense and its pointer must
        // not be used afterwards.
        const moID oldID = sense->GetID();
        // Setting up the reference may have marked the entry, so the mark is cleared to make the
        // later check tell what the replacement did.
        referring->SetChanged(false, false);
        gate.asked.clear();
        gate.refused.clear();
        if (c.refused)
            gate.refused.insert(referring);
        zcNodeActionReplaceWith replace(c.target);
        EXPECT_EQ(zApplyNodeActionChecked(replace, sense), !c.refused);
        EXPECT_TRUE(gate.asked.count(referring)) << "the referring entry is checked out";
        if (c.refused) {
            EXPECT_EQ(held->GetChild(0), sense) << "nothing changes";
            EXPECT_TRUE(refs->HasRefSense(held->GetID(), oldID));
            EXPECT_FALSE(referring->HasChanged());
        } else {
            zcNode* made = replace.GetNewNode();
            ASSERT_NE(made, nullptr);
            // The only reference gone, its references node goes too (no bare arrow is left).
            auto* left = static_cast<zcReferences*>(referring->GetNthChildOfClassType(NODE_REFERENCES, 0));
            // When the reference follows, the same references node stays in place. Otherwise its
            // single reference is dropped and the search finds no such node.
            EXPECT_EQ(left, c.follows ? refs : nullptr);
            if (left) {
                EXPECT_FALSE(left->HasRefSense(held->GetID(), oldID));
                EXPECT_TRUE(left->HasRefSense(held->GetID(), made->GetID()));
            }
            // Expected in both cases, since rewriting a reference and removing it each alter the
            // referring entry.
            EXPECT_TRUE(referring->HasChanged());
        }
        gate.refused.clear();
    }
}

// A merge deletes a node whose content lives on in the node that stays: references to the deleted
// sense follow to the sense that stays, and references to the senses of a merged entry name the
// entry they are in now. Nothing is left naming what is gone; the referring entry is checked out
// first and marked changed, and a refused check-out changes nothing.
TEST_F(SubtreeForms, MergingKeepsTheReferencesToWhatItMoves)
{
    UseDriver(true);
    enum class Kind { MergePrevSense, MergeNextSense, MergeNextEntry };
    const struct
    {
        const char* what;
        Kind kind;
        bool bothReferred;
        bool refused;
    } cases[] = {
        {"a sense merged into the one before", Kind::MergePrevSense, false, false},
        {"the next sense merged into this one", Kind::MergeNextSense, false, false},
        {"both senses referred to: one reference is left", Kind::MergePrevSense, true, false},
        {"an entry merged with the next one", Kind::MergeNextEntry, false, false},
        {"the referring entry is held elsewhere", Kind::MergePrevSense, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zcEntry* held = Entry(en, c.kind == Kind::MergeNextEntry ? L"merge a" : L"held");
        zcNode* first = Sense(held, 1);
        // In the sense cases next is the same entry as held, so both senses are siblings in it. In
        // the entry case they lie in two neighbouring entries.
        zcEntry* next = c.kind == Kind::MergeNextEntry ? Entry(en, L"merge b") : held;
        zcNode* second = Sense(next, 1);
        // The action merges with whatever follows, so the entry case makes sense only if the
        // second entry directly follows the first.
        ASSERT_TRUE(c.kind != Kind::MergeNextEntry || held->GetNext() == next);
        zcEntry* referring = Entry(en, L"referring");
        auto* refs = static_cast<zcReferences*>(Child(referring, ELEMID_REFERENCES));
        refs->AddRefSense(next->GetID(), second->GetID(), 0);
        // With both senses referred to, redirecting the second reference to the first sense would
        // give the same target twice; the check further down expects a single reference.
        if (c.bothReferred)
            refs->AddRefSense(held->GetID(), first->GetID(), 0);
        // Taken before the merge, as the second sense no longer exists after a sense merge.
        const moID firstID = first->GetID(), secondID = second->GetID();
        referring->SetChanged(false, false);
        gate.asked.clear();
        gate.refused.clear();
        if (c.refused)
            gate.refused.insert(referring);
        zcNodeActionMergePrev prev;
        zcNodeActionMergeNext following;
        // Merging second backwards and merging first forwards have the same outcome, namely that
        // first stays and second goes, so both kinds share the last branch of checks.
        const bool applied = c.kind == Kind::MergePrevSense ? zApplyNodeActionChecked(prev, second)
                             : c.kind == Kind::MergeNextSense ? zApplyNodeActionChecked(following, first)
                                                              : zApplyNodeActionChecked(following, held);
        EXPECT_EQ(applied, !c.refused);
        EXPECT_TRUE(gate.asked.count(referring)) << "the referring entry is checked out";
        if (c.refused) {
            EXPECT_EQ(second->GetParent(), next) << "nothing changes";
            EXPECT_TRUE(refs->HasRefSense(next->GetID(), secondID));
            EXPECT_FALSE(referring->HasChanged());
        } else if (c.kind == Kind::MergeNextEntry) {
            EXPECT_EQ(second->GetParent(), held) << "the sense came along";
            EXPECT_EQ(refs->GetNumRefEntries(), 1);
            // The sense keeps its ID when it moves. Just the entry part of the reference changes,
            // from next to held.
            EXPECT_TRUE(refs->HasRefSense(held->GetID(), secondID)) << "named by the entry it is in now";
            EXPECT_TRUE(referring->HasChanged());
        } else {
            EXPECT_EQ(held->GetNumChildrenOfElementType(ELEMID_SENSE), 1);
            EXPECT_FALSE(refs->HasRefSense(held->GetID(), secondID));
            EXPECT_TRUE(refs->HasRefSense(held->GetID(), firstID)) << "the reference follows to the sense that stays";
            // One reference for each target: in the case with both senses referred to, the two
            // have become one.
            EXPECT_EQ(refs->GetNumRefSenses(held->GetID()), 1);
            EXPECT_TRUE(referring->HasChanged());
        }
        gate.refused.clear();
    }
}

// Merging an entry with the next one deletes that entry: nothing changes unless the user may
// delete entries and both entries are checked out; then the entry leaves its section for the
// next save and the kept entry is marked changed.
TEST_F(SubtreeForms, MergingEntriesNeedsTheDeleteRightAndBothCheckOutsFirst)
{
    UseDriver(true);
    zcNodeActionMergeNext merge;
    ASSERT_EQ(three->GetNext(), twice);
    const unsigned entries = en->GetNumEntries();
    // Refuses the entry that would be deleted, not the one the action is applied to, so checking
    // out the kept entry alone is not enough.
    gate.refused.insert(twice);
    EXPECT_FALSE(zApplyNodeActionChecked(merge, three));
    EXPECT_EQ(twice->GetParent(), en);
    EXPECT_EQ(three->GetNumChildren(), 1);
    gate.refused.clear();

    zcUserManager* users = doc->GetUserManager();
    users->SetHashIterations(1000);
    zcUser* ann = users->AddUser(L"ann", L"pw", L"Ann", L"", nullptr);
    ann->RemovePrivilege(PRIVILEGE_DELETEENTRIES);
    users->ForceLogon(ann);
    users->SetEnabled(true);
    // Shows that ann may still edit entries, so the refusal that follows must come from the
    // missing right to delete.
    ASSERT_TRUE(zUserCanEditEntries(doc.get()));
    EXPECT_FALSE(zApplyNodeActionChecked(merge, three)) << "no right to delete entries";
    EXPECT_EQ(twice->GetParent(), en);
    // With user management switched off the missing privilege no longer counts, and the same merge
    // goes through below.
    users->SetEnabled(false);

    three->SetChanged(false, false);
    EXPECT_TRUE(zApplyNodeActionChecked(merge, three));
    EXPECT_TRUE(gate.asked.count(twice));
    EXPECT_EQ(en->GetNumEntries(), entries - 1);
    EXPECT_EQ(doc->GetNumDeleted(), 1u) << "kept for the next save";
    // One sense of its own plus the two of twice make 3.
    EXPECT_EQ(three->GetNumChildren(), 3) << "the senses of the deleted entry came along";
    EXPECT_TRUE(three->HasChanged());
}

// Merging a sub-entry into the one before frees it: the entry that stays is marked changed.
TEST_F(SubtreeForms, MergePrevOfASubentryMarksTheEntryThatStays)
{
    zcNode* first = Child(mixed, ELEMID_SUBENTRY);
    Child(first, ELEMID_SENSE);
    zcNode* second = Child(mixed, ELEMID_SUBENTRY);
    // Without a child the second sub-entry would have nothing to move, and the merge would be
    // refused.
    Child(second, ELEMID_SENSE);
    mixed->SetChanged(false, false);
    zcNodeActionMergePrev merge;
    EXPECT_TRUE(zApplyNodeActionChecked(merge, second));
    EXPECT_EQ(mixed->GetNumChildrenOfElementType(ELEMID_SUBENTRY), 1);
    EXPECT_EQ(first->GetNumChildren(), 2);
    EXPECT_TRUE(mixed->HasChanged());
    // A sub-entry is a zcEntry with a changed mark of its own, so the one that took over the sense
    // is checked as well as the entry around it.
    EXPECT_TRUE(static_cast<zcEntry*>(first)->HasChanged());
}
