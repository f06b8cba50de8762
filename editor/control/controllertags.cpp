/*
 * Runs tag commands on section windows. One command number decides both which windows take part,
 * all of them or just the selected one, and which action they carry out. The deletion of tagged
 * entries works on the same list of targets.
 */
#include <string>

#include "Shared/usagelog/usagelog.h"
#include "editor/control/controller.h"
#include "editor/control/controllerframe.h"
#include "editor/control/tagcommands.h"
#include "quendle/base/debug.h"
#include "quendle/runtime/appcontext.h"

void CController::DoSectionCommand(zcTagCommandTarget* section, int kind)
{
    zDoSectionCommand(section, kind);
}

void CController::DoTagCommand(int kind)
{
    zcDebugContext context(L"DoTagCommand_" + std::to_wstring(kind));
    if (!m_pFrame || !zApp()->GetCurrentDoc())
        return;
    // A number without a usage record is not a known command, so it ends here before anything is
    // logged or run.
    const char* record = zTagCommandUsageRecord(kind);
    if (!record)
        return;
    zLogUsage(record);
    const std::vector<zcTagCommandTarget*> all = zGetTagCommandTargets(m_pFrame);
    std::vector<zcTagCommandTarget*> targets;
    if (kind < 5) {
        targets = all;
    } else {
        zcSectionSettingsTarget* window = zSectionWindowOfSection(m_pFrame, zZedraApp()->nSelectedSection);
        // The cast gives null both for a missing window and for one that takes no tag commands, so
        // one test covers both.
        auto* selected = dynamic_cast<zcTagCommandTarget*>(window);
        if (!selected)
            return;
        targets.push_back(selected);
    }
    // Numbers below 5 go to all targets, and from 5 up the same actions go to the selected window:
    // 2 and 7 both run action 2, since 7 % 5 is 2.
    for (zcTagCommandTarget* target : targets)
        if (target)
            DoSectionCommand(target, kind % 5);
}

zsTaggedDeletion CController::DeleteTaggedEntries(zcDocument* doc, zcProgress* progress)
{
    return zDeleteTaggedEntries(doc, zGetTagCommandTargets(m_pFrame), progress);
}
