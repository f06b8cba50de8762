#pragma once
// The database analysis and repair: finds the damage a shared database collects over time (nodes
// sharing an ID, element nodes without an ID, wrong homonym numbers, references to entries or
// senses that are gone), writes the findings as an HTML report, and repairs them. Window-free;
// the administration window (dbadmin_ui.h) shows the pages.
//
// Contract:
// - The pages are UTF-8 HTML; every text taken from the document (lemma signs, element names,
//   paths, user names, dates) is HTML-escaped.
// - Repair works only after an analysis with findings, and analyses again before it changes
//   anything. With a check-out driver it first takes the document maintenance lock, checks every
//   entry out before changing it (an entry another user changed is named in the report and left
//   alone; a homonym group is renumbered only when all its entries are checked out) and gives the
//   lock back afterwards. A refused lock is reported, nothing is changed.
// - Of nodes sharing an ID the first keeps it and the others get new IDs, so valid references
//   to it survive.
// - Call on the GUI thread without the document's lock: check-outs may ask the user, and the
//   changes take the write lock themselves.
#include <functional>
#include <string>
#include <vector>

class zcDocument;
class zcEntry;
class zcIO;
class zcNode;
class zcReferences;

/// What an analysis found.
struct zsDbAnalysis {
  std::vector<zcNode*> zeroIDs;             // element nodes with ID 0
  std::vector<zcNode*> dups;                // pairs: elements 2k and 2k+1 share an ID
  std::vector<zcEntry*> homonymErrors;      // entries with a wrong homonym number
  std::vector<zcReferences*> invalidRefs;   // once per missing referred entry
  std::vector<zcReferences*> invalidSenseRefs;  // once per missing referred sense
  int ErrorCount() const {
    return int(zeroIDs.size() + dups.size() / 2 + homonymErrors.size() + invalidRefs.size() +
               invalidSenseRefs.size());
  }
};

/// Analyses the document in memory (the caller loads every entry first). With `duplicatesOnly`
/// only the ID checks run.
void zAnalyseDatabase(zcDocument* doc, zsDbAnalysis& out, bool duplicatesOnly = false);

/// The link of a report that analyses duplicate IDs only, and the prefix of the links that filter
/// the sections by a node ID (the ID follows in decimal).
extern const char* const kAdminLinkDupIDs;
extern const char* const kAdminLinkFilterNodeID;

/// The analysis report page.
std::string zDbAnalysisReport(zcDocument* doc, const zsDbAnalysis& analysis);
/// The database information page: next node ID, the structure's next IDs, the time.
std::string zDbInformationPage(zcDocument* doc);
/// The help page; the labels are those of the two switches.
std::string zDbAdminHelpPage(const std::wstring& showIDsLabel, const std::wstring& advancedLabel);

enum class zeDbRepair {
  Repaired,
  NotAnalysed,   // no fresh analysis
  NothingToDo,   // the analysis found nothing
  NoPrivilege,   // the user may not take the maintenance lock
  LockRefused,   // the maintenance lock could not be taken
};

/// Repairs what `analysis` found. `io` is the document's driver (null or a file driver: no lock,
/// no check-outs). `checkout` is asked before an entry is changed when the driver checks out;
/// false means the entry changed meanwhile. `page` receives the repair report. The analysis is
/// spent afterwards (emptied).
zeDbRepair zRepairDatabase(zcDocument* doc, zcIO* io, zsDbAnalysis& analysis, bool analysed,
                           const std::function<bool(zcEntry*)>& checkout, std::string& page);
