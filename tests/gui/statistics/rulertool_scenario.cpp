// The ruler tool in the real editor on the two-section sample dictionary. Dictionary > Ruler tool
// opens the modeless tool (with ZD_RULER_OPEN=bar: Dictionary > Element statistics, then a real
// click on the "Ruler tool" link of the page's command bar in the first section window); its page lists both sections; real clicks on "SetCurrentLanguage(1)"
// and on the graph link change the section and the picture (page text and image address read
// from the web view); on the Configure tab a click on the letter B and "4.5" typed with Enter
// store the percentage and the total row follows, while "abc" marks the field and stores
// nothing; a ruler is exported and imported through the file dialogs with clicks on Export and
// Import; File > Save writes the block, which the window-free reader reads back from the file.
// With ZD_RULER_OPEN=reopen the saved file's tool shows the percentages stored before, the total
// row empties the percentage field, and each ruler of the list shows its own letters.
// Each check prints one "PASS:" or "FAIL:" line.
#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/notebook.h>
#include <wx/filefn.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Shared/localisation/translate.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/messages/messagebox_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/statistics/rulers.h"
#include "editor/statistics/rulertool_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/base/debug.h"
#include "quendle/io/io.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace {
using namespace zdgui;

// The texts a window shows, joined.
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

CDlgRulerTool* Tool()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* t = dynamic_cast<CDlgRulerTool*>(w); t && t->IsShown())
            return t;
    return nullptr;
}

// The page's image address as the web view shows it.
wxString ShownImage(CDlgRulerTool* tool)
{
    return Script(tool->GetHtmlView(), "(function(){var i=document.querySelector('img');return i?i.src:'';})()");
}

float StoredPercent(zcDocument* doc, int letter)
{
    zcRulers rulers;
    rulers.SetDocument(doc);
    rulers.LoadFromDocument();
    zcRuler* r = rulers.GetNthRulerOfLanguage(0, 0);
    return r && (size_t)letter < r->m_aLetters.size() ? r->m_aLetters[(size_t)letter].m_fPercent : -1;
}

// Opens the tool as the user does in this run: Dictionary > Ruler tool, or the statistics
// page's command bar link. False when the way there is not found.
bool OpenTool(CFrameWindow* frame, bool viaBar)
{
    if (!viaBar)
        return Check(MenuBarCommand(frame, ID_DICT_RULER), "Dictionary > Ruler tool is in the menu bar");
    CSection* s = Section(0);
    CHtmlProvider* view = s ? s->GetPreviewView() : nullptr;
    if (!Check(view && WebView(view), "the first section window's preview is the web view") ||
        !Check(MenuBarCommand(frame, ID_DICT_ELEMENTSTATISTICS), "Dictionary > Element statistics is in the menu bar"))
        return false;
    const char* link = "a[href=\"zedra://STATS_RULER_TOOL/\"]";
    if (!Check(WaitUntil([&] { return Script(view, wxString::Format("document.querySelector('%s')?'yes':'no'", link)) == "yes"; },
                         "the statistics page with its command bar"),
               "the element statistics page shows the command bar's \"Ruler tool\" link"))
        return false;
    return Check(ClickPagePoint(view, PointOf(link)), "a click on the command bar's \"Ruler tool\" link");
}

