/*
 * Checks the edits made to an element's list of child relations and what each must carry along:
 * the matching items in every output order, the nodes already in the entries, and the element's
 * flags. Each test builds a new two-entry dictionary with a parent P and the elements A and B,
 * makes an edit through the editor's functions, and reads the result back as a short text such as
 * "A,B". Relations and order items are two separate lists, so they are read by two helpers and
 * compared one by one.
 */
#include "editor/structure/childrelations.h"

#include <gtest/gtest.h>

#include "editor/structure/dtdelements.h"
#include "quendle/model/outputorder.h"
#include "quendle/runtime/coreevents.h"
#include "structurefixture.h"

using namespace structuretest;

namespace {

zcElement* Elem(zcDocument* doc, const wchar_t* name)
{
    return doc->GetDTD()->FindElementByName(name);
}

/// The element's child relations by name.
std::wstring Relations(const zcElement* elem)
{
    // Repeated relations are listed as often as they occur, so "A,A" and "A" can be told apart.
    std::wstring out;
    for (unsigned i = 0; i < elem->GetNumChildren(); ++i)
        out += std::wstring(out.empty() ? L"" : L",") + elem->GetChildElement(i)->GetName();
    return out;
}

/// The child items of the element in the first output order: name, with "-" for a hidden one.
std::wstring OrderChildren(zcDocument* doc, const zcElement* elem, unsigned set = 0)
{
    // Text items are not child items, so the cast passes over them and they leave no trace in the
    // result; tests that care about them look at the number of items or FindIndexPCDATA. An
    // element with no items in this order gives the empty text.
    std::wstring out;
    zcElementOrderItems* items = doc->GetOrderByIndex(set)->GetOrderElement(elem);
    for (unsigned i = 0; items && i < items->GetNumOrderItems(); ++i)
        if (auto* item = dynamic_cast<zcOrderElement*>(items->GetOrderItem(i)))
            out += std::wstring(out.empty() ? L"" : L",") + (item->IsVisible() ? L"" : L"-") + item->GetElement()->GetName();
    return out;
}

/// A parent element P with the user elements A and B, no relations and no order items yet.
struct Family
{
    // The three elements are plain pointers into this document's DTD and are of use only while the
    // document lives.
    std::unique_ptr<zcDocument> doc;
    zcElement *p, *a, *b;
};

Family NewFamily()
{
    Family f;
    f.doc = NewDictionary({L"one", L"two"});
    f.p = zDTDAddElement(f.doc.get(), L"P");
    f.a = zDTDAddElement(f.doc.get(), L"A");
    f.b = zDTDAddElement(f.doc.get(), L"B");
    return f;
}

// Lets a test write its relations as a word such as "ABA". Whatever is not "A" counts as B.
zcElement* ByLetter(const Family& f, wchar_t c)
{
    return c == L'A' ? f.a : f.b;
}

}  // namespace

TEST(ChildRelations, DuplicateRemovalKeepsTheFirstRelationAndTheLastOrderItem)
{
    Family f = NewFamily();
    zcDocument* doc = f.doc.get();
    // Added straight to the element, past zAddChildRelation, which would refuse nothing here but
    // would also make order items; those are set up by hand below.
    for (wchar_t c : std::wstring(L"ABAAB"))
        f.p->AddChildElement(ByLetter(f, c), CHILD_ZEROORMORE, 0);
    // Order items A B A B; the first A and the first B are hidden so the kept ones show.
    zcOrder* order = doc->GetOrderByIndex(0);
    // The five items are A and B hidden, the text, A and B shown. If the first of each were kept,
    // the result would read "-A,-B"; with the last kept it reads "A,B". The text item then stands
    // at index 0 of the three that are left.
    order->AddElementOrderChild(f.p, f.a, false);
    order->AddElementOrderChild(f.p, f.b, false);
    order->AddElementOrderPCDATA(f.p, true);
    order->AddElementOrderChild(f.p, f.a, true);
    order->AddElementOrderChild(f.p, f.b, true);
    ASSERT_EQ(OrderChildren(doc, f.p), L"-A,-B,A,B");
    // The function returns whether it removed anything, so the same call made again at the end
    // must return false.
    EXPECT_TRUE(zRemoveDuplicateChildElements(doc, f.p));
    EXPECT_EQ(Relations(f.p), L"A,B");
    EXPECT_EQ(OrderChildren(doc, f.p), L"A,B");
    zcElementOrderItems* items = order->GetOrderElement(f.p);
    EXPECT_EQ(items->GetNumOrderItems(), 3u) << "the text item stays";
    EXPECT_EQ(items->FindIndexPCDATA(), 0);
    EXPECT_FALSE(zRemoveDuplicateChildElements(doc, f.p)) << "nothing left to remove";
}

