// Tools > Administration driven as a user: the sample dictionary is damaged at start (a node
// sharing the ID of a referred sense, an element without ID, a lone entry numbered 1, a reference
// to an entry that is gone), then the window is opened through its menu command and its buttons
// are clicked. Editor: Repair before any analysis is refused with a message (answered), Analyse
// reports 4 errors (screenshot), the report is saved through the real save dialog (answered from
// outside by the script), Repair mends all four and Analyse again finds 0, "Show node IDs" is
// ticked (screenshot of the frame), Close hides the window. Reader: Repair and Optimise are
// disabled, Analyse and Database information work, the document stays unchanged.
#include <wx/button.h>
#include <wx/checkbox.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox_ui.h"
#include "editor/database/dbadmin_ui.h"
#include "editor/database/dbanalysis.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/base/globals.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/runtime/appcontext.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace {
using namespace zdgui;

const wxString kShots = wxString(Env("ZD_ADMIN_SHOTS"));
const std::string kWork = Env("ZD_ADMIN_WORK");

zcNode* Node(moID id) { return g_pDoc ? g_pDoc->FindNodeByID(id) : nullptr; }

zcNode* FirstTE(moID entry) {
  std::vector<zcNode*> all;
  if (zcNode* e = Node(entry)) e->GetAllDescendants(all);
  for (zcNode* n : all)
    if (n->GetElement() && std::wstring(n->GetElement()->GetName()) == L"TE") return n;
  return nullptr;
}

bool Damage() {
  zcNode* te220 = FirstTE(220);
  zcNode* te1253 = FirstTE(1253);
  auto* refs = dynamic_cast<zcReferences*>(Node(1329));
  auto* lone = dynamic_cast<zcEntry*>(Node(220));
  if (!te220 || !te1253 || !refs || !lone || !Node(592)) return false;
  te220->SetID(592);
  te1253->SetID(0);
  lone->SetHomNum(1);
  refs->AddRefEntry(moID(800001), 1);
  g_pDoc->ClearDirty();
  return true;
}

CDlgAdmin* Admin() { return dynamic_cast<CDlgAdmin*>(wxWindow::FindWindowByName("DlgAdmin")); }

void Shot(wxWindow* w, const wxString& name) {
  w->Update();
  Settle(10);
  Check(ShotOfDisplay(w, kShots, name), "screenshot " + name.ToStdString());
}

/// Clicks OK of the message box that is up; its text must hold `expected`.
CStepDriver::Step AnswerOK(const wxString& expected) {
  return [expected] {
    auto* box = dynamic_cast<zcMessageBox*>(ModalOfType<wxDialog>());
    if (!box || !box->IsShownOnScreen()) return false;
    wxString texts;
    for (wxWindow* child : box->GetChildren()) texts += child->GetLabel() + "\n";
    Check(texts.Contains(expected), "the message says \"" + expected.ToStdString() + "\"");
    ClickCentreNoWait(box->FindWindow(wxID_OK));
    return true;
  };
}

/// Clicks a button of the window that opens a modal dialog, with `steps` answering it; fails
/// with `what` when the dialog never came or was not answered.
void ClickModal(wxWindow* button, std::vector<CStepDriver::Step> steps, const std::string& what) {
  CStepDriver driver(std::move(steps));
  ClickCentre(button);
  Check(SettleUntil([&] { return driver.Finished(); }, 400), what);
}

std::string ErrorsLine(const std::string& page) {
  const std::string key = "Total number of errors found: ";
  const size_t at = page.find(key);
  return at == std::string::npos ? "" : page.substr(at + key.size(), page.find('\n', at) - at - key.size());
}