void Run(CFrameWindow* frame)
{
    const bool viaBar = Env("ZD_RULER_OPEN") == "bar";
    const wxString shots = wxString(Env("ZD_RULER_SHOTS"));
    const std::string shotPrefix = viaBar ? "rulertool-bar-" : "rulertool-";
    zcDictionary* dict = g_pDoc->GetDictionary();
    if (!Check(dict && dict->GetNumSections() == 2, "the sample has two sections"))
        return;
    g_pDoc->ClearDirty();
    if (!OpenTool(frame, viaBar))
        return;
    CDlgRulerTool* tool = nullptr;
    if (!WaitUntil([&] { return (tool = Tool()) != nullptr && tool->IsShownOnScreen(); }, "the ruler tool to show"))
        return;
    Check(tool->CanEdit(), "the rulers can be edited here");
    Check(tool->GetIcons().GetIconCount() == 1 && tool->GetIcons().GetIconByIndex(0).IsOk(),
          "the tool shows the ruler image as its icon");
    Check(zDebugContextString().find(L"Ruler") != std::wstring::npos,
          "the debug report names the ruler tool while it is open: " + zToUTF8(zDebugContextString()));
    Check(!g_pDoc->IsDirty() && g_pDoc->GetBlockByID(zRulersBlockID(), 0) != nullptr,
          "opening stored the default rulers without marking the document changed");
    WaitPageLoaded(tool->GetHtmlView(), "the ruler page");
    const std::string first = tool->GetPage();
    const std::string name0 = zToUTF8(dict->GetLanguage(0)->GetAttributeSByID(ATTRID_SECTION_NAME));
    const std::string name1 = zToUTF8(dict->GetLanguage(1)->GetAttributeSByID(ATTRID_SECTION_NAME));
    Check(first.find("Select language:") != std::string::npos && first.find(name0) != std::string::npos &&
              first.find("SetCurrentLanguage(1)\">" + name1) != std::string::npos,
          "the page lists both sections");
    wxString image;
    WaitUntil([&] { return !(image = ShownImage(tool)).empty(); }, "the chart picture on the page");
    Check(image.StartsWith("file://") && image.Contains("/zd-"), "the picture comes from the private folder: " + image.ToStdString());
    ShotOfDisplay(tool, shots, shotPrefix + "ruler.png");

    Check(ClickPagePoint(tool->GetHtmlView(), PointOf("a[href*=\"SetCurrentLanguage(1)\"]")), "the second section's link is clicked");
    Check(WaitUntil([&] { return tool->GetCurrentLanguage() == 1; }, "the second section"), "the link shows the second section");
    WaitPageLoaded(tool->GetHtmlView(), "the second section's page");
    wxString second;
    Check(WaitUntil([&] { return !(second = ShownImage(tool)).empty() && second != image; }, "a new picture"),
          "the second section has a picture of its own");
    Check(tool->GetPage().find("SetCurrentLanguage(0)\">" + name0) != std::string::npos, "and links back to the first");

    // Links the page never writes change nothing and are still the tool's; others are not.
    const size_t pictures = tool->GetTempFiles().size();
    Check(tool->OnLinkClicked(L"zedra://RulerTool.SetCurrentLanguage(1)") && tool->GetTempFiles().size() == pictures,
          "the shown section's link again rebuilds nothing");
    Check(tool->OnLinkClicked(L"zedra://RulerTool.SetCurrentRuler(7)") && tool->GetCurrentRuler() == 0 &&
              tool->OnLinkClicked(L"zedra://RulerTool.SetCurrentLanguage(9)") && tool->GetCurrentLanguage() == 1 &&
              tool->OnLinkClicked(L"zedra://RulerTool.Delete(1)") && tool->GetTempFiles().size() == pictures,
          "a ruler or section that does not exist and an unknown command change nothing");
    Check(!tool->OnLinkClicked(L"zedra://STATS"), "other links are left to the view");
    Check(ClickPagePoint(tool->GetHtmlView(), PointOf("a[href*=\"ViewGraph\"]")), "the graph link is clicked");
    Check(WaitUntil([&] { return tool->GetViewMode() == RULER_VIEW_GRAPH; }, "the graph view"), "the graph view is shown");
    WaitPageLoaded(tool->GetHtmlView(), "the graph page");
    wxString graph;
    Check(WaitUntil([&] { return !(graph = ShownImage(tool)).empty() && graph != second; }, "the graph picture"),
          "the graph has its own picture");
    Check(tool->GetPage().find("ViewRuler()") != std::string::npos, "and a link back to the ruler view");
    ShotOfDisplay(tool, shots, shotPrefix + "graph.png");

    // Configure: the letter B of the first ruler.
    Check(ClickNotebookTab(tool->GetNotebook(), 1), "the Configure tab is clicked");
    Check(WaitUntil([&] { return tool->GetNotebook()->GetPage(1)->FindWindow(ID_RULER_LETTERLIST) != nullptr; },
                    "the Configure tab's controls"),
          "the Configure tab shows its letter list when clicked");
    wxListCtrl* letters = tool->GetLetterList();
    WaitUntil([&] { return letters->IsShownOnScreen() && letters->GetItemCount() == 27; }, "the letter list");
    Check(ClickRow(letters, 1), "the letter B is clicked");
    wxTextCtrl* field = tool->GetPercentField();
    Check(WaitUntil([&] { return field->IsEnabled() && field->GetValue() == "0.000000"; }, "B's percentage"),
          "the field shows B's percentage");
    Check(!g_pDoc->IsDirty(), "selecting a letter changes nothing");
    TypeOver(field, "4.5");
    Key(WXK_RETURN);
    Check(WaitUntil([&] { return letters->GetItemText(26, 1) == "4.500000"; }, "the total row"),
          "the total row follows: " + letters->GetItemText(26, 1).ToStdString());
    Check(letters->GetItemText(1, 1) == "4.500000", "B's row shows 4.500000");
    Check(g_pDoc->IsDirty() && StoredPercent(g_pDoc, 1) == 4.5f, "the percentage is stored in the document");

    TypeOver(field, "abc");
    Settle(10);
    Check(field->GetBackgroundColour() != wxNullColour && field->GetBackgroundColour() != letters->GetBackgroundColour(),
          "a text that is no number marks the field");
    Check(StoredPercent(g_pDoc, 1) == 4.5f && letters->GetItemText(1, 1) == "4.500000", "and stores nothing");
    ShotOfDisplay(tool, shots, shotPrefix + "configure.png");

    // Export through the real save dialog, read by Python's csv module.
    const std::string work = Env("ZD_SCENARIO_WORK");
    const auto answer = [&](const std::string& path, const std::string& title, const std::string& key) {
        std::ofstream(work + "/answer.new") << path << "\n" << title << "\n" << key << "\n";
        std::rename((work + "/answer.new").c_str(), (work + "/answer").c_str());
    };
    const std::string exported = work + "/ruler.csv", edited = work + "/edited.csv";
    answer(exported, zToUTF8(zTranslate("DLG_FILE_SELECTOUTPUTFILE")), "ctrl+a");
    ClickCentreNoWait(tool->FindWindow(ID_RULER_EXPORT));
    // The file is written aside and renamed: once it is there it is whole.
    Check(WaitUntil([&] { return wxFileExists(exported) && !TopModal(); }, "the export", 2000),
          "a click on Export writes the file chosen in the save dialog");
    const std::string readBack = "/usr/bin/python3 -c \"import csv,sys; rows=list(csv.reader(open(sys.argv[1], encoding='utf-8')));"
                                 " sys.exit(0 if len(rows)==26 and rows[0]==['A','0.000000'] and rows[1]==['B','4.500000']"
                                 " and all(len(r)==2 and float(r[1])>=0 for r in rows) else 1)\" '" + exported + "'";
    Check(std::system(readBack.c_str()) == 0, "the exported file reads in Python's csv module as the letters with their percentages");
    // Python changes three values and spoils one line; the file comes back through the open dialog.
    const std::string edit = "/usr/bin/python3 -c \"import csv,sys; rows=list(csv.reader(open(sys.argv[1], encoding='utf-8')));"
                             " rows[0][1]='6.25'; rows[2][1]='3.5'; rows[25][1]='0.75'; rows[4][1]='five';"
                             " csv.writer(open(sys.argv[2],'w',encoding='utf-8',newline='')).writerows(rows)\" '" + exported + "' '" + edited + "'";
    Check(std::system(edit.c_str()) == 0, "Python edits the exported file");
    answer(edited, "", "");
    wxString said;
    CStepDriver boxes({[&said] {
        auto* box = dynamic_cast<zcMessageBox*>(TopModal());
        if (!box || !box->IsShownOnScreen())
            return false;
        said = TextsOf(box);
        if (wxWindow* ok = box->FindWindow(wxID_OK))
            ClickCentreNoWait(ok);
        else
            box->EndModal(wxID_OK);
        return true;
    }});
    ClickCentreNoWait(tool->FindWindow(ID_RULER_IMPORT));
    SettleUntil([&] { return boxes.Finished() && !TopModal(); }, 2000);
    Check(boxes.Finished() && said.Contains(wxString(zTranslateWith("RULER_CSV_BADLINES", L"5"))),
          "the import names the one line that is no number, the fifth: " + said.ToStdString());
    Check(letters->GetItemText(0, 1) == "6.250000" && letters->GetItemText(2, 1) == "3.500000" &&
              letters->GetItemText(25, 1) == "0.750000" && letters->GetItemText(4, 1) == "0.000000" &&
              letters->GetItemText(1, 1) == "4.500000",
          "the list shows the three new values, 0 for the spoilt line and B as exported");
    Check(letters->GetItemText(26, 1) == "15.000000", "the total follows: " + letters->GetItemText(26, 1).ToStdString());
    Check(StoredPercent(g_pDoc, 0) == 6.25f, "the imported percentages are stored");

    if (wxWindow* close = tool->FindWindow(wxID_OK))
        ClickCentre(close);
    Check(WaitUntil([&] { return !tool->IsShown(); }, "the tool to close"), "Close hides the tool");

    const std::vector<std::wstring> pictureFiles = tool->GetTempFiles();
    Check(pictureFiles.size() >= 3 && wxFileExists(wxString(pictureFiles.back())), "the pictures shown are on disk");

    // Saved into the file, closed (the editor holds the file exclusively) and read back.
    const std::wstring path = zApp()->GetCurrentIO() ? zApp()->GetCurrentIO()->GetDatasource() : std::wstring();
    MenuCommand(frame, ID_FILE_SAVE);
    Check(WaitUntil([&] { return !g_pDoc->IsDirty(); }, "the save"), "File > Save saves the document");
    MenuCommand(frame, ID_FILE_CLOSE);
    Check(WaitUntil([&] { return g_pDoc == nullptr && Tool() == nullptr; }, "the document to close"),
          "File > Close closes the document and the tool");
    // The tool is destroyed when the toolkit next idles.
    Check(WaitUntil([&] {
              for (const std::wstring& f : pictureFiles)
                  if (wxFileExists(wxString(f)))
                      return false;
              return true;
          }, "the tool's pictures to go"),
          "the tool's pictures are removed with it");
    Check(zDebugContextString().find(L"Ruler") == std::wstring::npos,
          "the debug report no longer names the tool: " + zToUTF8(zDebugContextString()));
    zcDocument reread;
    zcZedraFile io;
    io.AttachDoc(&reread);
    int progress = 0;
    std::wstring status;
    Check(io.OpenDatasource(path) >= 0 && io.LoadDictionary(progress, status) >= 0, "the saved file opens");
    Check(StoredPercent(&reread, 1) == 4.5f, "the block in the saved file holds B's 4.5");
    io.DetachDoc();
}

