// Smart styles in the real editor under the virtual display. ZD_SMART_SCENARIO names the run (the
// document comes from the command line):
// - "refuse": the sense style gets a modifier typed into the style dialog's smart-style box; the
//   question whether to run the document's scripts is answered No: nothing is drawn bold, the HTML
//   export is complete; then Save;
// - "trust": the saved document reopened, the question answered Yes: the preview draws the noun
//   senses bold through a copy of the style, the stored style stays as it was; the HTML export
//   (ZD_SMART_HTML) and the native XML export (ZD_SMART_XML) are written for the driver's counts;
// - "failing": a modifier with an error on line 2: the HTML export (ZD_SMART_FAIL) completes, its
//   warnings in the log between markers;
// - "endless": a modifier that never ends: the preview shows the entry with the stored style and the
//   HTML export (ZD_SMART_FAIL) completes, the instruction limit stopping the modifier (its
//   warnings in the log between markers).
// - "report": a modifier that marks its result with whether the export information says
//   "preview export" and adds a text to noun senses, trusted: the preview and the HTML export
//   (ZD_SMART_HTML) are not preview exports; Tools > the smart-style report is, its popup table
//   written to ZD_SMART_REPORT for the driver; the flag is off again afterwards.
// Screenshots go to ZD_SMART_SHOTS. Each check prints one "PASS:" or "FAIL:" line.
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/commandids.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/structure/dtddialog_ui.h"
#include "editor/structure/styles_ui.h"
#include "editor/structure/stylesadvanced_ui.h"
#include "Shared/messages/popup_ui.h"
#include "quendle/export/exportinfo.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/style.h"
#include "quendle/model/announce.h"
#include "quendle/model/styles.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/guid.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"
#include "tests/gui/tools/toolmenu_ui.h"

