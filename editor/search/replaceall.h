#pragma once
// Replace all and the other batch runs of the Find dialog over a list of entries, window-free:
// the entries holding a match (collected first, with progress and Cancel), and the replacement
// of every match in each of them. Each entry is changed whole or not at all: it is checked out,
// all its new texts are computed, and only then applied under the document's write lock, held
// for that entry only. The caller holds no lock and asks its questions between the steps.
#include <string>
#include <vector>

#include "editor/search/searchengine.h"
#include "quendle/filter/search.h"

class zcDocument;
class zcEntry;
class zcIO;
class zcProgress;

/// How a batch run ended. Without cancel or failure every entry was changed or skipped.
struct zsReplaceAllCounts
{
    int nChanged = 0;       // entries changed (each wholly)
    int nReplacements = 0;  // occurrences replaced in them
    int nSkipped = 0;       // refused check-out, failed expression or value: left as they were
    int nNotReached = 0;    // after a Cancel
    bool bCancelled = false;
    std::vector<std::wstring> aSkipped;  // "lemma sign: reason", one per skipped entry
    int nSaves = 0;                      // saves made during the run (see zReplaceAll)
    int nChangedAndSaved = 0;            // entries changed before the last of them
    bool bSaveFailed = false;            // a save failed and stopped the run
    std::wstring sSaveError;
};

/// The save interval of a run on `io`: the number of entries the data source keeps in memory
/// (0: no limit), -1 without a data source.
int zReplaceAllSaveInterval(zcIO* io);

/// True when a run over `matched` entries will save as it goes, so that a Cancel cannot undo
/// what was done: the interval is a limit and the entries exceed it.
bool zReplaceAllSavesPartWay(int matched, int interval);

/// The question asked before a run: one entry or the number of entries, then the line with the
/// save interval.
std::wstring zReplaceAllQuestion(int matched, int interval);

/// The entries of `entries` (in their order) with at least one match of `text`; fixed and
/// automatic-number attributes never count. An entry the expression engine gave up on goes to
/// `failed` (with the reason in `error`), not to `out`. False when the expression does not
/// compile (`error` says why) or the progress display was cancelled: nothing may be changed
/// on the incomplete lists then.
bool zCollectMatchingEntries(const std::vector<zcEntry*>& entries, const std::wstring& text, zsSearchContext& ctx,
                             std::vector<zcEntry*>& out, std::vector<zcEntry*>& failed, zcProgress* progress,
                             std::wstring& error);

/// The text with every match in `matches` (places in `text`, in order, not overlapping)
/// replaced, each replacement computed against the unchanged text (groups of a regular
/// expression filled in from its own match). False with `error` set when one fails.
bool zReplaceMatchesInText(const std::wstring& text, const std::vector<zsSearchResult>& matches,
                           const std::wstring& findText, const std::wstring& replaceText, zsSearchContext& ctx,
                           std::wstring& out, std::wstring& error);

/// Replaces every match in one entry, wholly or not at all (see the file comment): loads it,
/// checks it out, computes, applies, marks it changed and announces it; a text node emptied by
/// the replacement is deleted, a changed lemma sign re-sorts the entry; `stamps` as in
/// ReplaceOne. Returns the number of replacements, 0 when there was nothing to replace, -1 when
/// the entry was left as it was (`reason` says why).
int zReplaceAllInEntry(zcDocument* doc, zcEntry* entry, const std::wstring& findText, const std::wstring& replaceText,
                       zsSearchContext& ctx, std::wstring& reason, const zsReplaceStamps& stamps = {});

/// Replace all of XML mode in one entry: every match of the expression `findText` (case as
/// `caseSensitive` says) in the entry's content written as native XML replaced in one pass (a
/// replacement is never searched again), and the result parsed back in place (node IDs kept).
/// Markup that no longer parses, or an expression that fails, leaves the entry exactly as it
/// was. Returns the number of replacements, 0 for none, -1 when the entry was left as it was
/// (`reason` says why).
int zReplaceAllInEntryXML(zcDocument* doc, zcEntry* entry, const std::wstring& findText,
                          const std::wstring& replaceText, bool caseSensitive, std::wstring& reason,
                          const zsReplaceStamps& stamps = {});

/// zReplaceAllInEntry over `entries` with progress; a Cancel keeps what is done and counts the
/// entries not reached. With a data source `io` that keeps at most N entries in memory, it saves
/// after the entry at every position that is a multiple of N (0 included); a failed save stops
/// the run (the entries after it are not reached) with `bSaveFailed` and the driver's error.
zsReplaceAllCounts zReplaceAll(zcDocument* doc, const std::vector<zcEntry*>& entries, const std::wstring& findText,
                               const std::wstring& replaceText, zsSearchContext& ctx, zcProgress* progress,
                               const zsReplaceStamps& stamps = {}, zcIO* io = nullptr);

/// The summary shown after a run: "N entries changed, K skipped, M not reached" with the
/// number of replacements; after a failed save, first how many entries were changed and saved.
std::wstring zDescribeReplaceAll(const zsReplaceAllCounts& counts);
