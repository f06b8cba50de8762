/*
 * Carries out batch edits over a dictionary's entries: filling an attribute from queries, turning
 * an attribute into text, and splitting fields. A caller first collects entries by section and
 * filter, then one shared loop hands them in turn to a per-entry step, which adds its counts to a
 * single run record; that record is finally worded as the closing report. The copy and conversion
 * steps work out their values first, ask the edit gate when there is something to write, and write
 * under the document's write lock. A refused check-out gives up that entry and the loop carries on
 * with the next.
 */
#include "editor/tools/fieldtools.h"

#include <memory>

#include "Shared/editing/editgate.h"
#include "Shared/editing/structuregate.h"
#include "editor/entry/attributeedits.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/filter.h"
#include "quendle/model/query.h"
#include "quendle/runtime/coreevents.h"
#include "Shared/editing/fields.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/regex.h"

namespace
{
// An empty answer from the node counts as no answer, so the entry is asked next. With a null entry
// the node's answer is final.
std::wstring QueryOnNodeThenEntry(const zcNode* node, const zcEntry* entry, const std::wstring& query)
{
    std::wstring value = zQuery(node, query);
    if (value.empty() && entry)
        value = zQuery(entry, query);
    return value;
}

// The job's patterns compiled once for a whole run (compiling one costs far more than a search).
struct zsCopyPatterns
{
    // A null pointer switches the step off: no extract leaves the value as queried, no condition
    // lets each node of the target element through.
    std::unique_ptr<zcRegEx> extract, condition;
    explicit zsCopyPatterns(const zsCopyFieldJob& job)
    {
        if (!job.sRegexExtract.empty())
            extract = std::make_unique<zcRegEx>(job.sRegexExtract, true);
        // The query decides whether there is a condition, not the pattern: a pattern entered
        // without a query is ignored.
        if (!job.sConditionQuery.empty())
            condition = std::make_unique<zcRegEx>(job.sConditionMatch, true);
    }
};

// Groups 1..n of every match, joined; "" when nothing matched.
std::wstring ExtractGroups(const std::wstring& value, const zcRegEx& pattern)
{
    // Group 0 is the whole match and is left out. With the pattern "(\w+)-(\d+)" the value "ab-1
    // cd-2" gives "ab1cd2".
    std::wstring out;
    for (const zcMatch& match : pattern.SearchAll(value))
        for (unsigned group = 1; group < match.GetNumSubmatches(); ++group)
            out += match.GetText(group);
    return out;
}

// Keeps empty parts, so the result has at least one element: "a;;b" gives "a", "", "b", "a;" gives
// "a", "", and an empty text gives one empty part.
std::vector<std::wstring> Split(const std::wstring& text, wchar_t sep)
{
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::wstring::npos ? std::wstring::npos : at - start));
        if (at == std::wstring::npos)
            break;
        start = at + 1;
    }
    return parts;
}
// Walks the subtree depth first. False has one meaning, a refused check-out, and unwinds the whole
// recursion; a node that is skipped or whose value is rejected still returns true so that its
// siblings and parents are visited.
bool CopyFieldIn(zcDocument* doc, zcEntry* entry, zcNode* node, const zsCopyFieldJob& job,
                 const zsCopyPatterns& patterns, zsFieldToolRun* run)
{
    if (!doc || !node || !node->GetElement() || !job.pElement || !job.pAttribute)
        return true;
    // Children come first, so a parent's queries can already see the values just written below it.
    for (int i = 0; i < node->GetNumChildren(); ++i) {
        zcNode* child = node->GetChild(i);
        if (child && child->GetElement() && !CopyFieldIn(doc, entry, child, job, patterns, run))
            return false;
    }
    // Tested after the recursion, since target nodes may sit below nodes of other types.
    if (node->GetElement() != job.pElement)
        return true;
    if (patterns.condition && !patterns.condition->Contains(zQuery(node, job.sConditionQuery)))
        return true;
    // Kept for three uses: skipping nodes that are already filled, serving as the prefix when
    // appending, and telling after the write whether the value really changed.
    const std::wstring current = node->GetAttributeDisplayAsString(job.pAttribute);
    if (!current.empty() && !job.bAppend)
        return true;
    std::wstring value;
    for (const std::wstring& query : job.aQueries) {
        if (!value.empty())
            break;
        if (!query.empty())
            value = QueryOnNodeThenEntry(node, entry, query);
    }
    // Extraction runs on the query result already chosen. If it yields nothing the node is
    // skipped; the remaining queries are not tried.
    if (!value.empty() && patterns.extract)
        value = ExtractGroups(value, *patterns.extract);
    if (value.empty())
        return true;
    // Asked as late as possible, so an entry in which no node gets a value is not checked out at
    // all. The refusal is counted once per entry because the false return ends the walk.
    if (!zRequestModify(entry, true)) {
        if (run)
            ++run->nRefused;
        return false;
    }
    // Appending puts no separator in between: "a" and "b" become "ab".
    const std::wstring text = job.bAppend && !current.empty() ? current + value : value;
    bool stored = false;
    {
        zcDocumentWriteLock lock(doc);
        stored = node->SetAttributeDeprecatedByString(job.pAttribute, text.c_str(), job.bAddListItems, L",");
        // The value read back decides about the announcement, not the setter's result: a value
        // taken in part has still changed the node and must be announced. A write that leaves the
        // displayed value as it was counts as rejected, whatever the setter returned.
        if (node->GetAttributeDisplayAsString(job.pAttribute) != current)
            zAnnounceNodeEdit(doc, node);
        else
            stored = false;
    }
    if (run) {
        if (stored)
            ++run->nChangedNodes;
        else
            ++run->nRejected;
    }
    if (!stored)
        moLog("COPYFIELD: value '%ls' not taken by '%ls'", text.c_str(), job.pAttribute->GetName());
    return true;
}
} // namespace

