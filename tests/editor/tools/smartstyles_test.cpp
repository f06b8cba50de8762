// The smart-reference set-up: what it adds, once however often it runs; the homonym number's
// visibility and texts taken over from the headword's; an element of another name in the way.
#include "editor/tools/smartstyles.h"

#include <gtest/gtest.h>

#include "quendle/model/dtd.h"
#include "quendle/model/modeldefs.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/model/user.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
// Exercises the two halves of the smart-reference set-up: zSmartRefRefusal, which returns an empty
// text when the set-up may go ahead and a reason otherwise, and zCreateSmartRefStructure, which
// adds a group element and a reference element to the DTD with their attributes, styles and order
// items. Each test first prepares the document, by changing the headword's homonym number, putting
// an element in the way or limiting the user, and then calls one or both. The results are read
// from the DTD and from the current style set.
class SmartRefTest : public EditingTest
{
protected:
    zcDTD* Dtd() { return doc->GetDTD(); }
    // Counts matches because a lookup by ID returns a single element and would not show that a
    // second run had added another.
    int ElementsWithID(moID id)
    {
        int n = 0;
        for (unsigned i = 0; i < Dtd()->GetNumElements(); ++i)
            n += Dtd()->GetElement(i)->GetID() == id;
        return n;
    }
    int ChildRelations(zcElement* parent, moID child)
    {
        int n = 0;
        for (unsigned i = 0; i < parent->GetNumChildren(); ++i)
            n += parent->GetChildElement(i) && parent->GetChildElement(i)->GetID() == child;
        return n;
    }
    // A parent without order items counts as 0. The cast passes over items that are not elements,
    // such as attributes.
    int OrderChildren(zcStyles* set, zcElement* parent, moID child)
    {
        zcElementOrderItems* items = set->GetOrder()->GetOrderElement(parent);
        int n = 0;
        for (unsigned i = 0; items && i < items->GetNumOrderItems(); ++i)
            if (auto* e = dynamic_cast<zcOrderElement*>(items->GetOrderItem(i)))
                n += e->GetElement() && e->GetElement()->GetID() == child;
        return n;
    }
    // Selects by class, not by name or ID, so that every references element of the structure is
    // found, however many there are.
    std::vector<zcElement*> ReferenceElements()
    {
        std::vector<zcElement*> out;
        for (unsigned i = 0; i < Dtd()->GetNumElements(); ++i)
            if (Dtd()->GetElement(i)->GetClass() == NODE_REFERENCES)
                out.push_back(Dtd()->GetElement(i));
        return out;
    }
};

TEST_F(SmartRefTest, TwoRunsAddEachPartOnceWithTheStylesTheOutputNeeds)
{
    ASSERT_FALSE(ReferenceElements().empty()) << "the structure has references elements";
    zcStyles* set = doc->GetCurrentStyles();
    zcElement* entry = Dtd()->GetElementByID(4);
    zcAttribute* homonym = entry->FindAttributeByID(6);
    ASSERT_NE(homonym, nullptr);
    zcStyleAttribute* homStyle = set->FindAttributeStyle(entry, homonym);
    ASSERT_NE(homStyle, nullptr);
    // These values are set before the set-up runs, because it takes them over when it creates the
    // new homonym number's style. They are looked for again on homnum at the end.
    homStyle->sBeforeO = L"<";
    homStyle->sAfterO = L">";
    homStyle->sFont = L"Serif";
    homStyle->nSup = STYLE_ON;
    doc->ClearDirty();

    EXPECT_EQ(zSmartRefRefusal(doc.get(), nullptr), L"");
    // The second run finds everything in place and must still report success.
    for (int run = 0; run < 2; ++run)
        ASSERT_TRUE(zCreateSmartRefStructure(doc.get()));
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_EQ(ElementsWithID(kSmartRefGroupID), 1);
    EXPECT_EQ(ElementsWithID(kSmartRefID), 1);
    zcElement* group = Dtd()->GetElementByID(kSmartRefGroupID);
    zcElement* ref = Dtd()->GetElementByID(kSmartRefID);
    EXPECT_STREQ(group->GetName(), L"_autogen_refgroup");
    EXPECT_STREQ(ref->GetName(), L"_autogen_ref");
    // The exact totals catch attributes added twice: a repeat would give 2 on the group and 6 on
    // the reference.
    EXPECT_EQ(group->GetNumAttributes(), 1u);
    EXPECT_EQ(ref->GetNumAttributes(), 3u);
    const struct { zcElement* owner; moID id; const wchar_t* name; } attrs[] = {
        {group, kSmartRefTypeAttrID, L"reftype"},
        {ref, kSmartRefRefAttrID, L"ref"},
        {ref, kSmartRefHomnumAttrID, L"homnum"},
        {ref, kSmartRefSensenumAttrID, L"sensenum"},
    };
    for (const auto& a : attrs) {
        zcAttribute* attr = a.owner->FindAttributeByID(a.id);
        ASSERT_NE(attr, nullptr) << a.id;
        EXPECT_STREQ(attr->GetName(), a.name);
        EXPECT_NE(set->FindAttributeStyle(a.owner, attr), nullptr) << a.id;
    }
    // The child relation in the DTD and the item in the style set's output order are separate
    // records, so both are counted for each references element.
    for (zcElement* refs : ReferenceElements()) {
        EXPECT_EQ(ChildRelations(refs, kSmartRefGroupID), 1) << refs->GetName();
        EXPECT_EQ(OrderChildren(set, refs, kSmartRefGroupID), 1) << refs->GetName();
    }
    EXPECT_EQ(ChildRelations(group, kSmartRefID), 1);
    EXPECT_EQ(OrderChildren(set, group, kSmartRefID), 1);

    EXPECT_EQ(set->FindElementStyle(group)->sBetween, L", ");
    EXPECT_EQ(set->FindElementStyle(ref)->sBetween, L", ");
    zcStyleAttribute* reftype = set->FindAttributeStyle(group, group->FindAttributeByID(kSmartRefTypeAttrID));
    EXPECT_EQ(reftype->sAfterO, L" ");
    // The joined text is empty only if all three parts are.
    EXPECT_EQ(reftype->sBeforeO + reftype->sBeforeG + reftype->sBeforeI, L"");
    zcStyleAttribute* homnum = set->FindAttributeStyle(ref, ref->FindAttributeByID(kSmartRefHomnumAttrID));
    EXPECT_EQ(homnum->sBeforeO, L"<");
    EXPECT_EQ(homnum->sAfterO, L">");
    EXPECT_EQ(homnum->sFont, L"Serif");
    EXPECT_EQ(homnum->nSup, STYLE_ON);
    EXPECT_EQ(homnum->sBeforeG, L"");
}

