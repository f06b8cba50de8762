// Masks of a style set: which nodes they hide, visibility through hidden styles and order
// items, sibling navigation, and the masks block.
#include <gtest/gtest.h>

#include <string>

#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/mask.h"
#include "quendle/model/node.h"
#include "quendle/model/styles.h"
#include "quendle/text/stream.h"

namespace {

// An entry with four "Usage" children: register (single list) and domains (multiple list).
class MaskFixture : public ::testing::Test {
protected:
    // The order of the steps matters. The lists must exist before the attributes that use them,
    // and the element needs both attributes before the default styles are made, since the tests
    // look up a style and an order item for them.
    void SetUp() override
    {
        doc.CreateDoc(L"Zedra");
        doc.CreateEmptyZedraDTD();
        zcDTD* dtd = doc.GetDTD();
        registers = new zcAttrList(L"Register");
        registers->SetID(500);
        registers->AddListItem(501, L"formal", true);
        registers->AddListItem(502, L"slang", true);
        dtd->AddAttrListLoad(registers);
        domains = new zcAttrList(L"Domain");
        domains->SetID(600);
        domains->AddListItem(601, L"law", true);
        domains->AddListItem(602, L"medicine", true);
        dtd->AddAttrListLoad(domains);

        usage = new zcElement(nullptr);
        usage->SetID(300);
        usage->SetName(L"Usage");
        ASSERT_TRUE(dtd->AddElementLoad(usage));
        reg = AddListAttr(1, L"Register", ATTR_LIST, registers);
        dom = AddListAttr(2, L"Domains", ATTR_LISTN, domains);

        set = new zcStyles(L"Print");
        doc.AddStyleSet(set);
        zCreateDefaultStyles(&doc, set);

        entry = doc.AllocateElementByID(ELEMID_ENTRY);
        ASSERT_NE(entry, nullptr);
        for (int i = 0; i < 4; ++i) {
            u[i] = doc.AllocateElement(usage);
            ASSERT_NE(u[i], nullptr);
            entry->AddChildLast(u[i]);
        }
        u[0]->SetAttributeListID(reg, 501);  // formal
        u[1]->SetAttributeListID(reg, 502);  // slang
        u[2]->AddAttributeListID(dom, 601);  // law
        u[2]->AddAttributeListID(dom, 602);  // and medicine
        // u[3] carries nothing
    }
    // Deleting the entry takes the four children with it. This runs before the fixture's members
    // are destroyed, so the document and the element type still exist while the nodes go.
    void TearDown() override { doc.DeleteTreeFromMem(entry); }

    // The ID passed in is what order items are later looked up by: 2 finds the Domains attribute.
    zcAttribute* AddListAttr(moID id, const wchar_t* name, zeType type, zcAttrList* list)
    {
        auto* a = new zcAttribute(usage);
        a->SetID(id);
        a->SetName(name);
        a->SetType(type);
        a->SetList(list);
        usage->AddAttribute(a);
        return a;
    }

    zcDocument doc;
    zcAttrList* registers = nullptr;
    zcAttrList* domains = nullptr;
    zcElement* usage = nullptr;
    zcAttribute* reg = nullptr;
    zcAttribute* dom = nullptr;
    zcStyles* set = nullptr;
    zcNode* entry = nullptr;
    zcNode* u[4] = {};
};

TEST_F(MaskFixture, MaskedValuesHideTheirNodes)
{
    for (zcNode* n : u)
        EXPECT_FALSE(zIsMasked(n, set));
    // AddMask returns the mask, so it can be filled after it has joined the set. Masked values are
    // given as list item IDs, here 502 for slang.
    zcMask* m = set->GetMasks()->AddMask(new zcMask(registers));
    m->AddMasked(502);
    zcMask* d = set->GetMasks()->AddMask(new zcMask(domains));
    d->AddMasked(602);
    EXPECT_FALSE(m->AddMasked(502));  // no duplicates

    // One masked value is enough to hide a node: the third carries law and medicine, and only
    // medicine is masked. The first has an unmasked value and the last has none, so both stay.
    const bool expected[4] = {false, true, true, false};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(zIsMasked(u[i], set), expected[i]) << i;
        EXPECT_EQ(zIsVisible(u[i], set), !expected[i]) << i;
    }
    // The search steps over the second and third nodes, both masked, and stops at the fourth.
    EXPECT_EQ(zGetNextUnmaskedSibling(u[0], set), u[3]);
    EXPECT_EQ(zGetPreviousMaskedSibling(u[3], set), u[2]);
    EXPECT_EQ(zGetNextMaskedSibling(u[0], set), u[1]);
    EXPECT_EQ(zGetPreviousUnmaskedSibling(u[0], set), nullptr);
    EXPECT_EQ(zGetNextVisibleSibling(u[0], set), u[3]);
    EXPECT_EQ(zGetPreviousVisibleSibling(u[3], set), u[0]);

