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
    const char* record = zTagCommandUsageRecord(kind);
    if (!record)
        return;
    zLogUsage(record);
    const std::vector<zcTagCommandTarget*> all = zGetTagCommandTargets(m_pFrame);
    std::vector<zcTagCommandTarget*> targets;
    if (kind < 5) {
        targets = all;
    } else {
        // The selected section window is the selected section's window among the section windows.
        const int selected = zZedraApp()->nSelectedSection;
        if (selected < 0 || static_cast<size_t>(selected) >= all.size())
            return;
        targets.push_back(all[static_cast<size_t>(selected)]);
    }
    for (zcTagCommandTarget* target : targets)
        if (target)
            DoSectionCommand(target, kind % 5);
}

zsTaggedDeletion CController::DeleteTaggedEntries(zcDocument* doc, zcProgress* progress)
{
    return zDeleteTaggedEntries(doc, zGetTagCommandTargets(m_pFrame), progress);
}
