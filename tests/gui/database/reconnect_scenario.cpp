// The editor after an open from the command line that lost its PostgreSQL server on the way
// (reconnect.sh stops the server while the open waits and starts it again once the reconnect
// window shows): the database document is open as Admin, and both section windows list every
// entry of their section (ZD_RECONNECT_ENTRIES in all), shot into ZD_RECONNECT_SHOTS.
#include <string>
#include <vector>

#include "editor/database/odbc.h"
#include "editor/section/section_ui.h"
#include "editor/section/entrylist_ui.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"

namespace {
using namespace zdgui;

class CReconnectApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame != nullptr, "the editor started"))
            return;
        zcIO* io = zApp()->GetCurrentIO();
        Check(dynamic_cast<zcODBC*>(io) && zIsDatabaseDocument(g_pDoc, io), "the database document is open");
        const zcUser* user = g_pDoc ? g_pDoc->GetUserManager()->GetCurrentUser() : nullptr;
        Check(user && user->GetName() == L"Admin", "Admin is logged on");
        zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
        long entries = 0;
        for (int s = 0; dict && s < dict->GetNumSections(); ++s)
            entries += dict->GetLanguage(s)->GetNumEntries();
        const long expected = std::stol("0" + Env("ZD_RECONNECT_ENTRIES"));
        Check(expected > 0 && entries == expected,
              "the document holds every entry of the database (" + std::to_string(entries) + ")");
        const std::vector<CSectionWindow*> windows = frame->GetSectionWindowList();
        Check(dict && dict->GetNumSections() == 2 && windows.size() == 2, "both sections have their window");
        for (size_t i = 0; dict && i < windows.size(); ++i) {
            auto* section = dynamic_cast<CSection*>(windows[i]);
            const int s = section ? section->GetSectionIndex() : -1;
            const zcLanguage* language = s >= 0 ? dict->GetLanguage(s) : nullptr;
            const long rows = section && section->GetEntryList() ? section->GetEntryList()->GetItemCount() : -1;
            Check(language && language->GetNumEntries() > 0 && rows == language->GetNumEntries(),
                  "section window " + std::to_string(i + 1) + " lists the entries of its section");
        }
        Settle(20);
        Check(ShotOfDisplay(frame, wxString(Env("ZD_RECONNECT_SHOTS")), "reconnect-opened.png"),
              "the screenshot of the opened document was taken");
        Check(true, "the scenario ran to its end");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CReconnectApp)
