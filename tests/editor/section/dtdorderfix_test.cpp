// The error report's order fix: what a change of the structure's child order would do is counted
// over the whole document before anyone is asked, and the one node can be put in order in the data
// instead, the structure left as it is.
#include "editor/section/dtdfix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/entry/nodemoves.h"
#include "quendle/filter/dtdvalidate.h"
#include "quendle/model/dtd.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
class DTDOrderFix : public EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        sense = Elem(L"Sense");
        te = Elem(L"TE");
        example = Elem(L"Example");
        ASSERT_LT(sense->GetChildIndexByID(te->GetID()), sense->GetChildIndexByID(example->GetID()));
    }
    /// An entry whose one sense has children of the given elements in this order.
    zcNode* SenseWith(zcLanguage* lang, const wchar_t* lemma, const std::vector<zcElement*>& children)
    {
        zcNode* s = Child(Entry(lang, lemma), ELEMID_SENSE);
        for (zcElement* e : children)
            Child(s, e->GetID());
        return s;
    }
    /// The order errors the error check finds in every section.
    int OrderErrors()
    {
        std::vector<SOrderViolation> found;
        for (zcLanguage* lang : {en, af})
            lang->ForAllNodes(zDTDValidate_BrokenOrder, &found);
        return static_cast<int>(found.size());
    }
    /// The sense's children as their element names.
    static std::wstring Names(zcNode* s)
    {
        std::wstring out;
        for (zcNode* c : s->GetChildren())
            out += std::wstring(c->GetElement() ? c->GetElement()->GetName() : L"#text") + L" ";
        return out;
    }
    int Index(zcElement* e) const { return sense->GetChildIndexByID(e->GetID()); }
    zcElement* sense = nullptr;
    zcElement* te = nullptr;
    zcElement* example = nullptr;
};

// One entry with its example before its translation, forty in order in both sections: following
// the error's link would put every one of the forty out of order. The count is known before the
// change and is what the check finds after it.
TEST_F(DTDOrderFix, TheCountBeforeAskingIsWhatTheCheckFindsAfterTheChange)
{
    for (int i = 0; i < 25; ++i)
        SenseWith(en, (L"en" + std::to_wstring(i)).c_str(), {te, example});
    for (int i = 0; i < 15; ++i)
        SenseWith(af, (L"af" + std::to_wstring(i)).c_str(), {te, te, example});
    SenseWith(en, L"odd", {example, te});
    ASSERT_EQ(OrderErrors(), 1);

    // The link of that error: TE is moved after Example.
    const int current = Index(te), other = Index(example);
    const std::wstring orderBefore = std::to_wstring(Index(te)) + L"," + std::to_wstring(Index(example));
    const zsDTDOrderFixCount count = zCountDTDOrderFix(doc.get(), sense, current, other);
    EXPECT_EQ(count.nNow, 1);
    EXPECT_EQ(count.nAfter, 40);
    EXPECT_EQ(std::to_wstring(Index(te)) + L"," + std::to_wstring(Index(example)), orderBefore)
        << "counting changes nothing";

    ASSERT_TRUE(zDTDFixMoveChildRelation(doc.get(), sense, current, other));
    EXPECT_EQ(OrderErrors(), count.nAfter);
}

TEST_F(DTDOrderFix, AMoveThatCannotBeMadeCountsNothing)
{
    SenseWith(en, L"odd", {example, te});
    const int n = static_cast<int>(sense->GetNumChildren());
    const struct
    {
        int current, other;
    } cases[] = {{Index(example), Index(te)}, {Index(te), Index(te)}, {-1, Index(te)}, {Index(te), n}};
    for (const auto& c : cases) {
        const zsDTDOrderFixCount count = zCountDTDOrderFix(doc.get(), sense, c.current, c.other);
        EXPECT_EQ(count.nNow + count.nAfter, 0) << c.current << " to " << c.other;
    }
    EXPECT_EQ(zCountDTDOrderFix(doc.get(), nullptr, Index(te), Index(example)).nAfter, 0);
}

// The data side: the node moves down past the siblings the order puts before it, text between
// them stays where it was, the structure is untouched and the entry is marked changed.
TEST_F(DTDOrderFix, TheNodeMovesIntoOrderInTheData)
{
    zcElement* def = Elem(L"Definition");
    const struct
    {
        std::vector<zcElement*> children;
        int moved;  // the child the error names
        const wchar_t* expected;
    } cases[] = {
        {{example, te}, 0, L"TE Example "},
        {{example, te, te}, 0, L"TE TE Example "},
        {{example, te, example}, 0, L"TE Example Example "},
        {{example, def, te}, 0, L"Definition TE Example "},
    };
    int i = 0;
    for (const auto& c : cases) {
        zcNode* s = SenseWith(en, (L"case" + std::to_wstring(i++)).c_str(), c.children);
        zcNode* node = s->GetChild(c.moved);
        const zsNodeEditOutcome out = zNodeMoveIntoOrder(node);
        EXPECT_TRUE(out.bChanged) << i;
        EXPECT_EQ(out.pSelect, node);
        EXPECT_EQ(Names(s), c.expected) << i;
        EXPECT_TRUE(zGetNodeEntry(s)->HasChanged()) << i;
    }
    EXPECT_EQ(OrderErrors(), 0);

    // Text between the node and the sibling it passes stays in front of that sibling.
    zcNode* mixed = SenseWith(en, L"mixed", {example});
    Text(mixed, L"note");
    Child(mixed, te->GetID());
    EXPECT_TRUE(zNodeMoveIntoOrder(mixed->GetChild(0)).bChanged);
    EXPECT_EQ(Names(mixed), L"#text TE Example ");
}

TEST_F(DTDOrderFix, ANodeInOrderOrOneThatMayNotChangeStaysWhereItIs)
{
    zcNode* inOrder = SenseWith(en, L"fine", {te, example});
    EXPECT_FALSE(zNodeMoveIntoOrder(inOrder->GetChild(0)).bChanged);
    EXPECT_FALSE(zNodeMoveIntoOrder(inOrder->GetChild(1)).bChanged);
    EXPECT_EQ(Names(inOrder), L"TE Example ");
    EXPECT_FALSE(zGetNodeEntry(inOrder)->HasChanged());

    zcNode* refused = SenseWith(en, L"held", {example, te});
    UseDriver(true);
    gate.refused.insert(zGetNodeEntry(refused));
    const zsNodeEditOutcome out = zNodeMoveIntoOrder(refused->GetChild(0));
    EXPECT_FALSE(out.bChanged);
    EXPECT_EQ(out.pRefused, zGetNodeEntry(refused));
    EXPECT_EQ(Names(refused), L"Example TE ");
}
} // namespace
