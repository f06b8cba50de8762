// The scripts' structure helpers name types by ID and do what the structure dialog's operations
// do; unknown IDs change nothing.
#include <gtest/gtest.h>

#include "editor/structure/dtdattributes.h"
#include "editor/structure/dtdelements.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/dtdchecks.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/styles.h"
#include "structurefixture.h"

using namespace structuretest;

namespace {

// Two stages run on one Sense attribute: three calls with a wrong ID or a null document, which
// must leave the count alone, then the real deletion, checked in memory and again after a save and
// reload.
TEST(StructureScriptHelpers, DeleteAttributeHelperDeletesAsTheDialogDoesAndTheSaveKeepsIt)
{
    auto doc = NewDictionary({L"bank"});
    zcElement* sense = doc->GetDTD()->GetElementByID(ELEMID_SENSE);
    ASSERT_NE(sense, nullptr);
    ASSERT_GT(sense->GetNumAttributes(), 1u);
    zcAttribute* attr = sense->GetAttribute(sense->GetNumAttributes() - 1);
    // The ID is copied while the attribute still exists, because the checks after the deletion
    // look it up by ID and no longer touch attr.
    const moID attrID = attr->GetID();
    const unsigned before = sense->GetNumAttributes();

    DeleteAttributeHelper(doc.get(), ELEMID_SENSE, 9999);
    DeleteAttributeHelper(doc.get(), 9999, attrID);
    DeleteAttributeHelper(nullptr, ELEMID_SENSE, attrID);
    EXPECT_EQ(sense->GetNumAttributes(), before) << "unknown IDs change nothing";

    DeleteAttributeHelper(doc.get(), ELEMID_SENSE, attrID);
    EXPECT_EQ(sense->GetNumAttributes(), before - 1);
    EXPECT_EQ(CheckElementAndAttributeExist(doc->GetDTD(), ELEMID_SENSE, attrID), nullptr);
    // Each style set has its own output order, so the deleted ID must be gone from every one of
    // them. A set without order items for Sense passes as well.
    for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i) {
        zcElementOrderItems* items = doc->GetOrderByIndex(i)->GetOrderElement(sense);
        EXPECT_TRUE(!items || items->FindIndexAttribute(attrID) < 0) << "the output order in step";
    }
    EXPECT_TRUE(doc->m_bDTDChanged);
    auto reopened = SaveAndReopen(doc.get(), "scripthelpers-attr");
    ASSERT_TRUE(reopened);
    EXPECT_EQ(CheckElementAndAttributeExist(reopened->GetDTD(), ELEMID_SENSE, attrID), nullptr);
    // A count of before - 1 in the reloaded file shows that one attribute went and its siblings
    // were saved.
    EXPECT_EQ(reopened->GetDTD()->GetElementByID(ELEMID_SENSE)->GetNumAttributes(), before - 1);
}

// The element is added by the test itself, so its deletion touches none of the template's types.
TEST(StructureScriptHelpers, DeleteElementHelperRemovesTheTypeOnlyForAKnownID)
{
    auto doc = NewDictionary({L"bank"});
    zcElement* added = zDTDAddElement(doc.get(), L"scratchtype");
    ASSERT_NE(added, nullptr);
    const moID id = added->GetID();
    const unsigned before = doc->GetDTD()->GetNumElements();
    // 99999 stands for an ID that no element has. The null document is paired with a valid ID, so
    // the missing document alone must stop that call.
    DeleteElementHelper(doc.get(), 99999);
    DeleteElementHelper(nullptr, id);
    EXPECT_EQ(doc->GetDTD()->GetNumElements(), before);
    DeleteElementHelper(doc.get(), id);
    EXPECT_EQ(doc->GetDTD()->GetNumElements(), before - 1);
    EXPECT_EQ(CheckElementExists(doc->GetDTD(), id), nullptr);
}

}  // namespace
