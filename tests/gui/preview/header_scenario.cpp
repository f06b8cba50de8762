// The preview header's toolbars in the real editor on the sample (started without user
// interaction; the advanced search's dialog is answered with it). In the first section window the
// generic toolbar's links are clicked where the page shows them: xml and tree-xml open their
// boxes; Advanced-Search opens the rules dialog, whose rules (typed into it) filter the entries;
// "Apply Actions (tagged)" runs the rules' action on the two tagged entries only; with View >
// Full screen on, the dashboard's full-screen link turns it off again. The document information
// page is shown with its new lines. Screenshots of the header (dictionary and termbase mode) and
// of the information page go to ZD_PREVIEW_SHOTS; the document's native XML after the actions is
// written to ZD_SCENARIO_WORK/after.xml, for header.sh to read back.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/options/options.h"
#include "editor/shell/currentdoc.h"
#include "editor/control/parsersearch.h"
#include "editor/preview/previewareactrl_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "Shared/dialogs/textinput_ui.h"
#include "quendle/base/globals.h"
#include "quendle/model/filter.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace
{
using namespace zdgui;

/// The page point of the link whose text is `text` (inside `scope`), scrolled into view.
wxString LinkPoint(const wxString& text, const wxString& scope = "body")
{
    return "(function(){var a=Array.from(document.querySelectorAll('" + scope + " a')).filter(function(x){"
           "return x.textContent.trim()=='" + text + "';})[0];if(!a)return '';a.scrollIntoView();"
           "var r=a.getBoundingClientRect();return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);})()";
}

wxString Holds(const wxString& text)
{
    return "String(document.body.innerText.indexOf('" + text + "')>=0)";
}

/// Waits for a page built after `change` on which `condition` (a script giving true) holds.
bool NextPage(CSection* s, const std::function<void()>& change, const wxString& condition)
{
    CPreviewAreaController* area = s->GetPreviewAreaController();
    const size_t before = area->GetNumPagesLoaded();
    change();
    return WaitFor([&] { return area->GetNumPagesLoaded() > before && !s->IsPreviewRefreshPending(); }) &&
           WaitFor([&] { return Script(s->GetPreviewView(), condition) == "true"; });
}

bool ClickLink(CSection* s, const wxString& text, const wxString& scope = ".generic-toolbar")
{
    return ClickPagePoint(s->GetPreviewView(), LinkPoint(text, scope));
}

int CountElement(zcNode* node, const wchar_t* name)
{
    int n = node->GetElement() && std::wstring(node->GetElement()->GetName()) == name ? 1 : 0;
    for (int i = 0; i < node->GetNumChildren(); ++i)
        n += CountElement(node->GetChild(i), name);
    return n;
}

void Shot(wxWindow* window, const char* name)
{
    Check(ShotOfDisplay(window, wxGetenv("ZD_PREVIEW_SHOTS"), name), std::string("screenshot ") + name + " kept");
}

void RunChecks(CFrameWindow* frame)
{
    CSection* s = Section(0);
    if (!Check(s && s->GetPreviewView() && s->GetPreviewView()->SupportsScripts(),
               "the first section window's preview is a web view"))
        return;
    CHtmlProvider* view = s->GetPreviewView();
    zcDocument* doc = s->GetDocument();
    auto* section = static_cast<zcLanguage*>(s->GetSectionNode());
    zcOptions* options = zGetOptions();
    options->SetInt(L"/UserInterface", L"AdvancedSearch", 0);
    zcEntry* first = section->GetEntry(3);
    Check(NextPage(s, [&] { s->SetSelectedEntry(first, true); }, "String(document.querySelector('.generic-toolbar')!=null)"),
          "with AdvancedSearch 0 the generic toolbar is shown");
    const wxString texts = Script(view, "Array.from(document.querySelectorAll('.generic-toolbar a')).map(function(a){"
                                        "return a.textContent;}).join('|')");
    Check(texts == "xml|tree-xml|Advanced-Search|Apply Actions (filtered)|Apply Actions (tagged)|Apply Actions (selected)",
          "its six links: " + texts.ToStdString());
    Shot(frame, "preview-header-dictionary.png");

    // xml and tree-xml open their boxes under the entry.
    Check(NextPage(s, [&] { Check(ClickLink(s, "xml"), "the xml link is clicked"); }, Holds("Close XML View")),
          "  the XML view opens");
    Check(NextPage(s, [&] { Check(ClickLink(s, "tree-xml"), "the tree-xml link is clicked"); },
                   Holds("Close XML-Tree View")),
          "  the XML-tree view opens");
    Check(NextPage(s, [&] { ClickLink(s, "xml"); }, "String(document.body.innerText.indexOf('Close XML View')<0)"),
          "  clicked again, the XML view closes");
    Check(NextPage(s, [&] { ClickLink(s, "tree-xml"); },
                   "String(document.body.innerText.indexOf('Close XML-Tree View')<0)"),
          "  and so does the XML-tree view");

    // Advanced-Search: the rules dialog, answered with rules that discard a sense's references.
    const int references = CountElement(section, L"References");
    zApp()->SetNoUserInteraction(false);
    wxString dialogTitle;
    {
        DialogDriver driver([&](wxDialog* d) {
            auto* rules = wxDynamicCast(d->FindWindow(kTextInputFirstFieldId), wxTextCtrl);
            if (!rules || !dynamic_cast<CDlgTextInput*>(d))
                return;
            dialogTitle = d->GetTitle();
            ClickWindow(rules, 8);
            rules->SelectAll();
            XdoType("root=Sense,References", 5, 5);
            Key(WXK_RETURN);
            XdoType("action:References=discard", 5, 5);
            Settle();
            if (rules->GetValue().Contains("action:References=discard"))
                ClickWindow(d->FindWindow(wxID_OK));
        });
        Check(ClickLink(s, "Advanced-Search"), "the Advanced-Search link is clicked");
        Check(WaitFor([&] { return !driver.m_aSeen.empty() && !wxDynamicCast(wxGetTopLevelParent(wxWindow::FindFocus()), wxDialog); }),
              "  its rules dialog opens and is answered");
    }
    zApp()->SetNoUserInteraction(true);
    Check(dialogTitle.StartsWith("Enter script"), "  the dialog asks for the rules: " + dialogTitle.ToStdString());
    zcFilter* filter = nullptr;
    Check(WaitFor([&] { return (filter = s->GetCurrentFilter()) != nullptr && zGetParserAnalyzer(); }),
          "  the typed rules filter the section");
    std::vector<zcEntry*> matching;
    for (int i = 0; filter && i < section->GetNumEntries(); ++i)
        if (filter->Pass(section->GetEntry(i), nullptr))
            matching.push_back(section->GetEntry(i));
    if (!Check(matching.size() >= 3, "  at least three entries have references after a sense: " +
                                         std::to_string(matching.size())))
        return;

    // Two of them tagged; "Apply Actions (tagged)" discards their references and no others.
    s->Tag(matching[0]);
    s->Tag(matching[1]);
    const int tagged = CountElement(matching[0], L"References") + CountElement(matching[1], L"References");
    Check(NextPage(s, [&] { s->SetSelectedEntry(matching[2], true); }, Holds("Tagged")),
          "the dashboard shows the tagged entries");
    Check(Script(view, "String(document.querySelector('.dash_tagged_info').innerText.indexOf('2')>=0)") == "true",
          "  two of them");
    Check(ClickLink(s, "Apply Actions (tagged)"), "the Apply Actions (tagged) link is clicked");
    Check(WaitFor([&] { return matching[0]->HasChanged() && matching[1]->HasChanged(); }),
          "  the two tagged entries are changed");
    Check(CountElement(matching[0], L"References") == 0 && CountElement(matching[1], L"References") == 0,
          "  their references are discarded");
    Check(!matching[2]->HasChanged() && CountElement(section, L"References") == references - tagged,
          "  every other entry keeps its references");
    const char* work = std::getenv("ZD_SCENARIO_WORK");
    const std::wstring after = zFromUTF8(std::string(work ? work : ".") + "/after.xml");
    Check(zWriteNativeXMLFile(doc, after), "the document's native XML is written");
    std::fprintf(stderr, "TAGGED %s\nTAGGED %s\nUNTAGGED %s\nREFERENCES %d\n",
                 zToUTF8(matching[0]->GetLemmaSignL()).c_str(), zToUTF8(matching[1]->GetLemmaSignL()).c_str(),
                 zToUTF8(matching[2]->GetLemmaSignL()).c_str(), CountElement(doc->GetDictionary(), L"References"));
    s->RemoveCurrentFilter();

    // Full screen on: the dashboard offers the way back, and its link turns it off.
    Check(NextPage(s, [&] { frame->ProcessCommand(ID_VIEW_FULLSCREEN); }, "String(document.querySelector('.dashboard2 a[href*=\"UI_CMD:" +
                                                                             wxString::Format("%d", int(ID_VIEW_FULLSCREEN)) + "\"]')!=null)"),
          "with full screen on the dashboard shows its link");
    Check(frame->IsFullScreenOn(), "  full screen is on");
    Check(ClickPagePoint(view, PointOf(".dashboard2 a[href*=\"UI_CMD:" + wxString::Format("%d", int(ID_VIEW_FULLSCREEN)) + "\"]")),
          "  the link is clicked");
    Check(WaitFor([&] { return !frame->IsFullScreenOn(); }), "  full screen is off again");

    // The document information page.
    Check(NextPage(s, [&] { s->ICallMethod_Preview("ShowDocumentInfo", {}); }, Holds("Search index:Off")),
          "the document information page is shown");
    for (const char* part : {"Last modified", "Entry auto-sort method", "Duplicate", "Error Checks"})
        Check(Script(view, Holds(part)) == "true", std::string("  with ") + part);
    Check(Script(view, "String(document.querySelector('.DocumentInfo').scrollWidth<=document.querySelector('.DocumentInfo').clientWidth)") == "true",
          "  its lines wrap inside the pane: " +
              Script(view, "document.querySelector('.DocumentInfo').scrollWidth+'/'+document.querySelector('.DocumentInfo').clientWidth").ToStdString());
    Shot(frame, "preview-info.png");

    // A termbase's header, in a window of its own: the columns-mode cell, whose link switches the
    // columns mode (the cell turns yellow).
    auto termbase = std::make_unique<zcDocument>();
    termbase->CreateDoc(L"Terminology");
    termbase->CreateDefaultZedraDTD();
    auto* dict = static_cast<zcDictionary*>(termbase->AllocateElementByID(ELEMID_DICTIONARY));
    termbase->SetDictionary(dict);
    dict->CreateMonolingual(L"Terms", L"English", 0, L"", L"");
    for (const wchar_t* word : {L"house", L"tree"}) {
        auto* e = static_cast<zcEntry*>(termbase->AllocateElementByID(ELEMID_ENTRY, true, true));
        e->SetLemmaSign(word);
        termbase->GetSection(0)->AddChildLast(e);
    }
    auto* top = new wxFrame(nullptr, wxID_ANY, "Termbase", wxPoint(0, 0), wxSize(1000, 600));
    CSection* t = CSection::Create(top, wxID_ANY, termbase.get(), termbase->GetSection(0));
    if (Check(t && t->GetPreviewView() && t->GetPreviewView()->SupportsScripts(), "a termbase window with a web view")) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(t, 1, wxEXPAND);
        top->SetSizer(sizer);
        top->Show();
        top->Layout();
        const int exporter = g_idCurrentFormattedExporter;
        Check(NextPage(t, [&] { t->SetSelectedEntry(termbase->GetSection(0)->GetEntry(0), true); },
                       "String(document.querySelector('td.ColumnsMode a')!=null)"),
              "the termbase's header has the columns-mode cell");
        const wxString yellow = "String(document.querySelector('td.ColumnsMode').style.backgroundColor=='yellow')";
        Check(Script(t->GetPreviewView(), yellow) == (g_idCurrentFormattedExporter == 1 ? "true" : "false"),
              "  coloured after the columns mode");
        Check(ClickPagePoint(t->GetPreviewView(), PointOf("td.ColumnsMode a")), "  its link is clicked");
        Check(WaitFor([&] { return g_idCurrentFormattedExporter != exporter; }), "  the columns mode is switched");
        // The frame rebuilds its own windows' previews; this window stands outside the frame.
        Check(NextPage(t, [&] { t->RefreshPreview(); },
                       yellow.BeforeLast('=') + "=" + (exporter == 1 ? "'')" : "'yellow')")),
              "  and the cell follows");
        Shot(top, "preview-header-termbase.png");
        g_idCurrentFormattedExporter = exporter;
    }
    top->Destroy();
    Settle();

    Check(true, "the checks ran to their end");
}

class CHeaderScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (Check(frame && g_pDoc && zGetNumWindows() == 2, "the sample is open in two section windows"))
            RunChecks(frame);
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CHeaderScenarioApp)
