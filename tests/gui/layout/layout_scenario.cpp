// The windows of the structure area as they open in the real editor on a 1280x1024 screen, read
// back from the widgets' geometry (tests/gui/common/layout_ui.h): nothing cut, nothing reaching
// out of its parent, nothing drawn over another control. ZD_LAYOUT_SCENARIO picks the window:
// "reftypes" (Dictionary > Cross-reference types), "filter" (F5 on the sample's first section),
// "structure" (Dictionary > Customise DTD) or "styles" (Format > Styles, its general and border
// pages, a swatch showing red). Shots of each window go to ZD_SCENARIO_WORK for a person to see.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <string>

#include "editor/filtering/filterpanel_ui.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/structure/dtddialog_ui.h"
#include "editor/structure/reftypes_ui.h"
#include "editor/structure/styles_ui.h"
#include "editor/structure/stylesborders_ui.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/layout_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace {
using namespace zdgui;

const wxString kShots = wxString::FromUTF8(Env("ZD_SCENARIO_WORK"));

void Info(const char* what, wxWindow* w)
{
    const wxRect r = w->GetScreenRect();
    std::fprintf(stderr, "INFO: %s at %d,%d %dx%d\n", what, r.x, r.y, r.width, r.height);
}

/// `steps` for the structure dialog, then its closing with OK (the layout is only looked at).
std::function<void(CDlgDTD*)> ThenClose(std::function<void(CDlgDTD*)> steps)
{
    return [steps = std::move(steps)](CDlgDTD* dlg) {
        steps(dlg);
        dlg->EndModal(wxID_OK);
    };
}

/// Yes to the structure dialog's opening warning: a click on the Yes (or OK) button of a modal
/// dialog other than the structure dialog.
class CAnswerYes : public wxTimer
{
public:
    CAnswerYes() { Start(100); }
    void Notify() override
    {
        wxDialog* d = TopModalDialog();
        if (!d || dynamic_cast<CDlgDTD*>(d) || !d->IsShownOnScreen())
            return;
        wxWindow* yes = d->FindWindow(wxID_YES);
        if (!yes)
            yes = d->FindWindow(wxID_OK);
        if (yes && yes != m_pLast) {
            m_pLast = yes;
            ++m_nAnswered;
            ClickCentreNoWait(yes);
        }
    }
    int m_nAnswered = 0;

private:
    wxWindow* m_pLast = nullptr;
};

void RefTypes(CFrameWindow* frame)
{
    MenuCommand(frame, ID_DICT_REFTYPES);
    CDlgRefTypes* d = nullptr;
    const bool shown = SettleUntil([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* r = dynamic_cast<CDlgRefTypes*>(w); r && r->IsShownOnScreen())
                d = r;
        return d != nullptr;
    });
    if (!Check(shown, "Dictionary > Cross-reference types shows its window"))
        return;
    Settle(30);
    Info("cross-reference types", d);
    ShotOfWindow(d, kShots, "reftypes.png");
    Check(ReportLayout(d, "cross-reference types"), "cross-reference types: every control whole at the opening size");
    const int single = d->GetSingleList()->GetSize().x, plural = d->GetPluralList()->GetSize().x;
    Check(std::abs(single - plural) <= 2, "cross-reference types: the two label columns are equally wide (" +
                                                  std::to_string(single) + ", " + std::to_string(plural) + ")");
    const wxSize min = d->GetMinSize(), best = d->GetBestSize();
    std::fprintf(stderr, "INFO: cross-reference types minimum %dx%d, needs %dx%d\n", min.x, min.y, best.x, best.y);
    Check(min.x >= best.x && min.y >= best.y, "cross-reference types: it cannot be made smaller than its controls need");
    d->Hide();
}

void Filter(CFrameWindow* frame)
{
    CSection* s = Section(0);
    if (!Check(s != nullptr, "the sample's first section is shown"))
        return;
    frame->Raise();
    s->OnZDSetFocus();
    FocusByClick(s->GetEntryList(), wxPoint(20, 10));
    Key(WXK_F5);
    CFilter* panel = s->GetFilterPanel();
    if (!Check(panel && WaitFor([&] { return s->GetNotebook()->GetCurrentPage() == panel; }, 400),
               "F5 shows the filter panel"))
        return;
    Settle(30);
    Info("filter panel", panel);
    ShotOfWindow(panel, kShots, "filter.png");
    Check(ReportLayout(panel, "filter panel"), "filter panel: every control whole at the opening size");
}

void Structure(CFrameWindow* frame)
{
    CInsideModal<CDlgDTD> steps(ThenClose([](CDlgDTD* dlg) {
        Info("structure dialog", dlg);
        ShotOfWindow(dlg, kShots, "structure.png");
        Check(ReportLayout(dlg, "structure dialog"), "structure dialog: every control whole at the opening size");
    }), 20, false);
    CAnswerYes warning;
    MenuCommand(frame, ID_DICT_DTD);
    Check(steps.m_bDone, "Dictionary > Customise DTD opened the structure dialog after its warning");
}

