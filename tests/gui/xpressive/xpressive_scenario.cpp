// The rule-based importer in the real editor with the option "Experimental" on, driven as a user
// would: Tools > "[Experimental] Xpressive importer" chosen from the menu bar's Tools menu, the
// windows checked against the layout (screenshot), "Load" on a document without rules, rules
// typed into the rule windows with real key presses, "Input files" answered from outside by
// xpressive.sh typing the folder into the folder chooser, "Save", "Segment now" with nothing
// pre-processed (told, nothing deleted), "Preprocess now", "Segment now" refused while the other
// section refers to the entries (also unattended) and, with the references removed, run with its
// question answered, the section list checked, parse rules typed with "Parse now"
// and (after a click in the list) "Parse entry now", a post-process rule, a Lua script refused and
// then trusted and one with an error, File > Save and the document opened again. Message boxes
// are answered here with real clicks (Yes, No when queued, OK) and their texts kept.
// With ZD_XPRESSIVE_EXPECT_ENTRY=0 the run only checks that the Tools menu has no such entry.
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <deque>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/formats/ruletextwindows_ui.h"
#include "editor/formats/xpressiveimporter.h"
#include "editor/formats/xpressiveimporter_ui.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "quendle/runtime/appcontext.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/freshread.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;

const char* const kEntryLabel = "[Experimental] Xpressive importer";

std::string U(const wxString& s) { return std::string(s.utf8_str()); }
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

/// Answers every modal box but the folder chooser with a real click on Yes or OK, keeping its text.
class CAnswerer : public wxModalDialogHook, public wxTimer {
public:
  std::vector<std::string> m_asTexts;
  std::deque<bool> m_aAnswers;  // for Yes/No questions, in order (Yes when none is left)

protected:
  int Enter(wxDialog* dialog) override {
    if (dialog->GetTitle() == "Choose input directory") return wxID_NONE;
    m_pDialog = dialog;
    Start(150);
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    if (dialog == m_pDialog) {
      Stop();
      m_pDialog = nullptr;
    }
  }
  void Notify() override {
    if (!m_pDialog || !m_pDialog->IsShownOnScreen()) return;
    wxWindow* button = m_pDialog->FindWindow(wxID_YES);
    if (button && !m_aAnswers.empty()) {
      if (!m_aAnswers.front()) button = m_pDialog->FindWindow(wxID_NO);
      m_aAnswers.pop_front();
    }
    if (!button) button = m_pDialog->FindWindow(wxID_OK);
    if (!button) return;
    Stop();
    std::string text;
    for (wxWindow* w : m_pDialog->GetChildren()) Collect(w, text);
    m_asTexts.push_back(text);
    std::fprintf(stderr, "ANSWER: %s with %s\n", text.c_str(),
                 button->GetId() == wxID_YES ? "Yes" : button->GetId() == wxID_NO ? "No" : "OK");
    const wxRect r = button->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    sim.MouseClick();
  }

private:
  static void Collect(wxWindow* w, std::string& text) {
    if (auto* label = dynamic_cast<wxStaticText*>(w)) text += U(label->GetLabel());
    for (wxWindow* c : w->GetChildren()) Collect(c, text);
  }
  wxDialog* m_pDialog = nullptr;
};

/// The Tools menu's item with the label (tool plug-ins are numbered: "1. <label>"), or null.
wxMenuItem* ToolsItem(CFrameWindow* frame, const wxString& label) {
  wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
  for (size_t i = 0; bar && i < bar->GetMenuCount(); ++i) {
    if (bar->GetMenuLabelText(i) != "Tools") continue;
    for (wxMenuItem* item : bar->GetMenu(i)->GetMenuItems())
      if (item->GetItemLabelText() == label || item->GetItemLabelText().EndsWith(". " + label)) return item;
  }
  return nullptr;
}

