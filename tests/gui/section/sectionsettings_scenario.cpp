// The section window's settings commands and the analysis it shows, in the real editor on the
// sample, attended, with the dialogs answered by real clicks:
// - a parser rules file of the user's rules folder loaded through the parser tools (the
//   controller's "FilterParserMatches", as the entry list's node commands call it): the selected
//   entry's tree labels show the matches ("#" on the matched node, "[rule]" on the nodes the rules
//   named);
// - "SnapshotSettings", "XSLTConfigure" and "ExportSettings" open the settings dialog on their
//   groups; "OutputEntryID" switched on in the export settings by a double click and its toggle
//   box is what the next export action writes (entry IDs before each entry); the snapshot
//   switch is read again after the snapshot settings;
// - "ShowHiddenAttributes" shows the attributes the structure hides in F1, and hides them again;
// - the snapshot toolbar's "Settings" link, clicked in the page, opens the snapshot settings;
// - a termbase's preview: its columns link, clicked, switches the columns mode and lights the
//   link's cell.
// Screenshots go to ZD_SETTINGS_SHOTS. Each check prints one "PASS:" or "FAIL:" line.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "editor/control/parsersearch.h"
#include "editor/control/userprefs.h"
#include "editor/entry/attributepanel_ui.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/preview/previewareactrl_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/base/globals.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/noderef.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace
{
using namespace zdgui;
namespace fs = std::filesystem;

wxString Shots()
{
    return wxString::FromUTF8(Env("ZD_SETTINGS_SHOTS"));
}

long RowOf(CDlgProperties* dlg, const wxString& name)
{
    wxListCtrl* list = dlg->GetPanel()->GetList();
    for (long row = 0; row < list->GetItemCount(); ++row)
        if (list->GetItemText(row, 1) == name)
            return row;
    return -1;
}

/// What a settings dialog showed: its title and its properties.
struct SSeen
{
    wxString sTitle;
    wxString sRows;
};

/// Answers the settings dialog of one command: a screenshot, then (with `row`) a real double
/// click on that property's row, whose toggle box gets its check box clicked and OK; then OK.
class SettingsDriver
{
public:
    SettingsDriver(const char* shot, const wxString& row = wxString())
        : m_sShot(shot), m_sRow(row), m_Driver([this](wxDialog* d) { Act(d); })
    {
    }
    SSeen m_Seen;
    bool m_bToggled = false;

private:
    void Act(wxDialog* d)
    {
        if (auto* props = dynamic_cast<CDlgProperties*>(d)) {
            if (m_Seen.sTitle.empty()) {
                m_Seen.sTitle = props->GetTitle();
                wxListCtrl* list = props->GetPanel()->GetList();
                for (long r = 0; r < list->GetItemCount(); ++r)
                    m_Seen.sRows += list->GetItemText(r, 1) + ";";
                ShotOfWindow(props, Shots(), m_sShot);
            }
            const long row = m_sRow.empty() ? -1 : RowOf(props, m_sRow);
            if (row >= 0 && !m_bToggled) {
                wxListCtrl* list = props->GetPanel()->GetList();
                list->EnsureVisible(row);
                wxRect r;
                list->GetItemRect(row, r);
                wxUIActionSimulator sim;
                sim.MouseMove(list->ClientToScreen(wxPoint(r.x + 20, r.y + r.height / 2)));
                Settle(2);
                sim.MouseDblClick();
                return;
            }
            ClickWindow(ButtonOf(props, wxID_OK));
            return;
        }
        // The toggle box of a boolean: its check box, then OK.
        for (wxWindow* w : d->GetChildren())
            if (auto* box = wxDynamicCast(w, wxCheckBox)) {
                if (!box->GetValue())
                    ClickWindow(box, 8);
                Settle(2);
            }
        m_bToggled = true;
        ClickWindow(ButtonOf(d, wxID_OK));
    }

    const char* m_sShot;
    wxString m_sRow;
    DialogDriver m_Driver;
};

/// The lines of the newest "Snapshots.txt" under the application documents' snapshot folder.
std::vector<std::string> NewestSnapshotLines()
{
    const fs::path base = fs::path(zToUTF8(GetDefaultAppDocumentsFolderStd())) / "Snapshots";
    fs::path newest;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().filename() == "Snapshots.txt" &&
            (newest.empty() || fs::last_write_time(it->path()) > fs::last_write_time(newest)))
            newest = it->path();
    std::vector<std::string> lines;
    std::ifstream in(newest);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

/// The instant text snapshot of the selected entry, as the entry list's action writes it.
std::vector<std::string> ExportSelected(CSection* s)
{
    std::error_code ec;
    fs::remove_all(fs::path(zToUTF8(GetDefaultAppDocumentsFolderStd())) / "Snapshots", ec);
    // Its label question is answered with its default.
    zApp()->SetNoUserInteraction(true);
    s->SectionCommand("ApplyActionToEntries", {L"ExportInstaSnapshotsTxt", L"selected"});
    zApp()->SetNoUserInteraction(false);
    return NewestSnapshotLines();
}

std::string LabelOf(CLemmaTree* tree, zcNode* node)
{
    const wxTreeItemId item = tree ? tree->FindItemForNode(node) : wxTreeItemId();
    return item.IsOk() ? tree->GetItemText(item).utf8_string() : std::string("<no item>");
}

void ParseMatches(CSection* s, zcEntry* apple)
{
    const std::wstring folder = zGetParserRulesFolder();
    std::error_code ec;
    fs::create_directories(fs::path(zToUTF8(folder)), ec);
    std::ofstream(fs::path(zToUTF8(folder)) / "translations.txt") << "# every sense with a translation\nroot=TE\n";
    zcInterface* controller = zcInterfaceRegistry::FindNamedInterface("controller");
    if (!Check(controller != nullptr, "the controller's interface is registered"))
        return;
    controller->ICallMethod("FilterParserMatches",
                            {L"FindAllMatching", zDocumentToHandleText(s->GetDocument()), L"", L"translations.txt"});
    Settle();
    Check(zGetParserAnalyzer() != nullptr, "the parser tools load the rules file of the rules folder");
    s->SetSelectedEntry(apple, true);
    Settle(10);
    CLemmaTree* tree = s->GetTree();
    zcNode* sense = apple->FindDescendantByID(5);
    zcNode* te = apple->FindDescendantByID(6);
    const std::string senseLabel = LabelOf(tree, sense), teLabel = LabelOf(tree, te);
    Check(senseLabel.rfind("#", 0) == 0, "the matched sense's label starts with the match mark: " + senseLabel);
    Check(teLabel.rfind("[TE]", 0) == 0, "the translation the rule named shows the rule: " + teLabel);
    ShotOfWindow(s, Shots(), "parsematches-tree.png");
    // Another entry's selection analyses that entry; apple's marks are gone from the table.
    Check(!s->GetEntries()->GetParseMatches().Empty(), "the section keeps the selected entry's analysis");
}

void SettingsCommands(CFrameWindow* frame, CSection* s, zcEntry* apple)
{
    zcOptions* options = zGetOptions();
    zApp()->SetNoUserInteraction(false);
    // Snapshot settings: its dialog on "/Snapshots"; the cached switch is read again afterwards.
    options->SetBool(L"/Snapshots", L"DiffStripPunctation", !g_bDiffStripPunctation);
    const bool wanted = !g_bDiffStripPunctation;
    {
        SettingsDriver driver("settings-snapshots.png");
        Check(s->SectionCommand("SnapshotSettings", {}), "SnapshotSettings is a command of the section");
        Check(driver.m_Seen.sTitle == "Change local user settings for the snapshot system" &&
                  driver.m_Seen.sRows.Contains("DiffStripPunctation;"),
              "it opens the snapshot settings: " + driver.m_Seen.sTitle.utf8_string() + " / " +
                  driver.m_Seen.sRows.utf8_string());
    }
    Check(g_bDiffStripPunctation == wanted, "the differences' punctuation switch is read again afterwards");
    // The conversion-script folder.
    {
        SettingsDriver driver("settings-xslt.png");
        Check(s->SectionCommand("XSLTConfigure", {}), "XSLTConfigure is a command of the section");
        Check(driver.m_Seen.sTitle == "Settings" && driver.m_Seen.sRows.Contains("ScriptFolder;"),
              "it opens the conversion-script folder setting: " + driver.m_Seen.sRows.utf8_string());
    }
    // The export settings: OutputEntryID switched on in the dialog is what the next export writes.
    options->SetBool(L"/Exporters/Options", L"OutputEntryID", false);
    s->SetSelectedEntry(apple, true);
    Settle();
    const std::vector<std::string> without = ExportSelected(s);
    const std::string id = std::to_string(apple->GetID()) + "\t";
    Check(!without.empty() && without[0].rfind(id, 0) != 0,
          "with OutputEntryID off the export writes no entry ID: " + (without.empty() ? "<nothing>" : without[0]));
    {
        SettingsDriver driver("settings-export.png", "OutputEntryID");
        Check(s->SectionCommand("ExportSettings", {}), "ExportSettings is a command of the section");
        Check(driver.m_Seen.sTitle == "Settings" && driver.m_Seen.sRows.Contains("OutputEntryID;") &&
                  driver.m_bToggled,
              "it opens the export settings and OutputEntryID is switched in its toggle box");
    }
    Check(options->GetBool(L"/Exporters/Options", L"OutputEntryID", false), "OutputEntryID is on");
    const std::vector<std::string> with = ExportSelected(s);
    Check(!with.empty() && with[0].rfind(id, 0) == 0,
          "the next export writes the entry's ID first: " + (with.empty() ? "<nothing>" : with[0]));
    options->SetBool(L"/Exporters/Options", L"OutputEntryID", false);
    // Hidden attributes in F1: the homonym number the structure hides comes and goes.
    auto* f1 = dynamic_cast<CAttributes1*>(s->GetTabPage(0));
    auto homNumRows = [f1] {
        size_t n = 0;
        for (size_t i = 0; f1 && i < f1->GetNumRows(); ++i)
            n += f1->GetRowPlan(i).m_sLabel == L"HomNum" ? 1 : 0;
        return n;
    };
    const size_t before = homNumRows();
    Check(!s->SectionCommand("ShowHiddenAttributes", {}), "ShowHiddenAttributes answers as a name the table lacks");
    Settle();
    Check(before == 0 && homNumRows() == 1, "F1 shows the hidden homonym number (" + std::to_string(before) + " -> " +
                                               std::to_string(homNumRows()) + ")");
    ShotOfWindow(s, Shots(), "f1-hidden-shown.png");
    s->SectionCommand("ShowHiddenAttributes", {});
    Settle();
    Check(homNumRows() == 0, "chosen again, F1 hides it again");
    (void)frame;
}

void SnapshotToolbarLink(CSection* s, zcEntry* apple)
{
    CHtmlProvider* view = s->GetPreviewView();
    CPreviewAreaController* area = s->GetPreviewAreaController();
    if (!Check(view && area && view->SupportsScripts(), "the preview is a web view"))
        return;
    s->SetSelectedEntry(apple, true);
    const size_t pages = area->GetNumPagesLoaded();
    s->CreateSnapshotOfEntry(apple);
    WaitUntil([&] { return area->GetNumPagesLoaded() > pages && !s->IsPreviewRefreshPending(); },
              "the page with the snapshot toolbar", 800);
    const wxString link = "a[title=\"Change local user settings for the snapshot system\"]";
    WaitUntil([&] { return !Script(view, "String(!!document.querySelector('" + link + "'))").Contains("false"); },
              "the toolbar's Settings link", 400);
    SettingsDriver driver("settings-snapshots-link.png");
    Check(ClickPagePoint(view, PointOf(link)), "the toolbar's Settings link is clicked");
    WaitUntil([&] { return !driver.m_Seen.sTitle.empty(); }, "the snapshot settings dialog", 800);
    WaitUntil([&] { return !ModalOfType<wxDialog>(); }, "the dialog closed", 800);
    Check(driver.m_Seen.sTitle == "Change local user settings for the snapshot system",
          "the link opens the snapshot settings: " + driver.m_Seen.sTitle.utf8_string());
}

/// A termbase of two languages with one entry, made in memory.
std::unique_ptr<zcDocument> MakeTermbase()
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Terminology");
    doc->CreateEmptyTermDTD();
    doc->SetupDefaultSorting();
    zcDTD* dtd = doc->GetDTD();
    zcSpecialType special;
    special.eID = SPECIAL_TERM_TERM;
    std::vector<std::pair<zcElement*, zcAttribute*>> terms;
    for (const wchar_t* name : {L"English", L"French"}) {
        auto* e = new zcElement(dtd);
        e->SetName(name);
        e->SetID(dtd->AssignTypeID());
        dtd->AddElement(e);
        auto* a = new zcAttribute(e);
        a->SetName(L"Term");
        a->SetID(dtd->AssignTypeID());
        e->AddAttribute(a);
        dtd->GetElementByID(ELEMID_ENTRY)->AddChildElement(e, CHILD_ZEROORMORE, 0);
        special.aDesc.push_back(zcAttributeDesc(e->GetID(), a->GetID()));
        terms.emplace_back(e, a);
    }
    doc->AddSpecialType(special);
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->CreateMonolingual(L"Terms", L"Terms", 0, L"", L"");
    auto* entry = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
    entry->SetLemmaSign(L"cat");
    for (const auto& [elem, attr] : terms) {
        zcNode* n = doc->AllocateElementByID(elem->GetID());
        n->SetAttributeS(attr, elem->GetName() == std::wstring(L"English") ? L"cat" : L"chat");
        entry->AddChildLast(n);
    }
    doc->GetSection(0)->InsertEntry(entry);
    return doc;
}

