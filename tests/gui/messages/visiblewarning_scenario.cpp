// The editor started for real with a scenario that raises visible warnings, as failing commands
// do, from the GUI thread and from a worker, after opening the dictionary ZD_WARNING_FILE (a copy
// the check owns), which must open without a warning. ZD_WARNING_SCENARIO names the run:
//   "interactive": the warnings come in one real warning box once the event that raised them is
//                  done; the box is answered with a simulated click on OK;
//   "unattended":  (run with --nouserinteraction) no box comes; the warnings are in the log.
// Exit status 0 when every step held; each step prints one line.
#include <wx/app.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "dialogdriver.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/scenarioapp_ui.h"

namespace {
using namespace zdgui;


const char* const kFromCommand = "Delete: Error: Could not check out or modify all required entries";
const char* const kFromWorker = "Promote: the entry could not be checked out, nothing was changed";

bool Logged(const std::string& text)
{
    return zcLog::GetRecentLines(200).find(text) != std::string::npos;
}

int Run(CFrameWindow* frame, const std::string& mode, const std::wstring& file)
{
    DialogDriver driver([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_OK)); });
    // A dictionary in good order opens without a warning.
    bool ok = Check(frame->OpenDocument(file, false, false), "open the sample dictionary");
    wxTheApp->ProcessPendingEvents();
    ok &= Check(driver.m_aSeen.empty() && !Logged("Minor styles system inconsistencies"),
                "opening it shows no warning");
    moLogVisibleWarning("%s", kFromCommand);
    std::thread worker([] { moLogVisibleWarning("%s", kFromWorker); });
    worker.join();
    ok &= Check(driver.m_aSeen.empty(), "nothing is shown inside the event that warned");
    wxTheApp->ProcessPendingEvents();
    if (mode == "interactive")
    {
        ok &= Check(driver.m_aSeen.size() == 1, "one box came after the event");
        if (!driver.m_aSeen.empty())
        {
            wxString texts = driver.m_aTexts[0];
            texts.Replace("\n", " | ");
            ok &= Check(texts.Contains(kFromCommand) && texts.Contains(kFromWorker),
                        "  it shows both warnings: " + texts.ToStdString());
            ok &= Check(driver.m_aSeen[0] == "[" + wxString(g_LocEngine.FindTranslation("DIALOG_OK")) + "*]",
                        "  with OK alone: " + driver.m_aSeen[0].ToStdString());
        }
        ok &= Check(Logged(std::string("MSG:WARNING:") + kFromCommand), "the box was logged as a warning");
    }
    else
    {
        ok &= Check(driver.m_aSeen.empty(), "no box comes in an unattended run");
        ok &= Check(Logged(kFromCommand) && Logged(kFromWorker), "both warnings are in the log");
    }
    return ok ? 0 : 1;
}

class CVisibleWarningApp : public CScenarioApp
{
    void Started() override
    {
        const char* mode = std::getenv("ZD_WARNING_SCENARIO");
        const char* file = std::getenv("ZD_WARNING_FILE");
        if (!mode || !file || !GetFrame()) {
            Check(false, "ZD_WARNING_SCENARIO and ZD_WARNING_FILE are set and the frame exists");
            return;
        }
        const std::string m = mode;
        const std::wstring path = zFromUTF8(file);
        CallAfter([this, m, path] {
            m_nStatus = Run(GetFrame(), m, path);
            Check(true, "the scenario ran to its end");
            CloseFrame();
        });
    }
    int ExitStatus(int loopStatus) override { return m_nStatus ? m_nStatus : loopStatus; }

    int m_nStatus = 1;
};
} // namespace

ZD_SCENARIO_PROGRAM(CVisibleWarningApp)
