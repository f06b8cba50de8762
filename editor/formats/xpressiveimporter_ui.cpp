/*
 * Builds the importer's control window with its rule editors and turns button presses into runs of
 * the import stages. Load fills m_Texts and the editors from the document; Save gathers the
 * editors and the input field and stores them there. The parse handlers first take the rules from
 * their editor and the section from the application context, then run the stage with a message-box
 * dialogue. Init_Xpressive makes the single window held in g_pXpressiveImporter, and the window's
 * destructor ends the editors it created.
 */
#include "editor/formats/xpressiveimporter_ui.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "Shared/editing/editgate.h"
#include "Shared/messages/messagebox.h"
#include "editor/formats/importerdialogue.h"
#include "editor/formats/parserules.h"
#include "editor/formats/postprocessing.h"
#include "editor/formats/preprocessing.h"
#include "editor/formats/ruletextwindows_ui.h"
#include "editor/formats/segmentation.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"

// Null while no importer window exists. Init_Xpressive sets it; Done_Xpressive and the destructor
// clear it.
zcXpressiveImporter* g_pXpressiveImporter = nullptr;

namespace {

wxRect Rect(const zsScreenRect& r) { return wxRect(r.x, r.y, r.width, r.height); }

// The stages' questions and messages as plain message boxes without a parent.
class CBoxDialogue : public zcImporterDialogue {
public:
  // Yes alone counts as agreement; any other result of the box is a no.
  bool Ask(const std::wstring& question) override {
    return zMessageBox(question, wxString(), wxYES_NO | wxICON_QUESTION) == wxYES;
  }
  void Tell(const std::wstring& message) override { zMessageBox(message, wxString(), wxOK); }
};

void Tell(const std::wstring& message) { zMessageBox(message, wxString(), wxOK); }

// Shows the window where it was put: the toolkit may place a window by its own rules when it
// first shows it while still believing it where it was put, and then skips a move to that place.
void ShowInPlace(wxWindow* w) {
  const wxPoint at = w->GetPosition();
  w->Show();
  // The one-pixel detour makes the second move a real change of position: a window put at (0, 350)
  // goes to (1, 350) and back, so the toolkit cannot skip it.
  w->Move(at.x + 1, at.y);
  w->Move(at);
}

}  // namespace

