// The editor started for real on the sample's native file, with checks after its start-up on
// Edit > Restore, whose menu item and toolbar tool are brought up to date as the toolkit does
// when the menu opens and at idle:
// - an unchanged entry of the file: disabled;
// - the entry once changed (an edit announced through the model events): enabled;
// - Restore run unattended: the entry is back as the file holds it and the item is disabled again;
// - changed once more and restored with user interaction, the question answered Yes by a click:
//   restored, disabled again; answered No: the entry keeps its change and the item stays enabled.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include <string>

#include "../messages/dialogdriver.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

/// The menu item's state after the update the toolkit runs when the Edit menu opens.
bool MenuEnabled(CFrameWindow* frame)
{
    wxMenuBar* bar = frame->GetMenuBar();
    wxMenuItem* item = bar ? bar->FindItem(ID_EDIT_RESTORE) : nullptr;
    if (!item)
        return false;
    bar->UpdateMenus();
    return item->IsEnabled();
}

/// The toolbar tool's state after the idle pass's update; true without the tool (nothing to check).
bool ToolEnabledOrAbsent(CFrameWindow* frame, bool expected)
{
    wxToolBar* toolbar = frame->GetToolBar();
    if (!toolbar || !toolbar->FindById(ID_EDIT_RESTORE))
        return true;
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    Settle(5);
    return toolbar->GetToolEnabled(ID_EDIT_RESTORE) == expected;
}

void Change(zcEntry* entry, const wchar_t* lemma)
{
    entry->SetLemmaSign(lemma);
    zNodeModified(g_pDoc, entry, true, true);
    entry->SetChanged(true, false);
    Evt_EntryChanged.Trigger(nullptr, entry);
    Settle();
}

void RunChecks(CFrameWindow* frame)
{
    CSection* s = Section(0);
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    zcEntry* bread = language->FindEntries(L"bread").at(0);
    const std::wstring lemma = bread->GetLemmaSignL();
    s->OnZDSetFocus();
    s->SetSelectedEntry(bread, true);
    Settle(20);
    Check(s->GetSelectedEntry() == bread && !bread->HasChanged(), "bread, unchanged, is selected");
    Check(!MenuEnabled(frame), "Edit > Restore is disabled for an unchanged entry");
    Check(ToolEnabledOrAbsent(frame, false), "and so is the toolbar's Restore");

    Change(bread, L"breadx");
    Check(MenuEnabled(frame), "once the entry is changed, Edit > Restore is enabled");
    Check(ToolEnabledOrAbsent(frame, true), "and so is the toolbar's Restore");

    // Unattended: no question.
    frame->ProcessCommand(ID_EDIT_RESTORE);
    Settle(20);
    zcEntry* restored = s->GetSelectedEntry();
    Check(restored && restored->GetLemmaSignL() == lemma && !restored->HasChanged(),
          "Restore brings the entry back as the file holds it");
    Check(!MenuEnabled(frame), "and Edit > Restore is disabled again");

    // With user interaction: the question, answered No, then Yes, by clicks.
    zApp()->SetNoUserInteraction(false);
    Change(restored, L"breadx");
    {
        DialogDriver no([](wxDialog* dialog) { ClickWindow(ButtonOf(dialog, wxID_NO)); });
        frame->ProcessCommand(ID_EDIT_RESTORE);
        Settle(20);
        Check(!no.m_aSeen.empty(), "with user interaction Restore asks first");
    }
    Check(s->GetSelectedEntry()->GetLemmaSignL() == L"breadx" && MenuEnabled(frame),
          "answered No, the change stays and Restore stays enabled");
    {
        DialogDriver yes([](wxDialog* dialog) { ClickWindow(ButtonOf(dialog, wxID_YES)); });
        frame->ProcessCommand(ID_EDIT_RESTORE);
        Settle(20);
        Check(!yes.m_aSeen.empty(), "asked again");
    }
    zApp()->SetNoUserInteraction(true);
    restored = s->GetSelectedEntry();
    Check(restored && restored->GetLemmaSignL() == lemma && !restored->HasChanged() && !MenuEnabled(frame),
          "answered Yes, the entry is restored and Restore is disabled");
    Check(true, "the checks ran to their end");
}

class CRestoreMenuScenarioApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        if (Check(frame && g_pDoc && zGetNumWindows() == 2, "the sample is open in two section windows"))
            RunChecks(frame);
        if (frame)
            g_pDoc->ClearDirty();
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CRestoreMenuScenarioApp);
