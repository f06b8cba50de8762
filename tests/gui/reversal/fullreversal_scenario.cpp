// The editor started for real (attended; the native XML import's options answered OK by a click)
// on a two-section document whose first section holds a
// FreeDict dictionary and whose second is empty (freedict_reversal.py). Dictionary > Full reversal
// through the frame's menu command: the question answered Yes by a click, the dialog answered by
// clicks (a word limit chosen with a click on its item when ZD_FULLREV_LIMIT is 2, the incomplete
// box left ticked), OK clicked, the summary read and answered OK. Then a second run the same way.
// The native XML exports before, after the first and after the second run go to ZD_FULLREV_OUT
// (before.xml, first.xml, second.xml) with the two summaries' counts (counts.txt), which the
// check's Python compares. With ZD_FULLREV_CANCEL=1 the first run is cancelled half-way: a filter
// that lets every entry pass slows it down and, once half the entries have passed, clicks Cancel
// in the progress dialog on screen; its summary must say so. The document is then saved as a
// native file (cancelled.zddict) and opened again (reopened.xml), and the second run, without
// the filter, completes the work on the reopened document.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/progdlg.h>
#include <wx/radiobox.h>
#include <wx/utils.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include "../messages/dialogdriver.h"
#include "editor/compare/fullreversal_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/filter.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/waits_ui.h"

namespace
{
using namespace zdgui;

std::string Out(const char* name)
{
    return Env("ZD_FULLREV_OUT") + "/" + name;
}

bool Export(const char* name)
{
    std::wstring error;
    const bool ok = zWriteNativeXMLFile(g_pDoc, zFromUTF8(Out(name)), {}, &error);
    return Check(ok, std::string("the native XML export ") + name + " was written " + zToUTF8(error));
}

/// Lets every entry pass, slowly, and clicks Cancel in the progress dialog on screen once `after`
/// entries have passed.
class CCancelHalfWay : public zcFilter
{
public:
    explicit CCancelHalfWay(int after) : m_nAfter(after) {}
    const zGUID& GetGUID() const override
    {
        static const zGUID guid{};
        return guid;
    }
    std::wstring GetFilterString() override { return L"every entry"; }
    bool RequiresLoadedEntries() override { return false; }
    bool Pass(zcNode*, std::vector<zsHighlight>*) override
    {
        ++m_nPassed;
        // sound sleep: slows the run down, so that the progress dialog is up and the click lands while it runs
        wxMicroSleep(200);
        if (m_nClickedAt < 0 && m_nPassed >= m_nAfter)
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* dialog = wxDynamicCast(w, wxGenericProgressDialog); dialog && dialog->IsShownOnScreen())
                    if (wxWindow* cancel = dialog->FindWindow(wxID_CANCEL)) {
                        m_nClickedAt = m_nPassed;
                        ClickWindow(cancel);
                    }
        return true;
    }
    int m_nPassed = 0;
    int m_nClickedAt = -1;

private:
    int m_nAfter;
};

/// The text of the last summary shown.
wxString g_sLastSummary;

/// One Dictionary > Full reversal through the frame's command, every dialog answered by clicks;
/// the summary's two counts, -1 when it was not seen.
std::pair<int, int> RunReversal(CFrameWindow* frame, int limit)
{
    bool dialogSeen = false, limitClicked = false;
    wxString summary;
    DialogDriver driver([&](wxDialog* d) {
        if (auto* dlg = dynamic_cast<CDlgReverseAll*>(d)) {
            dialogSeen = true;
            auto* box = dynamic_cast<wxRadioBox*>(dlg->FindWindowByName("FullReversalLimit"));
            auto* incomplete = dynamic_cast<wxCheckBox*>(dlg->FindWindowByName("FullReversalIncomplete"));
            if (limit == 2 && box && box->GetSelection() != 1 && !limitClicked) {
                // The second of the four items: a click on its row of the box.
                const wxRect r = box->GetScreenRect();
                wxUIActionSimulator sim;
                sim.MouseMove(r.x + 30, r.y + r.height * 2 / 5 + 2);
                wxYield();
                sim.MouseClick();
                limitClicked = true;
                return;
            }
            if (limit == 2 && box && box->GetSelection() != 1)
                return;  // the click has not landed yet: tried again on a later tick
            Check(incomplete && incomplete->GetValue(), "the dialog: new entries are to be marked incomplete");
            ClickWindow(ButtonOf(d, wxID_OK));
            return;
        }
        if (wxWindow* yes = ButtonOf(d, wxID_YES)) {
            ClickWindow(yes);
            return;
        }
        for (wxWindow* child : d->GetChildren())
            if (child->GetLabel().Contains("Full reversal finished"))
                summary = child->GetLabel();
        if (summary.empty())
            summary = d->GetTitle() + " " + wxString(d->GetLabel());
        ClickWindow(ButtonOf(d, wxID_OK));
    });
    wxCommandEvent event(wxEVT_MENU, ID_DICT_FULLREVERSAL);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
    SettleUntil([&] { return !summary.empty(); }, 400);
    Settle();
    for (const wxString& t : driver.m_aTexts)
        if (t.Contains("Full reversal finished"))
            summary = t;
    std::fprintf(stderr, "INFO: summary: %s\n", summary.utf8_str().data());
    g_sLastSummary = summary;
    Check(dialogSeen, "the full-reversal dialog came up after the question");
    if (limit == 2)
        Check(limitClicked, "the word limit 'up to two words' was chosen by a click");
    std::smatch m;
    const std::string text = summary.utf8_string();
    if (!Check(std::regex_search(text, m, std::regex("(\\d+) entries created\\.\\s+(\\d+) translation")),
               "the summary gives the entries created and the equivalents added"))
        return {-1, -1};
    return {std::stoi(m[1]), std::stoi(m[2])};
}