namespace {
using namespace zdgui;

// Bold only the senses whose part of speech is a noun.
const char kModifier[] = "if gCurrentNode:GetAttributeSByName(\"POS\") == \"noun\" then gCurrentStyle:SetBold(1) end";
const wxString kShots = wxString(Env("ZD_SMART_SHOTS"));

zcStyleElement* SenseStyle()
{
    zcElement* sense = g_pDoc->GetDTD()->FindElementByName(L"Sense");
    return sense && g_pDoc->GetCurrentStyles() ? g_pDoc->GetCurrentStyles()->FindElementStyle(sense) : nullptr;
}

/// Answers the modal message boxes (the trust question) with `id`, counting them.
class CAnswerer : public DialogDriver
{
public:
    explicit CAnswerer(int id)
        : DialogDriver(
              [id](wxDialog* d) {
                  wxWindow* button = d->FindWindow(id);
                  ClickWindow(button ? button : d->FindWindow(wxID_OK));
              },
              [](wxDialog* d) { return dynamic_cast<CDlgDTD*>(d) != nullptr; })
    {
    }
};

CStyles* StylesPage(CDlgDTD* dlg)
{
    for (size_t i = 0; i < dlg->GetNotebook()->GetPageCount(); ++i)
        if (auto* page = dynamic_cast<CStyles*>(dlg->GetNotebook()->GetPage(i)))
            return page;
    return nullptr;
}

long RowOf(wxListCtrl* list, const wxString& text)
{
    for (long i = 0; i < list->GetItemCount(); ++i)
        if (list->GetItemText(i).Strip(wxString::both) == text)
            return i;
    return -1;
}

/// The smart-style tab of the styles page shown; its modifier box.
wxTextCtrl* ShowModifierBox(CStyles* page)
{
    auto* box = wxDynamicCast(page->FindWindow(CStylesAdvanced::ID_LUA_MODIFIER), wxTextCtrl);
    for (wxWindow* w = box; w && w != page; w = w->GetParent())
        if (auto* book = wxDynamicCast(w->GetParent(), wxNotebook))
            for (size_t i = 0; i < book->GetPageCount(); ++i)
                if (book->GetPage(i) == w)
                    book->SetSelection(i);
    return box;
}

/// Spans of the preview page drawn bold by inline style; -1 without a page.
int BoldSpansInPreview()
{
    CSection* section = Section(0);
    CHtmlProvider* view = section ? section->GetPreviewView() : nullptr;
    if (!view)
        return -1;
    const wxString n = Script(view,
                              "(function(){var e=document.querySelectorAll('span[style]');var n=0;"
                              "for(var i=0;i<e.length;i++){if(/font-weight:\\s*bold/.test(e[i].getAttribute('style')))n++;}"
                              "return String(n);})()");
    long value = -1;
    return n.ToLong(&value) ? static_cast<int>(value) : -1;
}

/// Shows the entry of row `row` in the preview: selected, and its page (with its headword) loaded.
void ShowEntry(long row)
{
    if (CSection* section = Section(0); section && section->GetEntryList()->GetItemCount() > row) {
        ClickRow(section->GetEntryList(), row);
        WaitFor([&] { return section->GetSelectedEntry() != nullptr; }, 600);
        zcEntry* entry = section->GetSelectedEntry();
        CHtmlProvider* view = section->GetPreviewView();
        if (!entry || !view)
            return;
        const wxString headword(entry->GetLemmaSignL());
        Check(WaitFor(
                  [&] {
                      return Script(view, "document.body ? document.body.innerText : ''").Contains(headword);
                  },
                  600),
              "the preview shows the entry \"" + headword.ToStdString(wxConvUTF8) + "\"");
    }
}

bool Export(CFrameWindow* frame, const wchar_t* guid, const std::string& target)
{
    for (unsigned i = 0; g_pIORegistry && i < g_pIORegistry->GetNumIO(); ++i)
        if (g_pIORegistry->GetIOType(static_cast<int>(i)) == zStringToGUID(guid))
            return !target.empty() &&
                   frame->DoExport(g_pIORegistry->GetIOType(static_cast<int>(i)), wxString::FromUTF8(target).ToStdWstring());
    return false;
}

const wchar_t kHTML[] = L"{F1D658B7-990E-4644-85E8-77FDC3C201CC}";

void Refuse(CFrameWindow* frame)
{
    ShowEntry(1);
    WaitFor([] { return BoldSpansInPreview() >= 0; }, 600);
    const int baseline = BoldSpansInPreview();
    if (FILE* f = std::fopen(Env("ZD_SMART_BASELINE").c_str(), "w")) {
        std::fprintf(f, "%d\n", baseline);
        std::fclose(f);
    }
    zApp()->SetNoUserInteraction(false);
    CAnswerer answerer(wxID_NO);
    zcStyleElement* style = SenseStyle();
    if (!Check(style, "the sample has a sense style"))
        return;
    const int storedBold = style->nB;
    {
        CInsideModal<CDlgDTD> steps([&](CDlgDTD* dlg) {
            CStyles* page = StylesPage(dlg);
            wxListCtrl* styles = page ? page->GetStylesList() : nullptr;
            const long row = styles ? RowOf(styles, "Sense") : -1;
            if (!Check(row >= 0, "the styles page lists the sense style")) {
                ClickWindow(dlg->FindWindow(wxID_CANCEL));
                return;
            }
            ClickRow(styles, row);
            wxTextCtrl* box = ShowModifierBox(page);
            if (Check(box && WaitFor([&] { return box->IsShownOnScreen(); }, 300), "the smart-style box is shown")) {
                FocusByClick(box, wxPoint(10, 10));
                XdoType(kModifier, 20, 30);
                WaitFor([&] { return box->GetValue() == kModifier; }, 600);
            }
            Check(style->GetLuaModifier() == std::wstring(kModifier, kModifier + sizeof kModifier - 1),
                  "the typed modifier is the sense style's");
            ShotOfDisplay(dlg, kShots, "modifier-typed.png");
            ClickWindow(dlg->FindWindow(wxID_OK));
        }, 0);
        MenuCommand(frame, ID_FORMAT_STYLES);
        Check(steps.m_bDone, "Format > Styles opened the dialog");
    }
    Check(answerer.Seen() == 0, "nothing was asked while the modifier was typed");
    ShowEntry(0);
    ShowEntry(1);
    WaitFor([&] { return answerer.Seen() >= 1; }, 600);
    Check(answerer.Seen() == 1, "the document's scripts are asked about once");
    WaitFor([] { return BoldSpansInPreview() >= 0; }, 600);
    std::fprintf(stderr, "INFO: %d bold spans, %d before the modifier\n", BoldSpansInPreview(), baseline);
    Check(baseline >= 0 && BoldSpansInPreview() == baseline, "answered No: nothing more is drawn bold");
    Check(Export(frame, kHTML, Env("ZD_SMART_HTML")), "the HTML export is written");
    Check(style->nB == storedBold, "the stored style is unchanged");
    zApp()->SetNoUserInteraction(true);
    wxCommandEvent save(wxEVT_MENU, ID_FILE_SAVE);
    frame->ProcessWindowEvent(save);
    WaitFor([] { return !g_pDoc->IsDirty(); }, 600);
    Check(!g_pDoc->IsDirty(), "Save wrote the document");
}

void Trust(CFrameWindow* frame)
{
    zcStyleElement* style = SenseStyle();
    if (!Check(style && style->HasLuaModifier(), "the reopened sense style carries the modifier"))
        return;
    const int storedBold = style->nB;
    zApp()->SetNoUserInteraction(false);
    CAnswerer answerer(wxID_YES);
    int baseline = -1;
    if (FILE* f = std::fopen(Env("ZD_SMART_BASELINE").c_str(), "r")) {
        if (std::fscanf(f, "%d", &baseline) != 1)
            baseline = -1;
        std::fclose(f);
    }
    // A new page of the preview asks the question.
    ShowEntry(0);
    ShowEntry(1);
    WaitFor([&] { return answerer.Seen() >= 1; }, 600);
    Check(answerer.Seen() >= 1, "the document's scripts are asked about");
    // The page shows the entries around the selected one: the noun senses among them turn bold (the
    // export's count is checked exactly by the driver).
    WaitFor([&] { return BoldSpansInPreview() > baseline; }, 600);
    std::fprintf(stderr, "INFO: %d bold spans, %d before the modifier\n", BoldSpansInPreview(), baseline);
    Check(baseline >= 0 && BoldSpansInPreview() > baseline, "answered Yes: the preview draws the noun senses bold");
    if (CSection* section = Section(0); section && section->GetPreviewView())
        ShotOfDisplay(section->GetPreviewView()->GetWindow(), kShots, "preview-bold.png");
    Check(style->nB == storedBold && !style->IsHidden(), "the stored style is unchanged");
    Check(Export(frame, kHTML, Env("ZD_SMART_HTML")), "the HTML export is written");
    Check(frame->DoExportByIOName(L"XML (Zedra XML)", wxString::FromUTF8(Env("ZD_SMART_XML")).ToStdWstring()),
          "the native XML export is written");
    Check(style->nB == storedBold, "the stored style is still unchanged after the export");
    zApp()->SetNoUserInteraction(true);
}

/// A modifier with an error on line 2 in a trusted document: the HTML export (ZD_SMART_FAIL)
/// completes; the log between "SMARTSTYLE export begins" and "... ends" holds its warnings for the
/// driver. Then Save.
void Failing(CFrameWindow* frame)
{
    zcStyleElement* style = SenseStyle();
    if (!Check(style, "the sample has a sense style"))
        return;
    zApp()->SetNoUserInteraction(false);
    {
        CAnswerer answerer(wxID_YES);
        style->SetLuaModifier(L"local x = 1\nerror('no good')");
        zStyleChanged(g_pDoc, style, true);
        // The preview's page with the new modifier first (asking the question), then the export.
        ShowEntry(0);
        ShowEntry(1);
        WaitFor([&] { return answerer.Seen() > 0; }, 600);
        Check(answerer.Seen() >= 1, "the changed modifier is asked about");
        WaitFor([] { return BoldSpansInPreview() >= 0; }, 600);
        moLog("SMARTSTYLE export begins");
        const bool written = Export(frame, kHTML, Env("ZD_SMART_FAIL"));
        moLog("SMARTSTYLE export ends");
        Check(written, "the HTML export with an error on line 2 completes");
    }
    zApp()->SetNoUserInteraction(true);
    wxCommandEvent save(wxEVT_MENU, ID_FILE_SAVE);
    frame->ProcessWindowEvent(save);
    WaitFor([] { return !g_pDoc->IsDirty(); }, 600);
    Check(!g_pDoc->IsDirty(), "Save wrote the document");
}

/// Whether the selected entry's preview page holds the text.
bool PreviewHolds(const std::string& text)
{
    CSection* section = zdgui::SectionShowing(0);
    return section && section->GetPreviewPage().find(text) != std::string::npos;
}

/// A modifier that never ends in a trusted document: the instruction limit stops it; the preview
/// and the HTML export (ZD_SMART_FAIL) use the stored style and complete.
void Endless(CFrameWindow* frame)
{
    zcStyleElement* style = SenseStyle();
    if (!Check(style, "the sample has a sense style"))
        return;
    zApp()->SetNoUserInteraction(false);
    {
        CAnswerer answerer(wxID_YES);  // the trust question, and the warnings, answered
        style->SetLuaModifier(L"gCurrentStyle:SetBold(1)\nwhile true do end");
        zStyleChanged(g_pDoc, style, true);
        ShowEntry(0);
        ShowEntry(1);
        WaitFor([&] { return answerer.Seen() > 0; }, 600);
        Check(answerer.Seen() >= 1, "the changed modifier is asked about");
        Check(WaitFor([&] { return PreviewHolds("instruction limit exceeded"); }, 600),
              "the preview names the instruction limit that stopped the modifier");
        ShotOfDisplay(frame, kShots, "endless-preview.png");
        moLog("SMARTSTYLE export begins");
        const bool written = Export(frame, kHTML, Env("ZD_SMART_FAIL"));
        moLog("SMARTSTYLE export ends");
        Check(written, "the HTML export with a modifier that never ends completes");
    }
    zApp()->SetNoUserInteraction(true);
    g_pDoc->ClearDirty();
}

/// The smart-style report through the Tools menu, beside the preview and the HTML export.
void Report(CFrameWindow* frame)
{
    zcStyleElement* style = SenseStyle();
    if (!Check(style, "the sample has a sense style"))
        return;
    zApp()->SetNoUserInteraction(false);
    CAnswerer answerer(wxID_YES);
    style->SetLuaModifier(L"gCurrentStyle:SetAfterO(zGetExportInfo():IsPreviewExport() and ' [report]' or ' [export]')\n"
                          L"if gCurrentNode:GetAttributeSByName('POS') == 'noun' then gCurrentStyle:SetBetween('[noun]') end");
    zStyleChanged(g_pDoc, style, true);
    ShowEntry(0);
    ShowEntry(1);
    WaitFor([&] { return answerer.Seen() > 0; }, 600);
    Check(answerer.Seen() >= 1, "the document's scripts are asked about");
    Check(WaitFor([] { return PreviewHolds("[export]"); }, 600) && !PreviewHolds("[report]"),
          "the preview's modifier runs outside a preview export");
    Check(Export(frame, kHTML, Env("ZD_SMART_HTML")), "File > Export of the HTML format is written");
    const std::wstring storedAfter = style->sAfterO, storedBetween = style->sBetween;

    RunToolAnswered(frame, "Generate a report of before/after/between styling with Lua smart-styling accounted for. [beta]",
                    "", "");
    SettleUntil([] { return g_pPopup && g_pPopup->GetTitle() == "Smart Style Report" && g_pPopupHtml; });
    const wxString rows = "String(document.querySelectorAll('tr').length)";
    long n = 0;
    Check(g_pPopupHtml && WaitFor([&] { return Script(g_pPopupHtml, rows).ToLong(&n) && n > 1; }, 600),
          "Tools opened the smart-style report's table");
    const wxString page = g_pPopupHtml ? Script(g_pPopupHtml, "document.documentElement.outerHTML") : wxString();
    if (FILE* f = std::fopen(Env("ZD_SMART_REPORT").c_str(), "wb")) {
        const wxScopedCharBuffer utf8 = page.utf8_str();
        std::fwrite(utf8.data(), 1, utf8.length(), f);
        std::fclose(f);
    }
    if (g_pPopup)
        ShotOfDisplay(g_pPopup, kShots, "smart-style-report.png");
    Check(!zGetExportInfo()->IsPreviewExport(), "the preview export is over when the report is shown");
    Check(style->sAfterO == storedAfter && style->sBetween == storedBetween, "the stored style is unchanged");
    zClosePopup();
    zApp()->SetNoUserInteraction(true);
    style->SetLuaModifier(L"");
    g_pDoc->ClearDirty();
}

class CSmartStyleApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        const std::string scenario = Env("ZD_SMART_SCENARIO");
        if (!Check(frame && g_pDoc && g_pDoc->GetDTD(), "the document is open"))
            return;
        if (scenario == "refuse")
            Refuse(frame);
        else if (scenario == "trust")
            Trust(frame);
        else if (scenario == "failing")
            Failing(frame);
        else if (scenario == "endless")
            Endless(frame);
        else if (scenario == "report")
            Report(frame);
        Check(true, "the scenario ran to its end");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CSmartStyleApp)