TEST_F(SmartRefTest, TheHomonymNumberIsHiddenWhereTheHeadwordsIs)
{
    zcStyles* set = doc->GetCurrentStyles();
    zcElementOrderItems* entryItems = set->GetOrder()->GetOrderElement(Dtd()->GetElementByID(4));
    ASSERT_NE(entryItems, nullptr);
    // The index is negative when the attribute has no order item, so it is checked before it is
    // used.
    const int hom = entryItems->FindIndexAttribute(6);
    ASSERT_GE(hom, 0);
    // Hidden before the set-up runs, since the new item's visibility is taken from this one at
    // that time.
    entryItems->GetOrderItem(hom)->SetVisible(false);
    ASSERT_TRUE(zCreateSmartRefStructure(doc.get()));
    zcElement* ref = Dtd()->GetElementByID(kSmartRefID);
    zcElementOrderItems* refItems = set->GetOrder()->GetOrderElement(ref);
    ASSERT_NE(refItems, nullptr);
    const int h = refItems->FindIndexAttribute(kSmartRefHomnumAttrID);
    ASSERT_GE(h, 0);
    EXPECT_FALSE(refItems->GetOrderItem(h)->IsVisible());
    // Only the homonym number follows the headword's setting; the reference text beside it stays
    // visible.
    EXPECT_TRUE(refItems->GetOrderItem(refItems->FindIndexAttribute(kSmartRefRefAttrID))->IsVisible());
}

TEST_F(SmartRefTest, AnElementOfAnotherNameUnderTheFixedIDIsRefused)
{
    zcElement* stranger = NewElem(L"stranger");
    // Puts the stranger under the ID the group element needs. The refusal has to name both the
    // element in the way and the ID, so that the user can find it.
    stranger->SetID(kSmartRefGroupID);
    const std::wstring why = zSmartRefRefusal(doc.get(), nullptr);
    EXPECT_NE(why.find(L"stranger"), std::wstring::npos) << why;
    EXPECT_NE(why.find(L"7500"), std::wstring::npos) << why;
    EXPECT_NE(zSmartRefRefusal(nullptr, nullptr), L"");
}

// A driver whose document lock can be held or not.
struct zsLockIO : zsLazyIO
{
    // Can be switched between calls, so one driver serves for both the refused and the accepted
    // case.
    bool locked = false;
    bool CheckDocLock() override { return locked; }
};

TEST_F(SmartRefTest, TheSetUpNeedsTheStructurePrivilegeAndTheLock)
{
    zsLockIO lockIO;
    // Without a driver there is no lock to hold, so none is asked for.
    EXPECT_EQ(zSmartRefRefusal(doc.get(), nullptr), L"");
    EXPECT_NE(zSmartRefRefusal(doc.get(), &lockIO).find(L"lock the database"), std::wstring::npos);
    lockIO.locked = true;
    EXPECT_EQ(zSmartRefRefusal(doc.get(), &lockIO), L"");

    zcUserManager* um = doc->GetUserManager();
    um->SetHashIterations(1000);
    zcUser* u = um->AddUser(L"ann", L"pw", L"Ann", L"", nullptr);
    // Takes away whatever a new user starts with, so that privilege 301 is the only one of these
    // left and is shown not to be enough.
    for (int p : {100, 200, 300, 301, 302, 400})
        u->RemovePrivilege(p);
    u->SetPrivilege(301);
    um->SetEnabled(true);
    um->ForceLogon(u);
    // The lock is still held here, so the refusal with the driver can only come from the
    // privilege. The casts give both list items one type, which the braced list needs.
    for (zcIO* io : {static_cast<zcIO*>(nullptr), static_cast<zcIO*>(&lockIO)}) {
        const std::wstring why = zSmartRefRefusal(doc.get(), io);
        EXPECT_NE(why.find(L"privilege"), std::wstring::npos) << why;
    }
    // Granted after the logon and effective at the next call: the privilege is looked up each
    // time, not fixed at logon.
    u->SetPrivilege(100);
    EXPECT_EQ(zSmartRefRefusal(doc.get(), &lockIO), L"");
}
} // namespace
