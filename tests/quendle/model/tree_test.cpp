#include <gtest/gtest.h>

#include <map>
#include <set>

#include "model_fixture.h"
#include "quendle/model/checkout.h"
#include "quendle/model/clone.h"
#include "quendle/model/filter.h"
#include "quendle/model/structurebuild.h"
#include "quendle/runtime/coreevents.h"

namespace {

// Every ID in the document's tree is unique and resolves to its own node.
void ExpectIDsConsistent(zsBilingual& b) {
  std::set<moID> seen;
  for (zcNode* n : zAllNodesWithIDs(b.doc->GetDocumentRoot())) {
    EXPECT_TRUE(seen.insert(n->GetID()).second) << "duplicate ID " << n->GetID();
    EXPECT_EQ(b.doc->FindNodeByID(n->GetID()), n);
  }
  EXPECT_EQ(b.doc->GetNumIndexedNodes(), seen.size());
  std::vector<zcNode*> dups;
  b.doc->FindDuplicateIDs(dups);
  EXPECT_TRUE(dups.empty());
}

TEST(ModelStructure, EntryElementFourCarriesTheLemmaSignAsAttributeOne) {
  zsBilingual b;
  zcElement* entry = b.doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetClass(), NODE_ENTRY);
  ASSERT_NE(entry->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN), nullptr);
  EXPECT_STREQ(entry->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN)->GetName(), L"LemmaSign");
  zcEntry* e = b.Add(b.en, L"house", L"huis");
  EXPECT_EQ(e->GetClassType(), NODE_ENTRY);
  EXPECT_STREQ(e->GetLemmaSign(), L"house");
  EXPECT_EQ(e->GetLanguage(), b.en);
  EXPECT_EQ(b.en->GetDictionary(), b.dict);
  EXPECT_EQ(b.doc->GetNumSections(), 2);
  EXPECT_STREQ(b.af->GetName(), L"Afrikaans");
  EXPECT_EQ(b.af->GetOptions(), LANG_NOUNCLASSES);
  // New element and attribute types draw from one counter above every built-in ID.
  moID t1 = b.doc->GetDTD()->AssignTypeID(), t2 = b.doc->GetDTD()->AssignTypeID();
  EXPECT_GE(t1, FIRST_USER_TYPE_ID);
  EXPECT_EQ(t2, t1 + 1);
}

TEST(ModelTree, IDsStayUniqueThroughAddMoveCloneAndDelete) {
  zsBilingual b;
  zcEntry* house = b.Add(b.en, L"house", L"huis");
  zcEntry* tree = b.Add(b.en, L"tree", L"boom");
  b.Add(b.af, L"huis", L"house");
  ExpectIDsConsistent(b);

  // Move a sense from one entry to another: its ID and children come along.
  zcNode* sense = house->GetNthChildOfElementType(ELEMID_SENSE, 0);
  moID senseID = sense->GetID();
  int before = sense->GetNumDescendants();
  sense->RemoveNode();
  EXPECT_EQ(b.doc->FindNodeByID(senseID), nullptr);  // detached nodes leave the index
  tree->AddChildLast(sense);
  EXPECT_EQ(sense->GetID(), senseID);
  EXPECT_EQ(sense->GetNumDescendants(), before);
  EXPECT_EQ(b.doc->FindNodeByID(senseID), sense);
  EXPECT_EQ(tree->FindDescendantByID(senseID), sense);
  ExpectIDsConsistent(b);

  // Clone an entry into the other section: same content, fresh IDs.
  zcEntry* copy = static_cast<zcEntry*>(b.doc->AllocateElementByID(ELEMID_ENTRY));
  zcCloneContext ctx;
  ctx.pTargetDoc = ctx.pSourceDoc = b.doc.get();
  copy->CloneTree(tree, ctx);
  b.af->InsertEntry(copy);
  zsCompareContext cc;
  EXPECT_TRUE(copy->CompareTree(tree, cc));
  EXPECT_NE(copy->GetID(), tree->GetID());
  ExpectIDsConsistent(b);

  // Delete an entry: its nodes leave the index and it waits in the deleted list.
  std::vector<moID> gone;
  for (zcNode* n : zAllNodesWithIDs(tree)) gone.push_back(n->GetID());
  b.doc->DeleteTreeFromDoc(tree);
  b.doc->DeleteTreeFromMem(tree);
  for (moID id : gone) EXPECT_EQ(b.doc->FindNodeByID(id), nullptr);
  ASSERT_EQ(b.doc->m_apDeleted.size(), 1u);
  EXPECT_EQ(b.doc->m_apDeleted[0], tree);
  b.doc->ClearDeleted();
  ExpectIDsConsistent(b);

  // New IDs never repeat an ID given out before.
  zcNode* fresh = b.doc->AllocateElementByID(ELEMID_SENSE);
  for (moID id : gone) EXPECT_NE(fresh->GetID(), id);
  delete fresh;
}

