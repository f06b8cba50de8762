// The stress tester's corpus panel actions: the F6 panel's auto-search switched on or off in the
// window under test, as the stress tester's own switch does it.

#include "Shared/corpus/searchpanel_ui.h"
#include "editor/section/section_ui.h"
#include "editor/stresstest/actionbodies.h"
#include "editor/stresstest/monkeyrun_ui.h"
#include "Shared/stresstest/actions.h"
#include "quendle/base/log.h"

bool zMonkeyCorpusAction(zcMonkeyRun& run, int id)
{
    if (zMonkeyActionBody(id) != zeMonkeyBody::Corpus)
        return false;
#ifdef ZD_READER
    CDlgCorpSearch* panel = nullptr;  // the reader has no corpus panel
#else
    CSection* w = run.Window();
    CDlgCorpSearch* panel = w ? w->GetCorpusPanel() : nullptr;
#endif
    if (!panel) {
        moLog("CORPUS:No corpus panel in the window");
        return true;
    }
    const bool on = !panel->GetAutoSearch();
    moLog("CORPUS:Auto-search %s", on ? "on" : "off");
    panel->SetAutoSearch(on);
    return true;
}
