// Statistics links on a dictionary held in the run's PostgreSQL test server, its entries loaded on
// demand. Roles (ZD_STATSDB_ROLE):
// - "setup": the sample opened from the command line gets the account Admin and is written to
//   the database (ZD_STATSDB_SOURCE);
// - "open": the editor opened on the database as Admin, most entries not in memory yet.
//   Dictionary > Full statistics loads the window's section in batches; while that load runs
//   (from its progress display) the element-details link arrives as the node menu sends it: it
//   shows nothing and the core warns "zRequestLoad[All] re-entry occurred". Once the statistics
//   page is there, a real click on its Details link loads the rest and shows the details page.
// Each check prints one "PASS:" or "FAIL:" line.
#include <wx/app.h>
#include <wx/progdlg.h>

#include <memory>
#include <string>
#include <vector>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "editor/database/odbc.h"
#include "editor/database/odbcprompt_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/webpage_ui.h"

namespace {
using namespace zdgui;

void Setup()
{
    zcUserManager* users = g_pDoc ? g_pDoc->GetUserManager() : nullptr;
    if (!Check(users != nullptr, "the sample is open"))
        return;
    Check(users->AddUser(L"Admin", L"Vortu", L"Admin", L"Admin") != nullptr, "the account Admin is added");
    Check(users->Logon(L"Admin", L"Vortu"), "Admin is logged on");
    zcODBC writer;
    writer.SetDoc(g_pDoc);
    Check(writer.SaveAs(zFromUTF8(Env("ZD_STATSDB_SOURCE"))) == 1, "the dictionary is written to the database");
    g_pDoc->ClearDirty();
}

long Entries(bool loadedOnly)
{
    zcIO* io = zApp()->GetCurrentIO();
    long n = 0;
    zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
    for (int s = 0; io && dict && s < dict->GetNumSections(); ++s)
        for (int i = 0; i < dict->GetLanguage(s)->GetNumEntries(); ++i)
            n += !loadedOnly || io->IsNodeLoaded(dict->GetLanguage(s)->GetEntry(i)->GetID()) ? 1 : 0;
    return n;
}

// The database load's progress display, with the element-details link sent to the section
// window from its first update after a batch came in: while the load still runs.
class CLinkDuringLoad : public zcProgress
{
public:
    static zcProgress* Make() { return new CLinkDuringLoad; }
    void Init(const std::wstring& title, const std::wstring& text, int max, int flags) override
    {
        m_pReal->Init(title, text, max, flags);
        m_nLoadedAtStart = Entries(true);
    }
    bool Update(int pos, const std::wstring& text) override
    {
        const bool go = m_pReal->Update(pos, text);
        if (s_pWindow && !s_bSent && Entries(true) > m_nLoadedAtStart) {
            s_bSent = true;
            const std::string before = s_pWindow->GetPreviewPage();
            s_bHandled = s_pWindow->RunProgramLink(s_sLink);
            s_bPageKept = s_pWindow->GetPreviewPage() == before;
            s_nLoadedAfterLink = Entries(true);
        }
        return go;
    }
    bool ShouldUpdate() override { return true; }

