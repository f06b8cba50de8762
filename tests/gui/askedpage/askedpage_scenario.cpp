// The editor started for real on the two-section sample (run without user interaction), with checks
// after its start-up on pages asked for in a section window's preview:
// - the similar-subtree report asked for right after a selection (whose preview refresh is still
//   pending) stays through that refresh, through an edit of the selected entry announced by the
//   model events and through a window refresh; a click on another row of the entry list brings
//   the entry preview back;
// - the document information page from the preview's toolbar method stays the same way, and
//   gives way when the same entry is selected again or a preview switch is toggled;
// - the linked view's page in the other window stays while that window refreshes, and gives way
//   to the window's own preview when the mode is switched off.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.

#include <string>

#include "editor/preview/previewareactrl_ui.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/noderef.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

bool Shows(CSection* s, const std::string& text)
{
    return s->GetPreviewPage().find(text) != std::string::npos;
}

/// Clicks the entry-list row of `entry` as the user does.
bool ClickRow(CSection* s, zcEntry* entry)
{
    wxListCtrl* list = s->GetEntryList();
    long row = -1;
    for (long i = 0; i < list->GetItemCount() && row < 0; ++i)
        if (list->GetItemText(i) == wxString(entry->GetLemmaSignL()))
            row = i;
    if (row < 0 || !zdgui::ClickRow(list, row))
        return false;
    return SettleUntil([&] { return s->GetSelectedEntry() == entry && !s->IsPreviewRefreshPending(); }, 2000);
}

/// Requests the refreshes that used to replace an asked page at the next idle pass.
void RequestRefreshes(CSection* s)
{
    if (zcEntry* e = s->GetSelectedEntry())
        Evt_EntryChanged.Trigger(nullptr, e);
    s->RefreshPreview();
    s->RefreshWindow();
    Settle(20);
}

void RunChecks(CFrameWindow* frame)
{
    CSection* s = Section(0);
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    zcEntry* apple = language->FindEntries(L"apple").at(0);
    zcEntry* bread = language->FindEntries(L"bread").at(0);
    s->OnZDSetFocus();
    s->SetSelectedEntry(bread, true);
    Settle(20);
    Check(Shows(s, "bread") && !s->IsShowingAskedPage(), "bread is selected and previewed");

    // The report asked for while the refresh of a new selection is still pending.
    zcInterface* controller = zcInterfaceRegistry::FindNamedInterface("controller");
    zcNode* sense = apple->GetNthChildOfElementType(ELEMID_SENSE, 0);
    if (!Check(controller && sense, "the controller interface and a sense of apple"))
        return;
    s->SetSelectedEntry(apple, true);
    Check(s->IsPreviewRefreshPending(), "selecting apple leaves a preview refresh pending");
    controller->ICallMethod("SimilarSubtreeStats", {zNodeToReference(sense)});
    Check(Shows(s, "Unique subtree forms: ") && s->IsShowingAskedPage(), "the report is shown and holds the preview");
    const int builds = s->GetPreviewBuildCount();
    Settle(20);
    Check(Shows(s, "Unique subtree forms: ") && s->GetPreviewBuildCount() == builds,
          "the pending refresh does not replace the report at idle");
    RequestRefreshes(s);
    Check(Shows(s, "Unique subtree forms: ") && s->GetPreviewBuildCount() == builds,
          "an edit of the selected entry and window refreshes leave the report in place");
    Check(!s->IsPreviewRefreshPending(), "no refresh is left waiting behind the report");

    // The user selects another entry: its preview comes back.
    Check(ClickRow(s, bread), "a click on bread's row selects it");
    Check(!s->IsShowingAskedPage() && !Shows(s, "Unique subtree forms: ") && Shows(s, "bread") &&
              s->GetPreviewBuildCount() > builds,
          "after another selection the preview shows the entry again");
    const int afterClick = s->GetPreviewBuildCount();
    RequestRefreshes(s);
    Check(s->GetPreviewBuildCount() > afterClick, "and follows refresh requests again");

    // The document information page from the preview's toolbar method.
    s->ICallMethod_Preview("ShowDocumentInfo", {});
    const std::string info = s->GetPreviewPage();
    Check(s->IsShowingAskedPage() && !info.empty(), "the document information page is shown");
    RequestRefreshes(s);
    Check(s->GetPreviewPage() == info, "it stays through refresh requests");
    Check(ClickRow(s, apple) && !s->IsShowingAskedPage() && s->GetPreviewPage() != info,
          "selecting apple brings its preview back");
    // Selecting the same entry again, or a preview setting changed by the user, also ends it.
    s->ICallMethod_Preview("ShowDocumentInfo", {});
    Check(s->IsShowingAskedPage(), "the document information page again");
    s->SetSelectedEntry(apple, true);
    Settle(20);
    Check(!s->IsShowingAskedPage() && s->GetPreviewPage() != info, "selecting apple again brings its preview back");
    s->ICallMethod_Preview("ShowDocumentInfo", {});
    s->ICallMethod_Preview("ToggleNotes", {});
    Settle(20);
    Check(!s->IsShowingAskedPage() && s->GetPreviewPage() != info, "so does the preview toolbar's notes switch");
    s->ICallMethod_Preview("ToggleNotes", {});
    Settle(20);

    // The linked view: this window's selection shows a page in the other window.
    CSection* other = Section(1);
    if (!Check(other != nullptr, "a second section window"))
        return;
    language->m_aTEDesc = {zcAttributeDesc(ELEMID_TE, 0)};
    frame->ProcessCommand(ID_VIEW_LINKEDVIEW);
    Settle(20);
    s->SetSelectedEntry(bread, true);
    Settle(20);
    const std::string linked = other->GetPreviewPage();
    Check(other->IsShowingAskedPage() && linked.find("[bread]") != std::string::npos,
          "the linked view shows bread's page in the other window");
    RequestRefreshes(other);
    Check(other->GetPreviewPage() == linked, "the linked page stays while the other window refreshes");
    frame->ProcessCommand(ID_VIEW_LINKEDVIEW);
    Settle(20);
    Check(!other->IsShowingAskedPage() && other->GetPreviewPage() != linked,
          "switching the linked view off gives the other window its own preview");
    language->m_aTEDesc.clear();
    Check(true, "the checks ran to their end");
}

class CAskedPageScenarioApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        if (Check(frame && g_pDoc && zGetNumWindows() == 2, "the sample is open in two section windows"))
            RunChecks(frame);
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CAskedPageScenarioApp);
