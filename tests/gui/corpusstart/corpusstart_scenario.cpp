// The corpus program started for real (its own application object and start-up), with checks
// once its main window is up. A visible warning is raised as the program's code raises them:
// - with --nouserinteraction the core knows the run is unattended, no box appears and the
//   warning is in the log;
// - without it the warning appears in the application's warning box, which is answered OK with a
//   click.
// An interactive run also checks for updates: the start-up check gets the endpoint's answer, and
// Help > Check for updates opens the update page (check.sh records what the desktop's opener is
// asked to open) or, with an address that is not a web address, says so and opens nothing.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>

#include <fstream>
#include <string>

#include "Shared/options/options.h"
#include "Shared/plugins/plugins.h"
#include "corpus/shell/corpuscommands.h"
#include "corpus/shell/corpusframe_ui.h"
#include "quendle/io/pluginregistry.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/corpusscenario_ui.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace
{
using namespace zdgui;

const char* const kWarning = "The corpus start-up check raises this warning";

// The tool that "--tool CountTool" names; it counts its runs.
int g_nToolRuns = 0;
void CountTool()
{
    ++g_nToolRuns;
}

class CCorpusStartScenarioApp : public CCorpusScenarioApp
{
public:
    bool OnInit() override
    {
        m_bUnattended = false;
        for (int i = 1; i < argc; ++i) {
            m_bUnattended = m_bUnattended || argv[i] == "--nouserinteraction";
            m_bToolRun = m_bToolRun || argv[i] == "--tool";
        }
        // A registered tool, there before start-up reads the command line.
        zPluginsInit();
        zRegisterToolPlugin(&CountTool, L"CountTool", L"Counts its runs");
        return CCorpusScenarioApp::OnInit();
    }

private:
    void Run()
    {
        Check(zApp()->GetNoUserInteraction() == m_bUnattended,
              m_bUnattended ? "--nouserinteraction reaches the core" : "an interactive run is not unattended");
        bool clicked = false;
        DialogDriver driver([&clicked](wxDialog* dialog) {
            clicked = true;
            ClickWindow(ButtonOf(dialog, wxID_OK));
        });
        moLogVisibleWarning("%s", kWarning);
        if (m_bUnattended)
            Settle(101);
        else
            SettleUntil([&clicked] { return clicked && !ModalOpen(); }, 300);
        Check(zcLog::GetRecentLines(200).find(kWarning) != std::string::npos, "the warning is in the log");
        if (m_bUnattended) {
            Check(driver.m_aSeen.empty(), "no box is shown in an unattended run");
        } else {
            bool shown = false;
            for (const wxString& text : driver.m_aTexts)
                shown = shown || text.Contains(kWarning);
            Check(shown, "the warning box shows the warning");
            Check(clicked && !ModalOpen(), "and closes with OK");
        }
        if (!m_bUnattended)
            CheckForUpdates(driver);
        if (m_bToolRun)
            Check(g_nToolRuns == 1, "--tool runs the registered tool once; an unknown name runs nothing");
        Check(true, "the checks ran to their end");
        if (wxWindow* top = GetTopWindow())
            top->Close(true);
    }
    void CheckForUpdates(DialogDriver& driver)
    {
        Check(WaitFor([] { return zcLog::GetRecentLines().find(">>> CheckVersion: RESULT: ") != std::string::npos; }),
              "the start-up update check gets the endpoint's answer");
        const std::string opened = Env("ZD_SCENARIO_OPENED");
        const std::string expected = Env("ZD_SCENARIO_UPDATE_PAGE");
        auto lines = [&opened] {
            std::vector<std::string> all;
            std::ifstream in(opened);
            for (std::string line; std::getline(in, line);)
                all.push_back(line);
            return all;
        };
        const size_t boxes = driver.m_aTexts.size();
        Check(MenuBarCommand(Frame(), ID_CORPUS_UPDATES), "Help > Check for updates is taken");
        Check(WaitFor([&] { return !lines().empty(); }) && lines() == std::vector<std::string>{expected},
              "and opens the update page with the program's name and version in the browser");
        Check(driver.m_aTexts.size() == boxes, "without a message");

        zGetOptions()->SetString(L"/CheckIfNewVersion", L"UpdatePage", L"file:///etc/passwd");
        Check(MenuBarCommand(Frame(), ID_CORPUS_UPDATES), "Help > Check for updates with a file address is taken");
        Check(SettleUntil([&] { return driver.m_aTexts.size() > boxes && !ModalOpen(); }, 300) &&
                  driver.m_aTexts.back().Contains("could not be opened"),
              "and says the update page could not be opened" +
                  std::string(driver.m_aTexts.size() > boxes ? ": " + driver.m_aTexts.back().utf8_string() : ""));
        Check(lines().size() == 1, "and opens nothing");
    }
    static bool ModalOpen() { return ModalOfType<wxDialog>() != nullptr; }
    bool m_bUnattended = false;
    bool m_bToolRun = false;
};

} // namespace

ZD_CORPUS_SCENARIO_PROGRAM(CCorpusStartScenarioApp)
