// The program's filter conditions over real entry trees: each condition on the nodes that tell
// it apart, the referenced-entry test through real cross-references, and the pull-rug action.
#include "editor/filtering/filterconditions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "quendle/model/highlight.h"
#include "quendle/model/references.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
// The fixture adds one helper for cross-reference nodes to the document, the language and the
// tree-building calls that come from EditingTest.
class FilterConditions : public EditingTest
{
protected:
    // Allocates the references element through the document and appends it behind the parent's
    // existing children, so repeated calls on one entry give separate nodes in call order. The
    // cast is unchecked and relies on ELEMID_REFERENCES yielding a zcReferences.
    zcReferences* Refs(zcNode* parent)
    {
        auto* refs = static_cast<zcReferences*>(doc->AllocateElementByID(ELEMID_REFERENCES));
        parent->AddChildLast(refs);
        return refs;
    }
};
} // namespace

// One tree serves all the rows. The first sense holds te, with the text "klip", and def, with a
// childless TE followed by an empty text. The second sense holds just lonely, whose single child
// is a blank text. Changing the tree can therefore alter the answer of several rows at once.
TEST_F(FilterConditions, NodeTestsTellTheirNodesApart)
{
    zcEntry* e = Entry(en, L"stone");
    zcNode* sense = Child(e, ELEMID_SENSE);
    zcNode* te = Child(sense, ELEMID_TE);
    zcNode* text = Text(te, L"klip");
    zcNode* def = Child(sense, ELEMID_DEFINITION);
    Child(def, ELEMID_TE);
    // As the second child of def, this text is a last child but not a first one, and it gives def
    // two children, so def fails "one text child". Together with space it separates two
    // conditions: "is empty" accepts both L"" and L" ", while "empty text node" accepts L"" alone.
    zcNode* emptyText = Text(def, L"");
    zcNode* lonely = Child(Child(e, ELEMID_SENSE), ELEMID_TE);
    zcNode* space = Text(lonely, L" ");

    struct Row
    {
        const char* name;
        // A factory instead of a ready filter: the table owns nothing, and the loop creates and
        // frees one filter per row.
        std::function<zcFilterNode*()> make;
        // A nullptr among the "no" nodes demands that the condition answers false for a missing
        // node instead of reading it. The "true" row has no such entry, so its answer for null is
        // left open.
        std::vector<zcNode*> yes, no;
    };
    const std::vector<Row> rows = {
        {"true", [] { return new zcFilterTrue; }, {e, text, sense}, {}},
        {"element nodes", [] { return new zcFilterElementTypeNodes; }, {e, sense, te}, {text, nullptr}},
        {"no children", [] { return new zcFilterHasNoChildren; }, {text, emptyText}, {sense, te, nullptr}},
        {"one child", [] { return new zcFilterHasOneChild; }, {te, lonely}, {sense, text, nullptr}},
        {"one text child", [] { return new zcFilterHasOneTextChild; }, {te, lonely}, {sense, def, text, nullptr}},
        {"is empty", [] { return new zcFilterIsEmpty; }, {emptyText, space}, {te, sense, nullptr}},
        {"empty text node", [] { return new zcFilterNodeGeneric(new zcConditionEmptyTextNode); }, {emptyText},
         {space, text, te, nullptr}},
        {"first child", [] { return new zcFilterNodeGeneric(new zcConditionIsFirstChild); }, {te, text, sense},
         {def, nullptr}},
        {"last child", [] { return new zcFilterNodeGeneric(new zcConditionIsLastChild); }, {def, text, emptyText},
         {te, nullptr}},
        {"no siblings", [] { return new zcFilterNodeGeneric(new zcConditionNoSiblings); }, {text, space, lonely},
         {te, def, nullptr}},
    };
    for (const Row& row : rows) {
        std::unique_ptr<zcFilterNode> f(row.make());
        for (zcNode* n : row.yes)
            EXPECT_TRUE(f->NodeMatch(n)) << row.name;
        for (zcNode* n : row.no)
            EXPECT_FALSE(f->NodeMatch(n)) << row.name;
    }
}

