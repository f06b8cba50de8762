// The native dictionary file: round trips, saving only what changed, atomic replacement, locking
// and refusing foreign, newer and damaged files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "quendle/io/exportoptions.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/clone.h"
#include "quendle/model/numbering.h"
#include "quendle/model/user.h"
#include "quendle/runtime/interface.h"
#include "quendle/runtime/progress.h"
#include "quendle/runtime/properties.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/quendle/xml/xml_fixture.h"

namespace {

std::string TempPath(const std::string& name) {
  std::string p = testing::TempDir() + "zdstorage-" + std::to_string(getpid()) + "-" + name;
  std::remove(p.c_str());
  return p;
}

std::string Errors(zcIO& io) {
  std::string s;
  for (int i = 0; i < io.GetNumLoadErrors(); ++i) s += zToUTF8(io.GetLoadError(i)) + "\n";
  for (int i = 0; i < io.GetNumSaveErrors(); ++i) s += zToUTF8(io.GetSaveError(i).first) + "\n";
  return s;
}

// Opens and loads a file into a new document; null (with the driver's messages) on failure.
struct Loaded {
  std::unique_ptr<zcDocument> doc{new zcDocument};
  std::unique_ptr<zcZedraFile> io{new zcZedraFile};
  int rc = -1;
  std::string errors;
};

std::unique_ptr<Loaded> Open(const std::string& path) {
  auto l = std::make_unique<Loaded>();
  l->io->AttachDoc(l->doc.get());
  if (l->io->OpenDatasource(zFromUTF8(path)) < 0) {
    l->errors = Errors(*l->io);
    return l;
  }
  int progress = 0;
  std::wstring status;
  l->rc = l->io->LoadDictionary(progress, status);
  l->errors = Errors(*l->io);
  return l;
}

bool SaveAsFile(zcDocument* doc, const std::string& path, std::string* errors = nullptr) {
  zcZedraFile io;
  io.SetDoc(doc);
  int rc = io.SaveAs(zFromUTF8(path));
  if (errors) *errors = Errors(io);
  return rc >= 0;
}

std::string FullXML(zcDocument* doc) {
  zsNativeXMLWriteOptions o;
  o.bUsersAndSorting = true;
  std::string xml;
  zWriteNativeXML(doc, xml, o);
  return xml;
}

// The first line where two texts differ, both versions; empty when they are equal.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (i == a.size() && i == b.size()) return "";
  size_t start = a.rfind('\n', i);
  start = start == std::string::npos ? 0 : start + 1;
  return "first: " + a.substr(start, std::min<size_t>(a.find('\n', i) - start, 400)) +
         "\nsecond: " + b.substr(start, std::min<size_t>(b.find('\n', i) - start, 400));
}

void ExpectSameDocument(zcDocument* a, zcDocument* b) {
  EXPECT_EQ(FirstDifference(FullXML(a), FullXML(b)), "");
  zsCompareContext ctx;
  ctx.bStrictAttributeTypes = true;
  ctx.bCompareNodeIDs = true;
  ctx.bCompareElementIDs = true;
  ASSERT_TRUE(b->GetDictionary());
  EXPECT_TRUE(a->GetDictionary()->CompareTree(b->GetDictionary(), ctx));
  zcDictionary* da = a->GetDictionary();
  zcDictionary* db = b->GetDictionary();
  ASSERT_EQ(da->GetNumLanguages(), db->GetNumLanguages());
  for (int s = 0; s < da->GetNumLanguages(); ++s) {
    zcLanguage* x = da->GetLanguage(s);
    zcLanguage* y = db->GetLanguage(s);
    EXPECT_EQ(x->m_aTEDesc, y->m_aTEDesc);
    EXPECT_EQ(x->m_aSenseDesc, y->m_aSenseDesc);
    EXPECT_EQ(x->m_FreqDesc, y->m_FreqDesc);
    EXPECT_EQ(x->m_aNotesDesc, y->m_aNotesDesc);
    EXPECT_EQ(a->GetSortMethodIndex(x->GetSectionSortMethod()), b->GetSortMethodIndex(y->GetSectionSortMethod()));
    ASSERT_EQ(x->GetNumEntries(), y->GetNumEntries());
    for (int i = 0; i < x->GetNumEntries(); ++i) {
      zsCompareContext c2 = ctx;
      EXPECT_TRUE(x->GetEntry(i)->CompareTree(y->GetEntry(i), c2)) << zToUTF8(x->GetEntry(i)->GenerateXML());
    }
  }
  ASSERT_EQ(a->GetNumBlocks(), b->GetNumBlocks());
  for (unsigned i = 0; i < a->GetNumBlocks(); ++i) {
    const zcBlock* x = a->GetBlock(i);
    const zcBlock* y = b->GetBlockByID(x->GetID(), x->GetBlockNum());
    ASSERT_TRUE(y);
    EXPECT_EQ(x->GetName(), y->GetName());
    ASSERT_EQ(x->GetSize(), y->GetSize());
    if (x->GetSize()) EXPECT_EQ(0, memcmp(x->GetData(), y->GetData(), x->GetSize()));
  }
  EXPECT_EQ(a->GetCurrentStyleSet(), b->GetCurrentStyleSet());
}

struct Case {
  const char* name;
  std::function<void(zsXMLDoc&)> build;
};

const Case kCases[] = {
    {"structure only", [](zsXMLDoc&) {}},
    {"every node kind, data type, reference, block, property and numbering",
     [](zsXMLDoc& d) {
       zcEntry* a = d.Entry(d.en, L"bank", L"rive & <bord>");
       zcEntry* b = d.Entry(d.en, L"bank", L"banque");
       a->SetHomNum(1);
       b->SetHomNum(2);
       b->SetIncomplete(true);
       zcEntry* f = d.Entry(d.fr, L"\u00E9t\u00E9 \U0001F600", L"summer");
       zcNode* n = d.NewNote();
       zcElement* el = d.note;
       zcAttrList* usage = el->FindAttributeByName(L"Labels")->GetList();
       n->SetAttributeS(el->FindAttributeByName(L"Text"), L"a \"quoted\" <text>\n\ttab");
       n->SetAttributeI(el->FindAttributeByName(L"Count"), -42);
       n->SetAttributeListID(el->FindAttributeByName(L"Kind"),
                             (unsigned)el->FindAttributeByName(L"Kind")->GetList()->GetItemID(2));
       n->AddAttributeListID(el->FindAttributeByName(L"Labels"), (unsigned)usage->GetItemID(3));
       n->AddAttributeListID(el->FindAttributeByName(L"Labels"), (unsigned)usage->GetItemID(0));
       n->AddAttributeListID(el->FindAttributeByName(L"Sorted"), (unsigned)usage->GetItemID(1));
       n->SetAttributeS(el->FindAttributeByName(L"Script"), L"return a < b");
       n->SetAttributeS(el->FindAttributeByName(L"Arabic"), L"\u0643\u062A\u0627\u0628");
       n->AddChildLast(d.doc->AllocateTextNodeWithValue(L"before "));
       zcCDATA* c = d.doc->AllocateCDataNode();
       c->SetText(std::wstring(L"<raw> ]]> &"));
       n->AddChildLast(c);
       n->AddChildLast(d.doc->AllocateErrorNode());
       a->GetChild(0)->AddChildLast(n);
       a->GetChild(0)->AddChildLast(d.NewNote());
       zcNode* sub = d.New(ELEMID_SUBENTRY);
       sub->SetAttributeSByID(ATTRID_ENTRY_LEMMASIGN, L"bank up");
       sub->AddChildLast(d.New(ELEMID_SENSE));
       a->AddChildLast(sub);
       auto* r = static_cast<zcReferences*>(d.New(ELEMID_REFERENCES));
       a->AddChildLast(r);
       r->AddRefEntry(f->GetID(), 1);
       r->AddRefSense(b->GetID(), b->GetChild(0)->GetID(), 2);
       zFixAutoNumbering(d.dict);
       const char data[] = "\x00\x01\xFFmask";
       d.doc->SetBlock(zStringToGUID(std::wstring_view(L"{AAAAAAAA-0000-1111-2222-333333333333}")), 3, L"masks", data,
                       sizeof data);
       d.doc->GetProperties()->SetString(L"Exporters/HTML", L"Title", L"A \"title\" & <more>\nline");
       d.doc->GetProperties()->SetInt(L"General", L"Count", 12);
       d.doc->GetUserManager()->SetEnabled(true);
       d.doc->GetUserManager()->AddUserLoad(7, L"editor", "$pbkdf2-sha256$1000$00112233445566778899AABBCCDDEEFF$0011", L"Ed Itor", L"edits");
       d.fr->SetSortMethod(d.doc->GetSortMethod(0));
       d.doc->SetCurrentStyleSet(1);
     }},
    // Entry records are written against the structure's attribute types: renamed, moved and
    // deleted types must come back as they were for the entries to be read.
    {"attribute types of the starting structure renamed, moved and deleted", zRenameMoveAndDeleteStartAttributes},
};

class FileRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(FileRoundTrip, SaveAsOpenLoadGivesTheSameDocument) {
  zsXMLDoc d;
  GetParam().build(d);
  std::string path = TempPath("roundtrip.zddict");
  std::string err;
  ASSERT_TRUE(SaveAsFile(d.doc.get(), path, &err)) << err;
  auto back = Open(path);
  ASSERT_EQ(back->rc, 0) << back->errors;
  EXPECT_EQ(back->errors, "");
  ExpectSameDocument(d.doc.get(), back->doc.get());
  zcProperties* pa = d.doc->GetProperties();
  zcProperties* pb = back->doc->GetProperties();
  ASSERT_EQ(pa->GetNumProperties(), pb->GetNumProperties());
  for (unsigned i = 0; i < pa->GetNumProperties(); ++i) {
    EXPECT_EQ(pa->GetProperty(i).GetPath(), pb->GetProperty(i).GetPath());
    EXPECT_EQ(pa->GetProperty(i).GetName(), pb->GetProperty(i).GetName());
    EXPECT_EQ(pa->GetProperty(i).GetValue(), pb->GetProperty(i).GetValue());
    EXPECT_EQ(pa->GetProperty(i).GetType(), pb->GetProperty(i).GetType());
  }
  EXPECT_FALSE(back->doc->IsDirty());
  // Saving again without a change writes nothing.
  std::vector<zcEntry*> none;
  ASSERT_EQ(back->io->Save(none), 0) << Errors(*back->io);
  EXPECT_EQ(back->io->GetLastSaveRowCount(), 0);
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Documents, FileRoundTrip, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n;
  for (const char* p = info.param.name; *p; ++p) n += isalnum((unsigned char)*p) ? *p : '_';
  return n;
});

// A document of n simple entries in one section, built without sorting on every insert.
std::unique_ptr<zsXMLDoc> ManyEntries(int n, const wchar_t* te = L"g0") {
  auto d = std::make_unique<zsXMLDoc>();
  for (int i = 0; i < n; ++i) {
    auto* e = static_cast<zcEntry*>(d->New(ELEMID_ENTRY));
    e->SetLemmaSign((L"w" + std::to_wstring(i)).c_str());
    zcNode* sense = d->New(ELEMID_SENSE);
    zcNode* t = d->New(ELEMID_TE);
    t->AddChildLast(d->doc->AllocateTextNodeWithValue(te));
    sense->AddChildLast(t);
    e->AddChildLast(sense);
    d->en->AddChildLast(e);
  }
  d->en->ResortEntries(false, false, false);
  return d;
}

std::wstring TEText(zcEntry* e) {
  return static_cast<zcText*>(e->GetChild(0)->GetChild(0)->GetChild(0))->GetText();
}

void SetTEText(zcEntry* e, const std::wstring& t) {
  static_cast<zcText*>(e->GetChild(0)->GetChild(0)->GetChild(0))->SetText(t);
}

TEST(ZedraFile, SavingOneChangedEntryOfAHundredThousandRewritesOnlyThatEntry) {
  std::string path = TempPath("large.zddict");
  {
    auto d = ManyEntries(100000);
    ASSERT_TRUE(SaveAsFile(d->doc.get(), path));
  }
  auto l = Open(path);
  ASSERT_EQ(l->rc, 0) << l->errors;
  zcLanguage* en = l->doc->GetDictionary()->GetLanguage(0);
  ASSERT_EQ(en->GetNumEntries(), 100000);
  zcEntry* e = en->GetEntry(500);
  SetTEText(e, L"changed");
  e->SetChanged(true, false);
  std::vector<zcEntry*> none;
  ASSERT_EQ(l->io->Save(none), 0) << Errors(*l->io);
  EXPECT_EQ(l->io->GetLastSaveRowCount(), 1);
  EXPECT_FALSE(e->HasChanged());

  // A deleted entry is one more row.
  zcEntry* gone = en->GetEntry(7);
  moID goneID = gone->GetID();
  l->doc->DeleteTreeFromDoc(gone);
  ASSERT_EQ(l->io->Save(none), 0) << Errors(*l->io);
  EXPECT_EQ(l->io->GetLastSaveRowCount(), 1);
  l->doc->ClearDeleted();
  moID changedID = e->GetID();
  l.reset();

  auto again = Open(path);
  ASSERT_EQ(again->rc, 0) << again->errors;
  EXPECT_EQ(again->doc->GetDictionary()->GetLanguage(0)->GetNumEntries(), 99999);
  EXPECT_EQ(again->doc->FindNodeByID(goneID), nullptr);
  auto* changed = static_cast<zcEntry*>(again->doc->FindNodeByID(changedID));
  ASSERT_TRUE(changed);
  EXPECT_EQ(TEText(changed), L"changed");
  again.reset();
  std::remove(path.c_str());
}

TEST(ZedraFile, NewEntriesSectionChangesAndStructurePartsAreSaved) {
  std::string path = TempPath("parts.zddict");
  {
    auto d = ManyEntries(3);
    ASSERT_TRUE(SaveAsFile(d->doc.get(), path));
  }
  auto l = Open(path);
  ASSERT_EQ(l->rc, 0) << l->errors;
  zcDocument* doc = l->doc.get();
  zcLanguage* fr = doc->GetDictionary()->GetLanguage(1);
  auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
  e->SetLemmaSign(L"nouveau");
  fr->InsertEntry(e);
  e->SetNew(true, false);
  fr->SetName(L"Fran\u00E7ais");
  doc->GetDTD()->AddEntity(L"extra", L"value");
  std::vector<zcEntry*> none;
  ASSERT_EQ(l->io->Save(none), 0) << Errors(*l->io);
  // The entry, the dictionary node, the structure part and the next-ID counter; nothing else.
  EXPECT_EQ(l->io->GetLastSaveRowCount(), 4);
  std::string expected = FullXML(doc);
  l.reset();
  auto again = Open(path);
  ASSERT_EQ(again->rc, 0) << again->errors;
  EXPECT_EQ(FirstDifference(FullXML(again->doc.get()), expected), "");
  again.reset();
  std::remove(path.c_str());
}

