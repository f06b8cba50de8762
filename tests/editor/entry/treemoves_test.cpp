/*
 * These tests build small dictionary trees and check what happens to nodes when they are dragged,
 * tagged or moved in bulk. The drop tests first ask for a place (a parent and an index) without
 * moving anything, then carry out moves and read the new order from the parent. The tag tests fill
 * a tag set, whose order decides the order of a bulk move, and pass it on together with a callback
 * that asks for permission to modify an entry. Expected indices depend on the order in which the
 * children were created, so inserting a node in the setup shifts them.
 */
#include "editor/entry/tagset.h"
#include "editor/entry/treedrop.h"

#include "quendle/filter/nodeset.h"
#include "quendle/model/references.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
using TreeMoveTest = EditingTest;

TEST_F(TreeMoveTest, DropPlacesFollowTheStructure)
{
    zcEntry* e = Entry(en, L"a");
    zcNode* s1 = Child(e, ELEMID_SENSE);
    zcNode* s2 = Child(e, ELEMID_SENSE);
    zcNode* ex = Child(s2, ELEMID_EXAMPLE);
    zcNode* te1 = Child(s1, ELEMID_TE);
    zcNode* t1 = Text(te1, L"one");
    zcNode* t2 = Text(te1, L"two");
    zcEntry* other = Entry(af, L"b");
    zcNode* otherSense = Child(other, ELEMID_SENSE);
    struct Case
    {
        const char* what;
        zcNode *source, *target;
        bool ok;
        zcNode* parent;
        int index;
    };
    // An index of -1 with a parent means "append as last child", while 0 or more is the position
    // to insert at. For example, te1 holds t1 and t2, so dropping t2 on t1 gives parent te1 and
    // index 0, the place t1 has now. Refused drops carry a null parent.
    const Case cases[] = {
        {"sense onto a sense: just before it", s2, s1, true, e, 0},
        {"sense onto an example of a sense that may not hold senses", s1, ex, false, nullptr, -1},
        {"example onto a translation: at the end of the translation's sense", ex, te1, true, s1, -1},
        {"translation onto a sense that may hold it: as its last child", te1, s2, true, s2, -1},
        {"text onto text: just before it", t2, t1, true, te1, 0},
        {"onto its own descendant", s1, te1, false, nullptr, -1},
        {"onto itself", s1, s1, false, nullptr, -1},
        {"a sense onto the entry of another section would be allowed by structure", s1, other, true, other, -1},
        {"text beside an element that takes no text", t1, s1, false, nullptr, -1},
    };
    // All cases share one tree, so the expected indices hold only because asking for a place
    // leaves the tree as it is.
    for (const Case& c : cases)
    {
        zsDropPlace place;
        EXPECT_EQ(zGetDropPlace(c.source, c.target, place), c.ok) << c.what;
        // The parent is compared for refused drops too, so a refusal has to leave it null. The
        // index counts only when the drop is allowed.
        EXPECT_EQ(place.pParent, c.parent) << c.what;
        if (c.ok) {
            EXPECT_EQ(place.nIndex, c.index) << c.what;
        }
    }
    // Moving never crosses into another section.
    EXPECT_FALSE(zMoveDraggedNode(s1, otherSense).bMoved);
    // The last but one case above shows that structure alone would accept a sense in the other
    // section's entry. The section rule is therefore kept by the move itself and not by
    // zGetDropPlace.
    EXPECT_EQ(s1->GetParent(), e);
}

TEST_F(TreeMoveTest, MoveLandsBeforeTheTargetAndFlagsReferences)
{
    zcEntry* e = Entry(en, L"a");
    zcNode* s1 = Child(e, ELEMID_SENSE);
    zcNode* s2 = Child(e, ELEMID_SENSE);
    zcNode* s3 = Child(e, ELEMID_SENSE);
    const zsDropMove m = zMoveDraggedNode(s3, s2);
    EXPECT_TRUE(m.bMoved);
    // The children s1, s2, s3 have become s1, s3, s2: the dragged sense took index 1 and pushed
    // its target to 2.
    EXPECT_EQ(e->FindIndex(s3), 1);
    EXPECT_EQ(e->FindIndex(s2), 2);
    EXPECT_FALSE(doc->m_bReferencesChanged);
    // A node that precedes its target lands right before it, not one further.
    EXPECT_TRUE(zMoveDraggedNode(s1, s2).bMoved);
    // Before this move the order was s1, s3, s2 with the target at index 2. Taking s1 out shifts
    // the target to 1, so the insert index has to be corrected from 2 to 1, which gives s3, s1,
    // s2.
    EXPECT_EQ(e->FindIndex(s1), 1);
    EXPECT_EQ(e->FindIndex(s2), 2);
    auto* refs = static_cast<zcReferences*>(Child(s1, ELEMID_REFERENCES));
    refs->AddRefEntry(Entry(en, L"z"), 0);
    EXPECT_TRUE(zMoveDraggedNode(refs, s2).bMoved);
    // A references node dropped on a sense goes inside it, unlike a sense dropped on a sense,
    // which becomes its sibling.
    EXPECT_EQ(refs->GetParent(), s2);
    EXPECT_TRUE(doc->m_bReferencesChanged);
}

