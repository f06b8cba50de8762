// Merging a data source into the open document, the report of what it added, and dropped files.
#include <gtest/gtest.h>

#include "editor/shell/mergeimport.h"
#include "quendle/text/guid.h"
#include "quendle/xml/nativexml.h"
#include "tests/editor/shell/sampledoc_fixture.h"

namespace {

zGUID XMLImporterGUID() { return zStringToGUID(XMLIMPORTER_GUID); }

// Writes a native XML file holding the entries "b0".. of a second dictionary.
std::wstring WriteSource(const zsTempFolder& tmp, const std::wstring& name, int entries, bool thirdSection = false) {
  zsSampleDoc src(0, L"Source");
  for (int i = 0; i < entries; ++i) src.AddEntry(i % 2, L"b" + std::to_wstring(i));
  if (thirdSection) src.dict->AddLanguage(L"German", 0);
  std::string xml;
  EXPECT_TRUE(zWriteNativeXML(src.doc.get(), xml));
  std::wstring path = tmp / name;
  EXPECT_TRUE(zWriteFileAtomic(path, xml));
  return path;
}

TEST(MergeReport, AddedTextNamesSectionsAndEntries) {
  zsDocumentCounts a{{L"English", L"French"}, {2, 0}};
  zsDocumentCounts same = a;
  zsDocumentCounts more{{L"English", L"French"}, {5, 1}};
  zsDocumentCounts one{{L"English", L"French"}, {3, 0}};
  zsDocumentCounts section{{L"English", L"French", L""}, {2, 0, 4}};
  EXPECT_EQ(zMergeAddedText(a, same), L"nothing");
  EXPECT_EQ(zMergeAddedText(a, more), L"4 entries (English: 3, French: 1)");
  EXPECT_EQ(zMergeAddedText(a, one), L"1 entry (English: 1)");
  EXPECT_EQ(zMergeAddedText(a, section), L"1 section, 4 entries (section 3: 4)");
  EXPECT_EQ(zMergeAddedText(zsDocumentCounts{}, zsDocumentCounts{}), L"nothing");
}

TEST(DroppedFiles, OnlyTheFirstFileCountsAndLuaIsAScriptInAnyCase) {
  struct Case {
    std::vector<std::wstring> files;
    zeDropAction action;
    std::wstring path;
  } cases[] = {
      {{}, zeDropAction::None, L""},
      {{L"/d/a.zddict", L"/d/b.lua"}, zeDropAction::Open, L"/d/a.zddict"},
      {{L"/d/run.lua"}, zeDropAction::RunScript, L"/d/run.lua"},
      {{L"/d/RUN.LUA", L"/d/a.zddict"}, zeDropAction::RunScript, L"/d/RUN.LUA"},
      {{L"/d/lua"}, zeDropAction::Open, L"/d/lua"},
      {{L"/d/x.lua.xml"}, zeDropAction::Open, L"/d/x.lua.xml"},
  };
  for (const auto& c : cases) {
    zsDropDecision d = zDecideDroppedFiles(c.files);
    EXPECT_EQ(d.eAction, c.action);
    EXPECT_EQ(d.sPath, c.path);
  }
}

TEST(Merge, NativeXMLFileAddsItsEntriesAndMarksTheDocumentDirty) {
  zsTestRegistry r;
  zsSampleDoc s(2);
  s.doc->ClearDirty();
  zsTempFolder tmp("merge");
  zsMergeRequest req{&r.reg, XMLImporterGUID(), s.doc.get(), WriteSource(tmp, L"in.xml", 3)};
  zsMergeOutcome out = zMergeIntoDocument(req);
  EXPECT_EQ(out.nResult, 1);
  EXPECT_FALSE(out.bSectionsChanged);
  EXPECT_EQ(out.before.GetTotalEntries(), 2);
  EXPECT_EQ(out.after.anEntries, (std::vector<int>{4, 1}));
  EXPECT_EQ(out.sDatasource, req.sDatasource);
  EXPECT_TRUE(s.doc->IsDirty());
  EXPECT_FALSE(s.doc->LockedForWriting());
  EXPECT_EQ(s.dict->GetLanguage(0)->FindEntries(L"b2").size(), 1u);
}

// The road of merge, import, dropped files and watch folders: the shipped native sample, a file
// without a structure block merged through the registry's importer. Entries named like one of the
// sample's own types are read as entries; the sample's nodes keep their types.
TEST(Merge, FileWithoutStructureIntoTheShippedSample) {
  zsTestRegistry r;
  std::unique_ptr<zcDocument> doc = zLoadShippedSample();
  ASSERT_TRUE(doc);
  zcElement* sense = doc->GetDTD()->GetElementByID(ELEMID_SENSE);
  ASSERT_TRUE(sense);
  zsTempFolder tmp("merge-sample");
  const std::wstring plain = tmp / L"plain.xml", named = tmp / L"named.xml";
  ASSERT_TRUE(zWriteFileAtomic(plain, "<?xml version=\"1.0\"?><Database><Section Name=\"English\">"
                                      "<Lemma LemmaSign=\"zzplain\"><Sense><TE>x</TE></Sense></Lemma>"
                                      "</Section></Database>"));
  ASSERT_TRUE(zWriteFileAtomic(named, "<?xml version=\"1.0\"?><Database><Section Name=\"English\">"
                                      "<Sense LemmaSign=\"zznamedlikeasense\"><TE>y</TE></Sense>"
                                      "</Section></Database>"));
  zsMergeOutcome out = zMergeIntoDocument({&r.reg, XMLImporterGUID(), doc.get(), plain});
  EXPECT_EQ(out.nResult, 1);
  EXPECT_TRUE(out.asErrors.empty());
  EXPECT_EQ(zMergeAddedText(out.before, out.after), L"1 entry (English: 1)");
  out = zMergeIntoDocument({&r.reg, XMLImporterGUID(), doc.get(), named});
  EXPECT_EQ(out.nResult, 1);
  EXPECT_EQ(out.asErrors.size(), 1u);  // the entries were read as the document's entry type
  EXPECT_EQ(zMergeAddedText(out.before, out.after), L"1 entry (English: 1)");
  EXPECT_EQ(doc->GetDTD()->GetElementByID(ELEMID_SENSE), sense);
  EXPECT_STREQ(sense->GetName(), L"Sense");
  zcLanguage* en = doc->GetDictionary()->GetLanguage(0);
  std::vector<zcEntry*> found;
  en->FindEntries(L"zznamedlikeasense", found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->GetElement(), doc->GetDTD()->GetElementByID(ELEMID_ENTRY));
  // Every sense of the sample still has its type: the document writes whole.
  std::string xml;
  EXPECT_TRUE(zWriteNativeXML(doc.get(), xml));
  EXPECT_NE(xml.find("zznamedlikeasense"), std::string::npos);
}

TEST(Merge, UnreadableFileFailsWithTheDriversErrors) {
  zsTestRegistry r;
  zsSampleDoc s(2);
  s.doc->ClearDirty();
  zsTempFolder tmp("merge-bad");
  std::wstring path = tmp / L"bad.xml";
  ASSERT_TRUE(zWriteFileAtomic(path, "<zedralexicon><dictionary"));
  zsMergeOutcome out = zMergeIntoDocument({&r.reg, XMLImporterGUID(), s.doc.get(), path});
  EXPECT_LT(out.nResult, 0);
  EXPECT_FALSE(out.asErrors.empty());
  EXPECT_EQ(out.after.GetTotalEntries(), 2);
  // The driver had started on the document, so the user must be asked before it is dropped.
  EXPECT_TRUE(s.doc->IsDirty());
}

TEST(Merge, ASourceWithAnExtraSectionChangesTheSections) {
  zsTestRegistry r;
  zsSampleDoc s(1);
  zsTempFolder tmp("merge-section");
  zsMergeOutcome out = zMergeIntoDocument({&r.reg, XMLImporterGUID(), s.doc.get(), WriteSource(tmp, L"three.xml", 2, true)});
  ASSERT_EQ(out.nResult, 1);
  EXPECT_TRUE(out.bSectionsChanged);
  EXPECT_EQ(out.after.GetNumSections(), 3);
}

// A driver that declines at open, as a data-source dialog cancelled by the user does.
struct zsCancellingIO : zcIO {
  int OpenDatasource(const std::wstring&) override { return 0; }
};
zcIO* NewCancelling() { return new zsCancellingIO; }

TEST(Merge, CancelledOpenChangesNothing) {
  zcIORegistry reg;
  const zGUID guid = zStringToGUID(L"{0A1B2C3D-0000-4000-8000-00000000D0C3}");
  ASSERT_TRUE(reg.RegisterIO(guid, 0x60, L"cancel", L"Cancel", NewCancelling));
  zsSampleDoc s(1);
  s.doc->ClearDirty();
  zsMergeOutcome out = zMergeIntoDocument({&reg, guid, s.doc.get(), L"x"});
  EXPECT_EQ(out.nResult, 0);
  EXPECT_TRUE(out.bCancelled);
  EXPECT_FALSE(s.doc->IsDirty());
}

TEST(Merge, NoDocumentOrUnknownDriver) {
  zsTestRegistry r;
  EXPECT_EQ(zMergeIntoDocument({&r.reg, XMLImporterGUID(), nullptr, L"x"}).nResult, 0);
  zsSampleDoc s(1);
  s.doc->ClearDirty();
  zsMergeOutcome out = zMergeIntoDocument({&r.reg, zStringToGUID(L"{0A1B2C3D-0000-4000-8000-00000000D0C4}"), s.doc.get(), L"x"});
  EXPECT_LT(out.nResult, 0);
  EXPECT_FALSE(s.doc->IsDirty());
}

}  // namespace