// Compiles the patterns for this one call; the temporary lives until the whole walk has returned.
// For many entries use zCopyFieldOverEntries, which compiles them once.
bool zCopyField(zcDocument* doc, zcEntry* entry, zcNode* node, const zsCopyFieldJob& job, zsFieldToolRun* run)
{
    return CopyFieldIn(doc, entry, node, job, zsCopyPatterns(job), run);
}

std::vector<zcEntry*> zFieldToolWorkList(zcDocument* doc, zcLanguage* onlySection, bool useFilters, bool* filtered)
{
    std::vector<zcEntry*> entries;
    // Set before the early return, so the caller's flag is defined even without a dictionary.
    if (filtered)
        *filtered = false;
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    if (!dict)
        return entries;
    for (int s = 0; s < dict->GetNumSections(); ++s) {
        zcLanguage* section = dict->GetLanguage(s);
        // Skipped sections still advance s, because the filter below is looked up by the section's
        // position in the dictionary.
        if (!section || (onlySection && section != onlySection))
            continue;
        zcFilter* filter = useFilters ? doc->GetCurrentFilter(static_cast<unsigned>(s)) : nullptr;
        if (filter) {
            moLog("Using filter.");
            if (filtered)
                *filtered = true;
        }
        for (int i = 0; i < section->GetNumChildren(); ++i) {
            zcNode* child = section->GetChild(i);
            // This check is what makes the static_cast below valid; other kinds of children are
            // passed over.
            if (!child || !child->IsKindOfClass(NODE_ENTRY))
                continue;
            if (!filter || filter->Pass(child, nullptr))
                entries.push_back(static_cast<zcEntry*>(child));
        }
    }
    return entries;
}

bool zCopyFieldMayAddListItems(zcDocument* doc, const zcIO* io, std::wstring* warning)
{
    std::wstring why;
    if (!zUserHasPrivilege(100, doc))
        why = L"WARNING: Will not add new list items to the DTD if/as required due to DTD privilege restriction";
    else if (io && zIsNetworkIO(io))
        why = L"WARNING: Will not add new list items to the DTD if/as required, as that is not yet supported for "
              L"database and server documents";
    // Written in both cases, so a permitted run clears text left over from before. The privilege
    // reason wins when both apply.
    if (warning)
        *warning = why;
    return why.empty();
}

namespace
{
// One pass over the work list: `change` works on one entry and says false when its check-out was
// refused. Cancel is looked at between entries only.
template <typename F>
zsFieldToolRun OverEntries(const wchar_t* title, const char* logTag, const std::vector<zcEntry*>& entries,
                           zcProgress* progress, F change)
{
    zsFieldToolRun run;
    run.nTotal = static_cast<int>(entries.size());
    if (progress)
        progress->Init(title, L"", run.nTotal, zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL);
    for (zcEntry* entry : entries) {
        // Cancel is seen before the entry is touched, so nDone counts finished entries: cancelling
        // ahead of the fourth leaves it at 3.
        if (progress && !progress->Update(run.nDone, zProgressCountText(run.nDone, run.nTotal))) {
            run.bCancelled = true;
            break;
        }
        // Comparing the node count before and after counts an entry once, however many of its
        // nodes changed.
        const int changedBefore = run.nChangedNodes;
        if (!change(entry, run))
            moLog("%s: entry [%d] '%ls' left unchanged (check-out refused)", logTag, static_cast<int>(entry->GetID()),
                  entry->GetLemmaSign());
        if (run.nChangedNodes > changedBefore)
            ++run.nChangedEntries;
        // Refused entries count as done too, so an uncancelled run ends with nDone equal to
        // nTotal.
        ++run.nDone;
    }
    // The loop reports before each entry, so three entries show 0, 1 and 2; this last call shows
    // 3. After Cancel the display stays where it stopped.
    if (progress && !run.bCancelled)
        progress->Update(run.nDone, zProgressCountText(run.nDone, run.nTotal));
    return run;
}
} // namespace

