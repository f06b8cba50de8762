// The dictionary dialogs without the structure right, in the real editor (an account without
// privilege 100 logged on) or, built with ZD_READER, in the reader (edit gate closed, no
// Dictionary menu: the command ids are posted to its frame). Properties shows its values
// read-only and OK applies nothing; Sorting and Cross-reference types are refused with a message
// (in the reader the cross-reference types command is not available at all). Each check prints
// one "PASS:" or "FAIL:" line.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

#include "Shared/controls/textctrl_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/structure/docproperties_ui.h"
#include "editor/structure/reftypes_ui.h"
#include "editor/structure/sortingconfig_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace {
using namespace zdgui;

/// The texts a dialog shows, joined.
wxString TextsOf(wxWindow* window)
{
    wxString all;
    for (wxWindow* child : window->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            all += text->GetLabel() + "\n";
        all += TextsOf(child);
    }
    return all;
}

/// Posts the command to the frame (the reader has no Dictionary menu; the editor's items send the
/// same event); `seen` gets the texts of the message that answers it, closed with OK.
void RefusedCommand(CFrameWindow* frame, int command, wxString& seen, bool& otherDialog)
{
    Drive(frame, command, {[&seen, &otherDialog] {
              wxDialog* top = TopModal();
              if (!top || !top->IsShownOnScreen())
                  return false;
              if (!dynamic_cast<zcMessageBox*>(top))
                  otherDialog = true;
              seen = top->GetTitle() + "\n" + TextsOf(top);
              wxWindow* ok = top->FindWindow(wxID_OK);
              if (ok)
                  ClickCentreNoWait(ok);
              else
                  top->EndModal(wxID_CANCEL);
              return true;
          }});
}

void Run(CFrameWindow* frame)
{
    zcDictionary* dict = g_pDoc->GetDictionary();
    const std::wstring name = dict->GetDatabaseName() ? dict->GetDatabaseName() : L"";
    g_pDoc->ClearDirty();
    zApp()->SetNoUserInteraction(false);

    // Properties: the values show read-only; typing changes nothing; OK applies nothing.
    wxString shownName;
    Drive(frame, ID_DICT_PROPERTIES,
          {On<CDlgDocumentProperties>([&shownName](CDlgDocumentProperties* d) {
               shownName = d->GetNameField()->GetValue();
               Check(!d->GetNameField()->IsEditable(), "the properties' name field is read-only");
               TypeInto(d->GetNameField(), "X");
               return true;
           }),
           On<CDlgDocumentProperties>([](CDlgDocumentProperties* d) {
               // The reader's dialog has no per-section fields.
               Check(!d->GetLanguageButton(0) || !d->GetLanguageButton(0)->IsEnabled(),
                     "no language chooser can be used");
               ClickCentreNoWait(d->FindWindow(wxID_OK));
               return true;
           })});
    Check(shownName == wxString(name), "Properties shows the dictionary's name");
    Check(std::wstring(dict->GetDatabaseName() ? dict->GetDatabaseName() : L"") == name && !g_pDoc->IsDirty(),
          "OK applied nothing");

    // Sorting: refused with a message, no sorting dialog.
    wxString said;
    bool other = false;
    RefusedCommand(frame, ID_DICT_SORTING, said, other);
    Check(!other && said.Contains(wxString(zTranslate("STRUCTURE_NO_PRIVILEGE"))),
          "Sorting is refused with a message: " + said.ToStdString());
    Check(!ModalOfType<CDlgConfigureSorting>(), "no sorting dialog stays");

    // Cross-reference types: refused (the reader has none).
    said.clear();
    other = false;
    RefusedCommand(frame, ID_DICT_REFTYPES, said, other);
#ifdef ZD_READER
    Check(!other && said.Contains("not available"), "the reader has no cross-reference types: " + said.ToStdString());
    Check(!frame->GetMenuBar() || !frame->GetMenuBar()->FindItem(ID_DICT_REFTYPES),
          "and no menu item for them");
    // Nor a ruler tool: the command says so and no tool window is made.
    said.clear();
    other = false;
    RefusedCommand(frame, ID_DICT_RULER, said, other);
    Check(!other && said.Contains("not available"), "the reader has no ruler tool: " + said.ToStdString());
    bool rulerTool = false;
    for (wxWindow* w : wxTopLevelWindows)
        rulerTool = rulerTool || (w->IsShown() && w->GetLabel() == wxString(zTranslate("RULER_TITLE")));
    Check(!rulerTool, "no ruler tool window was made");
#else
    Check(!other && said.Contains(wxString(zTranslate("STRUCTURE_NO_PRIVILEGE"))),
          "Cross-reference types are refused with a message: " + said.ToStdString());
#endif
    bool refTypesWindow = false;
    for (wxWindow* w : wxTopLevelWindows)
        refTypesWindow = refTypesWindow || dynamic_cast<CDlgRefTypes*>(w) != nullptr;
    Check(!refTypesWindow, "no cross-reference types window was made");
    zApp()->SetNoUserInteraction(true);
    Check(!g_pDoc->IsDirty(), "the document stays clean");
}

class CRightsApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame && g_pDoc && g_pDoc->GetDictionary(), "the document is open"))
            return;
#ifdef ZD_READER
        Check(zIsEditGateClosed(), "the reader's edit gate is closed");
#else
        // An account without the structure right, logged on.
        zcUserManager* users = g_pDoc->GetUserManager();
        zcUser* clerk = users ? users->AddUser(L"clerk", L"Clerk1pass", L"Clerk", L"no structure right") : nullptr;
        if (!Check(clerk != nullptr, "the account clerk is made"))
            return;
        clerk->RemovePrivilege(100);
        users->SetEnabled(true);
        users->ForceLogon(clerk);
        Check(!zUserHasPrivilege(100, g_pDoc) && !zIsEditGateClosed(), "clerk is logged on without privilege 100");
#endif
        Run(frame);
        Check(true, "the scenario ran to its end");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CRightsApp)