// The references nodes differ by one step at a time: no reference, a valid entry, a valid sense,
// an unknown entry ID, and a valid entry with an unknown sense ID. A wrong answer thus points to
// the step that caused it.
TEST_F(FilterConditions, ReferenceConditionsLookOnlyAtReferenceNodes)
{
    zcEntry* target = Entry(en, L"rock");
    zcNode* targetSense = Child(target, ELEMID_SENSE);
    zcEntry* e = Entry(en, L"stone");
    zcReferences* empty = Refs(e);
    zcReferences* toEntry = Refs(e);
    toEntry->AddRefEntry(target->GetID(), 0);
    zcReferences* toSense = Refs(e);
    toSense->AddRefEntry(target->GetID(), 0);
    // The sense reference names the same entry as the entry reference before it, plus the sense's
    // own ID. toMissingSense below repeats this with 888888 as the sense, so the sense ID is the
    // sole difference between the two.
    toSense->AddRefSense(target->GetID(), targetSense->GetID(), 0);
    zcReferences* toNothing = Refs(e);
    toNothing->AddRefEntry(999999, 0);
    zcReferences* toMissingSense = Refs(e);
    toMissingSense->AddRefEntry(target->GetID(), 0);
    toMissingSense->AddRefSense(target->GetID(), 888888, 0);
    zcNode* sense = Child(e, ELEMID_SENSE);

    zcFilterEmptyRef emptyRef;
    zcFilterSenseRef senseRef;
    zcFilterRefError entries, senses;
    // One flag per filter keeps the two kinds of error apart: toNothing must trip entries but not
    // senses, and toMissingSense the reverse.
    entries.m_bCheckEntries = true;
    senses.m_bCheckSenses = true;
    EXPECT_TRUE(emptyRef.NodeMatch(empty));
    EXPECT_FALSE(senseRef.NodeMatch(empty));
    EXPECT_FALSE(entries.NodeMatch(empty));
    EXPECT_FALSE(senses.NodeMatch(empty));
    EXPECT_FALSE(emptyRef.NodeMatch(toEntry));
    EXPECT_FALSE(senseRef.NodeMatch(toEntry));
    EXPECT_TRUE(senseRef.NodeMatch(toSense));
    EXPECT_FALSE(senses.NodeMatch(toSense));
    EXPECT_TRUE(entries.NodeMatch(toNothing));
    EXPECT_FALSE(senses.NodeMatch(toNothing));
    EXPECT_TRUE(senses.NodeMatch(toMissingSense));
    EXPECT_FALSE(entries.NodeMatch(toMissingSense));
    // The list type is spelled out because the four addresses have different pointer types, from
    // which no common element type could be deduced.
    for (zcFilterNode* f : std::initializer_list<zcFilterNode*>{&emptyRef, &senseRef, &entries, &senses})
        EXPECT_FALSE(f->NodeMatch(sense));
    // The description follows the flag that is set, so two objects of the same class give
    // different texts.
    EXPECT_EQ(entries.GetFilterString(), L"[Ref-to-entry] Unknown cross-reference target entry");
    EXPECT_EQ(senses.GetFilterString(), L"[Ref-to-sense] Unknown cross-reference target sense (\"UNKNOWN\")");
}

// The references run from stone to rock and from self to itself. Passing depends on what other
// entries contain, not on the content of the entry being tested.
TEST_F(FilterConditions, ReferencedPassesOnlyEntriesOthersReferTo)
{
    zcEntry* rock = Entry(en, L"rock");
    zcEntry* stone = Entry(en, L"stone");
    zcEntry* self = Entry(en, L"self");
    Refs(stone)->AddRefEntry(rock->GetID(), 0);
    Refs(self)->AddRefEntry(self->GetID(), 0);
    zcFilterReferenced f;
    EXPECT_TRUE(f.Pass(rock));
    EXPECT_FALSE(f.Pass(stone));  // refers, is not referred to
    EXPECT_FALSE(f.Pass(self));   // only by itself
    // A sense inside a referenced entry does not inherit the entry's answer.
    EXPECT_FALSE(f.Pass(Child(rock, ELEMID_SENSE)));
}

TEST_F(FilterConditions, AlwaysAndNeverNeedNoLoadedEntries)
{
    zcFilterAlwaysMatch all;
    zcFilterNeverMatch none;
    zcEntry* e = Entry(en, L"x");
    EXPECT_TRUE(all.Pass(e));
    EXPECT_FALSE(none.Pass(e));
    EXPECT_FALSE(all.RequiresLoadedEntries());
    EXPECT_FALSE(none.RequiresLoadedEntries());
    // Unlike the two constant filters, this one asks for loaded entries; its answer depends on
    // references held elsewhere in the document.
    EXPECT_TRUE(zcFilterReferenced().RequiresLoadedEntries());
}

// Applying the action replaces a node by its children, in place and in order: the entry's children
// go from [sense(a, b), after] to [a, b, after]. The entry itself and a null node must be refused
// beforehand by CanApply.
TEST_F(FilterConditions, PullRugUnwrapsANodeButNeverTheEntry)
{
    zcEntry* e = Entry(en, L"stone");
    zcNode* sense = Child(e, ELEMID_SENSE);
    zcNode* a = Child(sense, ELEMID_TE);
    zcNode* b = Child(sense, ELEMID_DEFINITION);
    zcNode* after = Child(e, ELEMID_SENSE);
    zcNodeActionPullRug pull;
    EXPECT_FALSE(pull.CanApply(doc.get(), e, e));
    EXPECT_FALSE(pull.CanApply(doc.get(), e, nullptr));
    ASSERT_TRUE(pull.Apply(doc.get(), sense).GetBool());
    // The count is asserted, not just expected, because the GetChild calls below need three
    // children to exist.
    ASSERT_EQ(e->GetNumChildren(), 3u);
    EXPECT_EQ(e->GetChild(0), a);
    EXPECT_EQ(e->GetChild(1), b);
    EXPECT_EQ(e->GetChild(2), after);
}

// Two neighbouring texts yield a single highlight, placed on the first of the pair.
TEST_F(FilterConditions, AdjacentTextNodesAreMarked)
{
    zcEntry* e = Entry(en, L"stone");
    zcNode* te = Child(Child(e, ELEMID_SENSE), ELEMID_TE);
    zcNode* first = Text(te, L"a");
    Text(te, L"b");
    std::unique_ptr<zcFilter> f(zNewFilterAdjacentTextNodes());
    std::vector<zsHighlight> found;
    EXPECT_TRUE(f->Pass(e, &found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].node, first);
}