zsFieldToolRun zCopyFieldOverEntries(zcDocument* doc, const std::vector<zcEntry*>& entries, const zsCopyFieldJob& job,
                                     zcProgress* progress)
{
    // Shared by reference with the lambda, which runs entirely within this call. The entry is
    // passed as the start node as well, so its own element can be the target.
    const zsCopyPatterns patterns(job);
    return OverEntries(L"Copy field", "COPYFIELD", entries, progress, [&](zcEntry* entry, zsFieldToolRun& run) {
        return CopyFieldIn(doc, entry, entry, job, patterns, &run);
    });
}

void zFindElemByID(zcDTD* dtd, zElementByID& elements, unsigned elemID)
{
    if (dtd)
        elements[elemID] = dtd->GetElementByID(elemID);
}

void zFindAttrByID(zcDTD* dtd, const zElementByID& elements, zAttributeByID& attributes, unsigned elemID,
                   unsigned attrID)
{
    if (!dtd)
        return;
    // Looks up without inserting, so zFindElemByID must have run for elemID first. The result is
    // keyed by attrID alone: the same ID under another element replaces the earlier one.
    const auto it = elements.find(elemID);
    attributes[attrID] = it != elements.end() && it->second ? it->second->FindAttributeByID(attrID) : nullptr;
}

bool zConvertAttributeToText(zcDocument* doc, zcEntry* entry, zcElement* elem, zcAttribute* attr, zsFieldToolRun* run)
{
    if (!doc || !entry || !elem || !attr)
        return true;
    // Values are gathered before anything is written: an entry with nothing to convert is not
    // checked out, and adding text children cannot disturb the search for nodes.
    std::vector<zcNode*> nodes;
    entry->FindDescendantsOfElementType(elem->GetID(), nodes);
    std::vector<std::pair<zcNode*, std::wstring>> values;
    for (zcNode* node : nodes)
        if (std::wstring value = node->GetAttributeDisplayAsString(attr, L","); !value.empty())
            values.emplace_back(node, std::move(value));
    if (values.empty())
        return true;
    if (!zRequestModify(entry, true)) {
        if (run)
            ++run->nRefused;
        return false;
    }
    zcDocumentWriteLock lock(doc);
    for (auto& [node, value] : values) {
        // The text is a copy taken earlier, so emptying the attribute afterwards loses nothing: a
        // list shown as "a,b" ends up as the text "a,b".
        node->AddChildLast(doc->AllocateTextNodeWithValue(value));
        node->SetAttributeRawByString(attr, L"", false, L",");
        if (run)
            ++run->nChangedNodes;
    }
    // One announcement covers all converted nodes of the entry.
    zAnnounceNodeEdit(doc, entry);
    return true;
}

std::wstring zAllowTextRefusal(zcDocument* doc, zcIO* io, int fullLoad)
{
    if (!doc || !zUserHasPrivilege(100, doc))
        return L"Allowing text (PCDATA) in this element changes the dictionary's structure (DTD), which you do not "
               L"have the privilege to do; nothing was changed.";
    zsStructureEditState state;
    state.nUnsavedDeletions = doc->GetNumDeleted();
    state.bHasDriver = io != nullptr;
    // Without a driver there is no lock to lack, so it is reported as held.
    state.bDriverHoldsLock = io ? io->CheckDocLock() : true;
    state.nFullLoadResult = fullLoad;
    return zStructureEditRefusalText(zStructureEditRefusal(state));
}

zsFieldToolRun zConvertAttributeToTextOverEntries(zcDocument* doc, const std::vector<zcEntry*>& entries,
                                                  zcElement* elem, zcAttribute* attr, zcProgress* progress)
{
    return OverEntries(L"Convert attribute to PCDATA", "ATTRTOTEXT", entries, progress,
                       [&](zcEntry* entry, zsFieldToolRun& run) {
                           return zConvertAttributeToText(doc, entry, elem, attr, &run);
                       });
}

