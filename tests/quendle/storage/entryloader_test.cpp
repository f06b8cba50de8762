// Entries decoded on worker threads come back in the order they were added, with their IDs, and
// attach to the document as a plain read would.
#include "quendle/storage/entryloader.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <string>
#include <vector>

#include "quendle/model/clone.h"
#include "quendle/model/numbering.h"
#include "quendle/storage/nodestream.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"
#include "tests/quendle/xml/xml_fixture.h"

namespace {

// The fixture dictionary with n more entries per section, each with a note holding text values.
struct BigDoc : zsXMLDoc {
  explicit BigDoc(int n) {
    for (int i = 0; i < n; ++i)
      for (zcLanguage* l : {en, fr}) {
        std::wstring w = (l == en ? L"word" : L"mot") + std::to_wstring(i);
        zcEntry* e = Entry(l, w.c_str(), (L"t\u00E9 " + w + L" \U0001F600").c_str());
        zcNode* note = NewNote();
        note->SetAttributeS(this->note->FindAttributeByName(L"Text"), (L"note " + w).c_str());
        note->AddChildLast(doc->AllocateTextNodeWithValue(L"text of " + w));
        e->GetChild(0)->AddChildLast(note);
        zFixAutoNumbering(e);  // reading numbers nodes, so the originals are numbered too
      }
  }
  // Entry records in section order, each section's entries in order.
  std::vector<std::string> Records(std::vector<zcEntry*>* entries = nullptr) {
    std::vector<std::string> out;
    zcNodeStreamCodec codec(doc.get());
    for (zcLanguage* l : {en, fr})
      for (int i = 0; i < l->GetNumEntries(); ++i) {
        zcMemoryOutStream s;
        EXPECT_TRUE(codec.WriteNode(s, l->GetEntry(i), true));
        out.push_back(s.TakeData());
        if (entries) entries->push_back(l->GetEntry(i));
      }
    return out;
  }
};

// The IDs of every element node of a tree, in ascending order.
std::vector<uint32_t> ElementIDs(zcNode* root) {
  std::vector<uint32_t> ids;
  std::vector<zcNode*> stack{root};
  while (!stack.empty()) {
    zcNode* n = stack.back();
    stack.pop_back();
    if (n->GetElement()) ids.push_back(n->GetID());
    stack.insert(stack.end(), n->GetChildren().begin(), n->GetChildren().end());
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::vector<uint32_t> Sorted(const uint32_t* ids, size_t n) {
  std::vector<uint32_t> v(ids, ids + n);
  std::sort(v.begin(), v.end());
  return v;
}

bool SameTree(zcNode* a, zcNode* b) {
  zsCompareContext ctx;
  ctx.bStrictAttributeTypes = true;
  ctx.bCompareNodeIDs = true;
  ctx.bCompareElementIDs = true;
  return a->CompareTree(b, ctx);
}

TEST(EntryLoader, DecodesInParallelAndHandsBackInOrderWithTheirIDs) {
  BigDoc source(300);
  std::vector<zcEntry*> originals;
  std::vector<std::string> records = source.Records(&originals);
  for (int threads : {0, 1, 4}) {
    SCOPED_TRACE(threads);
    // The same structure without entries: their IDs are free there.
    BigDoc target(300);
    target.en->DeleteAllChildren();
    target.fr->DeleteAllChildren();
    zcNodeStreamCodec codec(target.doc.get());
    zcEntryLoader loader(target.doc.get(), threads, 7);
    size_t next = 0, taken = 0;
    zcEntryLoader::SResult r;
    // Adding and taking interleave as a loader reading rows does.
    while (taken < records.size()) {
      while (next < records.size() && loader.GetNumPending() < 40) {
        loader.Add((int64_t)next, records[next].data(), records[next].size());
        ++next;
      }
      ASSERT_TRUE(loader.Next(r));
      ASSERT_EQ(r.nKey, (int64_t)taken);
      ASSERT_NE(r.pEntry, nullptr) << zToUTF8(r.sError);
      EXPECT_EQ(r.pEntry->GetID(), originals[taken]->GetID());
      EXPECT_EQ(r.pEntry->GetParent(), nullptr);
      ASSERT_NE(r.pIDs, nullptr);
      EXPECT_EQ(Sorted(r.pIDs, r.nIDs), ElementIDs(r.pEntry));
      // Half attach with the IDs from the decoding, half by walking their nodes.
      zcNode* attached = taken % 2 ? codec.AttachEntry(r.pEntry, r.nSection, r.pIDs, r.nIDs)
                                   : codec.AttachEntry(r.pEntry, r.nSection);
      ASSERT_EQ(attached, r.pEntry) << zToUTF8(codec.GetLastError());
      ++taken;
    }
    EXPECT_FALSE(loader.Next(r));
    ASSERT_EQ(target.en->GetNumEntries(), source.en->GetNumEntries());
    ASSERT_EQ(target.fr->GetNumEntries(), source.fr->GetNumEntries());
    for (zcLanguage* l : {source.en, source.fr})
      for (int i = 0; i < l->GetNumEntries(); ++i) {
        zcLanguage* t = l == source.en ? target.en : target.fr;
        ASSERT_TRUE(SameTree(l->GetEntry(i), t->GetEntry(i))) << i;
      }
    // Nested nodes are registered once attached.
    zcNode* note = originals.back()->GetChild(0)->GetChild(1);
    ASSERT_NE(target.doc->FindNodeByID(note->GetID()), nullptr);
    EXPECT_EQ(target.doc->FindNodeByID(note->GetID())->GetParent()->GetParent()->GetID(), originals.back()->GetID());
  }
}

TEST(EntryLoader, RefusedRecordsComeBackInTheirPlace) {
  BigDoc source(3);
  std::vector<zcEntry*> originals;
  std::vector<std::string> records = source.Records(&originals);
  ASSERT_GE(records.size(), 4u);
  BigDoc target(3);
  // The first entry stays in the target, so its IDs are taken; the others are removed.
  zcEntry* kept = target.en->GetEntry(0);
  ASSERT_EQ(kept->GetID(), originals[0]->GetID());
  while (target.en->GetNumEntries() > 1) {
    zcNode* e = target.en->GetEntry(1);
    target.en->RemoveChild(e);
    zDeleteTree(e);
  }
  target.fr->DeleteAllChildren();
  std::string truncated = records[2].substr(0, records[2].size() / 2);
  zcNodeStreamCodec codec(target.doc.get());
  zcEntryLoader loader(target.doc.get(), 2, 1);
  loader.Add(10, records[0].data(), records[0].size());
  loader.Add(11, records[1].data(), records[1].size());
  loader.Add(12, truncated.data(), truncated.size());
  loader.Add(13, records[3].data(), records[3].size());
  zcEntryLoader::SResult r;
  ASSERT_TRUE(loader.Next(r));
  EXPECT_EQ(r.nKey, 10);
  ASSERT_NE(r.pEntry, nullptr);  // decoding does not look at the document
  EXPECT_EQ(codec.AttachEntry(r.pEntry, r.nSection), nullptr);
  EXPECT_NE(codec.GetLastError().find(L"already used"), std::wstring::npos) << zToUTF8(codec.GetLastError());
  EXPECT_EQ(target.en->GetNumEntries(), 1);
  EXPECT_EQ(target.doc->FindNodeByID(kept->GetID()), kept);
  ASSERT_TRUE(loader.Next(r));
  EXPECT_EQ(r.nKey, 11);
  ASSERT_NE(r.pEntry, nullptr);
  EXPECT_NE(codec.AttachEntry(r.pEntry, r.nSection), nullptr);
  ASSERT_TRUE(loader.Next(r));
  EXPECT_EQ(r.nKey, 12);
  EXPECT_EQ(r.pEntry, nullptr);
  EXPECT_FALSE(r.sError.empty());
  ASSERT_TRUE(loader.Next(r));
  EXPECT_EQ(r.nKey, 13);
  ASSERT_NE(r.pEntry, nullptr);
  EXPECT_NE(codec.AttachEntry(r.pEntry, r.nSection), nullptr);
  EXPECT_FALSE(loader.Next(r));
  EXPECT_EQ(target.en->GetNumEntries() + target.fr->GetNumEntries(), 3);
}

// An entry of many nodes (the codec tracks their IDs in a set beyond a few): the IDs from its
// decoding name every element node, and one nested node whose ID the document already uses refuses
// the entry whether the IDs or the nodes are checked.
TEST(EntryLoader, TheIDsOfADecodedEntryNameEveryElementNodeAndRefuseItAsItsNodesWould) {
  BigDoc source(2);
  zcEntry* big = source.en->GetEntry(0);
  for (int i = 0; i < 100; ++i) {
    zcNode* note = source.NewNote();
    note->AddChildLast(source.doc->AllocateTextNodeWithValue(L"n" + std::to_wstring(i)));
    big->GetChild(0)->AddChildLast(note);
  }
  zFixAutoNumbering(big);
  zcMemoryOutStream out;
  ASSERT_TRUE(zcNodeStreamCodec(source.doc.get()).WriteNode(out, big, true));
  const std::string record = out.TakeData();
  for (bool withIDs : {true, false}) {
    SCOPED_TRACE(withIDs);
    BigDoc target(2);
    // The entry is gone from the target but one of its notes stays, moved to another entry.
    zcEntry* old = target.en->GetEntry(0);
    ASSERT_EQ(old->GetID(), big->GetID());
    zcEntry* other = target.en->GetEntry(1);
    zcNode* note = source.NewNote();
    other->GetChild(0)->AddChildLast(note);
    const uint32_t taken = big->GetChild(0)->GetChild(50)->GetID();
    target.en->RemoveChild(old);
    zDeleteTree(old);
    note->SetID(taken);
    ASSERT_EQ(target.doc->FindNodeByID(taken), note);
    zcNodeStreamCodec codec(target.doc.get());
    zcMemoryViewInStream in(record.data(), record.size());
    int32_t section = -1;
    zcNode* entry = codec.DecodeEntry(in, section);
    ASSERT_NE(entry, nullptr) << zToUTF8(codec.GetLastError());
    const std::vector<uint32_t> ids = codec.GetRecordIDs();
    EXPECT_EQ(Sorted(ids.data(), ids.size()), ElementIDs(entry));
    EXPECT_GT(ids.size(), 100u);
    zcNode* attached = withIDs ? codec.AttachEntry(entry, section, ids.data(), ids.size()) : codec.AttachEntry(entry, section);
    EXPECT_EQ(attached, nullptr);
    EXPECT_NE(codec.GetLastError().find(std::to_wstring(taken)), std::wstring::npos) << zToUTF8(codec.GetLastError());
    EXPECT_EQ(target.en->GetNumEntries(), 1);
    EXPECT_EQ(target.doc->FindNodeByID(taken), note);
  }
}

TEST(EntryLoader, EntriesNotTakenAreFreedAndAnUnknownSectionIsRefused) {
  BigDoc source(40);
  std::vector<std::string> records = source.Records();
  BigDoc target(40);
  target.en->DeleteAllChildren();
  target.fr->DeleteAllChildren();
  {
    zcEntryLoader loader(target.doc.get(), 3, 4);
    for (size_t i = 0; i < records.size(); ++i) loader.Add((int64_t)i, records[i].data(), records[i].size());
    zcEntryLoader::SResult r;
    ASSERT_TRUE(loader.Next(r));
    // A section index the dictionary lacks: refused and freed by AttachEntry.
    zcNodeStreamCodec codec(target.doc.get());
    EXPECT_EQ(codec.AttachEntry(r.pEntry, 9), nullptr);
    EXPECT_NE(codec.GetLastError().find(L"section 9"), std::wstring::npos);
  }  // the rest are freed here (the sanitizer build checks for leaks)
  EXPECT_EQ(target.en->GetNumEntries(), 0);
}

}  // namespace

// A process confined to some cores (taskset, a container's CPU limit) decodes on those, not on as
// many threads as the machine has cores.
TEST(EntryLoaderThreads, FollowTheCoresTheProcessMayRunOn) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  std::vector<int> allowed;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &before)) allowed.push_back(c);
  const struct Case {
    size_t cores;
    int threads;
  } cases[] = {{1, 0}, {2, 1}, {3, 2}};
  for (const Case& c : cases) {
    if (c.cores > allowed.size()) continue;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (size_t i = 0; i < c.cores; ++i) CPU_SET(allowed[i], &set);
    ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
    EXPECT_EQ(zcEntryLoader::DefaultThreads(), c.threads) << c.cores << " cores";
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  }
}