int EntryRows(const std::string& path, const std::string& where = "") {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -1;
  sqlite3_stmt* q = nullptr;
  std::string sql = "SELECT count(*) FROM entries" + (where.empty() ? "" : " WHERE " + where);
  sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr);
  int n = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int(q, 0) : -1;
  sqlite3_finalize(q);
  sqlite3_close(db);
  return n;
}

// An entry whose ID changes is stored once, under its new ID, whether or not it was also marked
// changed, in the session that loaded it and after a reopen; two entries that trade IDs keep
// their own contents. (The rows are counted with the file closed: an open file is locked.)
TEST(ZedraFile, AnEntryWhoseIDChangedIsStoredOnceUnderItsNewID) {
  std::string path = TempPath("renumbered.zddict");
  {
    auto d = ManyEntries(3);
    ASSERT_TRUE(SaveAsFile(d->doc.get(), path));
  }
  std::vector<zcEntry*> none;
  moID renumbered = 0;
  {
    auto l = Open(path);
    ASSERT_EQ(l->rc, 0) << l->errors;
    zcEntry* e = l->doc->GetDictionary()->GetLanguage(0)->GetEntry(0);
    SetTEText(e, L"renumbered");
    e->SetID(l->doc->GetIDAssigner()->AssignID());
    ASSERT_EQ(l->io->Save(none), 0) << Errors(*l->io);
    // Renumbered again in the same session, now marked changed.
    renumbered = l->doc->GetIDAssigner()->AssignID();
    e->SetID(renumbered);
    e->SetChanged(true, false);
    ASSERT_EQ(l->io->Save(none), 0) << Errors(*l->io);
  }
  EXPECT_EQ(EntryRows(path), 3);
  EXPECT_EQ(EntryRows(path, "id = " + std::to_string(renumbered)), 1);
  moID a = 0, b = 0;
  {
    auto l = Open(path);
    ASSERT_EQ(l->rc, 0) << l->errors;
    zcLanguage* en = l->doc->GetDictionary()->GetLanguage(0);
    ASSERT_EQ(en->GetNumEntries(), 3);
    auto* moved = static_cast<zcEntry*>(l->doc->FindNodeByID(renumbered));
    ASSERT_TRUE(moved);
    EXPECT_EQ(TEText(moved), L"renumbered");
    // After the reopen: two entries trade IDs through a free one; only one is marked changed.
    zcEntry* x = en->GetEntry(1);
    zcEntry* y = en->GetEntry(2);
    a = x->GetID();
    b = y->GetID();
    SetTEText(x, L"was a");
    SetTEText(y, L"was b");
    x->SetChanged(true, false);
    ASSERT_EQ(l->io->Save(none), 0) << Errors(*l->io);
    x->SetID(l->doc->GetIDAssigner()->AssignID());
    y->SetID(a);
    x->SetID(b);
    ASSERT_EQ(l->io->Save(none), 0) << Errors(*l->io);
  }
  EXPECT_EQ(EntryRows(path), 3);
  auto again = Open(path);
  ASSERT_EQ(again->rc, 0) << again->errors;
  EXPECT_EQ(again->doc->GetDictionary()->GetLanguage(0)->GetNumEntries(), 3);
  auto* na = static_cast<zcEntry*>(again->doc->FindNodeByID(a));
  auto* nb = static_cast<zcEntry*>(again->doc->FindNodeByID(b));
  ASSERT_TRUE(na && nb);
  EXPECT_EQ(TEText(na), L"was b");
  EXPECT_EQ(TEText(nb), L"was a");
  again.reset();
  std::remove(path.c_str());
}

// What a save writes comes from what happened to entries since the last load or save, not from
// their flags alone: an entry moved to another section is stored there although nobody marked
// it, an entry given another ID is restored from the row it was saved to, and a save after
// another driver restarted the document's journal still drops the rows of entries that are gone.
TEST(ZedraFile, SavesFollowEntriesMovedRenumberedOrDeletedSinceTheLastSave) {
  std::string path = TempPath("journal.zddict");
  {
    auto d = ManyEntries(4);
    ASSERT_TRUE(SaveAsFile(d->doc.get(), path));
  }
  std::vector<zcEntry*> none;
  moID moved = 0, renumbered = 0, gone = 0;
  {
    auto l = Open(path);
    ASSERT_EQ(l->rc, 0) << l->errors;
    zcDictionary* dict = l->doc->GetDictionary();
    zcLanguage* en = dict->GetLanguage(0);
    zcEntry* m = en->GetEntry(0);
    moved = m->GetID();
    en->RemoveChild(m);
    dict->GetLanguage(1)->InsertEntry(m);
    ASSERT_EQ(l->io->Save(none), 0) << Errors(*l->io);
    EXPECT_EQ(l->io->GetLastSaveRowCount(), 1);

    // Renumbered and edited, then restored: the row it was saved under brings its text back.
    zcEntry* r = en->GetEntry(0);
    renumbered = r->GetID();
    r->SetID(l->doc->GetIDAssigner()->AssignID());
    SetTEText(r, L"edited");
    ASSERT_EQ(l->io->Restore(r), r);
    EXPECT_EQ(TEText(r), L"g0");
    EXPECT_FALSE(r->HasChanged());
    renumbered = r->GetID();

    // A second driver saves the document elsewhere, which restarts the journal; the first one
    // must still remove the deleted entry's row.
    {
      zcZedraFile other;
      other.SetDoc(l->doc.get());
      ASSERT_GE(other.SaveAs(zFromUTF8(path + ".copy")), 0) << Errors(other);
      other.Close();
      other.SetDoc(nullptr);
    }
    zcEntry* g = en->GetEntry(1);
    gone = g->GetID();
    l->doc->DeleteTreeFromDoc(g);
    l->doc->ClearDeleted();
    ASSERT_EQ(l->io->Save(none), 0) << Errors(*l->io);
  }
  auto again = Open(path);
  ASSERT_EQ(again->rc, 0) << again->errors;
  zcDictionary* dict = again->doc->GetDictionary();
  EXPECT_EQ(dict->GetLanguage(0)->GetNumEntries(), 2);
  EXPECT_EQ(dict->GetLanguage(1)->GetNumEntries(), 1);
  zcNode* m = again->doc->FindNodeByID(moved);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetParent(), dict->GetLanguage(1)) << "the moved entry is stored in its new section";
  EXPECT_TRUE(again->doc->FindNodeByID(renumbered)) << "the renumbered entry is stored under its new ID";
  EXPECT_FALSE(again->doc->FindNodeByID(gone)) << "the deleted entry's row is gone";
  again.reset();
  std::remove(path.c_str());
  std::remove((path + ".copy").c_str());
}

TEST(ZedraFile, AFailedSaveRollsBackAndReportsAnError) {
  std::string path = TempPath("rollback.zddict");
  {
    auto d = ManyEntries(3);
    ASSERT_TRUE(SaveAsFile(d->doc.get(), path));
  }
  auto l = Open(path);
  ASSERT_EQ(l->rc, 0) << l->errors;
  zcLanguage* en = l->doc->GetDictionary()->GetLanguage(0);
  zcEntry* first = en->GetEntry(0);
  zcEntry* last = en->GetEntry(2);
  SetTEText(first, L"should not be stored");
  first->SetChanged(true, false);
  // The last entry cannot be written: its tree is deeper than a stream may be.
  zcNode* at = last->GetChild(0);
  for (int i = 0; i < 300; ++i) {
    zcNode* s = l->doc->AllocateElementByID(ELEMID_SENSE);
    at->AddChildLast(s);
    at = s;
  }
  last->SetChanged(true, false);
  std::vector<zcEntry*> none;
  EXPECT_LT(l->io->Save(none), 0);
  ASSERT_GE(l->io->GetNumSaveErrors(), 1);
  EXPECT_NE(Errors(*l->io).find("nested too deeply"), std::string::npos) << Errors(*l->io);
  EXPECT_TRUE(first->HasChanged());
  moID firstID = first->GetID();
  l.reset();
  auto again = Open(path);
  ASSERT_EQ(again->rc, 0) << again->errors;
  EXPECT_EQ(TEText(static_cast<zcEntry*>(again->doc->FindNodeByID(firstID))), L"g0");
  again.reset();
  std::remove(path.c_str());
}