// The order of the steps matters. The controls come first, because the fitted size of this window
// feeds the layout; then the main frame and this window are placed, and last the editors are made
// at the rectangles the layout gives.
zcXpressiveImporter::zcXpressiveImporter()
    : wxDialog(wxTheApp->GetTopWindow(), wxID_ANY, "Generic Xpressive based importer", wxPoint(0, 0), wxSize(300, 240),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  using Handler = void (zcXpressiveImporter::*)(wxCommandEvent&);
  struct Cell {
    const char* label;  // null: the input-file field
    Handler handler;
  };
  // Each inner list is one row of the window and each cell one control, so a new command needs a
  // cell here and its handler. The cell with the null label becomes the input field, and its null
  // handler is never bound.
  const std::vector<std::vector<Cell>> rows = {
      {{"Regex tester", &zcXpressiveImporter::OnRegexTester}},
      {{"Load", &zcXpressiveImporter::OnLoad}, {"Save", &zcXpressiveImporter::OnSave}},
      {{nullptr, nullptr}, {"Input files", &zcXpressiveImporter::OnSelectInputFiles}},
      {{"Preprocess rules", &zcXpressiveImporter::OnSelectPreprocess},
       {"Preprocess now", &zcXpressiveImporter::OnDoPreprocess}},
      {{"Segment rules", &zcXpressiveImporter::OnSelectSegment}, {"Segment now", &zcXpressiveImporter::OnDoSegment}},
      {{"Parse rules", &zcXpressiveImporter::OnSelectParse}, {"Parse now", &zcXpressiveImporter::OnDoParse}},
      {{"Parse entry now", &zcXpressiveImporter::OnDoParseCurrentEntry}},
      {{"Postprocess rules", &zcXpressiveImporter::OnSelectPostprocess},
       {"Postprocess now", &zcXpressiveImporter::OnDoPostprocess}},
      {{"Postprocess lua", &zcXpressiveImporter::OnSelectPostprocessLua},
       {"Postprocess lua now", &zcXpressiveImporter::OnDoPostprocessLua}},
      {{"Mark as target", &zcXpressiveImporter::OnDoMark}, {"Unmark as target", &zcXpressiveImporter::OnDoUnmark}},
      {{"Next failed target", &zcXpressiveImporter::OnDoNextMark},
       {"Prev failed target", &zcXpressiveImporter::OnDoPrevMark}},
  };
  for (const std::vector<Cell>& row : rows) {
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    for (const Cell& cell : row) {
      wxWindow* control;
      if (!cell.label) {
        m_pInputFilesText = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(150, -1));
        control = m_pInputFilesText;
      } else {
        auto* button = new wxButton(this, wxID_ANY, cell.label, wxDefaultPosition, wxSize(150, -1));
        button->Bind(wxEVT_BUTTON, cell.handler, this);
        control = button;
      }
      line->Add(control, 1, wxALL, 0);
    }
    column->Add(line, 0, 0, 0);
  }
  // Replaces the 300 x 240 given to the base class by the size the rows need; GetSize below
  // depends on it.
  SetSizerAndFit(column);

  // The first display stands in when the window is on none, since wxNOT_FOUND is no valid display
  // index.
  wxRect work = wxDisplay(wxDisplay::GetFromWindow(this) == wxNOT_FOUND ? 0u : (unsigned)wxDisplay::GetFromWindow(this))
                    .GetClientArea();
  if (work.IsEmpty()) work = wxRect(wxPoint(0, 0), wxGetDisplaySize());
  // The layout wants the far edges of the work area, and wxRect's right and bottom are inclusive,
  // hence the + 1. A work area at x 60 with width 1860 has its right at 1919 and gives 1920.
  const zsXpressiveLayout layout = zXpressiveLayout(GetSize().x, GetSize().y, work.GetRight() + 1, work.GetBottom() + 1);
  if (wxWindow* top = wxTheApp->GetTopWindow()) {
    // A minimized main frame is restored first, so that the size set next applies to a window on
    // screen.
    if (auto* frame = dynamic_cast<wxTopLevelWindow*>(top); frame && frame->IsIconized()) frame->Iconize(false);
    top->SetSize(Rect(layout.mainFrame));
  }
  SetSize(Rect(layout.importer));
  const wxRect left = Rect(layout.belowImporter), right = Rect(layout.belowMainFrame);
  // Three windows share the place below this one and three the place below the main frame. One of
  // each group is shown at the start; the others wait hidden behind their buttons. No parent is
  // passed to them, so the destructor has to end them.
  m_pPreProcessDlg = new zcSTCDialog("Pre process rules", left.GetPosition(), left.GetSize());
  m_pPostProcessDlg = new zcSTCDialog("Post process rules", left.GetPosition(), left.GetSize());
  m_pPostProcessLuaDlg = new zcSTCDialog("Post process Lua", left.GetPosition(), left.GetSize());
  m_pSegmentDlg = new zcSTCDialog("Entry segment rules", right.GetPosition(), right.GetSize());
  m_pParseDlg = new zcSTCDialog("Entry parse rules", right.GetPosition(), right.GetSize());
  m_pRegexTester = new zcRegexTester("Test regular expressions", right.GetPosition(), right.GetSize());
  ShowInPlace(m_pPreProcessDlg);
  ShowInPlace(m_pSegmentDlg);
}

zcXpressiveImporter::~zcXpressiveImporter() {
  // Each pointer is tested and then cleared, so a window that was never made is skipped.
  for (wxWindow** w : {(wxWindow**)&m_pRegexTester, (wxWindow**)&m_pParseDlg, (wxWindow**)&m_pSegmentDlg,
                       (wxWindow**)&m_pPostProcessLuaDlg, (wxWindow**)&m_pPostProcessDlg, (wxWindow**)&m_pPreProcessDlg}) {
    if (*w) (*w)->Destroy();
    *w = nullptr;
  }
  // The test matters because Destroy may delete a window later: by then Init_Xpressive can have
  // made a new one, and its pointer must not be cleared by the end of the old one.
  if (g_pXpressiveImporter == this) g_pXpressiveImporter = nullptr;
}

void zcXpressiveImporter::OnRegexTester(wxCommandEvent&) {
  ShowInPlace(m_pRegexTester);
  m_pRegexTester->Raise();
}

void zcXpressiveImporter::OnLoad(wxCommandEvent&) {
  std::wstring message;
  // A missing Lua text gives a message and still returns true, so the message and the result are
  // tested separately. When the load fails, m_Texts and the editors keep what they had.
  const bool loaded = zLoadXpressiveTexts(zApp()->GetCurrentDoc(), m_Texts, message);
  if (!message.empty()) Tell(message);
  if (!loaded) return;
  m_pPreProcessDlg->SetText(m_Texts.sPreProcessRules);
  m_pPostProcessDlg->SetText(m_Texts.sPostProcessRules);
  m_pPostProcessLuaDlg->SetText(m_Texts.sPostProcessLua);
  m_pSegmentDlg->SetText(m_Texts.sSegmentRules);
  m_pParseDlg->SetText(m_Texts.sParseRules);
  m_pInputFilesText->SetValue(m_Texts.sInputFiles);
}