TEST(ModelTree, ReservingIDsChangesNoAnswerOfTheIndex) {
  zsBilingual b;
  zcEntry* a = b.Add(b.en, L"a");
  moID id = a->GetID();
  b.doc->ReserveNodeIDs(5000000);
  b.doc->ReserveNodeIDs(10);  // below what is there: nothing changes
  EXPECT_EQ(b.doc->FindNodeByID(id), a);
  EXPECT_EQ(b.doc->FindNodeByID(4999999), nullptr);
  EXPECT_EQ(b.doc->FindNodeByID(5000001), nullptr);
  zcEntry* c = b.Add(b.en, L"c");
  c->SetID(4999999);
  EXPECT_EQ(b.doc->FindNodeByID(4999999), c);
  ExpectIDsConsistent(b);
}

TEST(ModelTree, HighIDsStayFoundWhenTheIndexGrowsPastThem) {
  // Far above the index at first (kept aside), then below it once enough nodes came.
  zsBilingual b;
  std::vector<zcEntry*> high, low;
  for (moID i = 0; i < 4; ++i) {
    high.push_back(b.Add(b.en, (L"high" + std::to_wstring(i)).c_str()));
    high.back()->SetID(3003000 - 1000 * i);  // downwards: free of the IDs handed out after it
  }
  for (int i = 0; i < 800000; ++i) {
    zcEntry* e = static_cast<zcEntry*>(b.doc->AllocateElementByID(ELEMID_ENTRY, false, true));
    e->SetID(static_cast<moID>(1000 + i));
    b.en->AddChildLast(e);
    if (i % 100000 == 0) low.push_back(e);
  }
  for (moID i = 0; i < 4; ++i) EXPECT_EQ(b.doc->FindNodeByID(3003000 - 1000 * i), high[i]) << i;
  for (zcEntry* e : low) EXPECT_EQ(b.doc->FindNodeByID(e->GetID()), e);
  b.doc->DeleteTreeFromMem(high[0]);
  EXPECT_EQ(b.doc->FindNodeByID(3003000), nullptr);
  EXPECT_EQ(b.doc->FindNodeByID(3002000), high[1]);
}

TEST(ModelTree, SetIDKeepsTheIndexAndReportsDuplicates) {
  zsBilingual b;
  zcEntry* a = b.Add(b.en, L"a");
  zcEntry* c = b.Add(b.en, L"c");
  moID old = a->GetID();
  a->SetID(900000);
  EXPECT_EQ(b.doc->FindNodeByID(900000), a);
  EXPECT_EQ(b.doc->FindNodeByID(old), nullptr);
  c->SetID(900000);  // written as asked, but flagged
  EXPECT_EQ(c->GetID(), 900000u);
  std::vector<zcNode*> dups;
  b.doc->FindDuplicateIDs(dups);
  ASSERT_EQ(dups.size(), 1u);
  EXPECT_EQ(dups[0], c);
  // When the holder leaves, the waiting node takes the ID over.
  b.doc->DeleteTreeFromDoc(a);
  EXPECT_EQ(b.doc->FindNodeByID(900000), c);
  dups.clear();
  b.doc->FindDuplicateIDs(dups);
  EXPECT_TRUE(dups.empty());
  // A far-out ID is kept in the sparse part of the index.
  c->SetID(4000000000u);
  EXPECT_EQ(b.doc->FindNodeByID(4000000000u), c);
  zcNode* next = b.doc->AllocateElementByID(ELEMID_SENSE);
  EXPECT_GT(next->GetID(), 4000000000u);
  delete next;
}