// Answers "UpdateProgress" with false after a number of calls.
class StopAfter : public zcInterface {
public:
  explicit StopAfter(int calls) : m_nLeft(calls) {}
  bool ICallMethod(const char* method, const std::vector<std::wstring>&) override {
    ++m_nCalls;
    return std::string(method) == "UpdateProgress" && m_nLeft-- > 0;
  }
  int m_nCalls = 0;

private:
  int m_nLeft;
};

TEST(ZedraFile, LoadingReportsProgressAndStopsWhenAsked) {
  std::string path = TempPath("progress.zddict");
  {
    auto d = ManyEntries(5000);
    ASSERT_TRUE(SaveAsFile(d->doc.get(), path));
  }
  for (int allowed : {100, 1}) {
    zcDocument doc;
    zcZedraFile io;
    StopAfter progress(allowed);
    io.SetInterfaceProgress(&progress);
    io.AttachDoc(&doc);
    ASSERT_GT(io.OpenDatasource(zFromUTF8(path)), 0);
    int pos = 0;
    std::wstring status;
    int rc = io.LoadDictionary(pos, status);
    EXPECT_GE(progress.m_nCalls, 2);
    if (allowed == 1) {
      EXPECT_LT(rc, 0);
      EXPECT_NE(Errors(io).find("cancelled"), std::string::npos) << Errors(io);
      EXPECT_FALSE(doc.GetDictionary());
    } else {
      EXPECT_EQ(rc, 0) << Errors(io);
      EXPECT_EQ(doc.GetDictionary()->GetLanguage(0)->GetNumEntries(), 5000);
    }
  }
  std::remove(path.c_str());
}

TEST(ZedraFile, FileIsLockedWhileOpen) {
  std::string path = TempPath("locked.zddict");
  {
    auto d = ManyEntries(2);
    ASSERT_TRUE(SaveAsFile(d->doc.get(), path));
  }
  auto holder = Open(path);
  ASSERT_EQ(holder->rc, 0) << holder->errors;
  zcZedraFile second;
  EXPECT_LT(second.OpenDatasource(zFromUTF8(path)), 0);
  EXPECT_NE(Errors(second).find("in use"), std::string::npos) << Errors(second);
  // Nor may another driver replace it while it is held.
  auto other = ManyEntries(1);
  std::string err;
  EXPECT_FALSE(SaveAsFile(other->doc.get(), path, &err));
  EXPECT_NE(err.find("in use"), std::string::npos) << err;
  EXPECT_EQ(holder->doc->GetDictionary()->GetLanguage(0)->GetNumEntries(), 2);
  holder.reset();
  second.ClearLoadErrors();
  EXPECT_GT(second.OpenDatasource(zFromUTF8(path)), 0) << Errors(second);
  second.Close();
  std::remove(path.c_str());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void SqlOnFile(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST(ZedraFile, ForeignNewerAndDamagedFilesGiveAClearLoadError) {
  std::string good = TempPath("good.zddict");
  {
    auto d = ManyEntries(50);
    ASSERT_TRUE(SaveAsFile(d->doc.get(), good));
  }
  std::string goodBytes = ReadFile(good);
  std::mt19937 rng(11);
  std::string random(20000, '\0');
  for (char& c : random) c = (char)(rng() & 0xff);
  struct Bad {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* expect;
  };
  const Bad cases[] = {
      {"random bytes", [&](const std::string& p) { WriteFile(p, random); }, "not a Zedra dictionary file"},
      {"empty file", [&](const std::string& p) { WriteFile(p, ""); }, "not a Zedra dictionary file"},
      {"another program's database",
       [&](const std::string& p) { SqlOnFile(p, "CREATE TABLE t(x); PRAGMA application_id=1;"); },
       "not a Zedra dictionary file"},
      {"newer format",
       [&](const std::string& p) {
         WriteFile(p, goodBytes);
         SqlOnFile(p, "PRAGMA user_version=99;");
       },
       "newer version"},
      {"missing table",
       [&](const std::string& p) {
         WriteFile(p, goodBytes);
         SqlOnFile(p, "DROP TABLE root;");
       },
       "table root is missing"},
      {"cut in half", [&](const std::string& p) { WriteFile(p, goodBytes.substr(0, goodBytes.size() / 2)); },
       "damaged"},
      {"structure replaced by garbage",
       [&](const std::string& p) {
         WriteFile(p, goodBytes);
         SqlOnFile(p, "UPDATE structure SET xml = '<zedralexicon><dtd' WHERE part = 'structure';");
       },
       "structure definition"},
      // An open that could read none of the entries must not leave an empty document to be saved
      // over them.
      {"structure that no entry record agrees with",
       [&](const std::string& p) {
         WriteFile(p, goodBytes);
         SqlOnFile(p, "UPDATE structure SET xml = replace(xml, '<!ELEMENT Lemma ', "
                      "'<!-- ATTDATA CDATA,NONE,#IMPLIED,ltr --><!ATTLIST Lemma Extra CDATA #IMPLIED><!ELEMENT Lemma ') "
                      "WHERE part = 'structure';");
       },
       "None of the 50 entries of the file could be read"},
      {"dictionary node replaced by garbage",
       [&](const std::string& p) {
         WriteFile(p, goodBytes);
         SqlOnFile(p, "UPDATE root SET data = x'0100000007000000FFFFFF7F';");
       },
       "dictionary node"},
  };
  for (const Bad& c : cases) {
    std::string p = TempPath("bad.zddict");
    c.make(p);
    auto l = Open(p);
    EXPECT_NE(l->rc, 0) << c.name;
    EXPECT_NE(l->errors.find(c.expect), std::string::npos) << c.name << ": " << l->errors;
    EXPECT_FALSE(l->doc->GetDictionary()) << c.name;
    l.reset();
    std::remove(p.c_str());
  }
  std::remove(good.c_str());
}

// Automatic numbers are made on every load: a native XML file that lacks them (as one written
// elsewhere may) reads as the dictionary file of the same document reopens.
TEST(ZedraFile, AutomaticNumbersAreMadeAlikeByReadingNativeXMLAndByReopening) {
  zsXMLDoc d;
  zcEntry* bank = d.Entry(d.en, L"bank", L"rive");
  bank->GetChild(0)->AddChildLast(d.NewNote());
  bank->GetChild(0)->AddChildLast(d.NewNote());
  d.Entry(d.fr, L"banc", L"bench")->GetChild(0)->AddChildLast(d.NewNote());
  std::string source;
  ASSERT_TRUE(zWriteNativeXML(d.doc.get(), source));
  ASSERT_EQ(source.find(" Number="), std::string::npos);

  zcDocument read;
  read.CreateDoc(L"Zedra");
  std::vector<std::wstring> errors;
  zsNativeXMLReadRequest r;
  r.pDoc = &read;
  r.pErrors = &errors;
  ASSERT_EQ(zReadNativeXMLText(r, source), 0);
  const std::string afterReading = FullXML(&read);
  EXPECT_NE(afterReading.find(" Number=\"2\""), std::string::npos);

  std::string path = TempPath("numbers.zddict");
  ASSERT_TRUE(SaveAsFile(&read, path));
  auto reopened = Open(path);
  ASSERT_EQ(reopened->rc, 0) << reopened->errors;
  EXPECT_EQ(FirstDifference(afterReading, FullXML(reopened->doc.get())), "");
  reopened.reset();
  std::remove(path.c_str());
}

TEST(ZedraFile, ADamagedEntryIsLeftOutWithALoadErrorAndKeptInTheFile) {
  std::string path = TempPath("oneentry.zddict");
  moID badID = 0;
  {
    auto d = ManyEntries(5);
    badID = d->en->GetEntry(2)->GetID();
    ASSERT_TRUE(SaveAsFile(d->doc.get(), path));
  }
  SqlOnFile(path, ("UPDATE entries SET data = x'0000FFFF0000' WHERE id = " + std::to_string(badID)).c_str());
  auto l = Open(path);
  ASSERT_EQ(l->rc, 0) << l->errors;
  EXPECT_EQ(l->doc->GetDictionary()->GetLanguage(0)->GetNumEntries(), 4);
  EXPECT_NE(l->errors.find("Entry " + std::to_string(badID) + " could not be read"), std::string::npos) << l->errors;
  std::vector<zcEntry*> none;
  ASSERT_EQ(l->io->Save(none), 0);
  l.reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM entries", -1, &q, nullptr);
  ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(q, 0), 5);
  sqlite3_finalize(q);
  sqlite3_close(db);
  std::remove(path.c_str());
}

// Tells the parent through a pipe how far the write has come, then keeps going slowly.
class SignallingProgress : public zcProgress {
public:
  explicit SignallingProgress(int fd) : m_fd(fd) {}
  void Init(const std::wstring&, const std::wstring&, int, int) override {}
  bool Update(int pos, const std::wstring&) override {
    if (pos > 0 && pos < 100) {
      char c = 'x';
      (void)!write(m_fd, &c, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

private:
  int m_fd;
};

void ExpectIntactGeneration(const std::string& path, int entries) {
  auto l = Open(path);
  ASSERT_EQ(l->rc, 0) << l->errors;
  zcLanguage* en = l->doc->GetDictionary()->GetLanguage(0);
  ASSERT_EQ(en->GetNumEntries(), entries);
  std::wstring gen = TEText(en->GetEntry(0));
  for (int i = 1; i < entries; ++i) ASSERT_EQ(TEText(en->GetEntry(i)), gen) << "entry " << i;
}

TEST(ZedraFile, KillingAChildInTheMiddleOfSaveAsLeavesThePreviousFile) {
  std::string path = TempPath("killed-saveas.zddict");
  const int n = 20000;
  {
    auto d = ManyEntries(n);
    ASSERT_TRUE(SaveAsFile(d->doc.get(), path));
  }
  std::string before = ReadFile(path);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    auto d = ManyEntries(n, L"g1");
    zcZedraFile io;
    io.SetDoc(d->doc.get());
    SignallingProgress progress(fds[1]);
    io.SaveAs(zFromUTF8(path), &progress);
    _exit(0);
  }
  close(fds[1]);
  char c;
  ASSERT_EQ(read(fds[0], &c, 1), 1);  // the child is halfway through writing
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(fds[0]);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadFile(path), before);
  ExpectIntactGeneration(path, n);
  std::remove(path.c_str());
  // The child's unfinished file (its counter is wherever this process's saves had left it).
  const std::string unfinished = std::filesystem::path(zZedraFileTempPath(path, pid, 0)).filename().string();
  const std::string prefix = unfinished.substr(0, unfinished.size() - 1);
  for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
    if (f.path().filename().string().rfind(prefix, 0) == 0) std::filesystem::remove(f.path());
}

TEST(ZedraFile, KillingAChildInTheMiddleOfSaveLeavesAConsistentFile) {
  std::string path = TempPath("killed-save.zddict");
  const int n = 20000;
  {
    auto d = ManyEntries(n);
    ASSERT_TRUE(SaveAsFile(d->doc.get(), path));
  }
  for (int round = 0; round < 3; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      auto l = Open(path);
      if (l->rc != 0) _exit(2);
      zcLanguage* en = l->doc->GetDictionary()->GetLanguage(0);
      char c = 'x';
      (void)!write(fds[1], &c, 1);
      std::vector<zcEntry*> none;
      for (int gen = 1;; ++gen) {  // rewrite every entry, again and again, until killed
        for (int i = 0; i < en->GetNumEntries(); ++i) {
          SetTEText(en->GetEntry(i), L"r" + std::to_wstring(round) + L"g" + std::to_wstring(gen));
          en->GetEntry(i)->SetChanged(true, false);
        }
        if (l->io->Save(none) < 0) _exit(3);
      }
    }
    close(fds[1]);
    char c;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + 100 * round));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own with " << WEXITSTATUS(status);
    ExpectIntactGeneration(path, n);
  }
  std::remove(path.c_str());
  std::remove((path + "-journal").c_str());
}