    // A masked entry hides everything below it.
    EXPECT_TRUE(d->RemoveMasked(602));
    // Law is still set on this node, but the domain mask is now empty and no longer matches it.
    EXPECT_FALSE(zIsMasked(u[2], set));
    EXPECT_FALSE(zIsMasked(nullptr, set));
    EXPECT_FALSE(zIsMasked(u[1], nullptr));
}

TEST_F(MaskFixture, HiddenStylesAndInvisibleOrderItems)
{
    EXPECT_TRUE(zIsAttributeVisible(u[0], reg, set));
    set->FindAttributeStyle(usage, reg)->SetHidden(true);
    EXPECT_FALSE(zIsAttributeVisible(u[0], reg, set));
    // No domain was set on this node, so the answer depends on style and order item, not on
    // whether the attribute holds a value.
    EXPECT_TRUE(zHasVisibleAttributes(u[0], set));  // Domains still shows

    zcElementOrderItems* items = set->GetOrder()->GetOrderElement(usage);
    ASSERT_NE(items, nullptr);
    // A second way to hide an attribute: its style is not hidden, but its order item is. With
    // Register hidden by style and Domains by order, nothing is left to show.
    items->GetOrderItem(unsigned(items->FindIndexAttribute(2)))->SetVisible(false);
    EXPECT_FALSE(zIsAttributeVisible(u[0], dom, set));
    EXPECT_FALSE(zHasVisibleAttributes(u[0], set));

    set->FindElementStyle(usage)->SetHidden(true);
    EXPECT_FALSE(zIsVisible(u[3], set));
    EXPECT_TRUE(zIsVisible(entry, set));
}

TEST_F(MaskFixture, MasksBlockRoundTripsAndRefusesDamage)
{
    zcMask* m = set->GetMasks()->AddMask(new zcMask(registers));
    m->bIncluded = true;
    // Added in descending order, so the comparison after reading also shows that the items keep
    // their order and are not sorted.
    m->AddMasked(502);
    m->AddMasked(501);
    set->GetMasks()->AddMask(new zcMask(domains))->AddMasked(601);

    zcMemoryOutStream out;
    ASSERT_TRUE(SaveBlock_Masks(out, &doc));
    const std::string bytes = out.GetString();
    // Emptied so that the masks checked below can only come from the bytes.
    set->GetMasks()->Clear();

    zcMemoryInStream in(bytes);
    ASSERT_TRUE(ReadBlock_Masks(in, unsigned(bytes.size()), &doc));
    ASSERT_EQ(set->GetMasks()->GetNumMasks(), 2u);
    const zcMask* back = set->GetMasks()->GetMask(0);
    EXPECT_EQ(back->pList, registers);
    EXPECT_TRUE(back->bIncluded);
    EXPECT_EQ(back->aMasked, (std::vector<int>{502, 501}));
    // This node has no register, so it is masked only if the second mask, on law, was read back as
    // well.
    EXPECT_TRUE(zIsMasked(u[2], set));

    // The length passed matches the shortened data, so the reader has to notice by itself that the
    // content ends too early, even when only two bytes are gone.
    for (size_t cut : {size_t(0), size_t(5), bytes.size() - 2}) {
        zcMemoryInStream s(bytes.substr(0, cut));
        EXPECT_FALSE(ReadBlock_Masks(s, unsigned(cut), &doc)) << cut;
        EXPECT_EQ(set->GetMasks()->GetNumMasks(), 2u) << "unchanged after a failed read";
    }
    std::string lying = bytes;
    // Changes one byte at offset 17 and leaves the size alone, so the refusal must come from the
    // content and not from a short stream.
    lying[8 + 4 + 1 + 4] = '\x7F';  // item count of the first mask
    zcMemoryInStream s(lying);
    EXPECT_FALSE(ReadBlock_Masks(s, unsigned(lying.size()), &doc));

    // A list that left the structure: its mask is dropped, the rest kept.
    registers->SetID(999);
    // These are the undamaged bytes, but the list's ID is now 999, so the stored reference finds
    // nothing. That is not treated as damage: the read succeeds and replaces the two masks with
    // the one that still resolves.
    zcMemoryInStream again(bytes);
    ASSERT_TRUE(ReadBlock_Masks(again, unsigned(bytes.size()), &doc));
    ASSERT_EQ(set->GetMasks()->GetNumMasks(), 1u);
    EXPECT_EQ(set->GetMasks()->GetMask(0)->pList, domains);
}

}  // namespace