TEST(ChildRelations, RemovingARelationRemovesTheSameOccurrenceFromEveryOutputOrder)
{
    struct Case
    {
        const wchar_t* relations;
        int row;
        int occurrence;
        const wchar_t* left;
        const wchar_t* order;
    };
    // Order items are added visible in relation order; the removed one is hidden first, so the
    // check sees which occurrence went.
    const Case cases[] = {
        {L"ABA", 2, 2, L"A,B", L"A,B"},
        {L"ABA", 0, 1, L"B,A", L"B,A"},
        {L"AAB", 1, 2, L"A,B", L"A,B"},
        {L"B", 0, 1, L"", L""},
    };
    // In "ABA" row 2 is the second A, so occurrence 2 of A must go from the orders, which leaves
    // "A,B"; row 0 is the first A and leaves "B,A". In "AAB" both choices would leave the same
    // names, and only the hidden mark shows which A went. With "B" alone nothing is left in either
    // list.
    for (const Case& c : cases) {
        Family f = NewFamily();
        zcDocument* doc = f.doc.get();
        for (wchar_t ch : std::wstring(c.relations))
            ASSERT_GE(zAddChildRelation(doc, f.p, ByLetter(f, ch), nullptr), 0);
        // Rows count from 0 over all relations, occurrences from 1 within one element type.
        EXPECT_EQ(zChildRelationOccurrence(f.p, c.row), c.occurrence);
        // Mark the item that must go: the occurrence-th item of its type.
        zcElement* type = f.p->GetChildElement(static_cast<unsigned>(c.row));
        zcElementOrderItems* items = doc->GetOrderByIndex(0)->GetOrderElement(f.p);
        items->GetOrderItem(static_cast<unsigned>(items->FindIndexChild(type, c.occurrence)))->SetVisible(false);
        ASSERT_TRUE(zRemoveChildRelation(doc, f.p, c.row, nullptr));
        EXPECT_EQ(Relations(f.p), c.left) << c.relations << " row " << c.row;
        EXPECT_EQ(OrderChildren(doc, f.p), c.order) << c.relations << " row " << c.row;
        // Only the first order had an item hidden, so the others hold names without "-", and an
        // equal length means an equal number of one-letter names.
        for (unsigned s = 1; s < doc->GetNumOrders(); ++s)
            EXPECT_EQ(OrderChildren(doc, f.p, s).size(), std::wstring(c.order).size()) << "style set " << s;
    }
}

TEST(ChildRelations, AddingTwiceGivesTwoRowsUnlessTheElementHasATextAttribute)
{
    Family f = NewFamily();
    // The value returned is the row of the new relation, so the second A lands in row 1. -1 stands
    // for a refusal.
    EXPECT_EQ(zAddChildRelation(f.doc.get(), f.p, f.a, nullptr), 0);
    EXPECT_EQ(zAddChildRelation(f.doc.get(), f.p, f.a, nullptr), 1);
    EXPECT_EQ(f.p->GetChild(1).eConstraint, CHILD_ZEROORMORE);
    EXPECT_EQ(OrderChildren(f.doc.get(), f.p), L"A,A");
    // An element whose text is an attribute (attribute ID 0) permits each child type once.
    zcAttribute* text = new zcAttribute(f.b);
    text->SetID(0);
    text->SetName(L"text");
    f.b->AddAttribute(text);
    ASSERT_NE(f.b->FindAttributePCData(), nullptr);
    EXPECT_EQ(zAddChildRelation(f.doc.get(), f.b, f.a, nullptr), 0);
    EXPECT_EQ(zAddChildRelation(f.doc.get(), f.b, f.a, nullptr), -1);
    EXPECT_EQ(f.b->GetNumChildren(), 1u);
    // Two separate refusals: one lies with the child, which may not be a child of anything, the
    // other with the parent, whose child list is locked.
    f.a->EnableFlags(ELEMENTFLAG_NOCHILD);
    EXPECT_EQ(zAddChildRelation(f.doc.get(), f.p, f.a, nullptr), -1) << "a no-child type is never added";
    f.p->EnableFlags(ELEMENTFLAG_LOCKCHILDREN);
    EXPECT_FALSE(zMayAddChildRelation(f.p, f.b));
}

