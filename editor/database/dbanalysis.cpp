/*
 * Finds and mends damaged IDs, homonym numbers and cross-references in a document, and writes the
 * HTML pages about them. zAnalyseDatabase fills a zsDbAnalysis with pointers to the faulty nodes,
 * and zDbAnalysisReport turns it into tables whose links lead back to the window. Such pointers
 * hold only while the document is unchanged, so zRepairDatabase analyses again before it acts. It
 * then settles all check-outs, changes the document under the write lock and reports what it did.
 * IDs are mended before references, because references are checked by looking up IDs.
 */
#include "editor/database/dbanalysis.h"

#include <map>
#include <set>

#include "Shared/editing/duplicateids.h"
#include "Shared/editing/editgate.h"
#include "Shared/editing/importhelpers.h"
#include "Shared/htmlview/pagehead.h"
#include "quendle/base/datetime.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/query.h"
#include "quendle/model/references.h"
#include "quendle/model/user.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"
#include "quendle/text/utf.h"

// Prefixes the window compares with the start of a clicked address. The node ID is appended
// straight after the final slash of the second one.
const char* const kAdminLinkDupIDs = "zedra://ANALYZE_DUP_IDS/";
const char* const kAdminLinkFilterNodeID = "zedra://FILTER_NODE_ID/";

