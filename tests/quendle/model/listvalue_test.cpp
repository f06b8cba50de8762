/*
 * Covers reading a node's list values through GetAttributeListN and changing them in place through
 * EditAttributeListN, for an attribute with several values and one with a single value. Reading
 * has to leave the value slot as it was: the first tests check the slot's kind after a read, and
 * the last one has four threads read the same node without a lock.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "model_fixture.h"

namespace {

// A sense with the usage list (several values) and part of speech (one value).
struct zsLists : zsBilingual {
  zcAttribute* usage = nullptr;
  zcAttribute* pos = nullptr;
  zcNode* sense = nullptr;
  zsLists() {
    doc->CreatePOSAndLabelLists();
    zcElement* e = doc->GetDTD()->GetElementByID(ELEMID_SENSE);
    usage = e->FindAttributeByName(L"Usage");
    pos = e->FindAttributeByName(L"POS");
    sense = doc->AllocateElement(e, true, false);
  }
  // The sense is not attached to the document's tree, so it is deleted here. This body runs before
  // the base part destroys doc, so the element types still exist at that point.
  ~zsLists() { zDeleteTree(sense); }
  int Item(const wchar_t* text) const { return (int)usage->GetList()->FindByText(text); }
};

TEST(ModelListValues, ReadingAnUnsetListChangesNeitherTheNodeNorItsXML) {
  zsLists l;
  const zcNode* reader = l.sense;
  const int index = l.usage->GetAttributeIndex();
  // Makes sure the slot starts out empty; otherwise the same check after the read would prove
  // nothing.
  ASSERT_EQ(reader->GetValueSlot((unsigned)index)->Kind(), zcAttrValue::EMPTY);
  const std::wstring before = l.sense->GenerateXML();
  EXPECT_TRUE(reader->GetAttributeListN(l.usage).empty());
  EXPECT_EQ(reader->GetValueSlot((unsigned)index)->Kind(), zcAttrValue::EMPTY);
  EXPECT_EQ(l.sense->GenerateXML(), before);
  // An attribute of another element or none reads as an empty list too.
  zcAttribute* lemma = l.doc->GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
  // The lemma attribute belongs to the entry element, so its index says nothing about the slots of
  // a sense.
  EXPECT_TRUE(reader->GetAttributeListN(lemma).empty());
  EXPECT_TRUE(reader->GetAttributeListN(nullptr).empty());
}

TEST(ModelListValues, SingleValuesReadAsOneItemWithoutBeingConverted) {
  zsLists l;
  const int noun = (int)l.pos->GetList()->FindByText(L"noun");
  l.sense->SetAttributeListID(l.pos, (unsigned)noun);
  const zcNode* reader = l.sense;
  EXPECT_EQ(reader->GetAttributeListN(l.pos), std::vector<int>{noun});
  // The one-item vector is only a view for the reader: the slot still holds a single item and not
  // a list.
  EXPECT_EQ(reader->GetValueSlot((unsigned)l.pos->GetAttributeIndex())->Kind(), zcAttrValue::ITEM);
  EXPECT_EQ(reader->GetAttributeListID(l.pos), (unsigned)noun);
  // Several results alive at once stay distinct.
  zcNode* other = l.doc->AllocateElement(l.pos->GetOwnerElement(), true, false);
  // The first node holds "noun", while the part of speech of the second was not set here. If both
  // calls filled one shared buffer, a and b would be equal.
  const std::vector<int>& a = reader->GetAttributeListN(l.pos);
  const std::vector<int>& b = static_cast<const zcNode*>(other)->GetAttributeListN(l.pos);
  EXPECT_NE(a, b);
  zDeleteTree(other);
}

TEST(ModelListValues, EditingTheOwnListChangesTheValue) {
  zsLists l;
  // Points at the node's own vector, so the push_back below changes the value without a setter,
  // and a later read returns the same address.
  std::vector<int>* own = l.sense->EditAttributeListN(l.usage);
  ASSERT_NE(own, nullptr);
  own->push_back(l.Item(L"slang"));
  EXPECT_EQ(l.sense->GetAttributeListN(l.usage), std::vector<int>{l.Item(L"slang")});
  EXPECT_EQ(l.sense->GetAttributeDeprecatedAsString(l.usage), L"slang");
  EXPECT_EQ(&l.sense->GetAttributeListN(l.usage), own);
  // Not a multi-value list of this node: nothing to edit, and the single value is untouched.
  l.sense->SetAttributeListID(l.pos, l.pos->GetList()->FindByText(L"verb"));
  // A single value is not turned into a list to make it editable; the caller gets null and has to
  // check for it.
  EXPECT_EQ(l.sense->EditAttributeListN(l.pos), nullptr);
  EXPECT_EQ(l.sense->GetAttributeListID(l.pos), l.pos->GetList()->FindByText(L"verb"));
  EXPECT_EQ(l.sense->EditAttributeListN(nullptr), nullptr);
}

TEST(ModelListValues, ConcurrentReadersOfOneNodeSeeTheSameItems) {
  zsLists l;
  // Set before the threads start; from then on the node is only read.
  l.sense->SetAttributeDisplayByString(l.usage, L"formal,rare", false);
  const zcNode* reader = l.sense;
  const std::vector<int> expected = reader->GetAttributeListN(l.usage);
  ASSERT_EQ(expected.size(), 2u);
  std::vector<std::thread> threads;
  // One counter per thread, so no two threads write to the same element and no lock is needed.
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        if (reader->GetAttributeListN(l.usage) != expected) ++mismatches[t];
        // The part of speech is unset here, so each round reads both a filled list and an empty
        // value.
        if (!reader->GetAttributeListN(l.pos).empty()) ++mismatches[t];
      }
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