// The entry journal holds what a saver must look at, and nothing while it is off.
TEST(ModelTree, EntryJournalHoldsAttachedFlaggedRenumberedAndLeftEntries) {
  zsBilingual b;
  zcEntry* kept = b.Add(b.en, L"kept");
  zcEntry* flagged = b.Add(b.en, L"flagged");
  zcEntry* renumbered = b.Add(b.en, L"renumbered");
  zcEntry* gone = b.Add(b.en, L"gone");
  for (zcEntry* e : {kept, flagged, renumbered, gone}) e->ClearEditedFlags();
  EXPECT_EQ(b.doc->GetEntryJournal(), nullptr);
  flagged->SetChanged(true, false);  // before the start: not journaled
  b.doc->StartEntryJournal();
  const zsEntryJournal* j = b.doc->GetEntryJournal();
  ASSERT_NE(j, nullptr);
  EXPECT_TRUE(j->entries.empty());

  flagged->SetChanged(true, false);  // already on: the flag did not turn on
  EXPECT_TRUE(j->entries.empty());
  flagged->ClearEditedFlags();
  flagged->SetNew(true, false);
  // Changes below an entry are the flags' business, not the journal's.
  kept->GetChild(0)->AddChildLast(b.doc->AllocateElementByID(ELEMID_TE));
  const moID oldID = renumbered->GetID();
  renumbered->SetID(b.doc->GetIDAssigner()->AssignID());
  renumbered->SetID(b.doc->GetIDAssigner()->AssignID());
  const moID goneID = gone->GetID();
  b.doc->DeleteTreeFromDoc(gone);
  zcEntry* added = b.Add(b.af, L"added");
  zcEntry* detached = b.NewEntry(L"detached");
  detached->SetChanged(true, false);  // not in the document: nothing to save

  EXPECT_EQ(j->entries, (std::unordered_set<zcEntry*>{flagged, renumbered, added}));
  EXPECT_TRUE(j->leftIDs.count(oldID));
  EXPECT_TRUE(j->leftIDs.count(goneID));
  EXPECT_EQ(j->leftIDs.size(), 3u) << "both IDs the renumbered entry gave up, and the deleted entry's";
  ASSERT_EQ(j->formerIDs.count(renumbered), 1u);
  EXPECT_EQ(j->formerIDs.at(renumbered), oldID) << "the ID it had when the journal started";

  // Detaching takes an entry out; a new start empties the journal; freeing the tree stops it.
  renumbered->RemoveNode();
  EXPECT_FALSE(j->entries.count(renumbered));
  EXPECT_FALSE(j->formerIDs.count(renumbered));
  b.doc->StartEntryJournal();
  EXPECT_TRUE(b.doc->GetEntryJournal()->entries.empty());
  EXPECT_TRUE(b.doc->GetEntryJournal()->leftIDs.empty());
  delete renumbered;
  delete detached;
  b.doc->ClearDeleted();
  b.doc->SetDictionary(nullptr);
  EXPECT_EQ(b.doc->GetEntryJournal(), nullptr);
}

// A child goes after the last child whose rank in the parent's type is not later than its own;
// children without a rank (a type the parent does not list, text) count as not later.
TEST(ModelTree, AddChildOrderedPlacesByRankWhateverTheOrderOfArrival) {
  zsBilingual b;
  zcDTD* dtd = b.doc->GetDTD();
  auto type = [&](const wchar_t* name) {
    return AddElement(b.doc.get(), name, NODE_NODE, (int)dtd->AssignTypeID(), ELEMENTFLAG_PCDATA);
  };
  zcElement* parentType = type(L"P");
  std::map<char, zcElement*> types = {{'A', type(L"A")}, {'B', type(L"B")}, {'C', type(L"C")}, {'U', type(L"U")}};
  for (char c : std::string("ABC")) parentType->AddChildElement(types[c], CHILD_ZEROORMORE, 0);
  const struct {
    const char* arrivals;  // 't' is a text node
    const char* order;
  } cases[] = {
      {"ABC", "ABC"}, {"CBA", "ABC"}, {"ACB", "ABC"}, {"CCAB", "ABCC"}, {"ABAB", "AABB"},
      {"AUCB", "AUBC"}, {"BtA", "BtA"}, {"CtB", "CtB"}, {"tCAB", "tABC"}, {"UCA", "UAC"},
  };
  for (const auto& c : cases) {
    zcNode* parent = b.doc->AllocateElement(parentType);
    std::map<zcNode*, char> label;
    for (const char* a = c.arrivals; *a; ++a) {
      zcNode* child = *a == 't' ? b.doc->AllocateTextNodeWithValue(L"x") : b.doc->AllocateElement(types[*a]);
      label[child] = *a;
      parent->AddChildOrdered(child);
    }
    std::string order;
    for (int i = 0; i < parent->GetNumChildren(); ++i) order += label[parent->GetChild(i)];
    EXPECT_EQ(order, c.order) << "arrivals " << c.arrivals;
    b.doc->DeleteTreeFromMem(parent);
  }
}