void zcXpressiveImporter::OnSave(wxCommandEvent&) {
  zcDocument* doc = zApp()->GetCurrentDoc();
  if (!doc) {
    Tell(L"No active document");
    return;
  }
  // Collected in a local struct, because m_Texts takes the new texts only after the document has
  // accepted them. After a failed save the editors still hold the user's text.
  zsXpressiveTexts texts;
  texts.sPreProcessRules = m_pPreProcessDlg->GetText().ToStdWstring();
  texts.sPostProcessRules = m_pPostProcessDlg->GetText().ToStdWstring();
  texts.sPostProcessLua = m_pPostProcessLuaDlg->GetText().ToStdWstring();
  texts.sSegmentRules = m_pSegmentDlg->GetText().ToStdWstring();
  texts.sParseRules = m_pParseDlg->GetText().ToStdWstring();
  texts.sInputFiles = m_pInputFilesText->GetValue().ToStdWstring();
  std::wstring message;
  if (!zSaveXpressiveTexts(doc, texts, message)) {
    Tell(message);
    return;
  }
  m_Texts = texts;
}

void zcXpressiveImporter::OnSelectInputFiles(wxCommandEvent&) {
  wxDirDialog dialog(nullptr, "Choose input directory", wxString(), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return;
  m_Texts.sInputFiles = zXpressiveInputPattern(dialog.GetPath().ToStdWstring());
  m_pInputFilesText->SetValue(m_Texts.sInputFiles);
}

// Hides the given editors, which share the shown one's place, then puts that editor below this
// window or below the main frame. The position comes from the present sizes: with this window 310
// wide and the main frame at y 0 with height 640, the editor goes to (310, 640). Without a top
// window it stays where it was.
void zcXpressiveImporter::Bring(zcSTCDialog* shown, std::initializer_list<zcSTCDialog*> hidden, bool belowImporter) {
  for (zcSTCDialog* d : hidden) d->Hide();
  if (belowImporter) {
    shown->Move(0, GetSize().y);
  } else if (wxWindow* top = wxTheApp->GetTopWindow()) {
    const wxRect frame = top->GetRect();
    shown->Move(GetSize().x, frame.y + frame.height);
  }
  ShowInPlace(shown);
  shown->Raise();
  shown->SetFocus();
}

void zcXpressiveImporter::OnSelectPreprocess(wxCommandEvent&) {
  Bring(m_pPreProcessDlg, {m_pPostProcessDlg, m_pPostProcessLuaDlg}, true);
}
void zcXpressiveImporter::OnSelectPostprocess(wxCommandEvent&) { Bring(m_pPostProcessDlg, {m_pPreProcessDlg}, true); }
void zcXpressiveImporter::OnSelectPostprocessLua(wxCommandEvent&) {
  Bring(m_pPostProcessLuaDlg, {m_pPreProcessDlg}, true);
}
void zcXpressiveImporter::OnSelectSegment(wxCommandEvent&) { Bring(m_pSegmentDlg, {m_pParseDlg}, false); }
void zcXpressiveImporter::OnSelectParse(wxCommandEvent&) { Bring(m_pParseDlg, {m_pSegmentDlg}, false); }

void zcXpressiveImporter::OnDoPreprocess(wxCommandEvent&) {
  CBoxDialogue dialogue;
  zcProgressDialog progress(nullptr, L"Preprocessing", L"Preprocessing", 0xEF);
  zRunPreprocessing(m_Texts.sPreProcessRules, m_Texts.sInputFiles, dialogue, &progress);
  progress.Done();
}

void zcXpressiveImporter::OnDoSegment(wxCommandEvent&) {
  zcDocument* doc = zApp()->GetCurrentDoc();
  CBoxDialogue dialogue;
  zRunSegmentation(doc, IsNetworkDocument(), m_nSection, m_Texts.sSegmentRules, m_Texts.sInputFiles, dialogue);
}

// Asks for the I/O driver at each call, so the answer follows a change of the current document's
// driver.
bool zcXpressiveImporter::IsNetworkDocument() const {
  return zIsNetworkIO(zApp()->GetCurrentIO());
}

// Sets m_nSection to the dictionary index of the section selected on screen, found by comparing
// language nodes. If the screen shows the dictionary's sections 0 and 2 and the second is
// selected, m_nSection starts as 1 and ends as 2. Without a match the screen number stays, and a
// negative one, for no selection, becomes 0.
void zcXpressiveImporter::TakeSelectedSection() {
  zcZedraAppContext* context = zZedraApp();
  m_nSection = std::max(context->nSelectedSection, 0);
  zcDocument* doc = zApp()->GetCurrentDoc();
  // The context's sections are the ones on screen; the stage wants the section's index in the
  // dictionary.
  if (doc && doc->GetDictionary() && context->nSelectedSection >= 0 &&
      context->nSelectedSection < (int)context->aSections.size()) {
    zcNode* shown = context->aSections[context->nSelectedSection].pLanguage;
    // The loop ends at the first null language, so it relies on GetLanguage giving null past the
    // last section.
    for (int i = 0; zcLanguage* l = doc->GetDictionary()->GetLanguage(i); ++i)
      if (l == shown) m_nSection = i;
  }
}

void zcXpressiveImporter::OnDoParse(wxCommandEvent&) {
  zcDocument* doc = zApp()->GetCurrentDoc();
  if (!doc || !doc->GetDictionary()) {
    Tell(L"Error no file open");
    return;
  }
  // Has to run before GetLanguage below, which uses the m_nSection it sets.
  TakeSelectedSection();
  // Read from the editor at each run, so edits that were not saved to the document count too.
  m_Texts.sParseRules = m_pParseDlg->GetText().ToStdWstring();
  zcLanguage* section = doc->GetDictionary()->GetLanguage(m_nSection);
  CBoxDialogue dialogue;
  zcCheckoutRefusals refusals;  // the held entries named in the run's message, not a box each
  // The range runs from 0 to the number of children, the end not included. A null section gives 0
  // to 0, an empty range.
  zRunParse(doc, IsNetworkDocument(), m_nSection, 0, section ? section->GetNumChildren() : 0, m_Texts.sParseRules,
            dialogue);
}

void zcXpressiveImporter::OnDoParseCurrentEntry(wxCommandEvent&) {
  zcDocument* doc = zApp()->GetCurrentDoc();
  if (!doc || !doc->GetDictionary()) {
    Tell(L"Error no file open");
    return;
  }
  TakeSelectedSection();
  zcZedraAppContext* context = zZedraApp();
  zcNode* entry = nullptr;
  // The selected section may be negative or past the end of the list, so it is checked before it
  // is used as an index; the entry then stays null and the user is asked to select one.
  if (context->nSelectedSection >= 0 && context->nSelectedSection < (int)context->aSections.size())
    entry = context->aSections[context->nSelectedSection].pSelectedEntry;
  // The entry must be a child of the section found above. Its index is counted within its parent,
  // so with another section the run would parse a different entry.
  if (!entry || entry->GetParent() != doc->GetDictionary()->GetLanguage(m_nSection)) {
    Tell(L"Select the entry to parse in the section first.");
    return;
  }
  m_Texts.sParseRules = m_pParseDlg->GetText().ToStdWstring();
  const int at = entry->FindOurIndex();
  CBoxDialogue dialogue;
  // The end of the range is exclusive: for an entry at index 7 the run covers 7 to 8, that entry
  // alone.
  zRunParse(doc, IsNetworkDocument(), m_nSection, at, at + 1, m_Texts.sParseRules, dialogue);
}

void zcXpressiveImporter::OnDoPostprocess(wxCommandEvent&) {
  CBoxDialogue dialogue;
  zRunPostprocessing(zApp()->GetCurrentDoc(), IsNetworkDocument(), m_nSection, m_Texts.sPostProcessRules, dialogue);
}

void zcXpressiveImporter::OnDoPostprocessLua(wxCommandEvent&) {
  CBoxDialogue dialogue;
  zRunPostprocessLua(zApp()->GetCurrentDoc(), dialogue);
}

void zcXpressiveImporter::OnDoMark(wxCommandEvent&) { Tell(L"Marking import targets is not available in this version."); }
void zcXpressiveImporter::OnDoUnmark(wxCommandEvent&) { Tell(L"Marking import targets is not available in this version."); }
void zcXpressiveImporter::OnDoNextMark(wxCommandEvent&) {
  Tell(L"Moving between failed import targets is not available in this version.");
}
void zcXpressiveImporter::OnDoPrevMark(wxCommandEvent&) {
  Tell(L"Moving between failed import targets is not available in this version.");
}

// Makes the window on the first call and brings the same one forward on later calls. Show is
// repeated because the window may exist but be hidden; its editors then still hold their text.
void Init_Xpressive() {
  if (!g_pXpressiveImporter) {
    g_pXpressiveImporter = new zcXpressiveImporter();
    ShowInPlace(g_pXpressiveImporter);
  }
  g_pXpressiveImporter->Show();
  g_pXpressiveImporter->Raise();
}

// Does nothing when no window exists, so it can be called whether or not the importer was opened.
// The pointer is cleared at once, because Destroy may put off the deletion and with it the
// destructor's own clearing.
void Done_Xpressive() {
  if (!g_pXpressiveImporter) return;
  g_pXpressiveImporter->Destroy();
  g_pXpressiveImporter = nullptr;
}
