// The database analysis and repair on the sample dictionary damaged in the ways a shared database
// gets damaged: the findings, the report, and the repair with and without a maintenance lock.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "editor/database/dbanalysis.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/guid.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

std::unique_ptr<zcDocument> Sample() {
  char tmpl[] = "/tmp/zdadminXXXXXX";
  const fs::path folder = mkdtemp(tmpl);
  const fs::path copy = folder / "sample.zddict";
  fs::copy_file(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.zddict", copy);
  auto doc = std::make_unique<zcDocument>();
  {
    zcZedraFile io;
    io.AttachDoc(doc.get());
    if (io.OpenDatasource(zFromUTF8(copy.string())) < 0) return nullptr;
    int progress = 0, rc;
    std::wstring status;
    while ((rc = io.LoadDictionary(progress, status)) > 0) {
    }
    io.DetachDoc();
    if (rc < 0) return nullptr;
  }
  fs::remove_all(folder);
  return doc;
}

zcNode* Node(zcDocument* doc, moID id) { return doc->FindNodeByID(id); }

// The first TE node (element "TE") under the entry.
zcNode* FirstTE(zcEntry* entry) {
  std::vector<zcNode*> all;
  entry->GetAllDescendants(all);
  for (zcNode* n : all)
    if (n->GetElement() && std::wstring(n->GetElement()->GetName()) == L"TE") return n;
  return nullptr;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A driver that checks out and holds the maintenance lock only when allowed.
class LockingIO : public zcIO {
public:
  bool allowLock = true;
  int locks = 0, unlocks = 0;
  bool RequestDocLock() override { return allowLock && ++locks; }
  bool RequestDocUnlock() override {
    ++unlocks;
    return true;
  }
};
const zGUID kLockingGUID = zStringToGUID(L"{0D6B0E4A-2B63-4C55-9E1F-6F1A2E3B4C5D}");
zcIO* NewLockingIO() { return new LockingIO; }

}  // namespace

// Sample facts: entry 591 has sense 592, which entry 595 refers to; "unva" 254 and 550 are
// homonyms 1 and 2; 220 "torsal" stands alone.
TEST(DbAnalysis, DamageKindsAreCounted) {
  struct Case {
    const char* name;
    std::function<void(zcDocument*)> damage;
    int zero, pairs, homonyms, refs, senseRefs;
  } cases[] = {
      {"intact", [](zcDocument*) {}, 0, 0, 0, 0, 0},
      {"a TE takes the ID of a referred sense", [](zcDocument* d) { FirstTE(static_cast<zcEntry*>(Node(d, 220)))->SetID(592); },
       0, 1, 0, 0, 0},
      {"three nodes of one ID",
       [](zcDocument* d) {
         FirstTE(static_cast<zcEntry*>(Node(d, 220)))->SetID(777777);
         FirstTE(static_cast<zcEntry*>(Node(d, 1253)))->SetID(777777);
         FirstTE(static_cast<zcEntry*>(Node(d, 974)))->SetID(777777);
       },
       0, 2, 0, 0, 0},
      {"an element node without ID", [](zcDocument* d) { FirstTE(static_cast<zcEntry*>(Node(d, 220)))->SetID(0); }, 1, 0,
       0, 0, 0},
      {"alone with number 1", [](zcDocument* d) { static_cast<zcEntry*>(Node(d, 220))->SetHomNum(1); }, 0, 0, 1, 0, 0},
      {"homonyms 1 and 3", [](zcDocument* d) { static_cast<zcEntry*>(Node(d, 550))->SetHomNum(3); }, 0, 0, 1, 0, 0},
      {"a referred sense is gone", [](zcDocument* d) { Node(d, 592)->SetID(900000); }, 0, 0, 0, 0, 1},
      {"two referred entries are gone",
       [](zcDocument* d) {
         auto* refs = static_cast<zcReferences*>(Node(d, 1329));
         refs->AddRefEntry(moID(800001), 1);
         refs->AddRefEntry(moID(800002), 1);
       },
       0, 0, 0, 2, 0},
  };
  for (const Case& c : cases) {
    auto doc = Sample();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(Node(doc.get(), 1329) && Node(doc.get(), 1329)->IsKindOfClass(NODE_REFERENCES));
    c.damage(doc.get());
    zsDbAnalysis a;
    zAnalyseDatabase(doc.get(), a);
    EXPECT_EQ(int(a.zeroIDs.size()), c.zero) << c.name;
    EXPECT_EQ(int(a.dups.size() / 2), c.pairs) << c.name;
    EXPECT_EQ(int(a.homonymErrors.size()), c.homonyms) << c.name;
    EXPECT_EQ(int(a.invalidRefs.size()), c.refs) << c.name;
    EXPECT_EQ(int(a.invalidSenseRefs.size()), c.senseRefs) << c.name;
    const int total = c.zero + c.pairs + c.homonyms + c.refs + c.senseRefs;
    EXPECT_EQ(a.ErrorCount(), total) << c.name;
    const std::string page = zDbAnalysisReport(doc.get(), a);
    EXPECT_NE(page.find("<p>Total number of errors found: " + std::to_string(total) + "\n"), std::string::npos) << c.name;
    EXPECT_EQ(Count(page, "FilterID</a>"), c.pairs) << c.name;

    // The repair leaves nothing for the next analysis to find.
    std::string repaired;
    const zeDbRepair r = zRepairDatabase(doc.get(), nullptr, a, true, {}, repaired);
    EXPECT_EQ(r, total ? zeDbRepair::Repaired : zeDbRepair::NothingToDo) << c.name;
    zsDbAnalysis again;
    zAnalyseDatabase(doc.get(), again);
    EXPECT_EQ(again.ErrorCount(), 0) << c.name << "\n" << zDbAnalysisReport(doc.get(), again);
  }
}

// A reference may name a sub-entry's sense by the main entry (a demoted entry's senses keep that
// name): no damage to find, and the repair must not remove the reference.
TEST(DbAnalysis, ASenseInASubEntryOfTheNamedEntryIsNoDamage) {
  auto doc = Sample();
  ASSERT_TRUE(doc);
  zcNode* entry = Node(doc.get(), 591);
  zcNode* sense = Node(doc.get(), 592);
  ASSERT_TRUE(entry && sense && sense->GetParent() == entry);
  zcNode* sub = doc->AllocateElementByID(ELEMID_SUBENTRY);
  entry->AddChildLast(sub);
  sense->RemoveNode();
  sub->AddChildLast(sense);
  ASSERT_NE(zGetNodeEntry(sense), zGetNodeEntry(sense, true));
  auto* refs = static_cast<zcReferences*>(Node(doc.get(), 1329));
  ASSERT_TRUE(refs && refs->IsKindOfClass(NODE_REFERENCES));
  zcReferences* named = nullptr;  // the references node that names the sense (entry 595's)
  std::vector<zcNode*> all;
  static_cast<zcEntry*>(Node(doc.get(), 595))->FindDescendantsOfClassKind(NODE_REFERENCES, all);
  for (zcNode* n : all)
    if (static_cast<zcReferences*>(n)->HasRefSense(591, 592)) named = static_cast<zcReferences*>(n);
  ASSERT_TRUE(named);

  zsDbAnalysis a;
  zAnalyseDatabase(doc.get(), a);
  EXPECT_EQ(a.ErrorCount(), 0) << zDbAnalysisReport(doc.get(), a);
  std::string page;
  EXPECT_EQ(zRepairDatabase(doc.get(), nullptr, a, true, {}, page), zeDbRepair::NothingToDo);
  // A repair of other damage walks every reference too.
  static_cast<zcEntry*>(Node(doc.get(), 220))->SetHomNum(1);
  zAnalyseDatabase(doc.get(), a);
  EXPECT_EQ(zRepairDatabase(doc.get(), nullptr, a, true, {}, page), zeDbRepair::Repaired);
  EXPECT_TRUE(named->HasRefSense(591, 592)) << page;
}

TEST(DbAnalysis, TheOriginalNodeKeepsItsIDSoReferencesSurvive) {
  auto doc = Sample();
  ASSERT_TRUE(doc);
  zcNode* sense = Node(doc.get(), 592);
  zcNode* te = FirstTE(static_cast<zcEntry*>(Node(doc.get(), 220)));
  te->SetID(592);
  zsDbAnalysis a;
  zAnalyseDatabase(doc.get(), a);
  ASSERT_EQ(a.dups.size(), 2u);
  std::string page;
  ASSERT_EQ(zRepairDatabase(doc.get(), nullptr, a, true, {}, page), zeDbRepair::Repaired);
  EXPECT_EQ(sense->GetID(), 592u);
  EXPECT_NE(te->GetID(), 592u);
  EXPECT_NE(te->GetID(), 0u);
  EXPECT_EQ(Node(doc.get(), 592), sense);
  EXPECT_EQ(Node(doc.get(), te->GetID()), te);
  EXPECT_TRUE(static_cast<zcEntry*>(Node(doc.get(), 220))->HasChanged());
  EXPECT_NE(page.find("TE: Re-assigning ID for 592: new ID " + std::to_string(te->GetID())), std::string::npos) << page;
  // The reference of entry 595 to sense 592 still resolves.
  auto* refs = static_cast<zcReferences*>(Node(doc.get(), 1329));
  EXPECT_EQ(refs->GetRefSense(591, 0), sense);
}

TEST(DbAnalysis, ReportRowsAndEscaping) {
  auto doc = Sample();
  ASSERT_TRUE(doc);
  auto* a220 = static_cast<zcEntry*>(Node(doc.get(), 220));
  FirstTE(a220)->SetID(777777);
  FirstTE(static_cast<zcEntry*>(Node(doc.get(), 1253)))->SetID(777777);
  FirstTE(static_cast<zcEntry*>(Node(doc.get(), 974)))->SetID(777777);
  a220->SetLemmaSign(L"<script>x&y</script>");
  FirstTE(a220)->GetElement()->SetName(L"T<E>");
  zsDbAnalysis a;
  zAnalyseDatabase(doc.get(), a);
  const std::string page = zDbAnalysisReport(doc.get(), a);
  EXPECT_EQ(page.find("<script>x"), std::string::npos);
  EXPECT_EQ(page.find("T<E>"), std::string::npos);
  EXPECT_NE(page.find("Node1=T&lt;E&gt;"), std::string::npos) << page;
  EXPECT_NE(page.find("&lt;script&gt;x&amp;y&lt;/script&gt;"), std::string::npos);
  // Two pairs; the second shares the first's ID and shows it in bold.
  EXPECT_NE(page.find("[duplicate pairs: 2, entries: 3]"), std::string::npos) << page;
  EXPECT_EQ(Count(page, "<td><b>777777</b></td>"), 2);
  EXPECT_EQ(Count(page, "zedra://FILTER_NODE_ID/777777\""), 2);
  EXPECT_NE(page.find("zedra://ANALYZE_DUP_IDS/"), std::string::npos);
}

TEST(DbAnalysis, RepairStates) {
  auto doc = Sample();
  ASSERT_TRUE(doc);
  static_cast<zcEntry*>(Node(doc.get(), 220))->SetHomNum(1);
  zsDbAnalysis a;
  std::string page;
  EXPECT_EQ(zRepairDatabase(doc.get(), nullptr, a, false, {}, page), zeDbRepair::NotAnalysed);

  // A check-out driver: the lock is taken first; refused, nothing changes.
  zIORegistriesInit();
  g_pIORegistry->Unregister(kLockingGUID);
  ASSERT_TRUE(g_pIORegistry->RegisterIO(kLockingGUID, 0x100, L"locking", L"Locking", NewLockingIO));
  std::unique_ptr<zcIO> io(g_pIORegistry->AllocateIO(kLockingGUID));
  auto* locking = static_cast<LockingIO*>(io.get());
  locking->allowLock = false;
  zAnalyseDatabase(doc.get(), a);
  ASSERT_EQ(a.ErrorCount(), 1);
  EXPECT_EQ(zRepairDatabase(doc.get(), io.get(), a, true, {}, page), zeDbRepair::LockRefused);
  EXPECT_EQ(static_cast<zcEntry*>(Node(doc.get(), 220))->GetHomNum(), 1);

  // Granted: every changed entry is checked out first, and the lock is given back.
  locking->allowLock = true;
  std::vector<moID> checkedOut;
  auto checkout = [&](zcEntry* e) {
    checkedOut.push_back(e->GetID());
    return true;
  };
  FirstTE(static_cast<zcEntry*>(Node(doc.get(), 1253)))->SetID(0);
  zAnalyseDatabase(doc.get(), a);
  EXPECT_EQ(zRepairDatabase(doc.get(), io.get(), a, true, checkout, page), zeDbRepair::Repaired);
  EXPECT_EQ(locking->locks, 1);
  EXPECT_EQ(locking->unlocks, 1);
  // The renumbered homonym group is checked out too.
  EXPECT_EQ(checkedOut, (std::vector<moID>{1253, 220}));
  EXPECT_EQ(static_cast<zcEntry*>(Node(doc.get(), 220))->GetHomNum(), 0);
  EXPECT_NE(page.find("<p>Fixing homonym numbers."), std::string::npos);
  // Spent: nothing more to repair until the next analysis.
  EXPECT_EQ(zRepairDatabase(doc.get(), io.get(), a, true, checkout, page), zeDbRepair::NothingToDo);

  // An entry another user changed meanwhile is named and left alone.
  zcNode* te = FirstTE(static_cast<zcEntry*>(Node(doc.get(), 974)));
  te->SetID(0);
  zAnalyseDatabase(doc.get(), a);
  EXPECT_EQ(zRepairDatabase(doc.get(), io.get(), a, true, [](zcEntry*) { return false; }, page), zeDbRepair::Repaired);
  EXPECT_EQ(te->GetID(), 0u);
  EXPECT_NE(page.find("Entry changed while trying to check it out, not re-assigning ID"), std::string::npos);
  g_pIORegistry->Unregister(kLockingGUID);
}

// A repair works on the document as it is now, not on what an earlier analysis found; a change
// inside a sub-entry marks the entry that is saved; a homonym group with an entry another user
// holds keeps its numbers.
TEST(DbAnalysis, RepairAnalysesAgainAndMarksTheSavedEntry) {
  auto doc = Sample();
  ASSERT_TRUE(doc);
  zcEntry* a220 = static_cast<zcEntry*>(Node(doc.get(), 220));
  zcNode* te = FirstTE(a220);
  ASSERT_TRUE(te);
  te->SetID(1253);  // shares the ID of another entry
  zsDbAnalysis a;
  zAnalyseDatabase(doc.get(), a);
  ASSERT_GT(a.ErrorCount(), 0);
  // The node the analysis named goes before the repair.
  doc->DeleteTreeFromDoc(te);
  doc->DeleteTreeFromMem(te);
  std::string page;
  EXPECT_EQ(zRepairDatabase(doc.get(), nullptr, a, true, {}, page), zeDbRepair::NothingToDo);

  // A node inside a sub-entry without an ID: the top-level entry is marked changed.
  zcNode* sub = doc->AllocateElementByID(ELEMID_SUBENTRY);
  a220->AddChildLast(sub);
  zcNode* inner = doc->AllocateElementByID(ELEMID_SENSE);
  sub->AddChildLast(inner);
  ASSERT_NE(zGetNodeEntry(inner), zGetNodeEntry(inner, true));
  zcEntry* top = zGetNodeEntry(inner, true);
  top->SetChanged(false, false);
  inner->SetID(0);
  zAnalyseDatabase(doc.get(), a);
  EXPECT_EQ(zRepairDatabase(doc.get(), nullptr, a, true, {}, page), zeDbRepair::Repaired);
  EXPECT_NE(inner->GetID(), 0u);
  EXPECT_TRUE(top->HasChanged());

  // A held homonym group (check-out driver) keeps its numbers.
  zIORegistriesInit();
  g_pIORegistry->Unregister(kLockingGUID);
  ASSERT_TRUE(g_pIORegistry->RegisterIO(kLockingGUID, 0x100, L"locking", L"Locking", NewLockingIO));
  std::unique_ptr<zcIO> io(g_pIORegistry->AllocateIO(kLockingGUID));
  static_cast<LockingIO*>(io.get())->allowLock = true;
  a220->SetHomNum(1);
  zAnalyseDatabase(doc.get(), a);
  EXPECT_EQ(zRepairDatabase(doc.get(), io.get(), a, true, [a220](zcEntry* e) { return e != a220; }, page),
            zeDbRepair::Repaired);
  EXPECT_EQ(a220->GetHomNum(), 1);
  EXPECT_NE(page.find("not fixing homonym numbers"), std::string::npos);
  g_pIORegistry->Unregister(kLockingGUID);
}

TEST(DbAnalysis, InformationAndHelpPages) {
  auto doc = Sample();
  ASSERT_TRUE(doc);
  const std::string info = zDbInformationPage(doc.get());
  EXPECT_NE(info.find("<p>Next ID: " + std::to_string(doc->GetIDAssigner()->RetrieveNextID()) + "</p>"),
            std::string::npos);
  EXPECT_NE(info.find("DTD: Next list item ID: " + std::to_string(doc->GetDTD()->GetNextListID())), std::string::npos);
  const std::string help = zDbAdminHelpPage(L"Show <node> IDs", L"Advanced");
  EXPECT_NE(help.find("<p><b>Show &lt;node&gt; IDs:</b>"), std::string::npos);
}