TEST(ModelTree, RefusesCyclesAndDoubleParents) {
  zsBilingual b;
  zcEntry* e = b.Add(b.en, L"loop");
  zcNode* sense = e->GetNthChildOfElementType(ELEMID_SENSE, 0);
  int count = b.en->GetNumDescendants();
  sense->AddChildLast(e);         // an ancestor below its descendant
  e->AddChildLast(e);             // itself
  b.af->AddChildLast(sense);      // a node that still has a parent
  sense->MoveNode(sense->GetChild(0));  // under its own child
  EXPECT_EQ(e->GetParent(), b.en);
  EXPECT_EQ(sense->GetParent(), e);
  EXPECT_EQ(b.en->GetNumDescendants(), count);
  EXPECT_EQ(b.af->GetNumChildren(), 0);
}

TEST(ModelTree, DeletingASectionKeepsItsEntriesForTheSaver) {
  zsBilingual b;
  b.Add(b.af, L"boom");
  b.Add(b.af, L"huis");
  zcLanguage* af = b.af;
  b.doc->DeleteTreeFromDoc(af);
  b.doc->DeleteTreeFromMem(af);
  EXPECT_EQ(b.doc->GetNumSections(), 1);
  ASSERT_EQ(b.doc->m_apDeleted.size(), 2u);
  std::set<std::wstring> lemmas;
  for (zcNode* n : b.doc->m_apDeleted) lemmas.insert(static_cast<zcEntry*>(n)->GetLemmaSignL());
  EXPECT_EQ(lemmas, (std::set<std::wstring>{L"boom", L"huis"}));
  b.doc->ClearDeleted();
}

// The deleted list holds each entry once, whichever way it was deleted (alone, again after a
// restore, inside its section) and after a saver took one out: freeing the list frees each
// entry once (the sanitizer builds see a double free) and DeleteTreeFromMem frees only what the
// list does not hold.
TEST(ModelTree, TheDeletedListHoldsEachEntryOnceThroughRestoreForgetAndSectionDeletion) {
  zsBilingual b;
  std::vector<zcEntry*> entries;
  for (const wchar_t* w : {L"boom", L"huis", L"kat", L"maan", L"vis"}) entries.push_back(b.Add(b.af, w));
  zcEntry* lone = b.Add(b.en, L"tree");
  for (zcEntry* e : entries) {
    b.doc->DeleteTreeFromDoc(e);
    b.doc->DeleteTreeFromMem(e);  // held by the list: not freed here
  }
  // Restored and deleted again: still once.
  b.af->InsertEntry(entries[1]);
  b.doc->DeleteTreeFromDoc(entries[1]);
  EXPECT_EQ(b.doc->GetNumDeleted(), 5u);
  for (zcEntry* e : entries) EXPECT_TRUE(b.doc->IsAmongDeleted(e));
  EXPECT_FALSE(b.doc->IsAmongDeleted(lone));

  // A deletion another user saved already: out of the list, then freed by its caller.
  b.doc->ForgetDeleted(entries[2]);
  EXPECT_FALSE(b.doc->IsAmongDeleted(entries[2]));
  EXPECT_EQ(b.doc->GetNumDeleted(), 4u);
  b.doc->DeleteTreeFromMem(entries[2]);
  b.doc->ForgetDeleted(entries[2]);  // not held: nothing happens
  EXPECT_EQ(b.doc->GetNumDeleted(), 4u);

  // A restored entry deleted again with its whole section is not listed twice.
  b.af->InsertEntry(entries[3]);
  zcLanguage* af = b.af;
  b.doc->DeleteTreeFromDoc(af);
  b.doc->DeleteTreeFromMem(af);
  EXPECT_EQ(b.doc->GetNumDeleted(), 4u);
  std::set<zcNode*> listed(b.doc->m_apDeleted.begin(), b.doc->m_apDeleted.end());
  EXPECT_EQ(listed.size(), b.doc->m_apDeleted.size());
  // A list a caller changed directly is still answered right.
  zcNode* dropped = b.doc->m_apDeleted.back();
  b.doc->m_apDeleted.pop_back();
  EXPECT_FALSE(b.doc->IsAmongDeleted(dropped));
  b.doc->m_apDeleted.push_back(dropped);
  b.doc->m_apDeleted.push_back(dropped);
  b.doc->DeleteTreeFromDoc(lone);
  EXPECT_EQ(b.doc->GetNumDeleted(), 5u);
  EXPECT_TRUE(b.doc->IsAmongDeleted(dropped));
  EXPECT_TRUE(b.doc->IsAmongDeleted(lone));
  b.doc->ClearDeleted();
  EXPECT_EQ(b.doc->GetNumDeleted(), 0u);
  EXPECT_FALSE(b.doc->IsAmongDeleted(lone));
}

