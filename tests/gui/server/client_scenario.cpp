// Two editors on one dictionary: ZD_CLIENT_ROLE says which one this is.
// - "serve": the sample gets an account ("editor", ZD_CLIENT_PASSWORD) and is served on the port
//   of the command line; "entry: <id>" names the first entry of the first section. Once that
//   entry's headword is ZD_CLIENT_LEMMA (saved by the other editor through the server), the
//   section window lists it and a screenshot is taken ("served: shows the change"). Then a node
//   of another entry that may hold a usage example is selected and the linked-mode server started
//   on a free port ("linked: <port> <token> <entry id>"); once the example that client.sh sends
//   with the token is in that entry, and the one sent without it is not, "linked: the example
//   landed" follows with a screenshot and File > Save. The stop file ZD_CLIENT_STOPFILE ends the run.
// - "edit": File > Open > "Open document by connecting to zdServer" is sent through the menu; the
//   source and log-on dialogs are answered from outside (client.sh). Then the entry ZD_CLIENT_ENTRY
//   is checked out through the edit gate, its headword changed to ZD_CLIENT_LEMMA and File > Save
//   sent ("client: saved"); a screenshot is taken. The stop file ends the run.
#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Shared/editing/editgate.h"
#include "Shared/editing/structure.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/server/clientio.h"
#include "editor/server/serverstart.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"

namespace {
using namespace zdgui;

CSection* FirstSection(CFrameWindow* frame)
{
    const std::vector<CSectionWindow*> windows = frame ? frame->GetSectionWindowList() : std::vector<CSectionWindow*>();
    return windows.empty() ? nullptr : dynamic_cast<CSection*>(windows.front());
}

class CClientScenarioApp : public CScenarioApp
{
    void Started() override
    {
        CallAfter([this] { Env("ZD_CLIENT_ROLE") == "serve" ? Serve() : Edit(); });
    }

    CFrameWindow* Frame() const { return dynamic_cast<CFrameWindow*>(GetTopWindow()); }
    std::wstring Lemma() const { return zFromUTF8(Env("ZD_CLIENT_LEMMA")); }