std::wstring zRefusedEntriesNote(int refused, size_t named)
{
    if (refused <= 0)
        return {};
    std::wstring text = std::to_wstring(refused) + L" entries were left unchanged because they could not be checked out";
    // With 3 refused: 0 named points to the log, 1 named splits them between list and log, 3 or
    // more named mentions the list alone.
    if (named == 0)
        return text + L" (another user may be editing them); see the log for their names.";
    if (named >= static_cast<size_t>(refused))
        return text + L"; they are named below.";
    return text + L"; those held by other users are named below, the others in the log.";
}

std::wstring zFieldToolReport(const std::wstring& tool, const zsFieldToolRun& run, size_t named)
{
    std::wstring text = tool + L": ";
    if (run.bCancelled)
        text += L"cancelled after " + std::to_wstring(run.nDone) + L" of " + std::to_wstring(run.nTotal) +
                L" entries (the entries done keep their changes). ";
    else
        text += std::to_wstring(run.nTotal) + L" entries processed. ";
    text += std::to_wstring(run.nChangedEntries) + L" entries changed (" + std::to_wstring(run.nChangedNodes) +
            L" values).";
    if (run.nRefused > 0)
        text += L"\n" + zRefusedEntriesNote(run.nRefused, named);
    if (run.nRejected > 0)
        text += L"\n" + std::to_wstring(run.nRejected) +
                L" values were not stored because the attribute does not accept them (see the log).";
    return text;
}

bool zSplitFieldFlag(const std::wstring& text)
{
    // An exact comparison: "FALSE" and "0 " both count as on.
    return text != L"0" && text != L"false";
}

bool zSplitFieldAttributes(zcElement* elem, const std::wstring& text, std::vector<zcAttribute*>& out,
                           std::wstring* missing)
{
    // Emptied here and again on failure, so the caller never gets a partial list.
    out.clear();
    if (!elem)
        return false;
    // "TE;" gives TE alone, ";TE" the element's text and then TE, and an empty text the element's
    // text alone.
    std::vector<std::wstring> parts = Split(text, L';');
    // A trailing ";" ends the list; it adds no text entry.
    if (parts.size() > 1 && parts.back().empty())
        parts.pop_back();
    for (const std::wstring& name : parts) {
        if (name.empty()) {
            out.push_back(nullptr);
            continue;
        }
        zcAttribute* attr = elem->FindAttributeByName(name.c_str());
        if (!attr) {
            if (missing)
                *missing = name;
            out.clear();
            return false;
        }
        out.push_back(attr);
    }
    if (out.empty())
        out.push_back(nullptr);
    return true;
}

namespace
{
// Counts the nodes a split announces while it lives.
struct zsSplitAnnouncements
{
    // Counts each Evt_EntryChanged raised during its lifetime, whoever raises it. The destructor
    // removes the handler with the same owner and function, so the event cannot call into a
    // destroyed object.
    int count = 0;
    zsSplitAnnouncements() { Evt_EntryChanged.AddHandler(this, &zsSplitAnnouncements::On); }
    ~zsSplitAnnouncements() { Evt_EntryChanged.RemoveHandler(this, &zsSplitAnnouncements::On); }
    static void On(zcEvent*, void* owner, void*, void*) { ++static_cast<zsSplitAnnouncements*>(owner)->count; }
};
} // namespace

zsFieldToolRun zSplitFieldOverEntries(zcDocument* doc, const std::vector<zcEntry*>& entries,
                                      const zsSplitFieldJob& job, zcProgress* progress)
{
    return OverEntries(L"Split field", "SPLITFIELD", entries, progress, [&](zcEntry* entry, zsFieldToolRun& run) {
        // Created per entry, so its count belongs to this entry. zSplitField returns just a bool,
        // and the announcements stand in for the number of changes.
        zsSplitAnnouncements announced;
        const bool done = zSplitField(doc, entry, job.pElement, job.aAttributes, job.sSeparators, job.sExclude,
                                      job.pTargetElement, job.pTargetAttribute, job.bRespectParentheses,
                                      job.bRespectQuotes, job.bAsChildren);
        if (!done) {
            ++run.nRefused;
            return false;
        }
        run.nChangedNodes += announced.count;
        // An entry in which nothing was split leaves the document's dirty state alone.
        if (announced.count > 0)
            doc->SetDirty();
        return true;
    });
}
