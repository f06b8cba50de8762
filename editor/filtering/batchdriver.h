#pragma once
// Runs a batch action (zcActionEntries) over a list of entries, and reads the scope argument of
// the section command "ApplyActionToEntries". Window-free: the caller passes the progress display
// (a dialog in the programs, a recording one in tests). GUI thread.
#include <string>
#include <vector>

class zcActionEntries;
class zcDocument;
class zcEntry;
class zcNode;
class zcProgress;

/// Runs `action` over `entries` in order: DoStuffPreAll, then per entry DoStuffPreEntry,
/// DoStuffToEntry once per pass when the entry could be loaded, DoStuffPostEntry; DoStuffPostAll
/// at the end, also after Cancel or a refused DoStuffPreAll. Nothing runs for a null action or
/// document or an empty list. Null entries are skipped. While it runs, entries keep their
/// timestamps (g_bAdminNoUpdateTimestamps) and, for entries other than `selected`, document-load
/// events and Evt_NodeRemoved are suppressed; both are restored on every way out. A data source
/// that keeps a bounded number of entries in memory is asked to save (an empty list) each time
/// that many were loaded by the run, and once at the end. `progress` may be null; Cancel in it
/// leaves the loop, keeping what was done. Returns the number of entries processed.
int zDoStuff_Generic(zcDocument* doc, const std::vector<zcEntry*>& entries, zcActionEntries* action, zcNode* selected,
                     zcProgress* progress);

/// The progress text: "<name>: <count>/<total>", " <rate>/s" once a second has passed, and
/// " [<headword>]".
std::wstring zFormatBatchProgress(const std::wstring& name, int count, int total, long long elapsedMs,
                                  const std::wstring& headword);

/// Which entries a batch action covers.
enum class zeActionScope { None, Selected, Tagged, Filtered, All };

struct zsActionScope
{
    zeActionScope eScope = zeActionScope::None;  ///< None: the text was refused
    bool bAllSections = false;
};

/// The scope text: "selected", "tagged", "filtered" or "all", optionally after "allsections:"
/// (every section window). Any other text, another prefix included, is refused (None).
zsActionScope zParseActionScope(const std::wstring& text);