namespace {

constexpr int kMaintenancePrivilege = 200;
// Tested against GetIOFlags: a driver with this bit needs the maintenance lock and a check-out of
// each entry before a repair.
constexpr int kCheckoutDriverFlag = 0x100;

std::string Esc(const std::wstring& text) { return zToUTF8(zEscapeHTMLChars(text)); }
// A null text gives an empty cell, so a lemma sign can be passed on unchecked.
std::string Esc(const wchar_t* text) { return text ? Esc(std::wstring(text)) : std::string(); }

std::string Head(const char* title) {
  std::string page;
  zGenerateHTMLHeader(page, title, false, "style=\"font-family: arial,verdana,tahoma\"", "000000", "FFFFFF",
                      nullptr, nullptr);
  return page;
}

std::string LinkLine() {
  return std::string("<div>[ <a href=\"") + kAdminLinkDupIDs + "\">Analyze Database for Duplicate IDs only</a> ]</div>";
}

std::string ElementName(zcNode* node) {
  return node && node->GetElement() ? Esc(node->GetElement()->GetName()) : std::string();
}

// Cuts before escaping, so that an HTML entity is not split. A path of 40 characters becomes its
// first 28 and three dots, 31 in all.
std::string Path(zcNode* node) {
  std::wstring path = zQueryS(node, L"/");
  if (path.size() > 30) path = path.substr(0, 28) + L"...";
  return Esc(path);
}

std::string Generated() {
  const zcDateTime now = zcDateTime::Now();
  return "<p><hr><i>Generated: " + zToUTF8(now.FormatISODate()) + " " + zToUTF8(now.FormatISOTime()) + "</i>";
}

// Walks each section in runs of neighbours with equal lemma signs, so it relies on the entries
// being sorted by lemma sign. An entry alone in its run must have number 0; a longer run must
// count 1, 2, 3 in entry order. Three entries numbered 1, 2, 2 therefore report only the third,
// where 3 is expected. Term documents are left out.
void FindHomonymErrors(zcDocument* doc, std::vector<zcEntry*>& out) {
  moLog("CDlgAdmin::FindIncorrectHomonymNumbers");
  if (zIsTermDocument(doc)) return;
  for (int s = 0; s < doc->GetNumSections(); ++s) {
    zcLanguage* l = doc->GetSection(unsigned(s));
    const int n = l->GetNumEntries();
    for (int start = 0; start < n;) {
      int end = start + 1;
      while (end < n && l->CmpLemmaSigns(l->GetEntry(start), l->GetEntry(end)) == 0) ++end;
      for (int i = start; i < end; ++i) {
        const int expected = end - start == 1 ? 0 : i - start + 1;
        if (l->GetEntry(i)->GetHomNum() != expected) out.push_back(l->GetEntry(i));
      }
      start = end;
    }
  }
}

// Gathers the references nodes of the whole dictionary, not only those inside one section. The
// result is empty without a dictionary.
void AllReferences(zcDocument* doc, std::vector<zcReferences*>& out) {
  out.clear();
  zcNode* root = doc->GetDictionary();
  if (!root) return;
  std::vector<zcNode*> all;
  root->GetAllDescendants(all);
  for (zcNode* n : all)
    if (n->IsKindOfClass(NODE_REFERENCES)) out.push_back(static_cast<zcReferences*>(n));
}

// Checks that each referenced ID leads to an entry and each sense ID to a node inside that entry.
// A node is added once for each bad reference, so the list sizes count references, and the same
// node may occur several times.
void FindInvalidRefs(zcDocument* doc, zsDbAnalysis& a) {
  moLog("CDlgAdmin::FindInvalidRefs");
  std::vector<zcReferences*> refs;
  AllReferences(doc, refs);
  for (zcReferences* r : refs)
    for (int i = 0; i < r->GetNumRefEntries(); ++i) {
      const moID entryID = r->GetRefEntryID(i);
      zcNode* target = doc->FindNodeByID(entryID);
      if (!target || !target->IsKindOfClass(NODE_ENTRY)) {
        a.invalidRefs.push_back(r);
        // Without a valid target there is nothing the senses could lie in, so they are not counted
        // as further errors.
        continue;
      }
      for (int k = 0; k < r->GetNumRefSenses(entryID); ++k) {
        zcNode* sense = doc->FindNodeByID(r->GetRefSenseID(entryID, k));
        // A sub-entry's sense may be named by the main entry: it lies within the named entry.
        if (!sense || !sense->IsDescendantOf(target)) a.invalidSenseRefs.push_back(r);
      }
    }
  moLog("FindInvalidRefs done");
}

// The user's name for a user-ID attribute cell; "&nbsp;" when the ID names nobody.
std::string UserCell(zcDocument* doc, int id, const char* prefix) {
  zcUserManager* users = doc->GetUserManager();
  zcUser* user = users ? users->FindUserByID(uint32_t(id)) : nullptr;
  if (!user) return "<td>&nbsp;</td>";
  return std::string("<td>") + prefix + Esc(user->GetName()) + "</td>";
}

// Run after each repair step that changes IDs or references, so that the caches of the sections
// follow the new state before the next step.
void RebuildRefCaches(zcDocument* doc) {
  for (int s = 0; s < doc->GetNumSections(); ++s) doc->GetSection(unsigned(s))->RebuildRefCache(true);
}

}  // namespace

// Clears the result first, so a missing document or dictionary yields an empty analysis and no
// stale pointers. The duplicates-only run still looks for zero IDs, but leaves the homonym and
// reference lists empty.
void zAnalyseDatabase(zcDocument* doc, zsDbAnalysis& a, bool duplicatesOnly) {
  a = zsDbAnalysis();
  if (!doc || !doc->GetDictionary()) return;
  moLog("zFindZeroIDs");
  zFindZeroIDs(doc->GetDictionary(), a.zeroIDs);
  zFindDuplicateIDs(doc, a.dups);
  if (duplicatesOnly) return;
  FindHomonymErrors(doc, a.homonymErrors);
  FindInvalidRefs(doc, a);
}

