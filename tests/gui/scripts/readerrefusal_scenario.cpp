// The reader started for real with the sample (ZD_SCRIPT_FILE, a copy the check owns) and a script
// on its command line (--runluascript) that changes the first entry through the program's own
// binding of node values. The reader's closed edit gate refuses the change: the entry keeps its
// value, the document stays clean, the refusal is in the log.
#include <wx/app.h>

#include <string>

#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/scenarioapp_ui.h"

namespace {
using namespace zdgui;

class CReaderRefusalApp : public CScenarioApp
{
    void RunSteps(CFrameWindow*) override
    {
        if (!Check(g_pDoc && g_pDoc->GetNumSections() > 0, "the reader opened the sample"))
            return;
        zcEntry* entry = g_pDoc->GetSection(0)->GetEntry(0);
        Check(entry && std::wstring(entry->GetAttributeSByID(2)) != L"/from the command line/",
              "the first entry keeps its value");
        Check(entry && !entry->HasChanged() && !g_pDoc->IsDirty(), "the document stays clean");
        Check(zcLog::GetRecentLines(400).find("SetAttributeSByID: this program changes no document") != std::string::npos,
              "the refusal is in the log");
        Check(true, "the scenario ran to its end");
    }
};
}  // namespace

ZD_SCENARIO_PROGRAM(CReaderRefusalApp)
