// The editor started for real with the stress tester enabled: while a run lasts, File > New makes
// the tester's own dictionary without asking anything, and when that dictionary has user
// management its test account is logged on. A File > New outside the run still asks (the
// new-document dialog comes and is cancelled). Exit status 0 when every step held; each step
// prints one line.
#include <wx/app.h>

#include <cstdio>
#include <string>

#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "Shared/stresstest/stresstests.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace {
using namespace zdgui;

class CNewStressApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame && zStressTestSystemEnabled(), "the stress tester is enabled"))
            return;
        {
            DialogDriver driver([](wxDialog* d) { d->EndModal(wxID_CANCEL); });
            zStressTestsStart();
            Check(zStressTestsRunning(), "a run started");
            CommandFrom(frame, ID_FILE_NEW);
            zcDocument* doc = g_pDoc;
            zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
            Check(dict && dict->GetNumLanguages() >= 2 && dict->GetLanguage(0)->GetName() &&
                      std::wstring(dict->GetLanguage(0)->GetName()) == L"Monkeynese",
                  "File > New made the tester's dictionary");
            zcUserManager* users = doc ? doc->GetUserManager() : nullptr;
            const bool managed = users && users->IsEnabled() && users->GetNumActiveUsers() > 0;
            std::fprintf(stderr, "NOTE: the dictionary has %s\n", managed ? "user management" : "no user management");
            Check(!managed || users->GetCurrentUser(), "its test account is logged on");
            zStressTestsStop();
            Check(driver.m_aSeen.empty(), "nothing was asked during the run");
        }
        {
            // The tester's dictionary was never saved: the close asks, and is answered No.
            DialogDriver discard([](wxDialog* d) { d->EndModal(wxID_NO); });
            Check(frame->TryCloseCurrentDocument() && !g_pDoc, "close the tester's dictionary");
        }
        DialogDriver driver([](wxDialog* d) { d->EndModal(wxID_CANCEL); });
        CommandFrom(frame, ID_FILE_NEW);
        Check(driver.m_aSeen.size() == 1 && !g_pDoc, "outside a run File > New asks, and Cancel makes nothing");
        Check(true, "the scenario ran to its end");
    }
};
}  // namespace

ZD_SCENARIO_PROGRAM(CNewStressApp)
