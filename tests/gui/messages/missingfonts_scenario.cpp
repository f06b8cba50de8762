// The editor started for real with a scenario that opens a dictionary whose styles name a font the
// system lacks (ZD_FONTS_FILE, a copy the check owns, is given that font first): the real
// missing-fonts box comes, its "Don't show this again" box is ticked and OK clicked with simulated
// clicks, as a person does; the dictionary is closed and opened again, and no box comes.
// Exit status 0 when every step held; each step prints one line.
#include <wx/app.h>
#include <wx/checkbox.h>

#include <cstdlib>
#include <string>

#include "Shared/fonts/fontcheck.h"
#include "Shared/messages/dontshowagain_ui.h"
#include "Shared/options/options.h"
#include "editor/shell/currentdoc.h"
#include "dialogdriver.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/base/globals.h"
#include "quendle/model/document.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/properties.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/scenarioapp_ui.h"

namespace {
using namespace zdgui;

const wchar_t* const kMissingFont = L"Zd Check Absent Face";

// Gives the first style of every style set of the native file at `path` the missing font.
bool GiveMissingFont(const std::wstring& path)
{
    zcDocument doc;
    doc.CreateDoc(L"");
    zcZedraFile file;
    file.AttachDoc(&doc);
    if (file.OpenDatasource(path) < 1)
        return false;
    int progress = 0;
    std::wstring status;
    while (true) {
        const int r = file.LoadDictionary(progress, status);
        if (r < 0)
            return false;
        if (r == 0)
            break;
    }
    bool given = false;
    for (unsigned s = 0; s < doc.GetNumStyleSets(); ++s)
        if (zcStyles* set = doc.GetStyleSet(s); set && set->GetNumStyles() > 0) {
            set->GetStyle(0)->SetFont(kMissingFont);
            given = true;
        }
    doc.m_bStylesChanged = true;
    doc.SetDirty();
    std::vector<zcEntry*> none;
    const bool saved = given && file.Save(none) >= 0;
    file.DetachDoc();
    return saved;
}

bool Run(CFrameWindow* frame, const std::wstring& file)
{
    bool ok = Check(!moFontExists(kMissingFont), "the display has no font named as the check's");
    ok &= Check(GiveMissingFont(file), "the dictionary's styles name that font");
    ok &= Check(!zGetOptions()->GetBool(L"/UserInterface", L"DontShowMissingFontsWarning", false),
                "the box is not switched off yet");
    if (!ok)
        return false;
    {
        // Ticks the check box first, then clicks OK once the tick shows.
        DialogDriver driver([](wxDialog* d) {
            auto* box = wxDynamicCast(d->FindWindow(CMessageBoxDontShowAgain::ID_DONT_SHOW_AGAIN), wxCheckBox);
            if (box && !box->GetValue())
                ClickWindow(box, 8);
            else
                ClickWindow(ButtonOf(d, wxID_OK));
        });
        ok &= Check(frame->OpenDocument(file, false, false) && g_pDoc, "open the dictionary");
        ok &= Check(driver.m_aSeen.size() == 1, "one box came");
        if (!driver.m_aSeen.empty()) {
            wxString texts = driver.m_aTexts[0];
            texts.Replace("\n", " | ");
            ok &= Check(texts.Contains("The following fonts used in the document are not present:") &&
                            texts.Contains(kMissingFont),
                        "  it names the missing font: " + texts.Left(300).ToStdString());
        }
    }
    ok &= Check(zGetOptions()->GetBool(L"/UserInterface", L"DontShowMissingFontsWarning", false),
                "the tick switched the box off");
    ok &= Check(frame->TryCloseCurrentDocument() && !g_pDoc, "close the dictionary");
    {
        DialogDriver driver([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_OK)); });
        ok &= Check(frame->OpenDocument(file, false, false) && g_pDoc, "open it again");
        wxTheApp->ProcessPendingEvents();
        ok &= Check(driver.m_aSeen.empty(), "no box comes");
    }
    Check(ok, "the scenario ran to its end");
    return ok;
}

class CMissingFontsApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        const char* file = std::getenv("ZD_FONTS_FILE");
        if (Check(file && frame, "ZD_FONTS_FILE is set and the frame exists"))
            Run(frame, zFromUTF8(file));
    }
};
}  // namespace

ZD_SCENARIO_PROGRAM(CMissingFontsApp)