TEST(ModelTree, DeleteFromDocTriggersEventsAndForgetsTheClipboard) {
  zsBilingual b;
  zcEntry* e = b.Add(b.en, L"gone");
  zcNode* sense = e->GetNthChildOfElementType(ELEMID_SENSE, 0);
  b.doc->CopyNode(sense->GetChild(0));
  int deletes = 0, postRemoves = 0;
  static int* pd;
  static int* pp;
  pd = &deletes;
  pp = &postRemoves;
  Evt_NodeDeleteFromDoc.AddHandler(&deletes, [](zcEvent*, void*, void*, void*) { ++*pd; });
  Evt_NodePostRemove.AddHandler(&deletes, [](zcEvent*, void*, void* parent, void*) { ++*pp; });
  b.doc->DeleteTreeFromDoc(e);
  Evt_NodeDeleteFromDoc.RemoveHandler(&deletes);
  Evt_NodePostRemove.RemoveHandler(&deletes);
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(postRemoves, 1);
  EXPECT_EQ(b.doc->GetClipboard(), nullptr);
  b.doc->ClearDeleted();
}

TEST(ModelReferences, ResolveAndFollowRenamesAndDeletes) {
  zsBilingual b;
  zcEntry* car = b.Add(b.en, L"car", L"motor");
  zcEntry* automobile = b.Add(b.en, L"automobile", L"motor");
  zcEntry* vehicle = b.Add(b.en, L"vehicle", L"voertuig");
  zcEntry* motor = b.Add(b.af, L"motor", L"car");
  zcReferences* fromCar = b.Refer(car, automobile, 1, true);
  zcReferences* fromMotor = b.Refer(motor, automobile, 2);
  b.Refer(automobile, vehicle);

  EXPECT_EQ(fromCar->GetRefEntry(0), automobile);
  EXPECT_EQ(fromCar->GetRefSense(automobile->GetID(), 0), automobile->GetNthChildOfElementType(ELEMID_SENSE, 0));
  std::vector<zcReferences*> referrers;
  LemmaFindReferrers(automobile, referrers);
  EXPECT_EQ(std::set<zcReferences*>(referrers.begin(), referrers.end()), (std::set<zcReferences*>{fromCar, fromMotor}));

  // Rename the target: references still resolve to it, and it moved to its sorted place.
  automobile->SetLemmaSign(L"motorcar");
  std::vector<zcEntry*> affected;
  b.en->OnLemmaSignChanged(automobile, affected);
  EXPECT_EQ(b.Lemmas(b.en), (std::vector<std::wstring>{L"car", L"motorcar", L"vehicle"}));
  EXPECT_EQ(fromCar->GetRefEntry(0), automobile);
  referrers.clear();
  LemmaFindReferrers(automobile, referrers);
  EXPECT_EQ(referrers.size(), 2u);

  // Delete a referrer: the referrer index follows.
  b.doc->DeleteTreeFromDoc(motor);
  referrers.clear();
  LemmaFindReferrers(automobile, referrers);
  EXPECT_EQ(referrers, std::vector<zcReferences*>{fromCar});

  // Delete the target: the reference keeps its ID but resolves to nothing.
  moID target = automobile->GetID();
  b.doc->DeleteTreeFromDoc(automobile);
  EXPECT_EQ(fromCar->GetRefEntry(0), nullptr);
  EXPECT_EQ(fromCar->GetRefEntryID(0), target);
  EXPECT_EQ(fromCar->GetRefSense(target, 0), nullptr);

  // The section's reference cache lists the references nodes still in it.
  b.en->RebuildRefCache(true);
  EXPECT_EQ(b.en->m_apRefCache, std::vector<zcReferences*>{fromCar});
  b.doc->ClearDeleted();
}

TEST(ModelReferences, ListOperations) {
  zsBilingual b;
  zcEntry* a = b.Add(b.en, L"a");
  zcEntry* x = b.Add(b.en, L"x");
  zcEntry* y = b.Add(b.en, L"y");
  zcReferences* r = b.Refer(a, x, 1);
  b.Refer(a, y, 2);
  EXPECT_EQ(r->GetNumRefEntries(), 2);
  EXPECT_EQ(r->MoveU(y->GetID()), 0);
  EXPECT_EQ(r->GetRefEntryID(0), y->GetID());
  EXPECT_EQ(r->MoveU(y->GetID()), -1);
  EXPECT_EQ(r->GetNumRefEntriesOfType(2), 1);
  EXPECT_EQ(r->GetRefEntryOfType(1, 0), x);
  r->AddRefSense(x->GetID(), 777, 3);
  EXPECT_TRUE(r->HasRefSense(x->GetID(), 777));
  EXPECT_EQ(r->GetRefEntryIDFromSenseID(777), x->GetID());
  EXPECT_EQ(r->GetRefTypeBySense(777), 3u);
  r->RemoveRefEntry(x->GetID());
  EXPECT_FALSE(r->HasRefSense(x->GetID(), 777));
  EXPECT_EQ(r->GetNumRefEntries(), 1);
}