// A driver that asks before loading and reports after, recording whether the document's write
// lock was held at each step: questions and reports must come with the lock free.
struct zsAskingIO : zcIO {
  static inline bool s_bDecline = false;
  static inline std::vector<std::string> s_Steps;
  int OpenDatasource(const std::wstring&) override { return 1; }
  void Step(const char* name) { s_Steps.push_back(std::string(name) + (GetDoc()->LockedForWriting() ? "+lock" : "")); }
  int PrepareLoad(bool merge) override {
    Step(merge ? "prepare-merge" : "prepare");
    return s_bDecline ? 0 : 1;
  }
  int LoadMerge(int&, std::wstring&) override {
    Step("load");
    return 0;
  }
  void FinishLoad() override { Step("finish"); }
};
zcIO* NewAsking() { return new zsAskingIO; }

TEST(Merge, TheDriverAsksAndReportsWithTheLockFree) {
  zcIORegistry reg;
  const zGUID guid = zStringToGUID(L"{0A1B2C3D-0000-4000-8000-00000000D0C4}");
  ASSERT_TRUE(reg.RegisterIO(guid, 0xA0, L"asking", L"Asking", NewAsking));
  zsSampleDoc s(1);
  s.doc->ClearDirty();
  zsAskingIO::s_Steps.clear();
  zsAskingIO::s_bDecline = false;
  zsMergeOutcome out = zMergeIntoDocument({&reg, guid, s.doc.get(), L"x"});
  EXPECT_EQ(out.nResult, 1);
  EXPECT_EQ(zsAskingIO::s_Steps, (std::vector<std::string>{"prepare-merge", "load+lock", "finish"}));
  // Declined while preparing: cancelled, nothing loaded, the document untouched.
  zsAskingIO::s_Steps.clear();
  zsAskingIO::s_bDecline = true;
  s.doc->ClearDirty();
  out = zMergeIntoDocument({&reg, guid, s.doc.get(), L"x"});
  EXPECT_EQ(out.nResult, 0);
  EXPECT_TRUE(out.bCancelled);
  EXPECT_EQ(zsAskingIO::s_Steps, (std::vector<std::string>{"prepare-merge"}));
  EXPECT_FALSE(s.doc->IsDirty());
  EXPECT_FALSE(s.doc->LockedForWriting());
}
