// The editor started for real with a scenario that sends File > Import and File > Open through
// their menu commands (wxEVT_MENU with the item's id, to the frame), with user interaction on so
// that the commands show their real dialogs. The file dialogs are answered from outside by
// importmenu.sh (it types the path into the toolkit's file chooser); before each command the
// scenario writes the path to choose into "<work>/answer". A question box is answered in process
// by a real click on its Yes button (wxUIActionSimulator), or on OK when it has no Yes button.
// Steps:
//   1. File > Import (native XML) with no document open: the file becomes a new document.
//   2. File > Open (native file) of the sample dictionary.
//   3. File > Import of the same XML file into the open sample: its entries are added.
// Each step prints one line; the exit status is 0 when every step held.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/formats/xmlimporter.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/registration.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/guid.h"
#include "quendle/xml/nativexml.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/scenarioapp_ui.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;


int TotalEntries(zcDocument* doc)
{
    zcDictionary* d = doc ? doc->GetDictionary() : nullptr;
    int n = 0;
    for (int i = 0; d && i < d->GetNumLanguages(); ++i)
        n += d->GetLanguage(i)->GetNumEntries();
    return n;
}

/// Entries of a native XML file read on its own.
int EntriesInFile(const fs::path& path)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest r;
    r.pDoc = &doc;
    r.pErrors = &errors;
    return zReadNativeXMLFile(r, path.wstring()) == 0 ? TotalEntries(&doc) : -1;
}

/// The menu id of a registered source in one of the per-source blocks.
int SourceCommand(int blockFirst, const zGUID& guid)
{
    for (unsigned i = 0; i < g_pIORegistry->GetNumIO(); ++i)
        if (g_pIORegistry->GetIOType((int)i) == guid)
            return blockFirst + (int)i;
    return -1;
}

/// Sends a command the way the menu does; false when the menu bar has no such item.
bool MenuCommand(CFrameWindow* frame, int id)
{
    if (!frame->GetMenuBar() || !frame->GetMenuBar()->FindItem(id))
        return false;
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    return frame->ProcessWindowEvent(event);
}

/// Answers the application's own question boxes (not the file dialogs) with a real click on Yes,
/// or on OK when the box has no Yes button, once the box is on screen.
class CQuestionAnswerer : public wxModalDialogHook, public wxTimer
{
public:
    int m_nAsked = 0;
    int m_nYes = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (dialog->IsKindOf(wxCLASSINFO(wxFileDialog)) ||
            (!dialog->FindWindow(wxID_OK) && !dialog->FindWindow(wxID_YES)))
            return wxID_NONE;
        ++m_nAsked;
        m_pDialog = dialog;
        Start(100);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (dialog == m_pDialog) {
            Stop();
            m_pDialog = nullptr;
        }
    }
    void Notify() override
    {
        if (!m_pDialog || !m_pDialog->IsShownOnScreen())
            return;
        wxWindow* button = m_pDialog->FindWindow(wxID_YES);
        if (button)
            ++m_nYes;
        else
            button = m_pDialog->FindWindow(wxID_OK);
        if (!button)
            return;
        Stop();
        std::fprintf(stderr, "ANSWER: %s with %s\n", m_pDialog->GetTitle().utf8_str().data(),
                     button->GetId() == wxID_YES ? "Yes" : "OK");
        const wxRect r = button->GetScreenRect();
        wxUIActionSimulator sim;
        sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
        sim.MouseClick();
    }

private:
    wxDialog* m_pDialog = nullptr;
};

bool RunScenario(CFrameWindow* frame, CQuestionAnswerer& answerer)
{
    const char* workEnv = std::getenv("ZD_SCENARIO_WORK");
    if (!Check(workEnv && *workEnv, "ZD_SCENARIO_WORK names the work folder"))
        return false;
    const fs::path work = workEnv;
    const fs::path sample = work / "sample.zddict";
    const fs::path import = work / "import.xml";
    const int importEntries = EntriesInFile(import);
    bool ok = Check(importEntries > 0, "the file to import holds entries");
    auto answer = [&](const fs::path& path) {
        std::ofstream(work / "answer.new") << path.string();
        fs::rename(work / "answer.new", work / "answer");
    };

    const int importId = SourceCommand(ID_IO_IMPORT_FIRST, zStringToGUID(XMLIMPORTER_GUID));
    const int openId = SourceCommand(ID_IO_OPEN_FIRST, zStringToGUID(ZEDRAFILE_GUID_TEXT));
    zApp()->SetNoUserInteraction(false);

    answer(import);
    ok &= Check(MenuCommand(frame, importId), "File > Import (native XML) is a command of the menu bar");
    ok &= Check(g_pDoc && TotalEntries(g_pDoc) == importEntries,
                "File > Import with no document open makes the file a new document with its entries");

    zApp()->SetNoUserInteraction(true);
    ok &= Check(frame->TryCloseCurrentDocument() && !g_pDoc, "close the imported document");
    zApp()->SetNoUserInteraction(false);

    answer(sample);
    ok &= Check(MenuCommand(frame, openId), "File > Open (native file) is a command of the menu bar");
    const int sampleEntries = TotalEntries(g_pDoc);
    ok &= Check(g_pDoc && frame->GetDatasourceName() == sample.wstring() && sampleEntries > 0,
                "File > Open through its file dialog opens the sample");

    if (g_pDoc) {
        answer(import);
        const int asked = answerer.m_nAsked, yes = answerer.m_nYes;
        MenuCommand(frame, importId);
        ok &= Check(answerer.m_nAsked == asked + 1, "File > Import into an open document asks first");
        ok &= Check(answerer.m_nYes == yes + 1, "the question into the open document is answered with Yes");
        ok &= Check(TotalEntries(g_pDoc) == sampleEntries + importEntries,
                    "File > Import answered Yes adds the file's entries to the open document");
        ok &= Check(g_pDoc->IsDirty(), "the document is marked changed after the import");
    }
    zApp()->SetNoUserInteraction(true);
    ok &= Check(frame->TryCloseCurrentDocument(), "close unattended");
    std::fprintf(stderr, "DONE\n");
    return ok;
}

/// The editor's application object with the scenario after start-up.
class CImportScenarioApp : public CScenarioApp
{
    void Started() override
    {
        // Started without the unattended exit, which would close the frame under the first
        // modal dialog; the scenario closes the frame itself when it is done.
        m_Answerer.Register();
        m_nStatus = GetFrame() && RunScenario(GetFrame(), m_Answerer) ? 0 : 1;
        m_Answerer.Unregister();
        CallAfter([this] { CloseFrame(); });
    }
    int ExitStatus(int) override { return m_nStatus; }

    CQuestionAnswerer m_Answerer;
    int m_nStatus = 1;
};
} // namespace

ZD_SCENARIO_PROGRAM(CImportScenarioApp)