TEST(ZedraFile, MergeAddsEntriesWithFreshIDsWhereTaken) {
  std::string path = TempPath("merge.zddict");
  auto src = ManyEntries(3, L"from file");
  ASSERT_TRUE(SaveAsFile(src->doc.get(), path));
  auto target = ManyEntries(3, L"own");  // the same IDs as the file's entries
  zcZedraFile io;
  io.AttachDoc(target->doc.get());
  ASSERT_GT(io.OpenDatasource(zFromUTF8(path)), 0) << Errors(io);
  int progress = 0;
  std::wstring status;
  ASSERT_EQ(io.LoadMerge(progress, status), 0) << Errors(io);
  zcLanguage* en = target->doc->GetDictionary()->GetLanguage(0);
  ASSERT_EQ(en->GetNumEntries(), 6);
  std::vector<zcNode*> dups;
  target->doc->FindDuplicateIDs(dups);
  EXPECT_TRUE(dups.empty());
  int merged = 0;
  for (int i = 0; i < en->GetNumEntries(); ++i)
    if (TEText(en->GetEntry(i)) == L"from file") {
      ++merged;
      EXPECT_TRUE(en->GetEntry(i)->IsNew());
    }
  EXPECT_EQ(merged, 3);
  io.Close();
  std::remove(path.c_str());
}

TEST(ZedraFile, ExportWritesACopyAndLeavesTheDriverOnItsFile) {
  std::string path = TempPath("own.zddict");
  std::string copy = TempPath("copy.zddict");
  auto d = ManyEntries(4);
  ASSERT_TRUE(SaveAsFile(d->doc.get(), path));
  auto l = Open(path);
  ASSERT_EQ(l->rc, 0);
  SExportOptions options;
  ASSERT_EQ(l->io->ExportDictionary(zFromUTF8(copy), options), 0) << Errors(*l->io);
  EXPECT_EQ(l->io->GetDatasource(), zFromUTF8(path));
  EXPECT_TRUE(l->io->IsOpen());
  auto c = Open(copy);
  ASSERT_EQ(c->rc, 0) << c->errors;
  ExpectSameDocument(l->doc.get(), c->doc.get());
  c.reset();
  l.reset();
  std::remove(path.c_str());
  std::remove(copy.c_str());
}

