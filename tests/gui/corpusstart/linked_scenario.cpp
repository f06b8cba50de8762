// The editor asks for linked mode with the corpus program as its start page's link does: its
// linked-mode server starts on a free port and the corpus program is launched with that address
// and the launch's token (through the wrapper ZD_LINKED_CORPUS names, which makes the run
// unattended and, with a wrong token, replaces it). The corpus program's log (ZD_LINKED_CORPUS_LOG)
// then says whether the status check connected; ZD_LINKED_EXPECT says which end is expected.
#include <fstream>
#include <sstream>
#include <string>

#include "Shared/corpuslaunch/corpuslaunch.h"
#include "Shared/options/options.h"
#include "editor/server/serverstart.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"

namespace {
using namespace zdgui;

std::string ReadLog()
{
    std::ifstream in(Env("ZD_LINKED_CORPUS_LOG"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class CLinkedApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame != nullptr, "the editor started"))
            return;
        zSetCorpusInterfacePort(0);
        zGetOptions()->SetString(zCORPUS_PATH_GROUP, zCORPUS_PATH_KEY, zFromUTF8(Env("ZD_LINKED_CORPUS")));
        Check(zcInterfaceRegistry::ICallMethodInNamedInterface0("Launch", "zdCorpusLinked"),
              "the editor's linked-mode launch ran");
        Check(zCorpusInterfacePort() > 0, "the linked-mode server listens");
        const std::string expect = Env("ZD_LINKED_EXPECT");
        const char* const failure = "Sorry, there was a problem establishing linked-mode with server";
        const bool ended = SettleUntil([] { return ReadLog().find("<App:AutoExit>") != std::string::npos; }, 3000);
        Check(ended, "the corpus program ran its start-up");
        const std::string log = ReadLog();
        Check(log.find("SERVER_STATUS:") != std::string::npos, "the corpus program logs the status reply");
        if (expect == "connected") {
            Check(log.find("Linked mode: connected to 127.0.0.1:" + std::to_string(zCorpusInterfacePort())) !=
                      std::string::npos,
                  "the corpus program connects to the editor's server");
            Check(log.find(failure) == std::string::npos, "no failure message");
        } else {
            Check(log.find("Invalid token") != std::string::npos, "the server refused the wrong token");
            Check(log.find(failure) != std::string::npos, "the wrong token brings the linked-mode failure message");
            Check(log.find("Linked mode: connected") == std::string::npos, "and no connection");
        }
        zServerStop_zdCorpusInterface();
        Check(true, "the scenario ran to its end");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CLinkedApp)