class CFullReversalScenarioApp : public CScenarioApp
{
    std::unique_ptr<DialogDriver> m_pOpening;

    bool OnInit() override
    {
        // Opening the native XML file asks for the import options: answered OK by a click.
        m_pOpening = std::make_unique<DialogDriver>([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_OK)); });
        return CScenarioApp::OnInit();
    }

    void RunSteps(CFrameWindow* frame) override
    {
        m_pOpening.reset();
        zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
        if (!Check(frame && dict && dict->GetNumLanguages() == 2 && dict->GetLanguage(0)->GetNumEntries() > 1000 &&
                       dict->GetLanguage(1)->GetNumEntries() == 0,
                   "the FreeDict document is open: the Dutch section filled, the English one empty"))
            return;
        Settle();
        const int limit = Env("ZD_FULLREV_LIMIT") == "2" ? 2 : -1;
        if (!Export("before.xml"))
            return;
        const bool cancel = Env("ZD_FULLREV_CANCEL") == "1";
        const int total = dict->GetLanguage(0)->GetNumEntries();
        CCancelHalfWay halfWay(total / 2);
        if (cancel)
            g_pDoc->SetFilter(0, &halfWay);
        const auto first = RunReversal(frame, limit);
        if (cancel) {
            g_pDoc->SetFilter(0, nullptr);
            std::fprintf(stderr, "INFO: Cancel clicked after %d of %d entries; the run stopped after %d\n",
                         halfWay.m_nClickedAt, total, halfWay.m_nPassed);
            Check(halfWay.m_nClickedAt >= total / 2 && halfWay.m_nPassed < total,
                  "Cancel was clicked in the progress dialog half-way and the run stopped before the end");
            Check(g_sLastSummary.Contains("The reversal was cancelled"), "the summary says the run was cancelled");
        } else {
            Check(!g_sLastSummary.Contains("cancelled"), "the summary of a whole run does not say it was cancelled");
        }
        Check(first.first > 0 && g_pDoc->IsDirty(), "the first run made entries and left the document unsaved");
        Export("first.xml");
        std::pair<int, int> second{-1, -1};
        if (cancel) {
            // What the cancelled run left is saved as a native file and opened again; the second
            // run works on the reopened document.
            const std::wstring saved = zFromUTF8(Out("cancelled.zddict"));
            Check(frame->SaveAs(zZedraFileGUID(), saved) && !g_pDoc->IsDirty(),
                  "the cancelled run's document was saved as a native file");
            Check(frame->OpenDocument(saved, false, false) && g_pDoc && frame->GetDatasourceName() == saved,
                  "the saved file was opened again");
            Settle();
            Export("reopened.xml");
            second = RunReversal(frame, limit);
            Check(!g_sLastSummary.Contains("cancelled"), "the second run's summary does not say it was cancelled");
            Check(second.first > 0 && second.second > 0, "the second run completes the work");
            Export("second.xml");
        } else if (limit == -1) {
            second = RunReversal(frame, limit);
            Check(second == std::make_pair(0, 0), "the second run reports 0 and 0");
            Export("second.xml");
        }
        std::ofstream(Out("counts.txt")) << first.first << " " << first.second << " " << second.first << " "
                                         << second.second << "\n";
        // The changes are left unsaved: the close's question is answered No.
        DialogDriver discard([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_NO)); });
        CloseFrame();
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CFullReversalScenarioApp)