TEST_F(TreeMoveTest, TagSetKeepsOrderOnceAndDropsDeletedNodes)
{
    zcEntry* e = Entry(en, L"a");
    zcNode* a = Child(e, ELEMID_SENSE);
    zcNode* b = Child(e, ELEMID_SENSE);
    zcNode* c = Child(e, ELEMID_SENSE);
    zcTagSet tags;
    EXPECT_FALSE(tags.Untag(a));  // untagging what is not tagged changes nothing
    tags.Tag(c);
    tags.Tag(a);
    // Tagging c again neither adds a second copy nor moves it to the end, so the order stays c, a,
    // b.
    tags.Tag(c);
    tags.Tag(b);
    EXPECT_EQ(tags.Compact(), (std::vector<zcNode*>{c, a, b}));
    // The node is first taken out of the document and then freed. From here on the pointer a must
    // not be followed, and the set has to drop it without being told by the test.
    doc->DeleteTreeFromDoc(a);
    doc->DeleteTreeFromMem(a);
    EXPECT_EQ(tags.Compact(), (std::vector<zcNode*>{c, b}));
    // Clear hands back the nodes that were tagged, in tag order, so a caller can still reach them
    // after the set is empty.
    EXPECT_EQ(tags.Clear(), (std::vector<zcNode*>{c, b}));
    EXPECT_FALSE(tags.IsTagged(c));
    EXPECT_FALSE(tags.HasSet());
}

