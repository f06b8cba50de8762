/*
 * Adds, ticks and deletes the masks of a style set and checks the values returned, the events
 * raised and the refusals. A mask points to a list of the document and keeps the IDs of its ticked
 * items, so the tests make lists and items first and then address masks and items by index. The
 * last test closes the process-wide edit gate and opens it again before reading the document.
 */
#include "editor/structure/masks.h"

#include <gtest/gtest.h>

#include "Shared/editing/editgate.h"
#include "editor/structure/lists.h"
#include "quendle/model/mask.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/coreevents.h"
#include "structurefixture.h"

using namespace structuretest;

TEST(StructureMasks, AMaskForANewListAnnouncesTheListAndTicksWithoutDuplicates)
{
    auto doc = NewDictionary();
    zcStyles* styles = doc->GetStyleSet(0);
    ASSERT_NE(styles, nullptr);
    int listAdded = 0, structure = 0, masksChanged = 0;
    // The address of each counter serves as the handler's key and is needed again to remove it at
    // the end.
    Evt_ListAdded.AddHandler(&listAdded, [&](zcEvent*, void*, void*) { ++listAdded; });
    Evt_DTDStructureHasChanged.AddHandler(&structure, [&](zcEvent*, void*, void*) { ++structure; });
    Evt_MasksChanged.AddHandler(&masksChanged, [&](zcEvent*, void*, void*) { ++masksChanged; });
    // Read before the call, so the check shows that the mask's list took the next free ID.
    const moID next = doc->GetDTD()->GetNextListID();
    const int index = zMaskAddForNewList(doc.get(), styles, L"register");
    ASSERT_EQ(index, 0);
    zcMask* mask = styles->GetMasks()->GetMask(0);
    ASSERT_NE(mask->pList, nullptr);
    EXPECT_EQ(mask->pList->GetID(), next);
    EXPECT_STREQ(mask->pList->GetName(), L"register");
    EXPECT_FALSE(mask->bIncluded);
    EXPECT_EQ(listAdded, 1);
    EXPECT_EQ(structure, 1) << "the new list is announced as a structure change";
    EXPECT_EQ(masksChanged, 1);
    zListAddItems(doc.get(), mask->pList, 0, L"formal%nslang");
    // The call below names the item by index 1, but the mask stores its ID.
    const int slang = mask->pList->GetItemID(1);
    EXPECT_TRUE(zMaskSetItem(doc.get(), styles, 0, 1, true));
    EXPECT_FALSE(zMaskSetItem(doc.get(), styles, 0, 1, true)) << "no duplicate";
    EXPECT_EQ(mask->aMasked, (std::vector<int>{slang}));
    EXPECT_TRUE(zMaskSetItem(doc.get(), styles, 0, 1, false));
    EXPECT_TRUE(mask->aMasked.empty());
    EXPECT_FALSE(zMaskSetItem(doc.get(), styles, 0, 7, true)) << "no such item";
    // A second mask of an existing list, then deleting the first.
    EXPECT_EQ(zMaskAdd(doc.get(), styles, mask->pList), 1);
    // The second mask moves up into index 0, which leaves index 4 out of range below.
    EXPECT_TRUE(zMaskDelete(doc.get(), styles, 0));
    EXPECT_EQ(styles->GetMasks()->GetNumMasks(), 1u);
    EXPECT_FALSE(zMaskDelete(doc.get(), styles, 4));
    // The handlers refer to local counters, so they have to go before the test returns; a later
    // event would write to dead variables.
    Evt_ListAdded.RemoveHandler(&listAdded);
    Evt_DTDStructureHasChanged.RemoveHandler(&structure);
    Evt_MasksChanged.RemoveHandler(&masksChanged);
}

TEST(StructureMasks, NothingChangesWithTheGateClosedOrAForeignStyleSet)
{
    auto doc = NewDictionary();
    zcStyles* styles = doc->GetStyleSet(0);
    zcAttrList* list = zDTDAddList(doc.get(), L"l");
    zListAddItems(doc.get(), list, 0, L"a");
    ASSERT_EQ(zMaskAdd(doc.get(), styles, list), 0);
    const unsigned lists = doc->GetDTD()->GetNumLists();
    doc->ClearDirty();
    zSetEditGateClosed(true);
    EXPECT_EQ(zMaskAdd(doc.get(), styles, list), -1);
    // Refused as a whole: the count of lists below shows that no list was made for the mask.
    EXPECT_EQ(zMaskAddForNewList(doc.get(), styles, L"x"), -1);
    EXPECT_FALSE(zMaskSetItem(doc.get(), styles, 0, 0, true));
    EXPECT_FALSE(zMaskDelete(doc.get(), styles, 0));
    zSetEditGateClosed(false);
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_EQ(doc->GetDTD()->GetNumLists(), lists);
    // The gate is open again here, so the refusal comes from the style set not belonging to the
    // document.
    zcStyles foreign(L"foreign");
    EXPECT_EQ(zMaskAdd(doc.get(), &foreign, list), -1);
}