TEST(ChildRelations, MovingAChildReordersTheDataOnlyWhenAsked)
{
    Family f = NewFamily();
    zcDocument* doc = f.doc.get();
    zAddChildRelation(doc, f.p, f.a, nullptr);
    zAddChildRelation(doc, f.p, f.b, nullptr);
    // P is made a child of the headword element, and one P with an A and a B is put into the first
    // entry only. The second entry has nothing to reorder and serves as the control at the end.
    Elem(doc, L"Lemma")->AddChildElement(f.p, CHILD_ZEROORMORE, 0);
    zcEntry* entry = doc->GetSection(0)->GetEntry(0);
    zcNode* p = doc->AllocateElement(f.p);
    entry->AddChildLast(p);
    p->AddChildLast(doc->AllocateElement(f.a));
    p->AddChildLast(doc->AllocateElement(f.b));
    // Adding nodes may have marked the entry as changed. The mark is cleared so that a later one
    // can only come from the moves.
    entry->SetChanged(false, false);
    auto names = [&] { return p->GetChild(0)->GetElementName() + L"," + p->GetChild(1)->GetElementName(); };

    // The first flag is the direction, true for up, and the second says whether the data follows.
    // Row 1 moves up to row 0, and that new row is returned so the caller can keep its selection
    // on it.
    zsChildMove moved = zMoveChildRelation(doc, f.p, 1, true, false, nullptr);
    EXPECT_EQ(moved.nRow, 0);
    EXPECT_EQ(Relations(f.p), L"B,A");
    EXPECT_EQ(names(), L"A,B") << "unticked: the data stays";
    EXPECT_FALSE(entry->HasChanged());
    EXPECT_EQ(OrderChildren(doc, f.p), L"A,B") << "output orders are not changed by a move";

    // Brings the relations back to A,B, which is the order the nodes still have. The next move,
    // down from row 0, then has to turn both round.
    moved = zMoveChildRelation(doc, f.p, 1, true, true, nullptr);
    EXPECT_EQ(Relations(f.p), L"A,B");
    moved = zMoveChildRelation(doc, f.p, 0, false, true, nullptr);
    EXPECT_EQ(moved.nRow, 1);
    EXPECT_EQ(Relations(f.p), L"B,A");
    EXPECT_EQ(names(), L"B,A") << "ticked: every node follows";
    EXPECT_TRUE(entry->HasChanged());
    EXPECT_FALSE(doc->GetSection(0)->GetEntry(1)->HasChanged());
    EXPECT_EQ(zMoveChildRelation(doc, f.p, 1, false, true, nullptr).nRow, -1) << "past the last row";
}

TEST(ChildRelations, ARequiredConstraintOffersToAddTheChildEverywhere)
{
    Family f = NewFamily();
    zcDocument* doc = f.doc.get();
    zAddChildRelation(doc, f.p, f.a, nullptr);
    Elem(doc, L"Lemma")->AddChildElement(f.p, CHILD_ZEROORMORE, 0);
    std::vector<zcNode*> ps;
    // One P in each of the first two entries; only the second gets an A, so a correct run has
    // exactly one node to add.
    for (int i = 0; i < 2; ++i) {
        zcNode* p = doc->AllocateElement(f.p);
        doc->GetSection(0)->GetEntry(i)->AddChildLast(p);
        ps.push_back(p);
    }
    ps[1]->AddChildLast(doc->AllocateElement(f.a));
    bool changed = false;
    // The return value says whether to offer adding the child, and "changed" whether the
    // constraint was set. The offer depends on the step from optional to required: zero-or-more to
    // one asks, one to one-or-more does not, and after the step back to zero-or-one the next
    // required constraint asks again.
    EXPECT_TRUE(zSetChildConstraint(doc, f.p, 0, CHILD_ONE, changed)) << "zero or more to one asks";
    EXPECT_TRUE(changed);
    EXPECT_FALSE(zSetChildConstraint(doc, f.p, 0, CHILD_ONEORMORE, changed)) << "required to required does not";
    EXPECT_FALSE(zSetChildConstraint(doc, f.p, 0, CHILD_ZEROORONE, changed)) << "to optional does not";
    EXPECT_TRUE(zSetChildConstraint(doc, f.p, 0, CHILD_ONEORMORE, changed));
    const zsAutoAdd added = zAutoAddRequiredChild(doc, f.p, f.a);
    EXPECT_EQ(added.nAdded, 1);
    EXPECT_EQ(ps[0]->GetNumChildrenOfElementType(f.a->GetID()), 1);
    EXPECT_EQ(ps[1]->GetNumChildrenOfElementType(f.a->GetID()), 1) << "a node that had it gets no second one";
    EXPECT_TRUE(doc->GetSection(0)->GetEntry(0)->HasChanged());
    // The flag guards the relation against both edits, a new constraint and removal.
    f.p->SetChildFlags(0, CHILDFLAG_READONLY);
    EXPECT_FALSE(zSetChildConstraint(doc, f.p, 0, CHILD_ZEROORMORE, changed));
    EXPECT_FALSE(changed) << "a read-only relation keeps its constraint";
    EXPECT_FALSE(zRemoveChildRelation(doc, f.p, 0, nullptr));
}