// Each program registers the native file under its own tag and flags (the editor "zddict",
// the corpus program "zdcorpus"); the files are the same whatever the tag: a file written before
// opens through either, and what one writes the other reads.
TEST(ZedraFile, RegistersUnderTheTagAndFlagsTheProgramGives) {
  struct Case {
    const wchar_t* tag;
    int flags;
  };
  const Case cases[] = {{L"zddict", 2071}, {L"zdcorpus", 23}};
  const std::string sample = TempPath("sample.zddict");
  std::filesystem::copy_file(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.zddict", sample);
  std::string sampleXML;
  for (const Case& c : cases) {
    SCOPED_TRACE(zToUTF8(c.tag));
    zcIORegistry registry;
    ASSERT_TRUE(zRegisterZedraFile(&registry, c.flags, c.tag, L"Native file"));
    EXPECT_FALSE(zRegisterZedraFile(&registry, c.flags, c.tag, L"Native file"));
    zGUID g;
    ASSERT_TRUE(registry.GetIOTypeFromTag(c.tag, g));
    EXPECT_EQ(g, zStringToGUID(std::wstring_view(L"{3BF80A66-0B16-4A46-863F-57502EFE16F7}")));
    EXPECT_EQ(registry.GetIOFlags(g), c.flags);
    EXPECT_EQ(registry.GetIOName(g), L"Native file");

    zcDocument doc;
    std::unique_ptr<zcIO> io(registry.AllocateIO(g));
    ASSERT_TRUE(dynamic_cast<zcZedraFile*>(io.get()));
    EXPECT_EQ(io->GetDatasourceType(), g);
    io->AttachDoc(&doc);
    ASSERT_GT(io->OpenDatasource(zFromUTF8(sample)), 0) << Errors(*io);
    int progress = 0;
    std::wstring status;
    ASSERT_EQ(io->LoadDictionary(progress, status), 0) << Errors(*io);
    ASSERT_TRUE(doc.GetDictionary() && doc.GetDictionary()->GetNumLanguages() > 0);
    ASSERT_GT(doc.GetDictionary()->GetLanguage(0)->GetNumEntries(), 0);
    if (sampleXML.empty())
      sampleXML = FullXML(&doc);
    EXPECT_EQ(FirstDifference(FullXML(&doc), sampleXML), "");

    const std::string copy = TempPath("copy.zddict");
    ASSERT_GE(io->SaveAs(zFromUTF8(copy)), 0) << Errors(*io);
    io.reset();
    auto back = Open(copy);  // a driver made without any registration
    ASSERT_EQ(back->rc, 0) << back->errors;
    EXPECT_EQ(FirstDifference(FullXML(back->doc.get()), sampleXML), "");
    back.reset();
    std::remove(copy.c_str());
  }
  std::remove(sample.c_str());
}

TEST(ZedraFile, RegistrationNeedsARegistry) {
  ASSERT_EQ(g_pIORegistry, nullptr);
  EXPECT_FALSE(zRegisterZedraFile(nullptr, 23, L"zdcorpus", L"Native file"));
}

TEST(ZedraFile, ANewPathOpensForSaveAsAndSaveWithoutFileWritesIt) {
  std::string path = TempPath("new.zddict");
  auto d = ManyEntries(2);
  zcZedraFile io;
  io.AttachDoc(d->doc.get());
  ASSERT_EQ(io.OpenDatasource(zFromUTF8(path)), 1);
  EXPECT_FALSE(io.IsOpen());
  std::vector<zcEntry*> none;
  ASSERT_EQ(io.Save(none), 0) << Errors(io);
  EXPECT_TRUE(io.IsOpen());
  io.Close();
  auto l = Open(path);
  ASSERT_EQ(l->rc, 0) << l->errors;
  EXPECT_EQ(l->doc->GetDictionary()->GetLanguage(0)->GetNumEntries(), 2);
  l.reset();
  std::remove(path.c_str());
}

}  // namespace

TEST(ZedraFile, TemporaryFileNamesAreRecognisedExactly) {
  EXPECT_EQ(zZedraFileTempPath("/d/My words.zddict", 4711, 3), "/d/My words.zddict.tmp-4711-3");
  struct Case {
    const char* name;
    bool ours;
    const char* target;
    long pid;
  };
  const Case cases[] = {
      {"My words.zddict.tmp-4711-3", true, "My words.zddict", 4711},
      {"a.tmp-1.zddict.tmp-22-0", true, "a.tmp-1.zddict", 22},
      {"x.tmp-9-0-journal", true, "x", 9},
      {"noext.tmp-5-10", true, "noext", 5},
      {"a.zddict.tmp-4711", false, "", 0},
      {"a.zddict.tmp--3", false, "", 0},
      {"a.zddict.tmp-47a1-3", false, "", 0},
      {"a.zddict.tmp-0-3", false, "", 0},
      {"a.zddict.tmp-07-3", false, "", 0},
      {"a.zddict.tmp-7-03", false, "", 0},
      {"a.zddict.tmp-7-", false, "", 0},
      {"a.zddict.tmp-1234567890-1", false, "", 0},
      {"a.zddict.tmp_7-1", false, "", 0},
      {".tmp-7-1", false, "", 0},
      {"a.zddict", false, "", 0},
      {"-journal", false, "", 0},
  };
  for (const Case& c : cases) {
    std::string target;
    long pid = 0;
    EXPECT_EQ(zParseZedraFileTempName(c.name, target, pid), c.ours) << c.name;
    if (c.ours) {
      EXPECT_EQ(target, c.target) << c.name;
      EXPECT_EQ(pid, c.pid) << c.name;
    }
  }
}

// Tabs, line breaks and spaces at the edges of texts come back from the file as they were: on
// opening it, and on merging it into another document (which reads the file as native XML).
class ZedraFileSpacedText : public ::testing::TestWithParam<zsSpacedText> {};

TEST_P(ZedraFileSpacedText, SurvivesSaveOpenAndMerge) {
  zsXMLDoc d;
  zPutSpacedText(d, GetParam().value);
  const auto expected = zGetSpacedText(d.doc.get());
  std::string path = TempPath("spaced.zddict");
  std::string err;
  ASSERT_TRUE(SaveAsFile(d.doc.get(), path, &err)) << err;
  {
    auto back = Open(path);
    ASSERT_EQ(back->rc, 0) << back->errors;
    EXPECT_EQ(zGetSpacedText(back->doc.get()), expected);
  }
  zsXMLDoc target;
  zcZedraFile io;
  io.AttachDoc(target.doc.get());
  ASSERT_GT(io.OpenDatasource(zFromUTF8(path)), 0) << Errors(io);
  int progress = 0;
  std::wstring status;
  ASSERT_EQ(io.LoadMerge(progress, status), 0) << Errors(io);
  io.Close();
  auto merged = zGetSpacedText(target.doc.get());
  // The merge keeps the target's own description and attribute types; the entry is the file's.
  EXPECT_EQ(merged[2], expected[2]);
  EXPECT_EQ(merged[3], expected[3]);
  EXPECT_EQ(merged[4], expected[4]);
  EXPECT_EQ(merged[5], expected[5]);
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Texts, ZedraFileSpacedText, ::testing::ValuesIn(kSpacedTexts),
                         [](const auto& info) { return std::string(info.param.name); });