void Editor(CFrameWindow* frame) {
  CDlgAdmin* d = Admin();
  // Repair before any analysis: the window says so.
  ClickModal(d->FindWindow(ID_ADMIN_REPAIR), {AnswerOK(wxString(zTranslate("ADMIN_MUST_ANALYSE")))},
             "Repair before an analysis shows a message");
  Check(ErrorsLine(d->GetPage()).empty(), "nothing was repaired before an analysis");

  ClickCentre(d->FindWindow(ID_ADMIN_ANALYSE));
  SettleUntil([&] { return !ErrorsLine(d->GetPage()).empty(); });
  Check(ErrorsLine(d->GetPage()) == "4", "Analyse reports 4 errors (found " + ErrorsLine(d->GetPage()) + ")");
  Check(d->GetPage().find("Duplicate ID pairs found: 1") != std::string::npos &&
            d->GetPage().find("Zero-value IDs found: 1") != std::string::npos &&
            d->GetPage().find("Problems with homonym numbers: 1") != std::string::npos &&
            d->GetPage().find("Invalid cross-references: 1") != std::string::npos,
        "one of each kind");
  Shot(d, "admin-analysis.png");
  { std::ofstream(kWork + "/report.expected", std::ios::binary) << d->GetPage(); }

  // Save report: the real save dialog, answered from outside with the path typed over the name.
  std::ofstream(kWork + "/answer") << kWork << "/report.html\n"
                                   << wxString(zTranslate("DLG_FILE_SELECTOUTPUTFILE")).utf8_str() << "\nctrl+a\n";
  ClickModal(d->FindWindow(ID_ADMIN_SAVE_REPORT), {[] {
               std::ifstream saved(kWork + "/report.html");
               return saved.good() && saved.peek() != std::ifstream::traits_type::eof();
             }},
             "Save report writes the report where the save dialog was told");
  Settle(20);

  ClickCentre(d->FindWindow(ID_ADMIN_REPAIR));
  SettleUntil([&] { return d->GetPage().find("<p>Done.") != std::string::npos; });
  Check(d->GetPage().find("<p>Done.") != std::string::npos, "Repair shows its report");
  Check(FirstTE(220) && FirstTE(220)->GetID() != 592 && Node(592) && Node(592)->IsKindOfClass(NODE_SENSE),
        "the sense kept ID 592 and the other node got a new one");
  Check(g_pDoc->IsDirty(), "the repaired document is marked changed");
  ClickCentre(d->FindWindow(ID_ADMIN_ANALYSE));
  SettleUntil([&] { return !ErrorsLine(d->GetPage()).empty(); });
  Check(ErrorsLine(d->GetPage()) == "0", "Analyse after Repair finds 0 errors");

  auto* ids = wxDynamicCast(d->FindWindow(ID_ADMIN_SHOW_IDS), wxCheckBox);
  ClickCentre(ids);
  SettleUntil([&] { return ids->GetValue(); });
  Check(ids->GetValue() && g_bShowIDs, "ticking Show node IDs turns node IDs on in the views");
  Shot(frame, "admin-node-ids.png");

  // The frame's screenshot may have brought the frame over the window: the user brings it back.
  d->Raise();
  Settle(10);
  ClickCentre(d->FindWindow(wxID_OK));
  SettleUntil([&] { return !d->IsShown(); });
  Check(Admin() == d && !d->IsShown(), "Close hides the window and keeps it");
}

void Reader() {
  CDlgAdmin* d = Admin();
  Check(!d->FindWindow(ID_ADMIN_REPAIR)->IsEnabled() && !d->FindWindow(ID_ADMIN_OPTIMISE)->IsEnabled(),
        "the reader's Repair and Optimise are disabled");
  ClickCentre(d->FindWindow(ID_ADMIN_ANALYSE));
  SettleUntil([&] { return !ErrorsLine(d->GetPage()).empty(); });
  Check(ErrorsLine(d->GetPage()) == "4", "the reader's Analyse reports 4 errors");
  ClickCentre(d->FindWindow(ID_ADMIN_DATABASE_INFO));
  SettleUntil([&] { return d->GetPage().find("<p>Next ID: ") != std::string::npos; });
  Check(d->GetPage().find("<p>Next ID: ") != std::string::npos, "Database information shows the next ID");
  Shot(d, "admin-reader.png");
  Check(!g_pDoc->IsDirty() && FirstTE(1253) && FirstTE(1253)->GetID() == 0, "the reader changed nothing");
}

class CAdminApp : public CScenarioApp
{
protected:
  void RunSteps(CFrameWindow* frame) override
  {
    if (!Check(frame && g_pDoc && Damage(), "the sample is open and damaged")) return;
    zApp()->SetNoUserInteraction(false);
    MenuCommand(frame, ID_TOOLS_ADMIN);
    Settle(30);
    CDlgAdmin* d = Admin();
    if (Check(d && d->IsShownOnScreen(), "Tools > Administration shows the window")) {
      Check(d->GetPage().find("Advanced database administration") != std::string::npos, "with its help page");
#ifdef ZD_READER
      Reader();
#else
      Editor(frame);
#endif
    }
    zApp()->SetNoUserInteraction(true);
    Check(true, "the scenario ran to its end");
  }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CAdminApp)