// The file the first run saved, opened again: Dictionary > Ruler tool shows the percentages
// typed and imported then.
void RunReopened(CFrameWindow* frame)
{
    if (!OpenTool(frame, false))
        return;
    CDlgRulerTool* tool = nullptr;
    if (!WaitUntil([&] { return (tool = Tool()) != nullptr && tool->IsShownOnScreen(); }, "the ruler tool to show"))
        return;
    Check(ClickNotebookTab(tool->GetNotebook(), 1), "the Configure tab is clicked");
    wxListCtrl* letters = nullptr;
    Check(WaitUntil([&] {
              letters = dynamic_cast<wxListCtrl*>(tool->GetNotebook()->GetPage(1)->FindWindow(ID_RULER_LETTERLIST));
              return letters && letters->IsShownOnScreen() && letters->GetItemCount() == 27;
          }, "the letter list"),
          "the Configure tab lists the letters");
    if (!letters)
        return;
    const struct
    {
        long row;
        const char* shown;
    } rows[] = {{0, "6.250000"}, {1, "4.500000"}, {2, "3.500000"}, {4, "0.000000"}, {25, "0.750000"}, {26, "15.000000"}};
    for (const auto& r : rows)
        Check(letters->GetItemText(r.row, 1) == r.shown, "after reopening row " + std::to_string(r.row) + " shows " + r.shown +
                                                             ": " + letters->GetItemText(r.row, 1).ToStdString());
    Check(!g_pDoc->IsDirty(), "opening the tool on the saved rulers leaves the document unchanged");

    // The total row is no letter: the field goes empty and disabled; a letter brings it back.
    wxTextCtrl* field = tool->GetPercentField();
    Check(ClickRow(letters, 26), "the total row is clicked");
    Check(WaitUntil([&] { return !field->IsEnabled() && field->GetValue().empty(); }, "the field to empty"),
          "the total row empties and disables the percentage field");
    Check(ClickRow(letters, 1), "the letter B is clicked");
    Check(WaitUntil([&] { return field->IsEnabled() && field->GetValue() == "4.500000"; }, "B's percentage"),
          "a letter row fills the field again: " + field->GetValue().ToStdString());
    // The second section's ruler lists its own letters; the first one's come back with it.
    auto* rulerList = dynamic_cast<wxListCtrl*>(tool->GetNotebook()->GetPage(1)->FindWindow(ID_RULER_RULERLIST));
    if (!Check(rulerList && rulerList->GetItemCount() == 2, "the ruler list holds both sections' rulers"))
        return;
    Check(ClickRow(rulerList, 1), "the second ruler is clicked");
    Check(WaitUntil([&] { return letters->GetItemCount() == 27 && letters->GetItemText(0, 1) == "0.000000" &&
                                 letters->GetItemText(26, 1) == "0.000000"; }, "the second ruler's letters"),
          "the second ruler's letters show their own percentages");
    Check(ClickRow(rulerList, 0), "the first ruler is clicked again");
    Check(WaitUntil([&] { return letters->GetItemText(0, 1) == "6.250000" && letters->GetItemText(26, 1) == "15.000000"; },
                    "the first ruler's letters"),
          "the first ruler's percentages are listed again");
    Check(!g_pDoc->IsDirty(), "choosing rulers and letters changes nothing");
}

class CRulerToolApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame && g_pDoc && g_pDoc->GetDictionary(), "the document is open"))
            return;
        zApp()->SetNoUserInteraction(false);
        if (Env("ZD_RULER_OPEN") == "reopen")
            RunReopened(frame);
        else
            Run(frame);
        zApp()->SetNoUserInteraction(true);
        Check(true, "the scenario ran to its end");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CRulerToolApp)