void TermbaseColumns(CFrameWindow* frame)
{
    std::unique_ptr<zcDocument> doc = MakeTermbase();
    // In a window of its own over the editor, so that the screenshots show it.
    auto* top = new wxFrame(nullptr, wxID_ANY, "Termbase", frame->GetPosition(), wxSize(1100, 700));
    CSection* s = CSection::Create(top, wxID_ANY, doc.get(), doc->GetSection(0));
    if (!Check(s != nullptr && s->GetPreviewView() && s->GetPreviewView()->SupportsScripts(),
               "a termbase's section window with a web preview"))
        return;
    top->Show();
    top->Raise();
    s->SetSize(top->GetClientSize());
    s->UpdateLayout();
    WaitUntil([&] { return top->IsShownOnScreen(); }, "the termbase's window on screen", 400);
    // The editor's frame steps aside: the display shows the termbase's window alone.
    frame->Hide();
    CPreviewAreaController* area = s->GetPreviewAreaController();
    const size_t pages = area->GetNumPagesLoaded();
    s->SetSelectedEntry(doc->GetSection(0)->GetEntry(0), true);
    s->RefreshPreview();
    WaitUntil([&] { return area->GetNumPagesLoaded() > pages && !s->IsPreviewRefreshPending(); },
              "the termbase's preview page", 800);
    CHtmlProvider* view = s->GetPreviewView();
    const wxString link = "td.ColumnsMode a";
    const wxString cellColour = "(function(){var a=document.querySelector('" + link +
                                "');return a?getComputedStyle(a.parentNode).backgroundColor:'';})()";
    const int exporter = g_idCurrentFormattedExporter;
    const wxString before = Script(view, cellColour);
    Check(!before.empty() && before != "<no answer>", "the header holds the columns link: " + before.utf8_string());
    ShotOfDisplay(top, Shots(), "termbase-columns-before.png");
    const size_t loaded = area->GetNumPagesLoaded();
    Check(ClickPagePoint(view, PointOf(link)), "the columns link is clicked");
    WaitUntil([&] { return g_idCurrentFormattedExporter != exporter; }, "the columns mode switched", 600);
    WaitUntil([&] { return area->GetNumPagesLoaded() > loaded && !s->IsPreviewRefreshPending(); },
              "the page built again", 800);
    const wxString after = Script(view, cellColour);
    Check(g_idCurrentFormattedExporter == 1 && after == "rgb(255, 255, 0)",
          "the columns mode is on and its cell is lit: exporter " + std::to_string(g_idCurrentFormattedExporter) +
              ", " + after.utf8_string());
    ShotOfDisplay(top, Shots(), "termbase-columns-after.png");
    top->Destroy();
    frame->Show();
    Settle();
}

class CSectionSettingsScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        SetSettleRunsQueuedCalls(true);
        if (!Check(frame && g_pDoc && zGetNumWindows() == 2, "the sample is open in two section windows"))
            return;
        frame->SetSize(1200, 820);
        frame->Raise();
        Settle();
        CSection* s = Section(0);
        auto* language = s ? static_cast<zcLanguage*>(s->GetSectionNode()) : nullptr;
        zcEntry* apple = language ? language->FindEntryByID(4) : nullptr;
        if (!Check(apple != nullptr, "the sample has apple"))
            return;
        ParseMatches(s, apple);
        SettingsCommands(frame, s, apple);
        SnapshotToolbarLink(s, apple);
        TermbaseColumns(frame);
        zApp()->SetNoUserInteraction(true);
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CSectionSettingsScenarioApp)