TEST(ChildRelations, AllowingTextAddsAndRemovesTheTextItemInEveryOrder)
{
    Family f = NewFamily();
    zcDocument* doc = f.doc.get();
    ASSERT_GE(doc->GetNumOrders(), 1u);
    // Every style set has its own order, so the text item must be added to all of them, not only
    // to the one in view.
    ASSERT_TRUE(zSetElementAllowsText(doc, f.a, true, nullptr));
    EXPECT_TRUE(f.a->AllowsPCDATA());
    for (unsigned s = 0; s < doc->GetNumOrders(); ++s)
        EXPECT_GE(doc->GetOrderByIndex(s)->GetOrderElement(f.a)->FindIndexPCDATA(), 0) << s;
    ASSERT_TRUE(zSetElementAllowsText(doc, f.a, true, nullptr));
    // Allowing text that is already allowed succeeds but must leave the one item as it is.
    EXPECT_EQ(doc->GetOrderByIndex(0)->GetOrderElement(f.a)->GetNumOrderItems(), 1u) << "never a second text item";
    ASSERT_TRUE(zSetElementAllowsText(doc, f.a, false, nullptr));
    EXPECT_FALSE(f.a->AllowsPCDATA());
    for (unsigned s = 0; s < doc->GetNumOrders(); ++s)
        EXPECT_LT(doc->GetOrderByIndex(s)->GetOrderElement(f.a)->FindIndexPCDATA(), 0) << s;
}

TEST(ChildRelations, DirectionChoicesSetOnlyTheirBit)
{
    struct Case
    {
        unsigned flags;
        int choice;
        unsigned result;
    };
    // Choice 0 clears both direction bits, 1 sets left-to-right and 2 right-to-left. The old
    // direction is cleared first: from both bits set, choice 2 leaves only right-to-left. The
    // other flags, here ELEMENTFLAG_PCDATA and ELEMENTFLAG_NODELETE, come through unchanged.
    const Case cases[] = {
        {ELEMENTFLAG_DIRECTION_RTL, 1, ELEMENTFLAG_DIRECTION_LTR},
        {ELEMENTFLAG_DIRECTION_LTR | ELEMENTFLAG_PCDATA, 0, ELEMENTFLAG_PCDATA},
        {0, 2, ELEMENTFLAG_DIRECTION_RTL},
        {ELEMENTFLAG_DIRECTION_BITS | ELEMENTFLAG_NODELETE, 2, ELEMENTFLAG_DIRECTION_RTL | ELEMENTFLAG_NODELETE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zDirectionFlags(c.flags, c.choice), c.result) << c.flags << " choice " << c.choice;
    Family f = NewFamily();
    // The result tells whether the flags changed, and zDirectionChoice reads the same number back
    // from them.
    EXPECT_TRUE(zSetElementDirection(f.doc.get(), f.a, 2));
    EXPECT_EQ(zDirectionChoice(f.a), 2);
    EXPECT_FALSE(zSetElementDirection(f.doc.get(), f.a, 2)) << "the same direction changes nothing";
}