/// Relative luminance of an sRGB colour (0 black, 1 white).
double Luminance(int r, int g, int b)
{
    const auto linear = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

/// Share of the pixels in the middle of the PNG that stand out from `colour` as readable text
/// does: a contrast ratio of 3 or more.
double ShareReadableOn(const wxString& png, const wxColour& colour)
{
    wxImage image;
    if (!image.LoadFile(png, wxBITMAP_TYPE_PNG))
        return -1;
    const double back = Luminance(colour.Red(), colour.Green(), colour.Blue());
    int readable = 0, all = 0;
    for (int y = image.GetHeight() / 4; y < image.GetHeight() * 3 / 4; ++y)
        for (int x = image.GetWidth() / 6; x < image.GetWidth() * 5 / 6; ++x, ++all) {
            const double l = Luminance(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
            if ((std::max(l, back) + 0.05) / (std::min(l, back) + 0.05) >= 3)
                ++readable;
        }
    return all ? static_cast<double>(readable) / all : -1;
}

void Styles(CFrameWindow* frame)
{
    CInsideModal<CDlgDTD> steps(ThenClose([](CDlgDTD* dlg) {
        CStyles* page = nullptr;
        for (size_t i = 0; i < dlg->GetNotebook()->GetPageCount(); ++i)
            if (auto* p = dynamic_cast<CStyles*>(dlg->GetNotebook()->GetPage(i)))
                page = p;
        if (!Check(page != nullptr, "Format > Styles shows the styles page"))
            return;
        Info("styles dialog", dlg);
        // A row with a style, so the page's fields are filled and enabled.
        wxListCtrl* styles = page->GetStylesList();
        for (long row = 0; row < styles->GetItemCount(); ++row)
            if (styles->GetItemText(row) == "    LemmaSign")
                ClickRow(styles, row);
        auto* colourF = wxDynamicCast(page->FindWindow(CStyles::ID_COLOURF), wxTextCtrl);
        auto* swatchF = wxDynamicCast(page->FindWindow(CStyles::ID_PICK_COLOURF), wxButton);
        if (!Check(colourF && swatchF, "the styles page has its text colour field and swatch"))
            return;
        colourF->SetValue("FF0000");
        Settle(30);
        ShotOfWindow(dlg, kShots, "styles.png");
        Check(ReportLayout(dlg, "styles page"), "styles page: every control whole at the opening size");
        // The swatch's own text must stand out from the colour it shows.
        ShotOfDisplay(swatchF, kShots, "swatch.png");
        const double text = ShareReadableOn(kShots + "/swatch.png", *wxRED);
        std::fprintf(stderr, "INFO: swatch pixels readable on red: %.3f\n", text);
        // Readable glyphs cover about a tenth of the swatch's middle; text drawn in a shade of
        // the swatch's own colour leaves under a twentieth standing out.
        Check(text > 0.07, "styles page: the red swatch's text is readable on it");
        colourF->SetValue(wxString());

        wxNotebook* book = page->GetNotebook();
        for (size_t i = 0; i < book->GetPageCount(); ++i)
            if (dynamic_cast<CStylesBorders*>(book->GetPage(i))) {
                book->SetSelection(i);
                Settle(30);
                ShotOfWindow(dlg, kShots, "borders.png");
                Check(ReportLayout(dlg, "border page"), "border page: every control whole at the opening size");
            }
    }), 20, false);
    MenuCommand(frame, ID_FORMAT_STYLES);
    Check(steps.m_bDone, "Format > Styles opened the dialog");
}

class CLayoutApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame && g_pDoc, "the sample is open"))
            return;
        // A first start opens the frame maximised; with no window manager on the virtual display
        // nothing does that, so it is given the screen's work area as a window manager would.
        frame->SetSize(wxGetClientDisplayRect());
        WaitFor([&] { return frame->GetSize() == wxGetClientDisplayRect().GetSize(); }, 200);
        Settle(30);
        Info("frame", frame);
        zApp()->SetNoUserInteraction(false);
        const std::string scenario = Env("ZD_LAYOUT_SCENARIO");
        if (scenario == "reftypes")
            RefTypes(frame);
        else if (scenario == "filter")
            Filter(frame);
        else if (scenario == "structure")
            Structure(frame);
        else if (scenario == "styles")
            Styles(frame);
        zApp()->SetNoUserInteraction(true);
        Check(true, "the scenario ran to its end");
    }
};

} // namespace

ZD_SCENARIO_PROGRAM(CLayoutApp)