// A termbase whose term attributes carry IDs above the structure's type counter (as files made by
// other tools or by hand do): the term field, a special type of the document, must name the same
// attribute after Save As and reopen, and types added afterwards must not take those IDs.
TEST(ZedraFile, TermFieldWithAnIDAboveTheTypeCounterSurvivesSaveAndReopen) {
  zcDocument doc;
  doc.CreateDoc(L"Terminology");
  doc.CreateEmptyTermDTD();
  doc.SetupDefaultSorting();
  zcDTD* dtd = doc.GetDTD();
  zcElement* term = dtd->FindElementByName(L"Term");
  ASSERT_TRUE(term);
  const moID counter = dtd->GetNextTypeID();
  zcAttribute* text = nullptr;
  for (moID id : {counter + 100, counter + 101}) {
    auto* a = new zcAttribute(term);
    a->SetID(id);
    a->SetName(id == counter + 100 ? L"Text" : L"Definition");
    a->SetType(ATTR_CDATA);
    a->SetDefaultType(ATTRDEF_IMPLIED);
    term->AddAttribute(a);
    if (!text) text = a;
  }
  doc.FindSpecial(SPECIAL_TERM_TERM, true)->Select(text);
  auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
  doc.SetDictionary(dict);
  dict->Create(L"Terms", L"English", 0, L"French", 0, L"", L"");
  auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
  e->SetLemmaSign(L"bank");
  zcNode* n = doc.AllocateElement(term);
  n->SetAttributeS(text, L"bank");
  e->AddChildLast(n);
  doc.GetSection(0)->InsertEntry(e);

  std::string path = TempPath("termfield.zddict");
  std::string errors;
  ASSERT_TRUE(SaveAsFile(&doc, path, &errors)) << errors;
  auto l = Open(path);
  ASSERT_EQ(l->rc, 0) << l->errors;
  zcDTD* read = l->doc->GetDTD();
  zcElement* readTerm = read->FindElementByName(L"Term");
  ASSERT_TRUE(readTerm);
  zcAttribute* readText = readTerm->FindAttributeByName(L"Text");
  ASSERT_TRUE(readText);
  const zcSpecialType* special = l->doc->FindSpecial(SPECIAL_TERM_TERM, false);
  ASSERT_TRUE(special) << "the term field is lost";
  ASSERT_EQ(special->aDesc.size(), 1u);
  EXPECT_EQ(special->aDesc[0].elemID, readTerm->GetID());
  EXPECT_EQ(special->aDesc[0].attrID, readText->GetID());
  EXPECT_EQ(l->doc->GetSection(0)->GetEntry(0)->GetChild(0)->GetAttributeS(readText), std::wstring(L"bank"));
  // A type made after reopening gets an ID of its own.
  const moID fresh = read->AssignTypeID();
  EXPECT_FALSE(read->GetElementByID(fresh));
  for (unsigned i = 0; i < read->GetNumElements(); ++i)
    EXPECT_FALSE(read->GetElement(i)->FindAttributeByID(fresh)) << "type ID " << fresh << " is taken";
  l->io->Close();
  std::remove(path.c_str());
}