    void WhenStopped()
    {
        m_Stop.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (!std::filesystem::exists(Env("ZD_CLIENT_STOPFILE")))
                return;
            m_Stop.Stop();
            m_Watch.Stop();
            m_Linked.Stop();
            CallAfter([this] {
                zServerStop_zdCorpusInterface();
                zStopZedraServer();
                CloseFrame();
            });
        });
        m_Stop.Start(100);
    }

    void Serve()
    {
        zcUserManager* users = g_pDoc ? g_pDoc->GetUserManager() : nullptr;
        Check(users != nullptr, "the sample is open");
        if (!users) {
            CloseFrame();
            return;
        }
        users->SetEnabled(true);
        Check(users->AddUser(L"editor", zFromUTF8(Env("ZD_CLIENT_PASSWORD")), L"", L"") != nullptr,
              "an account for the other editor");
        zStartZedraServer(false);
        Check(SettleUntil([] { return zServerRunning() && zServerPort() > 0; }, 500), "the server runs");
        m_pEntry = g_pDoc->GetSection(0)->GetEntry(0);
        m_nEntry = m_pEntry->GetID();
        std::printf("entry: %u\nserver: running on port %d\n", m_nEntry, zServerPort());
        std::fflush(stdout);
        m_Watch.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            zcNode* node = g_pDoc ? g_pDoc->FindNodeByID(m_nEntry) : nullptr;
            if (!node || !node->IsClass(NODE_ENTRY) || static_cast<zcEntry*>(node)->GetLemmaSignL() != Lemma())
                return;
            m_Watch.Stop();
            CSection* section = FirstSection(Frame());
            const long row = section && section->GetEntries()
                                 ? section->GetEntries()->GetModel().FindFirstRow(static_cast<zcEntry*>(node))
                                 : -1;
            Check(row >= 0, "the serving editor's section window lists the changed entry");
            Check(!g_pDoc->IsDirty(), "the serving editor saved the change");
            Check(ShotOfDisplay(Frame(), wxString(Env("ZD_CLIENT_SHOTS")), "served-change.png"), "screenshot");
            std::printf("served: shows the change\n");
            std::fflush(stdout);
            CallAfter([this] { Linked(); });
        });
        m_Watch.Start(100);
        WhenStopped();
    }

    /// The examples at or below `node` whose sentence is `text`.
    static int Examples(zcNode* node, const std::wstring& text)
    {
        int n = 0;
        if (node->GetElement() && node->GetElement()->GetID() == ELEMID_EXAMPLE)
            if (zcAttribute* sentence = node->GetElement()->FindAttributeByID(1)) {
                const wchar_t* value = node->GetAttributeS(sentence);
                n += value && text == value ? 1 : 0;
            }
        for (int i = 0; i < node->GetNumChildren(); ++i)
            n += Examples(node->GetChild(i), text);
        return n;
    }
    /// The first node below `node` (itself included) that may hold an example.
    static zcNode* ExampleHolder(zcNode* node, zcElement* example)
    {
        if (zMayAddChildElement(node, example))
            return node;
        for (int i = 0; i < node->GetNumChildren(); ++i)
            if (zcNode* found = ExampleHolder(node->GetChild(i), example))
                return found;
        return nullptr;
    }

    void Linked()
    {
        // The dictionary requires log-on since it got its account: the serving editor's user logs
        // on, else nothing may be edited here.
        if (zcUserManager* users = g_pDoc ? g_pDoc->GetUserManager() : nullptr)
            users->ForceLogon(users->FindUserByName(L"editor"));
        CSection* section = FirstSection(Frame());
        zcElement* example = g_pDoc && g_pDoc->GetDTD() ? g_pDoc->GetDTD()->GetElementByID(ELEMID_EXAMPLE) : nullptr;
        zcLanguage* language = g_pDoc ? g_pDoc->GetSection(0) : nullptr;
        zcEntry* target = nullptr;
        zcNode* holder = nullptr;
        for (int i = 0; example && language && i < language->GetNumEntries() && !holder; ++i) {
            zcEntry* entry = language->GetEntry(i);
            if (entry->GetID() == m_nEntry)
                continue;
            if ((holder = ExampleHolder(entry, example)))
                target = entry;
        }
        Check(example != nullptr, "the structure has a usage-example element");
        if (!Check(section && holder, "an entry of the first section may hold a usage example"))
            return;
        section->SetSelectedEntry(target, true);
        Settle();
        section->TreeHostSetSelectedNode(holder);
        Settle();
        zSetCorpusInterfacePort(0);
        if (!Check(zServerStart_zdCorpusInterface() && zCorpusInterfacePort() > 0, "the linked-mode server runs"))
            return;
        m_nLinkedEntry = target->GetID();
        std::printf("linked: %d %s %u\n", zCorpusInterfacePort(), zToUTF8(zGetCorpusInterfaceToken()).c_str(), m_nLinkedEntry);
        std::fflush(stdout);
        m_Linked.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            zcNode* entry = g_pDoc ? g_pDoc->FindNodeByID(m_nLinkedEntry) : nullptr;
            if (!entry || Examples(entry, L"qzlinked with token") == 0)
                return;
            m_Linked.Stop();
            Check(Examples(entry, L"qzlinked with token") == 1, "the example sent with the token is in the selected entry once");
            Check(Examples(g_pDoc->GetDictionary(), L"qzlinked without token") == 0, "the example sent without the token is nowhere");
            Check(ShotOfDisplay(Frame(), wxString(Env("ZD_CLIENT_SHOTS")), "linked-example.png"), "screenshot");
            wxCommandEvent save(wxEVT_MENU, ID_FILE_SAVE);
            save.SetEventObject(Frame());
            Frame()->ProcessWindowEvent(save);
            Check(!g_pDoc->IsDirty(), "File > Save kept the example");
            std::printf("linked: the example landed\n");
            std::fflush(stdout);
        });
        m_Linked.Start(100);
    }

    void Edit()
    {
        CFrameWindow* frame = Frame();
        int id = 0;
        wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
        for (int i = ID_IO_OPEN_FIRST; bar && i <= ID_IO_OPEN_LAST && !id; ++i)
            if (bar->FindItem(i) && g_pIORegistry->GetIOType(i - ID_IO_OPEN_FIRST) == zStringToGUID(ZDCLIENT_GUID_TEXT))
                id = i;
        Check(id != 0, "File > Open lists \"Open document by connecting to zdServer\"");
        if (!id) {
            CloseFrame();
            return;
        }
        std::fprintf(stderr, "DIALOG: the server source opens\n");
        std::fflush(stderr);
        wxCommandEvent open(wxEVT_MENU, id);
        open.SetEventObject(frame);
        frame->ProcessWindowEvent(open);
        zcIO* io = zApp()->GetCurrentIO();
        auto* client = dynamic_cast<zcClientIO*>(io);
        Check(client != nullptr, "the served dictionary is open through the client");
        zcUser* user = g_pDoc ? g_pDoc->GetUserManager()->GetCurrentUser() : nullptr;
        Check(user && user->GetName() == L"editor", "logged on as editor through the log-on dialog");
        const moID entryID = static_cast<moID>(std::stoul("0" + Env("ZD_CLIENT_ENTRY")));
        zcNode* node = g_pDoc && client ? g_pDoc->FindNodeByID(entryID) : nullptr;
        Check(node && node->IsClass(NODE_ENTRY), "the served entry is listed");
        if (!client || !node || !node->IsClass(NODE_ENTRY)) {
            CloseFrame();
            return;
        }
        auto* entry = static_cast<zcEntry*>(node);
        zeChangedStatus status = CHANGEDSTATUS_NONE;
        Check(zRequestModify(entry, status, true), "the entry is checked out on the server");
        Check(client->IsCheckedOutLocally(entryID) && entry->GetNumChildren() > 0, "and loaded whole");
        entry->SetLemmaSign(Lemma().c_str());
        std::vector<zcEntry*> affected;
        if (zcLanguage* section = entry->GetLanguage())
            section->OnLemmaSignChanged(entry, affected, false);
        entry->SetChanged(true, true);
        g_pDoc->SetDirty();
        wxCommandEvent save(wxEVT_MENU, ID_FILE_SAVE);
        save.SetEventObject(frame);
        frame->ProcessWindowEvent(save);
        Check(!entry->HasChanged() && !g_pDoc->IsDirty(), "File > Save saved the entry through the server");
        Check(!client->IsCheckedOutLocally(entryID), "the save ended the check-out");
        Settle(20);
        Check(ShotOfDisplay(frame, wxString(Env("ZD_CLIENT_SHOTS")), "client-saved.png"), "screenshot");
        std::printf("client: saved\n");
        std::fflush(stdout);
        WhenStopped();
    }

    zcEntry* m_pEntry = nullptr;
    moID m_nEntry = 0;
    moID m_nLinkedEntry = 0;
    wxTimer m_Watch, m_Stop, m_Linked;
};
}  // namespace

ZD_SCENARIO_PROGRAM(CClientScenarioApp)