struct HomonymStep {
  const wchar_t* action;  // "add" or "rename"
  const wchar_t* lemma;
  const wchar_t* newLemma;
  std::vector<std::wstring> expected;
};

TEST(ModelHomonyms, NumbersFollowInsertionsAndLemmaChanges) {
  const HomonymStep steps[] = {
      {L"add", L"bank", nullptr, {L"bank"}},
      {L"add", L"bank", nullptr, {L"bank#1", L"bank#2"}},
      {L"add", L"bark", nullptr, {L"bank#1", L"bank#2", L"bark"}},
      {L"add", L"bank", nullptr, {L"bank#1", L"bank#2", L"bank#3", L"bark"}},
      {L"rename", L"bank", L"bark", {L"bank#1", L"bank#2", L"bark#1", L"bark#2"}},
      {L"rename", L"bank", L"apple", {L"apple", L"bank", L"bark#1", L"bark#2"}},
      {L"rename", L"bark", L"bank", {L"apple", L"bank#1", L"bank#2", L"bark"}},
  };
  zsBilingual b;
  for (const HomonymStep& s : steps) {
    if (std::wstring(s.action) == L"add") b.Add(b.en, s.lemma);
    else {
      zcEntry* e = b.en->FindEntries(s.lemma).front();
      e->SetLemmaSign(s.newLemma);
      std::vector<zcEntry*> affected;
      b.en->OnLemmaSignChanged(e, affected);
      EXPECT_EQ(affected.front(), e);
    }
    EXPECT_EQ(b.Lemmas(b.en), s.expected) << s.action << " " << s.lemma;
  }
}

TEST(ModelSection, LookupsByLemmaAndID) {
  zsBilingual b;
  for (const wchar_t* l : {L"pear", L"apple", L"fig", L"apple", L"kiwi"}) b.Add(b.en, l);
  EXPECT_EQ(b.en->FindEntries(L"apple").size(), 2u);
  EXPECT_TRUE(b.en->EntryExists(L"kiwi"));
  EXPECT_FALSE(b.en->EntryExists(L"Kiwi"));
  EXPECT_FALSE(b.en->EntryExists(L"plum"));
  zcEntry* fig = b.en->FindEntries(L"fig")[0];
  EXPECT_EQ(b.en->FindEntryByID(fig->GetID()), fig);
  EXPECT_EQ(b.af->FindEntryByID(fig->GetID()), nullptr);
  std::vector<zcEntry*> inexact;
  b.en->FindEntriesInexact(L" AP", inexact);
  EXPECT_EQ(inexact.size(), 2u);
  // An unsorted append (as loaders do) still finds, and a re-sort restores the order.
  b.en->AddChildLast(b.NewEntry(L"banana"));
  EXPECT_FALSE(b.en->IsSorted());
  EXPECT_TRUE(b.en->EntryExists(L"banana"));
  b.en->ResortEntries(true, false, true);
  EXPECT_TRUE(b.en->IsSorted());
  EXPECT_EQ(b.Lemmas(b.en), (std::vector<std::wstring>{L"apple#1", L"apple#2", L"banana", L"fig", L"kiwi", L"pear"}));
}

TEST(ModelEntry, EditFlagsAndNumberAttributes) {
  zsBilingual b;
  zcEntry* e = b.Add(b.en, L"flag");
  EXPECT_FALSE(e->HasChanged());
  e->SetChanged(true, false);
  e->SetNew(true, false);
  EXPECT_TRUE(e->HasChanged());
  EXPECT_TRUE(e->IsNew());
  e->ClearEditedFlags();
  EXPECT_FALSE(e->HasChanged() || e->IsNew());
  e->SetIncomplete(true);
  EXPECT_TRUE(e->IsIncomplete());
  EXPECT_EQ(e->GetAttributeIByID(ATTRID_ENTRY_INCOMPLETE), 1);
  EXPECT_TRUE(e->HasHomNumAttribute());
}