    static inline CSection* s_pWindow = nullptr;
    static inline std::wstring s_sLink;
    static inline bool s_bSent = false, s_bHandled = false, s_bPageKept = false;
    static inline long s_nLoadedAfterLink = -1;

private:
    long m_nLoadedAtStart = 0;
    std::unique_ptr<zcProgress> m_pReal{zNewODBCLoadProgress()};
};

// A script giving the middle of the first element matching `selector`, scrolled into view.
wxString MiddlePointOf(const std::string& selector)
{
    return wxString::Format("(function(){var e=document.querySelector('%s');if(!e)return '';"
                            "e.scrollIntoView({block:'center',inline:'center'});var r=e.getBoundingClientRect();"
                            "return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);})()",
                            selector);
}

void Open(CFrameWindow* frame)
{
    auto* odbc = dynamic_cast<zcODBC*>(zApp()->GetCurrentIO());
    if (!Check(g_pDoc && odbc && odbc->GetDatasource().find(L"zdpg") != std::wstring::npos,
               "the database dictionary is open"))
        return;
    const long total = Entries(false);
    Check(Entries(true) < total / 2, "most entries are not in memory yet: " + std::to_string(Entries(true)) +
                                         " of " + std::to_string(total));
    const std::vector<CSectionWindow*> windows = frame->GetSectionWindowList();
    CSection* s = windows.empty() ? nullptr : dynamic_cast<CSection*>(windows.front());
    CHtmlProvider* view = s ? s->GetPreviewView() : nullptr;
    if (!Check(view && view->SupportsScripts(), "the first section window's preview is a web view"))
        return;
    std::vector<std::wstring> warnings;
    zSetVisibleWarningHandler([&](const std::wstring& text) { warnings.push_back(text); });

    // A full load in small batches, the details link arriving while it runs.
    const zcElement* sense = g_pDoc->GetDTD()->GetElementByID(ELEMID_SENSE);
    CLinkDuringLoad::s_pWindow = s;
    CLinkDuringLoad::s_sLink = L"zedra://SHOW_DETAILS:" + std::to_wstring(ELEMID_SENSE) + L"/";
    odbc->SetBatchSize(4);
    zSetODBCLoadProgress(&CLinkDuringLoad::Make);
    Check(MenuBarCommand(frame, ID_DICT_FULLSTATISTICS), "Dictionary > Full statistics is in the menu bar");
    zSetODBCLoadProgress(&zNewODBCLoadProgress);
    CLinkDuringLoad::s_pWindow = nullptr;
    Check(CLinkDuringLoad::s_bSent, "the details link arrived while the load ran");
    Check(CLinkDuringLoad::s_bHandled, "the section window took the link as its own");
    Check(CLinkDuringLoad::s_bPageKept, "the link showed nothing meanwhile");
    SettleUntil([&] { return !warnings.empty(); }, 200);
    bool reentry = false;
    for (const std::wstring& w : warnings)
        reentry = reentry || w.find(L"zRequestLoad[All] re-entry occurred") != std::wstring::npos;
    Check(reentry, "the core warned of the re-entry (" + std::to_string(warnings.size()) + " warnings)");
    zSetVisibleWarningHandler({});

    // The statistics page, then its Details link clicked for real: the rest is loaded and shown.
    Check(SettleUntil([&] { return s->IsShowingAskedPage() && s->GetPreviewPage().find("STATS_SAVE") != std::string::npos; },
                      2000),
          "the full statistics page is shown");
    const std::string details = "a[href^=\"zedra://SHOW_DETAILS:" + std::to_string(ELEMID_SENSE) + "/\"]";
    Check(WaitFor([&] { return Script(view, wxString::Format("document.querySelector('%s')?'yes':'no'", details)) == "yes"; },
                  400),
          "the page has the senses' Details link");
    const std::string statsPage = s->GetPreviewPage();
    Check(ClickPagePoint(view, MiddlePointOf(details)), "a click on the senses' Details link");
    Check(SettleUntil([&] {
              const std::string& page = s->GetPreviewPage();
              return page != statsPage && page.find("STATS_SAVE") == std::string::npos &&
                     page.find(zToUTF8(sense->GetName())) != std::string::npos;
          }, 2000),
          "the details page is shown");
    Check(Entries(true) == total, "every entry is in memory now: " + std::to_string(Entries(true)) + " of " +
                                      std::to_string(total));
}

class CStatsDbApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        if (Env("ZD_STATSDB_ROLE") == "setup") {
            Setup();
            Check(true, "the database is set up");
            return;
        }
        if (!Check(frame != nullptr, "the editor started"))
            return;
        zApp()->SetNoUserInteraction(false);
        Open(frame);
        zApp()->SetNoUserInteraction(true);
        Check(true, "the scenario ran to its end");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CStatsDbApp)