std::string zDbAnalysisReport(zcDocument* doc, const zsDbAnalysis& a) {
  moLog("CDlgAdmin::GenerateReport");
  // The duplicates come as a flat list, two nodes to a pair: pair k lies at 2k and 2k + 1, so pair
  // 3 is at 6 and 7.
  const int pairs = int(a.dups.size() / 2);
  std::string page = Head("Database analyze results");
  page.reserve(page.size() + 512 * size_t(a.ErrorCount() + 1));
  page += LinkLine();
  page += zStrFormat8("<p>Total number of errors found: %d\n", a.ErrorCount());
  page += zStrFormat8("<p>Duplicate ID pairs found: %d\n", pairs);
  page += zStrFormat8("<br>Zero-value IDs found: %d\n", int(a.zeroIDs.size()));
  page += zStrFormat8("<br>Problems with homonym numbers: %d\n", int(a.homonymErrors.size()));
  page += zStrFormat8("<br>Invalid cross-references: %d\n", int(a.invalidRefs.size()));
  page += zStrFormat8("<br>Invalid cross-references to senses: %d\n", int(a.invalidSenseRefs.size()));
  page += "<hr>";
  if (pairs > 0) {
    // A set, because one entry may take part in several pairs but counts once in the heading.
    std::set<zcEntry*> entries;
    for (zcNode* n : a.dups)
      if (zcEntry* e = zGetNodeEntry(n)) entries.insert(e);
    page += zStrFormat8("<p>Duplicate ID pairs [duplicate pairs: %d, entries: %d]:", pairs, int(entries.size()));
    page += "<p><table border=1 cellpadding=1 cellspacing=0 style=\"font-size:0.9em;font-family:Arial\">";
    moID previous = 0;
    for (int k = 0; k < pairs; ++k) {
      zcNode* A = a.dups[size_t(2 * k)];
      zcNode* B = a.dups[size_t(2 * k + 1)];
      zcEntry* EA = zGetNodeEntry(A);
      zcEntry* EB = zGetNodeEntry(B);
      // Marks a row whose first ID repeats that of the row above: for 12, 12, 15 only the second
      // row is bold. The test of k keeps the first row plain even if its ID equals the starting
      // value 0.
      const bool bold = k > 0 && A->GetID() == previous;
      previous = A->GetID();
      page += zStrFormat8("<tr><td>%d</td>", k + 1);
      // OnLinkClicked reads this ID back from the address, so the number has to follow the prefix
      // directly.
      page += zStrFormat8("<td><a href=\"%s%u\">FilterID</a></td>", kAdminLinkFilterNodeID, unsigned(A->GetID()));
      const char* idCell = bold ? "<td><b>%u</b></td>" : "<td>%u</td>";
      page += zStrFormat8(idCell, unsigned(A->GetID()));
      page += zStrFormat8(idCell, unsigned(B->GetID()));
      // A node outside any entry gets an empty lemma cell and homonym number 0, which keeps the
      // columns aligned.
      page += "<td>" + (EA ? Esc(EA->GetLemmaSign()) : std::string()) + "</td>";
      page += zStrFormat8("<td>%d</td>", EA ? EA->GetHomNum() : 0);
      page += "<td>" + (EB ? Esc(EB->GetLemmaSign()) : std::string()) + "</td>";
      page += zStrFormat8("<td>%d</td>", EB ? EB->GetHomNum() : 0);
      page += "<td>" + (A->GetElement() ? "Node1=" + ElementName(A) : std::string()) + "</td>";
      page += "<td>" + (B->GetElement() ? "Node2=" + ElementName(B) : std::string()) + "</td>";
      page += "<td>" + Path(A) + "</td><td>" + Path(B) + "</td>";
      // Adds who created or changed the first node's entry, and when. The storage type is tested
      // along with the role, because user IDs are read as numbers and dates as text. Other
      // attributes add no cell, so rows can differ in length.
      if (zcElement* el = EA ? EA->GetElement() : nullptr)
        for (unsigned i = 0; i < el->GetNumAttributes(); ++i) {
          zcAttribute* attr = el->GetAttribute(i);
          const int def = int(attr->GetDefaultType()), type = int(attr->GetType());
          if (def == ATTRDEF_USERCREATED && type == ATTR_NDATA)
            page += UserCell(doc, EA->GetAttributeIByIndex(i), "+");
          else if (def == ATTRDEF_USERCHANGED && type == ATTR_NDATA)
            page += UserCell(doc, EA->GetAttributeIByIndex(i), "Edited:");
          else if (def == ATTRDEF_DATECREATED && type == ATTR_CDATA)
            page += "<td>+" + Esc(EA->GetAttributeSByIndex(i)) + "</td>";
          else if (def == ATTRDEF_DATECHANGED && type == ATTR_CDATA)
            page += "<td>Edited:" + Esc(EA->GetAttributeSByIndex(i)) + "</td>";
        }
      page += "</tr>";
    }
    page += "</table>";
  }
  page += "</body></html>";
  return page;
}

