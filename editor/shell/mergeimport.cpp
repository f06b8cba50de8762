/*
 * Merges a data source into an open document through a driver allocated for that one call, and
 * words what the merge added. The document is counted before the driver is allocated and again
 * after it is detached, and the report is worked out from those two snapshots alone. The driver is
 * taken through a fixed order: open, attach, prepare, load until done, collect errors, finish,
 * detach. A separate function picks the action for dropped files from the first path.
 */
#include "editor/shell/mergeimport.h"

#include <memory>

#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/format.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"

int zsDocumentCounts::GetTotalEntries() const
{
    int total = 0;
    for (int n : anEntries)
        total += n;
    return total;
}

zsDocumentCounts zCountDocument(zcDocument* doc)
{
    zsDocumentCounts counts;
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    if (!dict)
        return counts;
    for (int i = 0; i < dict->GetNumLanguages(); ++i) {
        zcLanguage* lang = dict->GetLanguage(i);
        // A missing language or name still takes its slot, with an empty name or 0 entries, so
        // both vectors stay equally long and positions match between two counts.
        const wchar_t* name = lang ? lang->GetName() : nullptr;
        counts.asSectionNames.push_back(name ? name : L"");
        counts.anEntries.push_back(lang ? lang->GetNumEntries() : 0);
    }
    return counts;
}

// With before {10} and after {15, 3}, the second section has no earlier count and starts from 0,
// giving "1 section, 8 entries (English: 5, French: 3)".
std::wstring zMergeAddedText(const zsDocumentCounts& before, const zsDocumentCounts& after)
{
    const int newSections = after.GetNumSections() - before.GetNumSections();
    std::vector<std::wstring> perSection;
    int added = 0;
    for (int i = 0; i < after.GetNumSections(); ++i) {
        int was = i < before.GetNumSections() ? before.anEntries[i] : 0;
        int diff = after.anEntries[i] - was;
        // A section that shrank is skipped, not subtracted: the total is the sum of the gains, not
        // the net change.
        if (diff <= 0)
            continue;
        added += diff;
        std::wstring name = after.asSectionNames[i].empty() ? zStrFormat(L"section %d", i + 1)
                                                            : after.asSectionNames[i];
        perSection.push_back(zStrFormat(L"%ls: %d", name.c_str(), diff));
    }
    std::wstring text;
    if (newSections > 0)
        text = zStrFormat(newSections == 1 ? L"%d section" : L"%d sections", newSections);
    if (added > 0) {
        if (!text.empty())
            text += L", ";
        text += zStrFormat(added == 1 ? L"%d entry" : L"%d entries", added);
        text += L" (";
        for (size_t i = 0; i < perSection.size(); ++i)
            text += (i ? L", " : L"") + perSection[i];
        text += L")";
    }
    return text.empty() ? L"nothing" : text;
}

zsMergeOutcome zMergeIntoDocument(const zsMergeRequest& request)
{
    zsMergeOutcome out;
    zcIORegistry* registry = request.pRegistry ? request.pRegistry : g_pIORegistry;
    zcDocument* doc = request.pDoc;
    if (!doc || !registry)
        return out;
    out.before = zCountDocument(doc);
    std::unique_ptr<zcIO> io(registry->AllocateIO(request.guidDriver));
    if (!io) {
        out.nResult = -1;
        out.asErrors.push_back(L"The data source type is not available");
        out.after = out.before;
        return out;
    }
    bool wrote = false;
    int result = 0;
    {
        moLog("MergeDatasource:Lock");
        zcDocumentWriteLock lock(doc);
        moLog("MergeDatasource:Locked");
        result = io->OpenDatasource(request.sDatasource);
        if (result == 0) {
            moLog("MergeDatasource: Cancelled");
            out.bCancelled = true;
            out.after = out.before;
            return out;
        }
        // Reached with a negative result too; the detach near the end then pairs with it.
        io->AttachDoc(doc);
    }
    // The driver's questions come with the lock free.
    if (result > 0) {
        result = io->PrepareLoad(true);
        if (result == 0) {
            moLog("MergeDatasource: Cancelled by the driver");
            zcDocumentWriteLock lock(doc);
            io->DetachDoc();
            out.bCancelled = true;
            out.after = out.before;
            return out;
        }
    }
    {
        // When opening or preparing failed, the load is skipped but the driver's errors and source
        // name are still collected.
        zcDocumentWriteLock lock(doc);
        if (result > 0) {
            zcStopWatch watch;
            int progress = 0;
            std::wstring status;
            wrote = true;
            // A positive result asks for another call, 0 means done and a negative one is the
            // failure kept in nResult.
            do {
                status.clear();
                result = io->LoadMerge(progress, status);
            } while (result > 0);
            out.nLoadMs = watch.GetTime();
            moLog("Load time: %d ms", (int)out.nLoadMs);
        }
        for (int i = 0; i < io->GetNumLoadErrors(); ++i) {
            const wchar_t* e = io->GetLoadError(i);
            out.asErrors.push_back(e ? e : L"");
        }
        out.sDatasource = io->GetDatasource();
        // The loop ends on 0 when it succeeds, which is turned into 1 here because 0 in the
        // outcome stands for no merge.
        out.nResult = result < 0 ? result : 1;
    }
    out.bWrote = wrote;
    if (wrote)
        io->FinishLoad();
    {
        zcDocumentWriteLock lock(doc);
        io->DetachDoc();
    }
    out.after = zCountDocument(doc);
    out.bSectionsChanged = out.after.GetNumSections() != out.before.GetNumSections();
    if (out.nResult > 0 || wrote)
        doc->SetDirty();
    return out;
}

zsDropDecision zDecideDroppedFiles(const std::vector<std::wstring>& files)
{
    zsDropDecision d;
    if (files.empty() || files[0].empty())
        return d;
    d.sPath = files[0];
    std::wstring ext = zStrToLower(zFilenameGetExt(d.sPath));
    d.eAction = ext == L"lua" ? zeDropAction::RunScript : zeDropAction::Open;
    return d;
}