TEST(ModelDocument, DirtyFlagBlocksAndSpecialTypes) {
  zsBilingual b;
  static int changes;
  changes = 0;
  Evt_DirtyStateChanged.AddHandler(&changes, [](zcEvent*, void*, void*, void*) { ++changes; });
  b.doc->SetDirty();
  b.doc->SetDirty();
  b.doc->ClearDirty();
  Evt_DirtyStateChanged.RemoveHandler(&changes);
  EXPECT_EQ(changes, 2);

  zGUID g{};
  g.Data1 = 7;
  b.doc->SetBlock(g, 0, L"Ruler tool", "abc", 3);
  b.doc->SetBlock(g, 1, L"Corpus tool", "x", 1);
  b.doc->SetBlock(g, 0, L"Ruler tool", "defg", 4);  // replaces
  EXPECT_EQ(b.doc->GetNumBlocks(), 2u);
  const zcBlock* blk = b.doc->GetBlockByID(g, 0);
  ASSERT_NE(blk, nullptr);
  EXPECT_EQ(blk->GetSize(), 4u);
  EXPECT_EQ(std::string((const char*)blk->GetData(), 4), "defg");
  EXPECT_EQ(b.doc->GetBlockByID(g, 5), nullptr);

  EXPECT_EQ(b.doc->FindSpecial(SPECIAL_SENSE, false), nullptr);
  b.doc->FindSpecial(SPECIAL_TE, true);
  b.doc->FindSpecial(SPECIAL_REFTARGET, true);
  b.doc->FindSpecial(SPECIAL_FREQ, true);
  ASSERT_EQ(b.doc->m_aSpecial.size(), 3u);
  EXPECT_EQ(b.doc->m_aSpecial[0].eID, SPECIAL_TE);
  EXPECT_EQ(b.doc->m_aSpecial[2].eID, SPECIAL_REFTARGET);
}

}  // namespace

namespace {
// A filter that passes entries whose lemma sign starts with a letter.
class zcStartsWith : public zcFilter {
public:
  explicit zcStartsWith(wchar_t c) : m_c(c) {}
  const zGUID& GetGUID() const override {
    static const zGUID g{};
    return g;
  }
  bool Pass(zcNode* node, std::vector<zsHighlight>*) override {
    zcEntry* e = zGetNodeEntry(node);
    return e && e->GetLemmaSignL().rfind(std::wstring(1, m_c), 0) == 0;
  }
  std::wstring GetFilterString() override { return std::wstring(L"[") + m_c + L"]"; }

private:
  wchar_t m_c;
};

TEST(ModelDocument, SectionFiltersAreKeptPerSectionAndNotOwned) {
  zsBilingual b;
  zcEntry* apple = b.Add(b.en, L"apple");
  zcEntry* pear = b.Add(b.en, L"pear");
  zcStartsWith onlyA(L'a');
  zcStartsWith* combined = new zcStartsWith(L'p');
  combined->m_apFilters.push_back(new zcStartsWith(L'x'));  // owned by the combining filter
  b.doc->SetFilter(1, &onlyA);
  EXPECT_EQ(b.doc->GetCurrentFilter(0), nullptr);
  EXPECT_EQ(b.doc->GetCurrentFilter(1), &onlyA);
  EXPECT_EQ(b.doc->GetCurrentFilter(7), nullptr);
  EXPECT_TRUE(b.doc->GetCurrentFilter(1)->Pass(apple->GetChild(0)));
  EXPECT_FALSE(b.doc->GetCurrentFilter(1)->Pass(pear));
  b.doc->SetFilter(1, nullptr);
  EXPECT_EQ(b.doc->GetCurrentFilter(1), nullptr);
  delete combined;
}
}  // namespace

namespace {
TEST(ModelRows, SortedEntryValue) {
  zsBilingual b;
  zcEntry* e = b.Add(b.en, L"row", L"ry");
  zcSortedEntry plain(e), withValue(e, L"-"), none;
  std::wstring v;
  EXPECT_TRUE(plain.GetVal(v));
  EXPECT_EQ(v, L"row");
  EXPECT_TRUE(withValue.GetVal(v));
  EXPECT_EQ(v, L"-");
  EXPECT_FALSE(none.GetVal(v));
  zcAttribute* lemma = e->GetElement()->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
  plain.SetValAttr(e, lemma);
  EXPECT_EQ(plain.idValNode, e->GetID());
  EXPECT_EQ(plain.GetValAttr(), lemma);
}
}  // namespace

