// The stress tester's dialog actions: the Find dialog opened in its find or its replace mode, or
// taken over while it is open. The dialog itself puts its own tester on the stack of sub-testers
// when it is shown during a run, so these actions only open it or show it again, and never push a
// second tester.
#include <wx/window.h>

#include <algorithm>

#include "Shared/stresstest/actions.h"
#include "Shared/stresstest/stresstests.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/stresstest/monkeyrun_ui.h"
#include "quendle/base/log.h"

namespace
{

// Find (44), replace (45), or the open dialog taken over in the replace mode (46).
void FindDialog(int id)
{
    const char* name = id == SA_DLGFIND ? "DlgFind" : id == SA_DLGREPLACE ? "DlgReplace" : "DlgReplaceAttachOnly";
    moLog("zcMonkey::%s", name);
    CFrameWindow* frame = zGetFrame();
    if (!frame)
        return;
    zsStressTestState& s = zStressTests();
    // A tester already on the stack runs first; the dialog gets its own once it is its turn.
    if (s.SubTesters.Size() == 0) {
        if (id == SA_DLGREPLACE_ATTACHONLY) {
            wxWindow* dialog = frame->GetFindDialog();
            if (dialog && dialog->IsShown()) {
                moLog("OpenFindDialog(attach)");
                frame->OpenFindDialog(true);
            }
        } else {
            moLog(id == SA_DLGFIND ? "OpenFindDialog(find)" : "OpenFindDialog(replace)");
            frame->OpenFindDialog(id == SA_DLGREPLACE);
        }
    }
    moLog("%s:Done (testers on the stack: %u)", name, static_cast<unsigned>(s.SubTesters.Size()));
}

}  // namespace

const std::vector<int>& zMonkeyDialogActionIDs()
{
    static const std::vector<int> ids = {SA_DLGFIND, SA_DLGREPLACE, SA_DLGREPLACE_ATTACHONLY};
    return ids;
}

bool zMonkeyDialogAction(zcMonkeyRun&, int id)
{
    const std::vector<int>& ids = zMonkeyDialogActionIDs();
    if (std::find(ids.begin(), ids.end(), id) == ids.end())
        return false;
    FindDialog(id);
    return true;
}
