/*
 * Walks a list of entries and hands each one to a batch action through its pre, per-pass and post
 * hooks. Around each entry it manages event suppression, progress text and a count of fresh loads
 * that decides when the data source is asked to save. A cancel or a refused start still reaches
 * the final save and the closing hook. The scope parser at the end stands apart and shares no
 * state with the run.
 */
#include "editor/filtering/batchdriver.h"

#include <chrono>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/filter/actionentries.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"
#include "quendle/runtime/progress.h"

namespace
{
/// Restores the timestamp switch on every way out.
class zcKeepTimestamps
{
public:
    // The old value is saved rather than assumed false, so a run started inside another leaves the
    // switch on for the outer one.
    zcKeepTimestamps() : m_bSaved(g_bAdminNoUpdateTimestamps) { g_bAdminNoUpdateTimestamps = true; }
    ~zcKeepTimestamps() { g_bAdminNoUpdateTimestamps = m_bSaved; }
    zcKeepTimestamps(const zcKeepTimestamps&) = delete;
    zcKeepTimestamps& operator=(const zcKeepTimestamps&) = delete;

private:
    bool m_bSaved;
};

void FlushLoadedEntries(zcIO* io)
{
    std::vector<zcEntry*> none;
    io->Save(none);
}
} // namespace

std::wstring zFormatBatchProgress(const std::wstring& name, int count, int total, long long elapsedMs,
                                  const std::wstring& headword)
{
    wchar_t buf[64];
    std::wstring text = name + L": " + std::to_wstring(count) + L"/" + std::to_wstring(total);
    // Below one second the rate is left out, which also keeps a zero time out of the division. For
    // "Tag", 30 of 120, 1500 ms and headword "abc" the text is "Tag: 30/120 20.0/s [abc]".
    if (elapsedMs >= 1000) {
        swprintf(buf, 64, L" %.1f/s", static_cast<double>(count) * 1000.0 / static_cast<double>(elapsedMs));
        text += buf;
    }
    text += L" [" + headword + L"]";
    return text;
}

int zDoStuff_Generic(zcDocument* doc, const std::vector<zcEntry*>& entries, zcActionEntries* action, zcNode* selected,
                     zcProgress* progress)
{
    zcDebugInfo scope("zDoStuff_Generic");
    if (!action || !doc || entries.empty())
        return 0;
    zcIO* io = zApp()->GetCurrentIO();
    const int limit = io ? io->GetMaximumEntriesAllowedInMemory() : -1;
    int newlyLoaded = 0;
    zcKeepTimestamps keep;
    const std::wstring name = action->GetActionName();
    const int total = static_cast<int>(entries.size());
    if (progress)
        progress->Init(zTranslate("GENERIC_PLEASEWAIT"),
                       name + L": 0/" + std::to_wstring(total) + std::wstring(69, L' '), total,
                       zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL | zPROGRESS_AUTO_HIDE | zPROGRESS_ELAPSED_TIME |
                           zPROGRESS_SMOOTH | zPROGRESS_REMAINING_TIME);
    const auto start = std::chrono::steady_clock::now();
    int count = 0;
    // A refusal skips only the loop. DoStuffPostAll still runs, so an action has to remember
    // whether it really started, as zcActionEntriesSaveTagset does with m_bOpen.
    if (action->DoStuffPreAll(doc)) {
        for (zcEntry* entry : entries) {
            if (!entry)
                continue;
            // Cancel is noticed only when an update is due, and before any hook has seen the
            // entry, so no entry is left half done.
            if (progress && progress->ShouldUpdate()) {
                const long long ms =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                        .count();
                const wchar_t* lemma = entry->GetLemmaSign();
                if (!progress->Update(count, zFormatBatchProgress(name, count, total, ms, lemma ? lemma : L"")))
                    break;
            }
            const bool quiet = !selected || selected != entry;
            std::unique_ptr<zcDocLoadEventsSuppressor> loadEvents;
            std::unique_ptr<zcEventSuppressor> removed;
            if (quiet) {
                loadEvents = std::make_unique<zcDocLoadEventsSuppressor>();
                removed = std::make_unique<zcEventSuppressor>(&Evt_NodeRemoved);
            }
            // Asked before the hooks, which may load the entry themselves. Without a data source
            // the entry counts as loaded, and this keeps the test after the hooks from using a
            // null io.
            const bool wasLoaded = !io || io->IsNodeLoaded(entry->GetID());
            action->DoStuffPreEntry(doc, entry);
            for (unsigned pass = 0; pass < action->GetNumPasses(); ++pass)
                if (zRequestLoadSafe(entry))
                    action->DoStuffToEntry(doc, entry, pass);
            action->DoStuffPostEntry(doc, entry);
            // Only entries this run brought into memory count. With a limit of 3, the third fresh
            // load triggers a save and the count restarts at 0; a limit of -1 never does.
            if (!wasLoaded && io->IsNodeLoaded(entry->GetID()) && ++newlyLoaded >= limit && limit > 0) {
                FlushLoadedEntries(io);
                newlyLoaded = 0;
            }
            ++count;
        }
    }
    if (limit > 0 && io)
        FlushLoadedEntries(io);
    action->DoStuffPostAll(doc);
    return count;
}

zsActionScope zParseActionScope(const std::wstring& text)
{
    zsActionScope out;
    std::wstring scope = text;
    static const std::wstring kAll = L"allsections:";
    if (scope.rfind(kAll, 0) == 0) {
        out.bAllSections = true;
        scope = scope.substr(kAll.size());
    }
    static const std::pair<const wchar_t*, zeActionScope> kScopes[] = {
        {L"selected", zeActionScope::Selected},
        {L"tagged", zeActionScope::Tagged},
        {L"filtered", zeActionScope::Filtered},
        {L"all", zeActionScope::All},
    };
    for (const auto& [word, kind] : kScopes)
        if (scope == word)
            out.eScope = kind;
    // Matching is exact and case-sensitive. "allsections:tagged" gives Tagged with bAllSections
    // set, while "allsections:Tagged" ends here, where the flag is taken back so that a refused
    // text leaves nothing half accepted.
    if (out.eScope == zeActionScope::None) {
        out.bAllSections = false;
        moLog(L"ApplyActionToEntries: refused scope \"%ls\"", text.c_str());
    }
    return out;
}