namespace {
// Refuses every entry whose lemma sign is "locked".
class zcLockedController : public zcCheckoutController {
public:
  bool RequestModify(zcNode* node, zeChangedStatus& status, bool, void*, void*) override {
    zcEntry* e = zGetNodeEntry(node);
    return !(e && e->GetLemmaSignL() == L"locked");
  }
};

TEST(ModelDocument, ModifyGateAsksTheCheckoutController) {
  zsBilingual b;
  zcEntry* free = b.Add(b.en, L"free");
  zcEntry* locked = b.Add(b.en, L"locked");
  EXPECT_TRUE(b.doc->RequestModify3(locked, false, nullptr));  // no controller: go ahead
  zcLockedController ctrl;
  g_CheckoutControllers.Set(b.doc.get(), &ctrl);
  EXPECT_TRUE(b.doc->RequestModify3(free, false, nullptr));
  EXPECT_FALSE(b.doc->RequestModify3(locked, false, nullptr));
  g_CheckoutControllers.Remove(b.doc.get());
}
}  // namespace

// The duplicate skip of a clone compares with the options the caller gives, not the defaults.
TEST(ModelClone, TheDuplicateSkipComparesWithTheGivenOptions) {
  struct Case {
    const char* what;
    bool compareNodeIDs;
    int senses;
  };
  const Case cases[] = {
      {"default options: equal content is a duplicate", false, 1},
      {"node IDs compared: a sense of another ID is new", true, 2},
  };
  for (const Case& c : cases) {
    zsBilingual b;
    zcEntry* mine = b.Add(b.en, L"house", L"huis");
    zcEntry* theirs = b.Add(b.en, L"house", L"huis");
    zsCompareContext options;
    options.bCompareNodeIDs = c.compareNodeIDs;
    zcCloneContext ctx;
    ctx.pTargetDoc = ctx.pSourceDoc = b.doc.get();
    ctx.bSkipDuplicates = true;
    if (c.compareNodeIDs) ctx.pDuplicateCompare = &options;
    mine->CloneTree(theirs, ctx);
    EXPECT_EQ(mine->GetNumChildrenOfElementType(ELEMID_SENSE), c.senses) << c.what;
  }
}

// The referrer index, once made, follows each change of a references node, a references node
// joining or leaving the document and a whole entry going: at every step it answers what a walk
// of the whole document finds.
TEST(ModelReferences, TheReferrerIndexFollowsEveryChangeAsAWholeWalkWouldFindIt) {
  zsBilingual b;
  std::vector<zcEntry*> entries;
  for (const wchar_t* word : {L"ash", L"beech", L"cedar", L"elm", L"fir"})
    entries.push_back(b.Add(b.en, word, L"boom"));
  const auto truth = [&](moID id) {
    std::set<zcReferences*> out;
    std::vector<zcNode*> all;
    b.doc->GetDocumentRoot()->FindDescendantsOfClassKind(NODE_REFERENCES, all);
    for (zcNode* n : all) {
      auto* r = static_cast<zcReferences*>(n);
      for (int i = 0; i < r->GetNumRefEntries(); ++i) {
        const moID e = r->GetRefEntryID(i);
        bool names = e == id;
        for (int k = 0; k < r->GetNumRefSenses(e); ++k) names = names || r->GetRefSenseID(e, k) == id;
        if (names) out.insert(r);
      }
    }
    return out;
  };
  const auto check = [&](const char* step) {
    std::vector<zcNode*> nodes;
    for (zcEntry* e : entries) {
      nodes.push_back(e);
      e->FindDescendantsOfElementType(ELEMID_SENSE, nodes);
    }
    for (zcNode* n : nodes) {
      std::vector<zcReferences*> found;
      b.doc->GetReferrers(n->GetID(), found);
      EXPECT_EQ(std::set<zcReferences*>(found.begin(), found.end()), truth(n->GetID())) << step;
      EXPECT_EQ(std::set<zcReferences*>(found.begin(), found.end()).size(), found.size()) << step << ": listed once";
    }
  };
  zcReferences* fromAsh = b.Refer(entries[0], entries[1], 1, true);
  zcReferences* fromCedar = b.Refer(entries[2], entries[1]);
  check("made");
  fromAsh->AddRefEntry(entries[3], 1);
  check("a target added");
  fromCedar->RemoveRefEntry(entries[1]->GetID());
  fromCedar->AddRefSense(entries[4]->GetID(), entries[4]->GetNthChildOfElementType(ELEMID_SENSE, 0)->GetID(), 1);
  check("a target replaced by a sense");
  zcReferences* fromElm = b.Refer(entries[3], entries[1]);
  check("a references node joined");
  b.doc->DeleteTreeFromDoc(fromElm);
  b.doc->DeleteTreeFromMem(fromElm);
  check("a references node left");
  b.doc->DeleteTreeFromDoc(entries[0]);
  b.doc->DeleteTreeFromMem(entries[0]);
  entries.erase(entries.begin());
  check("an entry holding references went");
  fromCedar->RemoveAll();
  check("every target removed");
  b.doc->ClearDeleted();
}