namespace {

// An XML file of no known vocabulary: declared and undeclared elements, an enumerated attribute,
// attributes out of name order, "id", text directly in the root, indentation, an entity, CDATA,
// characters outside the Basic Multilingual Plane, preserved line breaks and element names the
// native vocabulary gives fixed types to (Sense, Subentry).
const char kGenericXML[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE glossary [\n"
    "  <!ELEMENT glossary (#PCDATA|term|Sense|note)*>\n"
    "  <!ATTLIST term kind (noun|verb) #IMPLIED>\n"
    "  <!ENTITY co \"company\">\n"
    "]>\n"
    "<glossary lang=\"en\" id=\"g1\">Intro &amp; &co;\n"
    "  <term zeta=\"z\" id=\"t1\" kind=\"verb\" alpha=\"a &lt; b\">caf\xC3\xA9 <b>bold</b><![CDATA[<raw> & ]]></term>\n"
    "  <Sense n=\"1\"><Subentry>sub</Subentry><b/></Sense>\n"
    "  <term kind=\"noun\">\xF0\x9F\x98\x80 face</term>\n"
    "  <note xml:space=\"preserve\">line one\n\ttabbed</note>\n"
    "</glossary>\n";

std::unique_ptr<zcDocument> ReadGeneric(const char* xml) {
  auto doc = std::make_unique<zcDocument>();
  doc->CreateDoc(L"XML");
  std::vector<std::wstring> errors;
  zsNativeXMLReadRequest r;
  r.pDoc = doc.get();
  r.eMode = zeNativeXMLMode::Generic;
  r.pErrors = &errors;
  EXPECT_EQ(zReadNativeXMLText(r, xml), 0);
  for (const std::wstring& e : errors) ADD_FAILURE() << zToUTF8(e);
  return doc;
}

}  // namespace

// A document read from any XML file keeps its nodes (names, attributes, text, order and IDs), its
// structure and its type through Save As and reopen, and through an edit, Save and reopen.
TEST(ZedraFile, AGenericXMLDocumentIsSavedAndReopensEqual) {
  auto doc = ReadGeneric(kGenericXML);
  zcDictionary* dict = doc->GetDictionary();
  ASSERT_TRUE(dict);
  ASSERT_GE(dict->GetNumChildren(), 5);
  std::string path = TempPath("generic.zddict");
  std::string errors;
  ASSERT_TRUE(SaveAsFile(doc.get(), path, &errors)) << errors;
  auto back = Open(path);
  ASSERT_EQ(back->rc, 0) << back->errors;
  EXPECT_EQ(back->errors, "");
  ExpectSameDocument(doc.get(), back->doc.get());
  EXPECT_TRUE(back->doc->DocumentTypeIs(L"XML"));
  EXPECT_EQ(back->doc->GetProperties()->GetString(L"Document", L"Type", L""), L"XML");
  EXPECT_EQ(back->doc->GetDictionary()->GetNumChildren(), dict->GetNumChildren());

  // An edit: a text changed, a node added under the root. Save writes it and nothing else is lost.
  zcDocument* d2 = back->doc.get();
  zcDictionary* root = d2->GetDictionary();
  zcElement* term = d2->GetDTD()->FindElementByName(L"term");
  ASSERT_TRUE(term);
  zcNode* added = d2->AllocateElement(term, true, false);
  added->SetAttributeS(term->FindAttributeByName(L"alpha"), L"new");
  added->AddChildLast(d2->AllocateTextNodeWithValue(L"added"));
  root->AddChildLast(added);
  for (zcNode* c : root->GetChildren())
    if (c->GetElement() == term) {
      static_cast<zcText*>(c->GetChild(0))->SetText(L"changed");
      break;
    }
  d2->SetDirty();
  std::vector<zcEntry*> none;
  ASSERT_EQ(back->io->Save(none), 0) << Errors(*back->io);
  back->io->Close();
  auto again = Open(path);
  ASSERT_EQ(again->rc, 0) << again->errors;
  ExpectSameDocument(d2, again->doc.get());
  // Saving without a change writes nothing.
  ASSERT_EQ(again->io->Save(none), 0) << Errors(*again->io);
  EXPECT_EQ(again->io->GetLastSaveRowCount(), 0);
  again->io->Close();

  // Its nodes are not entries: merging the file into a dictionary is refused and changes nothing.
  zsXMLDoc open;
  open.Entry(open.en, L"cat", L"chat");
  const std::string before = FullXML(open.doc.get());
  zcZedraFile merge;
  merge.AttachDoc(open.doc.get());
  ASSERT_GT(merge.OpenDatasource(zFromUTF8(path)), 0) << Errors(merge);
  int progress = 0;
  std::wstring status;
  EXPECT_EQ(merge.LoadMerge(progress, status), -1);
  EXPECT_NE(Errors(merge).find("another vocabulary"), std::string::npos) << Errors(merge);
  EXPECT_EQ(FullXML(open.doc.get()), before);
  merge.Close();
  again.reset();
  back.reset();
  std::remove(path.c_str());
}

// Sections beside other nodes under the dictionary: each entry comes back into its own section,
// whatever the nodes before that section.
TEST(ZedraFile, SectionsBesideOtherNodesKeepTheirPlacesAndEntries) {
  zsXMLDoc d;
  d.Entry(d.en, L"cat", L"chat");
  d.Entry(d.fr, L"chien", L"dog");
  zcNode* note = d.NewNote();
  note->SetAttributeI(d.note->FindAttributeByName(L"Number"), 1);  // an automatic number, as numbering gives
  note->AddChildLast(d.doc->AllocateTextNodeWithValue(L"a note"));
  d.dict->InsertChild(0, note);
  d.dict->InsertChild(2, d.doc->AllocateTextNodeWithValue(L"between"));
  std::string path = TempPath("mixed.zddict");
  std::string errors;
  ASSERT_TRUE(SaveAsFile(d.doc.get(), path, &errors)) << errors;
  auto back = Open(path);
  ASSERT_EQ(back->rc, 0) << back->errors;
  EXPECT_EQ(back->errors, "");
  ExpectSameDocument(d.doc.get(), back->doc.get());
  back.reset();
  std::remove(path.c_str());
}

// A damaged record of a generic document's nodes refuses the file with a message and no dictionary.
TEST(ZedraFile, ADamagedGenericNodeRecordGivesALoadError) {
  // Root element <r> (dictionary node ID 1, no attributes) and its children, as written:
  // version 2, dictionary ID, the dictionary's record (no attributes, no children), the child count,
  // then per child its node class, for element nodes node ID and element ID, and its record.
  auto doc = ReadGeneric("<r><a/>text</r>");
  const moID a = doc->GetDTD()->FindElementByName(L"a")->GetID();
  auto hex32 = [](uint32_t v) {
    char b[9];
    snprintf(b, sizeof b, "%02X%02X%02X%02X", v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, v >> 24);
    return std::string(b);
  };
  const std::string head = "02000000" "01000000" "00000000" "00000000";
  const std::string elementA = "00" + hex32(5) + hex32(a) + "00000000" "00000000";
  const std::string text = "0D" + hex32(4) + "7400650078007400";
  struct Bad {
    const char* name;
    std::string record;
    const char* expect;
  } cases[] = {
      {"as written (the check itself)", head + hex32(2) + elementA + text, ""},
      {"cut short", head + hex32(2) + elementA + text.substr(0, text.size() - 4), "Node 1 of the dictionary node"},
      {"unknown node class", head + hex32(1) + "63" + hex32(5) + hex32(a) + "0000000000000000",
       "Node 0 of the dictionary node is damaged"},
      {"unknown element", head + hex32(1) + "00" + hex32(5) + hex32(0xFFFF) + "0000000000000000",
       "Node 0 of the dictionary node is damaged"},
      {"node ID of the dictionary", head + hex32(1) + "00" + hex32(1) + hex32(a) + "0000000000000000",
       "Node 0 of the dictionary node is damaged"},
      {"class of another element", head + hex32(1) + "07" + hex32(5) + hex32(a) + "0000000000000000",
       "Node 0 of the dictionary node is damaged"},
      {"more children than bytes", head + hex32(1000) + text, "count of the dictionary node is damaged"},
  };
  std::string good = TempPath("generic-good.zddict");
  ASSERT_TRUE(SaveAsFile(doc.get(), good));
  std::string goodBytes = ReadFile(good);
  for (const Bad& c : cases) {
    std::string p = TempPath("generic-bad.zddict");
    WriteFile(p, goodBytes);
    SqlOnFile(p, ("UPDATE root SET data = x'" + c.record + "';").c_str());
    auto l = Open(p);
    if (!*c.expect) {
      ASSERT_EQ(l->rc, 0) << c.name << ": " << l->errors;
      EXPECT_EQ(l->doc->GetDictionary()->GetNumChildren(), 2) << c.name;
    } else {
      EXPECT_NE(l->rc, 0) << c.name;
      EXPECT_NE(l->errors.find(c.expect), std::string::npos) << c.name << ": " << l->errors;
      EXPECT_FALSE(l->doc->GetDictionary()) << c.name;
    }
    l.reset();
    std::remove(p.c_str());
  }
  std::remove(good.c_str());
}

namespace {

// The document's entities in order, "name=value" each.
std::vector<std::string> EntityList(zcDocument* doc) {
  std::vector<std::string> out;
  zcDTD* dtd = doc->GetDTD();
  for (unsigned i = 0; i < dtd->GetNumEntities(); ++i)
    out.push_back(zToUTF8(dtd->GetEntity(i)->GetEntity()) + "=" + zToUTF8(dtd->GetEntity(i)->GetValue()));
  return out;
}

std::unique_ptr<zcDocument> ReadNative(const std::string& xml) {
  auto doc = std::make_unique<zcDocument>();
  doc->CreateDoc(L"Zedra");
  std::vector<std::wstring> errors;
  zsNativeXMLReadRequest r;
  r.pDoc = doc.get();
  r.pErrors = &errors;
  EXPECT_EQ(zReadNativeXMLText(r, xml), 0);
  for (const std::wstring& e : errors) ADD_FAILURE() << zToUTF8(e);
  return doc;
}

}  // namespace

// A document has the same entities, in the same order and with the same values, whether it was
// read from native XML or reopened from the native file it was saved to: the five entities of
// XML that a reader of XML gives a document stay with it, wherever they stand in the list; a
// document that does not have them does not get them from its file.
TEST(ZedraFile, EntitiesAreTheSameReadFromNativeXMLAndReopenedFromTheNativeFile) {
  struct EntityCase {
    const char* name;
    std::function<std::unique_ptr<zcDocument>(zsXMLDoc&)> make;
  } cases[] = {
      {"read from native XML (the five after the file's own)",
       [](zsXMLDoc& d) {
         d.Entry(d.en, L"cat", L"chat");
         return ReadNative(FullXML(d.doc.get()));
       }},
      {"made without the five", [](zsXMLDoc& d) { return std::move(d.doc); }},
      {"the five between others, one of them with another value",
       [](zsXMLDoc& d) {
         d.doc->CreateXMLPredefinedEntities();
         zcDTD* dtd = d.doc->GetDTD();
         dtd->AddEntity(L"after", L"-- & <later> \"x\"");
         for (unsigned i = 0; i < dtd->GetNumEntities(); ++i)
           if (std::wstring(dtd->GetEntity(i)->GetEntity()) == L"apos") dtd->GetEntity(i)->SetValue(L"\u2019--");
         return std::move(d.doc);
       }},
  };
  for (const EntityCase& c : cases) {
    SCOPED_TRACE(c.name);
    zsXMLDoc d;
    std::unique_ptr<zcDocument> doc = c.make(d);
    const std::vector<std::string> entities = EntityList(doc.get());
    std::string path = TempPath("entities.zddict");
    std::string errors;
    ASSERT_TRUE(SaveAsFile(doc.get(), path, &errors)) << errors;
    auto back = Open(path);
    ASSERT_EQ(back->rc, 0) << back->errors;
    EXPECT_EQ(back->errors, "");
    EXPECT_EQ(EntityList(back->doc.get()), entities);
    back.reset();
    std::remove(path.c_str());
    // Native XML written from the document reads back with the entities in their places; a reader
    // of XML gives a document without the five all of them, after its own.
    std::vector<std::string> expected = entities;
    if (std::find(entities.begin(), entities.end(), "amp=&") == entities.end())
      expected.insert(expected.end(), {"lt=<", "gt=>", "amp=&", "quot=\"", "apos='"});
    EXPECT_EQ(EntityList(ReadNative(FullXML(doc.get())).get()), expected);
  }
}