TEST_F(TreeMoveTest, TaggedNodesMoveInTagOrderWhereAllowed)
{
    zcEntry* e = Entry(en, L"a");
    zcNode* s1 = Child(e, ELEMID_SENSE);
    zcNode* s2 = Child(e, ELEMID_SENSE);
    zcNode* s3 = Child(e, ELEMID_SENSE);
    zcNode* ctx = Child(e, ELEMID_SENSE);
    zcNode* last = Child(e, ELEMID_SENSE);
    zcEntry* other = Entry(en, L"b");
    zcNode* foreign = Child(other, ELEMID_SENSE);
    zcTagSet tags;
    auto ask = [&](zcEntry* entry) { return doc->RequestModify3(entry, false, nullptr); };
    for (zcNode* n : {s3, s1, s2})
        tags.Tag(n);
    // Building the tree may have marked the entry, so the mark is reset here to make sure that the
    // one checked below comes from the move.
    e->SetChanged(false, false);
    // With false the nodes land after the context node. They follow it in tag order s3, s1, s2,
    // not in the order they had in the tree.
    EXPECT_EQ(zMoveTaggedNodes(tags, ctx, false, ask).nMoved, 3);
    EXPECT_EQ(std::vector<zcNode*>(e->GetChildren().begin(), e->GetChildren().end()),
              (std::vector<zcNode*>{ctx, s3, s1, s2, last}));
    EXPECT_TRUE(e->HasChanged());

    // The context node's ancestors and itself never move under it; a refused entry keeps its node.
    tags.Clear();
    // Each of these four tags is held back for a different reason: an ancestor of the context
    // node, the context node itself, a node of a refused entry, and an element the structure does
    // not allow there.
    tags.Tag(e);
    tags.Tag(ctx);
    tags.Tag(foreign);
    tags.Tag(Child(s1, ELEMID_TE));  // a translation may not stand beside senses
    UseDriver(true);
    gate.refused.insert(other);
    other->SetChanged(false, false);
    EXPECT_EQ(zMoveTaggedNodes(tags, ctx, false, ask).nMoved, 0);
    EXPECT_EQ(foreign->GetParent(), other);
    EXPECT_FALSE(other->HasChanged());
    gate.refused.clear();
    // The same tags are used again, so the call that moved nothing must have left them in the set.
    // With the refusal lifted only the foreign sense can move.
    EXPECT_EQ(zMoveTaggedNodes(tags, ctx, false, ask).nMoved, 1);
    EXPECT_EQ(foreign->GetParent(), e);
    EXPECT_EQ(e->FindIndex(foreign), e->FindIndex(ctx) + 1);
    // The entry that lost the node counts as changed as well as the one that received it.
    EXPECT_TRUE(other->HasChanged());
    // Refused for the context node's entry: nothing moves at all.
    tags.Clear();
    tags.Tag(last);
    gate.refused.insert(e);
    EXPECT_EQ(zMoveTaggedNodes(tags, s1, true, ask).nMoved, 0);
    EXPECT_EQ(last->GetParent(), e);
}
// A move tells how many entries were left out because their check-out was refused (each once,
// however many of its nodes were tagged) and which entries it changed, so that all of them show
// their new state.
TEST_F(TreeMoveTest, TaggedMoveCountsRefusedEntriesAndNamesTheChangedOnes)
{
    zcEntry* target = Entry(en, L"target");
    zcNode* ctx = Child(target, ELEMID_SENSE);
    zcEntry* given = Entry(en, L"given");
    zcNode* g1 = Child(given, ELEMID_SENSE);
    zcEntry* refused = Entry(en, L"refused");
    zcNode* r1 = Child(refused, ELEMID_SENSE);
    zcNode* r2 = Child(refused, ELEMID_SENSE);
    zcEntry* alsoRefused = Entry(en, L"also");
    zcNode* a1 = Child(alsoRefused, ELEMID_SENSE);
    UseDriver(true);
    gate.refused = {refused, alsoRefused};
    auto ask = [&](zcEntry* entry) { return doc->RequestModify3(entry, false, nullptr); };
    zcTagSet tags;
    // The two nodes of the refused entry are tagged with another entry's node between them, so
    // counting each entry once cannot rely on its nodes being neighbours.
    for (zcNode* n : {r1, g1, r2, a1})
        tags.Tag(n);
    const zsTaggedMove move = zMoveTaggedNodes(tags, ctx, false, ask);
    EXPECT_EQ(move.nMoved, 1);
    // Three nodes stay behind (r1, r2 and a1), but they belong to two entries.
    EXPECT_EQ(move.nRefused, 2);
    // The receiving entry comes first, then the entries that gave nodes away.
    EXPECT_EQ(move.aChanged, (std::vector<zcEntry*>{target, given}));
    EXPECT_EQ(r1->GetParent(), refused);
    EXPECT_EQ(a1->GetParent(), alsoRefused);
    EXPECT_EQ(g1->GetParent(), target);
    // The target's own check-out refused: nothing moves, one entry refused.
    gate.refused = {target};
    tags.Clear();
    // The first move put g1 into the target, so source and receiver are now the same entry and its
    // refusal must count once, not twice.
    tags.Tag(g1);
    const zsTaggedMove none = zMoveTaggedNodes(tags, Child(target, ELEMID_SENSE), false, ask);
    EXPECT_EQ(none.nMoved, 0);
    EXPECT_EQ(none.nRefused, 1);
    EXPECT_TRUE(none.aChanged.empty());
}
TEST_F(TreeMoveTest, SiblingTagsStayWithinTheTree)
{
    // Three entries in one section: the middle one is the tree's root.
    Entry(en, L"a");
    zcEntry* e = Entry(en, L"b");
    Entry(en, L"c");
    zcNode* s1 = Child(e, ELEMID_SENSE);
    zcNode* s2 = Child(e, ELEMID_SENSE);
    zcNode* s3 = Child(e, ELEMID_SENSE);
    using V = std::vector<zcNode*>;
    struct Case
    {
        const char* what;
        zcNode* node;
        zeSiblingTag how;
        V want;
    };
    const Case cases[] = {
        {"root, plus all siblings: the root alone", e, zeSiblingTag::All, {e}},
        {"root, to end of row: the root alone", e, zeSiblingTag::ToEndOfRow, {e}},
        {"root, from first sibling: nothing", e, zeSiblingTag::ToHere, {}},
        {"middle sense, from first sibling", s2, zeSiblingTag::ToHere, {s1, s2}},
        {"third sense, from first sibling", s3, zeSiblingTag::ToHere, {s1, s2, s3}},
        {"first sense, from first sibling", s1, zeSiblingTag::ToHere, {s1}},
        {"middle sense, to end of row", s2, zeSiblingTag::ToEndOfRow, {s2, s3}},
        {"last sense, to end of row", s3, zeSiblingTag::ToEndOfRow, {s3}},
        {"middle sense, all siblings", s2, zeSiblingTag::All, {s1, s2, s3}},
        {"no node", nullptr, zeSiblingTag::All, {}},
    };
    // The second argument is the root of the shown tree. Results come in tree order and include
    // the node itself, except for the root tagged from its first sibling, which gives nothing.
    for (const Case& c : cases)
        EXPECT_EQ(zSiblingsToTag(c.node, e, c.how), c.want) << c.what;
    // A tree rooted at a sense: its own siblings are outside too.
    EXPECT_EQ(zSiblingsToTag(s2, s2, zeSiblingTag::All), V{s2});
}

}  // namespace
