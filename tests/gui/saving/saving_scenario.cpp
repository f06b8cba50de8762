// The editor started for real with one of these scenarios after its start-up, chosen by the
// environment variable ZD_SAVING_SCENARIO (the document comes from the command line):
// - "dirty": the document gets an unsaved change, then the run goes on as started (with
//   --autoexit the unattended close decides what becomes of it);
// - "reopen": unattended, the changed document is replaced by opening the file named by
//   ZD_SAVING_OTHER; exactly one recovery copy must appear;
// - "menu-saveas": attended, File > Save As of the native file is sent through its menu command
//   and the save dialog is answered from outside; the file named by ZD_SAVING_TARGET must hold
//   the document afterwards;
// - "save-unchanged": unattended, File > Save of the document as opened, through its menu
//   command (the script compares the file's document properties before and after).
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held (for
// "dirty", the program's own status).
#include <wx/app.h>
#include <wx/menu.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Shared/options/appoptions.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/storage/zedrafile.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/scenarioapp_ui.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;


/// Changes the first entry of the first section and marks the document changed.
bool MakeDirty()
{
    zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
    zcLanguage* lang = dict && dict->GetNumLanguages() > 0 ? dict->GetLanguage(0) : nullptr;
    if (!lang || lang->GetNumEntries() < 1)
        return false;
    zcEntry* entry = lang->GetEntry(0);
    entry->SetAttributeSByID(ATTRID_ENTRY_LEMMASIGN, L"zzsavingscenario");
    entry->SetChanged(true, true);
    g_pDoc->SetDirty();
    return g_pDoc->IsDirty();
}

int RecoveryCopies()
{
    int n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(g_Options.m_sBackupFolder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind("Recovery - ", 0) == 0)
            ++n;
    return n;
}

/// The File menu's Save As item of the native file; 0 when the menu has none.
int NativeSaveAsItem(CFrameWindow* frame)
{
    wxMenuBar* bar = frame->GetMenuBar();
    if (!bar || !g_pIORegistry)
        return 0;
    for (int id = ID_IO_SAVEAS_FIRST; id <= ID_IO_SAVEAS_LAST; ++id)
        if (bar->FindItem(id) && g_pIORegistry->GetIOType(id - ID_IO_SAVEAS_FIRST) == zZedraFileGUID())
            return id;
    return 0;
}

bool Reopen(CFrameWindow* frame)
{
    bool ok = Check(zNoUserInteraction(), "the run is unattended");
    ok &= Check(MakeDirty(), "the document has an unsaved change");
    const int before = RecoveryCopies();
    const std::wstring other = fs::path(Env("ZD_SAVING_OTHER")).wstring();
    ok &= Check(frame->OpenDocument(other, false, true) && g_pDoc, "another document opens over it");
    ok &= Check(frame->GetDatasourceName() == other, "the other document is the current one");
    ok &= Check(RecoveryCopies() == before + 1, "exactly one recovery copy holds the dropped changes");
    return ok;
}

bool MenuSaveAs(CFrameWindow* frame)
{
    bool ok = Check(!zNoUserInteraction(), "a user is there");
    ok &= Check(MakeDirty(), "the document has an unsaved change");
    const int id = NativeSaveAsItem(frame);
    ok &= Check(id != 0, "File > Save As lists the native file");
    if (!ok)
        return false;
    CSectionWindow* section = frame->GetSelectedSectionWindow();
    if (section)
        section->TakeEntriesSaved();
    // The dialog opens inside this call; the test answers it from outside.
    std::fprintf(stderr, "DIALOG: the save dialog opens\n");
    std::fflush(stderr);
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
    const fs::path target = Env("ZD_SAVING_TARGET");
    ok &= Check(fs::is_regular_file(target), "the file named in the dialog was written");
    ok &= Check(frame->GetDatasourceName() == target.wstring(), "it is the current data source");
    ok &= Check(g_pDoc && !g_pDoc->IsDirty(), "the document is marked saved");
    ok &= Check(section && section->TakeEntriesSaved(), "the section window was told of the save");
    zcIO* io = zApp()->GetCurrentIO();
    ok &= Check(io && io->GetDatasourceType() == zZedraFileGUID(), "the native file driver is current");
    return ok;
}

/// File > Save of the document as it was opened, sent through its menu command.
bool SaveUnchanged(CFrameWindow* frame)
{
    bool ok = Check(g_pDoc && !g_pDoc->IsDirty(), "the document opened without a change");
    wxCommandEvent event(wxEVT_MENU, ID_FILE_SAVE);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
    ok &= Check(g_pDoc && !g_pDoc->IsDirty(), "File > Save ran on the unchanged document");
    return ok;
}

/// The editor's application object with the chosen scenario after start-up.
class CSavingScenarioApp : public CScenarioApp
{
    void Started() override
    {
        const std::string scenario = Env("ZD_SAVING_SCENARIO");
        CFrameWindow* frame = GetFrame();
        if (!frame) {
            Check(false, "the main window exists");
            return;
        }
        if (scenario == "dirty") {
            m_bOwnStatus = false;
            Check(MakeDirty(), "the document has an unsaved change");
        } else if (scenario == "reopen") {
            m_nStatus = Reopen(frame) ? 0 : 1;
        } else if (scenario == "save-unchanged") {
            CallAfter([this] {
                CFrameWindow* f = GetFrame();
                m_nStatus = f && SaveUnchanged(f) ? 0 : 1;
                CloseFrame();
            });
        } else if (scenario == "menu-saveas") {
            CallAfter([this] {
                CFrameWindow* f = GetFrame();
                m_nStatus = f && MenuSaveAs(f) ? 0 : 1;
                CloseFrame();
            });
        } else {
            Check(false, "a known scenario was named");
        }
    }
    int ExitStatus(int loopStatus) override { return m_bOwnStatus ? m_nStatus : loopStatus; }

    int m_nStatus = 1;
    bool m_bOwnStatus = true;
};
} // namespace

ZD_SCENARIO_PROGRAM(CSavingScenarioApp)