// Missing parts, such as a document without an ID assigner, show 0 instead of failing.
std::string zDbInformationPage(zcDocument* doc) {
  std::string page = Head("Database information") + LinkLine() + "<p><b>Database information</b>";
  zcIDAssigner* ids = doc ? doc->GetIDAssigner() : nullptr;
  page += zStrFormat8("<p>Next ID: %u</p>", ids ? unsigned(ids->RetrieveNextID()) : 0u);
  zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
  page += "<p>";
  page += zStrFormat8("DTD: Next element/attribute ID: %u", dtd ? unsigned(dtd->GetNextTypeID()) : 0u);
  page += zStrFormat8("<br>DTD: Next list item ID: %u", dtd ? unsigned(dtd->GetNextListID()) : 0u);
  page += "</p>" + Generated() + "</body></html>\n";
  return page;
}

std::string zDbAdminHelpPage(const std::wstring& showIDsLabel, const std::wstring& advancedLabel) {
  std::string page = Head("Database administration") + LinkLine();
  page += "<p><b>Advanced database administration</b>";
  page += "<p><i>Important notice: This dialog is intended for advanced users only. This dialog contains advanced "
          "administration functions that, if used improperly, can damage the database.</i>";
  page += "<hr>";
  page += "<p><b>" + Esc(showIDsLabel) + ":</b>";
  page += "<p>This option enables the display of the unique identifiers of each node in the preview and the tree view.";
  page += "<p><b>" + Esc(advancedLabel) + ":</b>";
  page += "<p>This option enables advanced database administration functionality elsewhere in the application. "
          "This includes:";
  page += "<ul>";
  page += "<li>Tree View context (right-click) menu: 'Assign new ID'. This assigns a new ID to a node. This may be "
          "necessary when repairing a database. WARNING: If there are incoming cross-references to a particular "
          "node, the cross-reference may be broken. The entry timestamp is not updated.";
  page += "</ul></body></html>\n";
  return page;
}

