#pragma once
// The stress tester's actions by family (entries, filters and search, dialogs and exports, links
// and layout settings, users and check-outs), each family in a file of its own (actionbodies.h
// says which runs an action), and what they ask of the run that dispatches them: the window to
// act on, the run's folder and its stop with the report. GUI thread only.
#include <string>
#include <vector>

#include "Shared/stresstest/actions.h"

class CSection;
class zcDocument;

/// The run as the action families see it.
class zcMonkeyRun
{
public:
    virtual ~zcMonkeyRun() = default;
    /// The action's window: the frame's selected section window, else a random one; null when none.
    virtual CSection* Window() = 0;
    /// Every section window of the frame, in window-list order.
    virtual std::vector<CSection*> Windows() = 0;
    /// The run's own folder (the run's document, its exports, its report).
    virtual const std::wstring& Folder() const = 0;
    /// Stops the run with its report and the failed-check status; never returns.
    [[noreturn]] virtual void Fail(const std::string& reason, const std::vector<std::string>& failures) = 0;
};

/// Each family runs action `id` when it is one of its own (actionbodies.h) and answers whether
/// it was.
bool zMonkeyEntryAction(zcMonkeyRun& run, int id);
bool zMonkeyFilterAction(zcMonkeyRun& run, int id);
bool zMonkeyDialogAction(zcMonkeyRun& run, int id);
bool zMonkeyLinkAction(zcMonkeyRun& run, int id);
bool zMonkeyUserAction(zcMonkeyRun& run, int id);
bool zMonkeyCorpusAction(zcMonkeyRun& run, int id);

/// What the document offers the actions that need something only some documents have (active
/// user accounts the run's user may manage, entries of a multi-user data source to restore), by
/// the same conditions those actions check before they act.
zsStressDocumentTargets zMonkeyDocumentTargets(zcDocument* doc);

/// The layout settings the run changed (MONKEY_CHANGEOPTION) back as they were before the run:
/// the run's settings are its own.
void zMonkeyRestoreLayoutSettings();

/// The texts of the first rows (at most `max`) of the window's entry list, one per line: what a
/// user sees change when a filter, a sort or an index is applied.
std::wstring zMonkeyListRows(CSection* window, int max = 40);
