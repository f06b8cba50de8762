// The editor started for real (no user interaction) with a scenario run against its main frame
// before the unattended exit: open the sample, change an entry through the data model, save,
// reopen, Save As, File > New from the bilingual template, open through the recent-documents
// submenu, and drop a dirty document (a recovery copy must appear). Exit status 0 when every step
// held; each step prints one line.
#include <wx/app.h>
#include <wx/menu.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Shared/options/appoptions.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/recentlist.h"
#include "quendle/base/globals.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;


zcLanguage* Section0()
{
    if (!g_pDoc || !g_pDoc->GetDictionary() || g_pDoc->GetDictionary()->GetNumLanguages() < 1)
        return nullptr;
    return g_pDoc->GetDictionary()->GetLanguage(0);
}

int RecoveryCopies(const fs::path& folder)
{
    int n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind("Recovery - ", 0) == 0)
            ++n;
    return n;
}

bool RunScenario(CFrameWindow* frame)
{
    bool ok = true;
    const fs::path work = fs::temp_directory_path() / ("zd_docs_scenario_" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path sample = work / "sample.zddict";
    fs::copy_file(fs::path(g_sDataPath) / "samples" / "sample.zddict", sample);

    ok &= Check(frame->OpenDocument(sample.wstring(), false, true) && g_pDoc, "open the sample");
    zcLanguage* lang = Section0();
    ok &= Check(lang && lang->GetNumEntries() > 0, "the sample has entries");
    if (!ok)
        return false;
    const int entries = lang->GetNumEntries();
    zcEntry* entry = lang->GetEntry(0);
    entry->SetAttributeSByID(ATTRID_ENTRY_LEMMASIGN, L"zzchangedbyscenario");
    entry->SetChanged(true, true);
    g_pDoc->SetDirty();
    ok &= Check(frame->Save() && !g_pDoc->IsDirty(), "save the change");
    ok &= Check(frame->TryCloseCurrentDocument() && !g_pDoc, "close the saved document");
    ok &= Check(frame->OpenDocument(sample.wstring(), false, true) && Section0(), "reopen it");
    ok &= Check(Section0() && Section0()->GetNumEntries() == entries &&
                    !Section0()->FindEntries(L"zzchangedbyscenario").empty(),
                "the change is there after reopening");

    const fs::path copy = work / "copy.zddict";
    ok &= Check(frame->DoSaveAs(copy.wstring()) && fs::exists(copy), "Save As to a new name");
    ok &= Check(frame->GetDatasourceName() == copy.wstring(), "the new name is the current data source");

    CommandFrom(frame, ID_FILE_NEW);
    zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
    ok &= Check(dict && dict->GetNumLanguages() == 2 && !zApp()->GetCurrentIO(),
                "File > New makes a bilingual document without a data source");

    // The recent list now starts with the Save As copy, then the sample.
    CommandFrom(frame, kRecentFirstId + 1);
    ok &= Check(g_pDoc && frame->GetDatasourceName() == sample.wstring(), "open through the recent list");

    const fs::path backups = g_Options.m_sBackupFolder;
    const int before = RecoveryCopies(backups);
    if (Section0() && Section0()->GetNumEntries() > 0) {
        Section0()->GetEntry(0)->SetAttributeSByID(ATTRID_ENTRY_LEMMASIGN, L"zzunsaved");
        Section0()->GetEntry(0)->SetChanged(true, true);
    }
    if (g_pDoc)
        g_pDoc->SetDirty();
    ok &= Check(frame->TryCloseCurrentDocument() && !g_pDoc, "a dirty document closes unattended");
    ok &= Check(RecoveryCopies(backups) == before + 1, "its changes went into a recovery copy");
    fs::remove_all(work);
    return ok;
}

/// The editor's application object with the scenario after start-up.
class CDocsScenarioApp : public CScenarioApp
{
    // The steps run inside the start-up, before the event loop; the exit status is theirs.
    void Started() override { m_nStatus = GetFrame() && RunScenario(GetFrame()) ? 0 : 1; }
    int ExitStatus(int) override { return m_nStatus; }
    int m_nStatus = 1;
};
} // namespace

ZD_SCENARIO_PROGRAM(CDocsScenarioApp)
