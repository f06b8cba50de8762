#pragma once
// Replace all and the other batch runs of the Find dialog over a list of entries, window-free:
// the entries holding a match (collected first, with progress and Cancel), and the replacement
// of every match in each of them. Each entry is changed whole or not at all: it is checked out,
// all its new texts are computed, and only then applied under the document's write lock, held
// for that entry only. The caller holds no lock and asks its questions between the steps.
#include <memory>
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

/// One line of bulk replace: a text to find and its replacement.
struct zsBulkPair
{
    std::wstring sFind;
    std::wstring sReplace;
};

/// Bulk replace's pairs: the find and replace texts cut into lines (at the "%n" marks the
/// multi-line editor writes into a one-line field, and at line breaks), one pair per non-empty
/// find line with the replace line of the same number (empty when there are fewer).
std::vector<zsBulkPair> zBulkPairs(const std::wstring& findText, const std::wstring& replaceText);

/// Bulk replace: the pairs, each with a search context of its own (the switches and field
/// restrictions of the dialog's context, its own compiled expression). The pairs are applied
/// in turn, each to what the ones before it left.
class zcBulkReplace
{
public:
    /// False with `error` naming the line when a pair's expression does not compile, or when
    /// there is no pair.
    bool Prepare(const std::wstring& findText, const std::wstring& replaceText, const zsSearchContext& like,
                 std::wstring& error);
    const std::vector<zsBulkPair>& Pairs() const { return m_aPairs; }
    zsSearchContext& Context(size_t pair) const { return *m_aContexts[pair]; }

private:
    std::vector<zsBulkPair> m_aPairs;
    std::vector<std::unique_ptr<zsSearchContext>> m_aContexts;
};

/// What a Replace all run replaces: the find text field by field (the default), every bulk
/// pair in turn (field by field), or the find text as an expression over each entry's XML.
struct zsReplaceAllWork
{
    zeSearchMode eMode = SEARCHMODE_FIELDS;
    const zcBulkReplace* pBulk = nullptr;  // field mode only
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
/// With bulk pairs an entry holding a match of any pair counts; in XML mode an entry whose XML
/// (written without node IDs, as Find searches it) the expression matches.
bool zCollectMatchingEntries(const std::vector<zcEntry*>& entries, const std::wstring& text, zsSearchContext& ctx,
                             std::vector<zcEntry*>& out, std::vector<zcEntry*>& failed, zcProgress* progress,
                             std::wstring& error, const zsReplaceAllWork& work = {});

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
/// The same with bulk pairs: each text holding a match of a pair goes through every pair in
/// turn; the count is the sum over the passes.
int zReplaceAllInEntryBulk(zcDocument* doc, zcEntry* entry, const zcBulkReplace& bulk, std::wstring& reason,
                           const zsReplaceStamps& stamps = {});

/// The entry's content as XML without node IDs (the text XML-mode Find searches), and for each
/// of its characters its offset in `withIDs`, the same content written with them; false when
/// the two do not line up.
bool zXMLWithoutIDs(const std::wstring& withIDs, std::wstring& without, std::vector<size_t>& offsets);

/// Replace all of XML mode in one entry: every match of the expression `findText` (case as
/// `caseSensitive` says) in the entry's content written as native XML without node IDs (the
/// text Find searched) replaced in one pass (a replacement is never searched again), and the
/// result parsed back in place. Node IDs are kept: an ID inside a match goes to the first start
/// tag of the same element the replacement writes (none there: that node is gone).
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
                               const zsReplaceStamps& stamps = {}, zcIO* io = nullptr,
                               const zsReplaceAllWork& work = {});

/// Counts the entries the expression engine gave up on while the matches were collected (the
/// `failed` list of zCollectMatchingEntries) as skipped, each named with `reason`, ahead of those
/// the run skipped itself: they were left as they were.
void zCountGivenUp(zsReplaceAllCounts& counts, const std::vector<zcEntry*>& failed, const std::wstring& reason);

/// The summary shown after a run: "N entries changed, K skipped, M not reached" with the
/// number of replacements; after a failed save, first how many entries were changed and saved.
std::wstring zDescribeReplaceAll(const zsReplaceAllCounts& counts);