// Works in a fixed order: preconditions, maintenance lock, new analysis, check-outs, then the
// changes under the write lock. The early returns leave the page empty. The document lock must be
// given back on each way out after it was taken.
zeDbRepair zRepairDatabase(zcDocument* doc, zcIO* io, zsDbAnalysis& a, bool analysed,
                           const std::function<bool(zcEntry*)>& checkout, std::string& page) {
  page.clear();
  if (!analysed || !doc) return zeDbRepair::NotAnalysed;
  if (a.ErrorCount() == 0) return zeDbRepair::NothingToDo;
  if (!zUserHasPrivilege(kMaintenancePrivilege, doc)) return zeDbRepair::NoPrivilege;
  // Without an IO, or with a driver lacking the flag, no lock is requested and each entry asked
  // for counts as allowed.
  const bool checksOut = io && (GetIOFlags(io) & kCheckoutDriverFlag);
  if (checksOut && !io->RequestDocLock()) {
    moLog("CDlgAdmin: the document maintenance lock was refused");
    return zeDbRepair::LockRefused;
  }
  // Again: the nodes of the earlier analysis may have changed or gone since, and with a check-out
  // driver nobody else changes the document now.
  zAnalyseDatabase(doc, a);
  // The new analysis may find nothing left to mend. It is also a full one, so homonyms and
  // references are repaired even when the earlier run looked at duplicates only.
  if (a.ErrorCount() == 0) {
    if (checksOut) io->RequestDocUnlock();
    return zeDbRepair::NothingToDo;
  }

  // Every entry the repair changes is checked out first, before the write lock: a check-out may ask
  // the user. A change lands on the entry that is saved, the top-level one.
  std::map<zcEntry*, bool> allowed;
  // Asks for each entry once and remembers the answer, since an entry may hold several faulty
  // nodes. A refusal thus holds for the whole repair.
  auto ask = [&](zcEntry* entry) {
    if (entry && !allowed.count(entry)) allowed[entry] = !checksOut || !checkout || checkout(entry);
  };
  // A node outside any entry may be changed. An entry that was not asked for may not, which
  // matters below, where the references are searched anew and can turn up holders that this
  // analysis did not list.
  auto mayChange = [&](zcEntry* entry) { return !entry || (allowed.count(entry) && allowed[entry]); };
  for (zcNode* node : a.dups) ask(zGetNodeEntry(node, true));
  for (zcNode* node : a.zeroIDs) ask(zGetNodeEntry(node, true));
  for (const auto* list : {&a.invalidRefs, &a.invalidSenseRefs})
    for (zcReferences* r : *list) ask(zGetNodeEntry(r, true));
  // Homonym groups are renumbered whole: each of their entries is asked.
  std::map<zcLanguage*, std::vector<zcEntry*>> groups;
  for (zcEntry* entry : a.homonymErrors) {
    auto* section = dynamic_cast<zcLanguage*>(entry->GetParent());
    // Only entries directly under a section can be renumbered as a group.
    if (!section) continue;
    std::vector<zcEntry*> mates = section->FindEntries(entry->GetLemmaSign() ? entry->GetLemmaSign() : L"");
    // One refused entry rules out the whole group, since numbers changed for some entries only
    // would leave gaps or repeats. With three equal lemma signs, all three must be granted. The
    // loop goes on asking after a refusal, and the message waits in page until the report is put
    // together.
    bool all = true;
    for (zcEntry* mate : mates) {
      ask(mate);
      all = all && mayChange(mate);
    }
    if (all)
      groups[section].insert(groups[section].end(), mates.begin(), mates.end());
    else
      page += "<br>Entry changed while trying to check it out, not fixing homonym numbers of: " +
              Esc(entry->GetLemmaSign());
  }

  std::string report = Head("Database repair results");
  {
    // Held for this block only, after the questions to the user and before the events at the end.
    zcDocumentWriteLock lock(doc);
    zcIDAssigner* ids = doc->GetIDAssigner();

    // Nodes sharing an ID: the node the document finds by that ID keeps it.
    std::set<zcNode*> done;
    for (zcNode* node : a.dups) {
      // A node can occur in several pairs, hence the set. If A and B share ID 12 and the document
      // finds A by it, A keeps 12 and B gets a new ID; references to 12 go on leading to A.
      if (done.count(node) || doc->FindNodeByID(node->GetID()) == node) continue;
      done.insert(node);
      zcEntry* entry = zGetNodeEntry(node, true);
      if (!mayChange(entry)) {
        report += zStrFormat8("<br>%s: %u: ", ElementName(node).c_str(), unsigned(node->GetID())) +
                  "Entry changed while trying to check it out, not re-assigning ID";
        continue;
      }
      const moID old = node->GetID(), fresh = ids ? ids->AssignID() : 0;
      // No ID could be assigned, so the remaining nodes keep theirs and the repair goes on with
      // the next step.
      if (fresh == 0) break;
      report += zStrFormat8("<br>%s: Re-assigning ID for %u: new ID %u", ElementName(node).c_str(), unsigned(old),
                            unsigned(fresh));
      node->SetID(fresh);
      if (entry) entry->SetChanged(true, false);
    }
    RebuildRefCaches(doc);

    for (zcNode* node : a.zeroIDs) {
      zcEntry* entry = zGetNodeEntry(node, true);
      if (!mayChange(entry)) {
        report += "<br>" + ElementName(node) + ": Entry changed while trying to check it out, not re-assigning ID";
        continue;
      }
      const moID fresh = ids ? ids->AssignID() : 0;
      if (fresh == 0) break;
      report += zStrFormat8("<br>%s: Assigning ID: %u", ElementName(node).c_str(), unsigned(fresh));
      node->SetID(fresh);
      if (entry) entry->SetChanged(true, false);
    }
    RebuildRefCaches(doc);

    // References are found again: the lists may name a references node more than once.
    std::vector<zcReferences*> refs;
    AllReferences(doc, refs);
    for (zcReferences* r : refs) {
      zcEntry* holder = zGetNodeEntry(r, true);
      const std::string lemma = holder ? Esc(holder->GetLemmaSign()) : std::string();
      bool refused = false;
      // Reports a refused check-out once for each references node and ends the work on it. The
      // message that a removal is starting has been written by then, so the refusal follows it in
      // the report.
      auto allow = [&] {
        if (!refused && !mayChange(holder)) {
          refused = true;
          report += "<br>Entry changed while attempting to check it out, not removing invalid reference";
        }
        return !refused;
      };
      // The index advances only past an entry reference that stays. After a removal the next one
      // moves into the same place: taking index 1 out of 5, 9, 12 puts 12 at index 1, and
      // advancing would skip it.
      for (int i = 0; i < r->GetNumRefEntries() && !refused;) {
        const moID entryID = r->GetRefEntryID(i);
        zcNode* target = doc->FindNodeByID(entryID);
        if (!target || !target->IsKindOfClass(NODE_ENTRY)) {
          report += "<br>Removing invalid reference on entry: " + lemma;
          if (!allow()) break;
          r->RemoveRefEntryByIndex(unsigned(i));
          if (holder) holder->SetChanged(true, false);
          continue;
        }
        // Same pattern for the senses: k moves on only when the sense is found within the target
        // entry. A refusal leaves this loop, and the condition of the outer loop then ends that
        // one too.
        for (int k = 0; k < r->GetNumRefSenses(entryID);) {
          zcNode* sense = doc->FindNodeByID(r->GetRefSenseID(entryID, k));
          if (sense && sense->IsDescendantOf(target)) {
            ++k;
            continue;
          }
          report += "<br>Removing invalid sense reference on entry: " + lemma;
          if (!allow()) break;
          r->RemoveRefSenseByIndex(entryID, unsigned(k));
          if (holder) holder->SetChanged(true, false);
        }
        ++i;
      }
    }
    RebuildRefCaches(doc);

    if (!groups.empty()) {
      report += "<p>Fixing homonym numbers.";
      // Only groups whose entries were all granted are in here. Their entry pointers are still
      // good, as the steps above change IDs and references but remove no entries.
      for (auto& [section, entries] : groups) zFixLangHomonymNumbers(section, entries);
    }
    doc->SetDirty();
  }
  // Triggered after the write lock is released, so that listeners do not run inside it. Each
  // section with renumbered groups is announced once.
  for (auto& [section, entries] : groups) Evt_LemmasResorted.Trigger(section, nullptr);
  // The homonym groups left alone were noted in page before the report began, so they are placed
  // after the repairs.
  page = report + page + "<p>Done.</body></html>\n";
  if (checksOut) io->RequestDocUnlock();
  // The findings have been dealt with and their pointers are out of date; another repair has to
  // start from a new analysis.
  a = zsDbAnalysis();
  return zeDbRepair::Repaired;
}