/// Chooses the Tools menu's entry as the menu does: its command from the frame's menu bar.
bool ChooseToolsEntry(CFrameWindow* frame) {
  wxMenuItem* item = ToolsItem(frame, kEntryLabel);
  if (!item) return false;
  wxCommandEvent event(wxEVT_MENU, item->GetId());
  event.SetEventObject(frame);
  return frame->ProcessWindowEvent(event);
}

wxButton* Button(wxWindow* dialog, const wxString& label) {
  for (wxWindow* w : dialog->GetChildren())
    if (auto* b = dynamic_cast<wxButton*>(w); b && b->GetLabel() == label) return b;
  return nullptr;
}

bool Click(zcXpressiveImporter* importer, const char* label) {
  wxButton* b = Button(importer, label);
  if (!b) return false;
  ClickCentre(b);
  Settle(10);
  return true;
}

bool TypeInto(wxStyledTextCtrl* stc, const std::string& text) {
  FocusByClick(stc, wxPoint(20, 10));
  return XdoType(text, 15, 30);
}

bool RectIs(wxWindow* w, const zsScreenRect& r) {
  const wxRect got = w->GetScreenRect();
  const bool ok = got.x == r.x && got.y == r.y && got.width == r.width && got.height == r.height;
  if (!ok)
    std::fprintf(stderr, "NOTE: %s at %d,%d %dx%d, expected %d,%d %dx%d\n", U(w->GetLabel()).c_str(), got.x, got.y,
                 got.width, got.height, r.x, r.y, r.width, r.height);
  return ok;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void RunScenario(CFrameWindow* frame, CAnswerer& answerer) {
  if (std::string(Env("ZD_XPRESSIVE_EXPECT_ENTRY")) == "0") {
    Check(frame && !ToolsItem(frame, kEntryLabel), "the Tools menu has no importer entry");
    std::fprintf(stderr, "DONE\n");
    return;
  }
  const fs::path work = Env("ZD_SCENARIO_WORK");
  const std::string shots = Env("ZD_SCENARIO_SHOTS");
  const fs::path doc = work / "sample.zddict", src = work / "src";
  auto answer = [&](const fs::path& path) {
    std::ofstream(work / "answer.new") << path.string();
    fs::rename(work / "answer.new", work / "answer");
  };
  if (!Check(frame && frame->OpenDocument(doc.wstring(), false, true) && g_pDoc, "open the sample")) return;
  zApp()->SetNoUserInteraction(false);

  // The Tools entry, through the menu bar.
  if (!Check(ToolsItem(frame, kEntryLabel) != nullptr, "the Tools menu has \"[Experimental] Xpressive importer\"")) {
    wxMenuBar* bar = frame->GetMenuBar();
    for (size_t i = 0; bar && i < bar->GetMenuCount(); ++i)
      for (wxMenuItem* item : bar->GetMenu(i)->GetMenuItems())
        std::fprintf(stderr, "NOTE: menu %s: %s\n", U(bar->GetMenuLabelText(i)).c_str(), U(item->GetItemLabelText()).c_str());
    return;
  }
  Check(ChooseToolsEntry(frame), "choosing the entry runs its command");
  Settle(30);
  zcXpressiveImporter* importer = g_pXpressiveImporter;
  if (!Check(importer && importer->IsShown(), "the importer window is shown")) return;
  Check(importer->GetTitle() == "Generic Xpressive based importer", "its title");
  Check(importer->GetPreProcessDlg()->IsShown() && importer->GetSegmentDlg()->IsShown(),
        "the pre-process and segment rule windows are shown");
  Check(!importer->GetPostProcessDlg()->IsShown() && !importer->GetPostProcessLuaDlg()->IsShown() &&
            !importer->GetParseDlg()->IsShown() && !importer->GetRegexTester()->IsShown(),
        "the other rule windows and the tester stay hidden");
  const wxRect work0 = wxDisplay(0u).GetClientArea();
  const zsXpressiveLayout layout =
      zXpressiveLayout(importer->GetSize().x, importer->GetSize().y, work0.GetRight() + 1, work0.GetBottom() + 1);
  Check(RectIs(importer, layout.importer), "the importer at the top left");
  Check(RectIs(frame, layout.mainFrame), "the main frame right of it, above the lowest 400 pixels");
  Check(RectIs(importer->GetPreProcessDlg(), layout.belowImporter), "the pre-process window below the importer");
  Check(RectIs(importer->GetSegmentDlg(), layout.belowMainFrame), "the segment window below the main frame");
  ShotOfDisplay(importer, shots, "xpressive-layout.png");

  // "Load" on a document without rules: the message, nothing changed.
  importer->GetPreProcessDlg()->SetText("untouched");
  size_t told = answerer.m_asTexts.size();
  Check(Click(importer, "Load"), "click Load");
  Check(answerer.m_asTexts.size() == told + 1 &&
            answerer.m_asTexts.back() == "Document does not contain any pre-process rules",
        "Load without rules says the document has no pre-process rules");
  Check(importer->GetPreProcessDlg()->GetText() == "untouched" && !g_pDoc->IsDirty(), "and changes nothing");
  importer->GetPreProcessDlg()->SetText("");

  // A button that is not there yet.
  told = answerer.m_asTexts.size();
  Check(Click(importer, "Mark as target"), "click Mark as target");
  Check(answerer.m_asTexts.size() == told + 1 && answerer.m_asTexts.back().find("not available in this version") !=
                                                     std::string::npos,
        "Mark as target says it is not available in this version");

  // Rules typed with real keys.
  Check(TypeInto(importer->GetPreProcessDlg()->GetSTC(), "colou?r->hue\n\\d+->#\n"), "type the pre-process rules");
  Check(importer->GetPreProcessDlg()->GetText() == "colou?r->hue\n\\d+->#\n",
        "the pre-process window holds the typed rules: " + U(importer->GetPreProcessDlg()->GetText()));
  Check(TypeInto(importer->GetSegmentDlg()->GetSTC(), "[^\\n]*\\n"), "type the segment rule");
  Check(importer->GetSegmentDlg()->GetText() == "[^\\n]*\\n", "the segment window holds the typed rule");
  Check(Click(importer, "Segment rules") && !importer->GetParseDlg()->IsShown(), "Segment rules keeps parse hidden");
  Check(Click(importer, "Regex tester") && importer->GetRegexTester()->IsShown(), "Regex tester shows the tester");
  {
    zcRegexTester* tester = importer->GetRegexTester();
    TypeInto(tester->GetUpper(), "b+");
    TypeInto(tester->GetLower(), "abbcb");
    const auto marked = tester->GetMarked();
    Check(marked == (std::vector<std::pair<int, int>>{{1, 2}, {4, 1}}), "the tester marks the matches in the text");
  }

  // Input files through the folder chooser, answered from outside.
  answer(src);
  Check(Click(importer, "Input files"), "click Input files");
  const std::string pattern = src.string() + "/*.*";
  Check(U(importer->GetInputFilesText()->GetValue()) == pattern,
        "the field shows the folder with /*.*: " + U(importer->GetInputFilesText()->GetValue()));

  // Save: the texts go into the document, which is marked changed.
  Check(Click(importer, "Save"), "click Save");
  Check(g_pDoc->IsDirty(), "Save marks the document changed");
  Check(importer->GetTexts().sPreProcessRules == L"colou?r->hue\n\\d+->#\n" &&
            importer->GetTexts().sInputFiles == std::wstring(pattern.begin(), pattern.end()),
        "Save took the windows' texts");

  // "Segment now" before anything was pre-processed: nothing to read, so it says so and deletes
  // nothing.
  zcLanguage* section = g_pDoc->GetDictionary()->GetLanguage(0);
  const int before = section->GetNumEntries();
  told = answerer.m_asTexts.size();
  Check(Click(importer, "Segment now"), "click Segment now before pre-processing");
  Check(answerer.m_asTexts.size() == told + 1 && Has(answerer.m_asTexts.back(), "No pre-processed files were found") &&
            Has(answerer.m_asTexts.back(), pattern),
        "Segment now without pre-processed files says so, naming the input files: " +
            (answerer.m_asTexts.size() > told ? answerer.m_asTexts.back() : ""));
  Check(before > 0 && section->GetNumEntries() == before && g_pDoc->GetNumDeleted() == 0,
        "and the section keeps its " + std::to_string(before) + " entries");

  // Pre-processing, with its question answered.
  told = answerer.m_asTexts.size();
  Check(Click(importer, "Preprocess now"), "click Preprocess now");
  Check(answerer.m_asTexts.size() == told + 1 && answerer.m_asTexts.back().find("2 files") != std::string::npos,
        "Preprocess now asked with the number of files");
  Check(ReadFile(src / "a.txt.preprocessed") == "the hue\nblue hue #\n",
        "a.txt.preprocessed: " + ReadFile(src / "a.txt.preprocessed"));
  Check(ReadFile(src / "b.txt.preprocessed") == "w\xC3\xB6rd #\n", "b.txt.preprocessed from UTF-16 is UTF-8");

  // The sample's second section refers to entries of the first: segmentation would delete them
  // from under the references, so it refuses and names them, attended or not.
  told = answerer.m_asTexts.size();
  Check(Click(importer, "Segment now"), "click Segment now on a referenced section");
  Check(answerer.m_asTexts.size() == told + 1 &&
            Has(answerer.m_asTexts.back(), "cross-references from other entries (\"") &&
            Has(answerer.m_asTexts.back(), "Nothing was changed"),
        "Segment now refuses, counting the references and naming their entries: " +
            (answerer.m_asTexts.size() > told ? answerer.m_asTexts.back() : ""));
  Check(section->GetNumEntries() == before && g_pDoc->GetNumDeleted() == 0, "the referenced entries stay");
  zApp()->SetNoUserInteraction(true);
  Check(Click(importer, "Segment now"), "click Segment now unattended");
  zApp()->SetNoUserInteraction(false);
  Check(section->GetNumEntries() == before && g_pDoc->GetNumDeleted() == 0, "unattended, the entries stay too");

  // The references removed, the section is segmented after its entries' deletion was confirmed;
  // the question names the files it reads.
  {
    zcLanguage* other = g_pDoc->GetDictionary()->GetLanguage(1);
    zcDocumentWriteLock lock(g_pDoc);
    for (int i = 0; other && i < other->GetNumEntries(); ++i) {
      std::vector<zcNode*> refs;
      other->GetEntry(i)->FindDescendantsOfClassKind(NODE_REFERENCES, refs);
      for (zcNode* r : refs) static_cast<zcReferences*>(r)->RemoveAll();
      if (!refs.empty()) other->GetEntry(i)->SetChanged(true, false);
    }
  }
  told = answerer.m_asTexts.size();
  Check(Click(importer, "Segment now"), "click Segment now");
  Check(answerer.m_asTexts.size() >= told + 1 && Has(answerer.m_asTexts[told], std::to_string(before) + " entries") &&
            Has(answerer.m_asTexts[told], "a.txt.preprocessed") && Has(answerer.m_asTexts[told], "b.txt.preprocessed"),
        "Segment now asked before deleting the section's " + std::to_string(before) +
            " entries, naming the files: " + (answerer.m_asTexts.size() > told ? answerer.m_asTexts[told] : ""));
  Check(section->GetNumEntries() == 3, "three entries made: " + std::to_string(section->GetNumEntries()));
  CSection* view = SectionShowing(0);
  Settle(20);
  Check(view && view->GetEntryList() && view->GetEntryList()->GetItemCount() == 3,
        "the section list shows the three new entries");
  ShotOfDisplay(importer, shots, "xpressive-segmented.png");

  // Parse rules typed into the parse window, then "Parse now" and the statistics answered.
  Check(Click(importer, "Parse rules") && importer->GetParseDlg()->IsShown() && !importer->GetSegmentDlg()->IsShown(),
        "Parse rules shows the parse window in place of the segment window");
  const std::string grammar =
      "node:hw=(?$w)\ntext:w=[^ \\n]+\nattr:rest=[^\\n]*\nentry:e=(?$hw)(?: (?$rest))?\\n\n";
  Check(TypeInto(importer->GetParseDlg()->GetSTC(), grammar), "type the parse rules");
  Check(U(importer->GetParseDlg()->GetText()) == grammar,
        "the parse window holds the typed rules: " + U(importer->GetParseDlg()->GetText()));
  told = answerer.m_asTexts.size();
  Check(Click(importer, "Parse now"), "click Parse now");
  Check(answerer.m_asTexts.size() == told + 1 && Has(answerer.m_asTexts.back(), "Matched [26] of [26] chars [100]percent") &&
            Has(answerer.m_asTexts.back(), "[0] of [3] entries failed to match"),
        "Parse now tells the statistics: " + (answerer.m_asTexts.size() > told ? answerer.m_asTexts.back() : ""));
  zcElement* hwElem = g_pDoc->GetDTD()->FindElementByName(L"hw");
  zcAttribute* rest = g_pDoc->GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(L"rest");
  auto headword = [&](int i) -> std::wstring {
    zcNode* hw = section->GetEntry(i) ? section->GetEntry(i)->GetChild(0) : nullptr;
    if (!hw || hw->GetElement() != hwElem || !hw->GetChild(0) || !hw->GetChild(0)->IsClass(NODE_TEXTNODE)) return L"?";
    return static_cast<zcText*>(hw->GetChild(0))->GetText();
  };
  auto restOf = [&](int i) { return rest ? section->GetEntry(i)->GetAttributeDisplayAsString(rest) : L"?"; };
  Check(hwElem && rest && headword(0) == L"the" && restOf(0) == L"hue" && headword(1) == L"blue" &&
            restOf(1) == L"hue #" && headword(2) == L"w\u00f6rd",
        "the entries are structured: a hw element with its word, the rest in an attribute");
  Check(g_pDoc->IsDirty() && section->GetEntry(0)->HasChanged(), "the parsed entries are marked changed");

  // The second entry's source edited, then selected by a click in the list and "Parse entry now".
  zcAttribute* input0 = g_pDoc->GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(L"SourceInput");
  zcEntry* second = section->GetEntry(1);
  second->SetAttributeDisplayByString(input0, L"red hue\n");
  section->GetEntry(0)->SetAttributeDisplayByString(input0, L"untouched\n");
  auto clickRow = [&](zcEntry* entry) {
    if (!view || !view->GetEntryList()) return false;
    CZDListCtrl* list = view->GetEntryList();
    std::vector<int> rows;
    view->GetEntries()->GetLBCurrentIndexes(entry, rows);
    if (rows.empty() || !ClickRow(list, rows.front())) return false;
    return WaitUntil([&] { return view->GetSelectedEntry() == entry; }, "the clicked entry selected in its section");
  };
  clickRow(second);
  Check(view && view->GetSelectedEntry() == second, "a click in the list selects the second entry");
  told = answerer.m_asTexts.size();
  Check(Click(importer, "Parse entry now"), "click Parse entry now");
  Check(answerer.m_asTexts.size() == told + 1 && Has(answerer.m_asTexts.back(), "Matched [8] of [8] chars [100]percent") &&
            Has(answerer.m_asTexts.back(), "[0] of [1] entries failed to match"),
        "Parse entry now tells the statistics of the one entry: " +
            (answerer.m_asTexts.size() > told ? answerer.m_asTexts.back() : ""));
  Check(headword(1) == L"red" && headword(0) == L"the", "only the selected entry was parsed again");
  section->GetEntry(0)->SetAttributeDisplayByString(input0, L"the hue\n");
  // The tree of the entry, selected again, shows the element the grammar made.
  Check(clickRow(section->GetEntry(0)) && clickRow(second), "the parsed entry is selected again by a click");
  Settle(20);
  {
    CLemmaTree* tree = view ? view->GetTree() : nullptr;
    if (tree) tree->ThawNow();
    Settle(3);
    Check(tree && second->GetChild(0) && tree->FindItemForNode(second->GetChild(0)).IsOk(),
          "the entry tree shows the hw element of the parsed entry");
  }
  ShotOfDisplay(frame, shots, "xpressive-parsed.png");

  // Post-process rules typed and saved, then "Postprocess now".
  Check(Click(importer, "Postprocess rules") && importer->GetPostProcessDlg()->IsShown(),
        "Postprocess rules shows its window");
  Check(TypeInto(importer->GetPostProcessDlg()->GetSTC(), "hue->tint\n"), "type the post-process rule");
  Check(Click(importer, "Save"), "click Save");
  told = answerer.m_asTexts.size();
  Check(Click(importer, "Postprocess now"), "click Postprocess now");
  Check(answerer.m_asTexts.size() == told, "Postprocess now tells nothing when all went well");
  Check(restOf(0) == L"tint" && restOf(1) == L"tint" && restOf(2) == L"#", "the post-process rule replaced hue in the entries");

  // Lua post-processing: the script saved into the document is code the document carries, so the
  // document's trust is asked first. No runs nothing; a changed script is asked about again.
  const fs::path ran = work / "lua-ran.txt";
  Check(Click(importer, "Postprocess lua") && importer->GetPostProcessLuaDlg()->IsShown(),
        "Postprocess lua shows its window");
  wxStyledTextCtrl* lua = importer->GetPostProcessLuaDlg()->GetSTC();
  auto appendLua = [&](const std::string& text) {
    FocusByClick(lua, wxPoint(20, 10));
    Key(WXK_END, wxMOD_CONTROL);
    return XdoType(text, 15, 30);
  };
  auto runLua = [&](const char* what) {
    Check(Click(importer, "Save"), std::string("click Save: ") + what);
    const size_t from = answerer.m_asTexts.size();
    Check(Click(importer, "Postprocess lua now"), std::string("click Postprocess lua now: ") + what);
    return std::vector<std::string>(answerer.m_asTexts.begin() + (long)from, answerer.m_asTexts.end());
  };
  Check(appendLua("local f = io.open(os.getenv('ZD_SCENARIO_WORK') .. '/lua-ran.txt', 'a') f:write('ran') f:close()\n"),
        "type the Lua script");
  answerer.m_aAnswers.push_back(false);
  std::vector<std::string> seen = runLua("untrusted, answered No");
  Check(seen.size() == 2 && Has(seen[0], "post-processing script") && Has(seen[0], "lua-ran.txt"),
        "the trust question shows the script");
  Check(seen.size() == 2 && Has(seen[1], "was not run"), "No: the script was not run, and that is told");
  Check(!fs::exists(ran), "No: nothing ran");
  Check(appendLua("-- looked at it again\n"), "change the script");
  seen = runLua("changed, answered Yes");
  Check(seen.size() == 1 && Has(seen[0], "post-processing script"), "a changed script is asked about again");
  Check(ReadFile(ran) == "ran", "Yes: the script ran once: " + ReadFile(ran));
  Check(appendLua("this is not Lua(\n"), "type a line that is no Lua");
  seen = runLua("a syntax error");
  Check(seen.size() == 2 && Has(seen[1], "stopped with an error") && Has(seen[1], "main"),
        "the script's error is shown: " + (seen.size() == 2 ? seen[1] : std::string()));
  Check(ReadFile(ran) == "ran", "a script that does not compile runs nothing");

  // File > Save, then the document opened again.
  zApp()->SetNoUserInteraction(true);
  wxCommandEvent save(wxEVT_MENU, ID_FILE_SAVE);
  save.SetEventObject(frame);
  frame->ProcessWindowEvent(save);
  Check(!g_pDoc->IsDirty(), "File > Save wrote the document");
  Check(frame->TryCloseCurrentDocument(), "close the document");
  Check(frame->OpenDocument(doc.wstring(), false, true) && g_pDoc, "open it again");
  zcLanguage* again = g_pDoc ? g_pDoc->GetDictionary()->GetLanguage(0) : nullptr;
  zcAttribute* input = g_pDoc ? g_pDoc->GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(L"SourceInput") : nullptr;
  Check(again && input && again->GetNumEntries() == 3 &&
            again->GetEntry(0)->GetAttributeDisplayAsString(input) == L"the tint\n",
        "the reopened document keeps the entries with their source text");
  {
    zcElement* hw = g_pDoc ? g_pDoc->GetDTD()->FindElementByName(L"hw") : nullptr;
    zcAttribute* restAttr =
        g_pDoc ? g_pDoc->GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(L"rest") : nullptr;
    zcNode* first = again && again->GetNumEntries() > 0 ? again->GetEntry(0)->GetChild(0) : nullptr;
    Check(hw && restAttr && first && first->GetElement() == hw && first->GetChild(0) &&
              static_cast<zcText*>(first->GetChild(0))->GetText() == L"the" &&
              again->GetEntry(0)->GetAttributeDisplayAsString(restAttr) == L"tint",
          "the reopened document keeps the parsed and post-processed entries");
  }
  zsXpressiveTexts texts;
  std::wstring message;
  Check(zLoadXpressiveTexts(g_pDoc, texts, message) && texts.sSegmentRules == L"[^\\n]*\\n" &&
            texts.sInputFiles == std::wstring(pattern.begin(), pattern.end()),
        "the reopened document keeps the six texts");
  zApp()->SetNoUserInteraction(false);
  importer->GetSegmentDlg()->SetText("");
  Check(Click(importer, "Load") && importer->GetSegmentDlg()->GetText() == "[^\\n]*\\n", "Load puts them back");

  // The work goes on in the reopened document as a user's would: one entry's source changed and
  // parsed again, another entry deleted, the first restored from the file, the whole section
  // parsed again, saved; the file read fresh holds what the program held.
  {
    zcLanguage* sec = g_pDoc->GetDictionary()->GetLanguage(0);
    zcAttribute* source = g_pDoc->GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(L"SourceInput");
    zcElement* hw = g_pDoc->GetDTD()->FindElementByName(L"hw");
    auto bySource = [&](const std::wstring& start) -> zcEntry* {
      for (int i = 0; i < sec->GetNumEntries(); ++i)
        if (sec->GetEntry(i)->GetAttributeDisplayAsString(source).rfind(start, 0) == 0) return sec->GetEntry(i);
      return nullptr;
    };
    auto hwText = [&](zcEntry* e) -> std::wstring {
      zcNode* n = e ? e->GetChild(0) : nullptr;
      if (!n || n->GetElement() != hw || !n->GetChild(0) || !n->GetChild(0)->IsClass(NODE_TEXTNODE)) return L"?";
      return static_cast<zcText*>(n->GetChild(0))->GetText();
    };
    auto select = [&](zcEntry* entry) {
      CSection* v = SectionShowing(0);
      if (!v || !v->GetEntryList() || !entry) return false;
      std::vector<int> rows;
      v->GetEntries()->GetLBCurrentIndexes(entry, rows);
      if (rows.empty() || !ClickRow(v->GetEntryList(), rows.front())) return false;
      return WaitUntil([&] { return v->GetSelectedEntry() == entry; }, "the clicked entry selected in its section");
    };
    auto menu = [&](int id) {
      wxCommandEvent e(wxEVT_MENU, id);
      e.SetEventObject(frame);
      frame->ProcessWindowEvent(e);
      Settle(10);
    };
    zcEntry* red = bySource(L"red ");
    zcEntry* the = bySource(L"the ");
    const std::wstring redSaved = red ? red->GetAttributeDisplayAsString(source) : L"";
    if (Check(sec && source && hw && red && the && hwText(red) == L"red", "the reopened entries \"red\" and \"the\"")) {
      const moID redID = red->GetID(), theID = the->GetID();
      red->SetAttributeDisplayByString(source, L"green hue\n");
      Check(select(red), "a click selects \"red\"");
      Check(Click(importer, "Parse entry now") && hwText(red) == L"green" && red->HasChanged() && g_pDoc->IsDirty(),
            "Parse entry now builds the changed entry again: " + zToUTF8(hwText(red)));
      Check(select(the), "a click selects \"the\"");
      menu(ID_ENTRY_DELETE);
      Check(sec->FindEntryByID(theID) == nullptr && sec->GetNumEntries() == 2, "Entry > Delete deleted \"the\"");
      red = sec->FindEntryByID(redID);
      Check(select(red), "a click selects the parsed entry again");
      menu(ID_EDIT_RESTORE);
      red = sec->FindEntryByID(redID);
      Check(red && hwText(red) == L"red" && red->GetAttributeDisplayAsString(source) == redSaved,
            "Edit > Restore brings back the saved entry: " + (red ? zToUTF8(hwText(red)) : std::string("none")));
      Check(sec->FindEntryByID(theID) == nullptr, "the restore left the deleted entry deleted");
      const size_t told = answerer.m_asTexts.size();
      Check(Click(importer, "Parse now") && answerer.m_asTexts.size() == told + 1 &&
                Has(answerer.m_asTexts.back(), "[0] of [2] entries failed to match"),
            "Parse now parses the two entries left");
      Check(hwText(sec->FindEntryByID(redID)) == L"red" && sec->GetNumEntries() == 2, "the section holds its two entries");
      zApp()->SetNoUserInteraction(true);
      menu(ID_FILE_SAVE);
      Check(!g_pDoc->IsDirty(), "File > Save wrote the document");
      // Node IDs left out: an entry Parse now builds again unchanged is not marked changed, so its
      // new node IDs stay unsaved (IDs are never given out twice, so nothing clashes).
      zsNativeXMLWriteOptions o;
      o.bIDs = false;
      o.bUsersAndSorting = true;
      std::string held, read;
      zWriteNativeXML(g_pDoc, held, o);
      // A copy: the program holds the file itself open.
      const fs::path copy = work / "saved-copy.zddict";
      fs::copy_file(doc, copy, fs::copy_options::overwrite_existing);
      zsReadFile fresh(copy.wstring());
      Check(fresh.ok && zWriteNativeXML(fresh.doc.get(), read, o) && read == held,
            "the saved file read fresh equals what the program held");
      Check(frame->TryCloseCurrentDocument() && frame->OpenDocument(doc.wstring(), false, true) && g_pDoc &&
                g_pDoc->GetDictionary()->GetLanguage(0)->GetNumEntries() == 2,
            "reopened, the document holds the two entries");
      zApp()->SetNoUserInteraction(false);
    }
  }

  // Closing the window and choosing the entry again brings the same window back.
  importer->Close();
  Settle(10);
  Check(!importer->IsShown(), "closing the importer hides it");
  Check(ChooseToolsEntry(frame) && g_pXpressiveImporter == importer && importer->IsShown(),
        "choosing the entry again shows the same window");
  zApp()->SetNoUserInteraction(true);
  std::fprintf(stderr, "DONE\n");
}

class CXpressiveScenarioApp : public CScenarioApp {
  void RunSteps(CFrameWindow* frame) override {
    m_Answerer.Register();
    RunScenario(frame, m_Answerer);
    m_Answerer.Unregister();
  }
  CAnswerer m_Answerer;
};
}  // namespace

ZD_SCENARIO_PROGRAM(CXpressiveScenarioApp)
