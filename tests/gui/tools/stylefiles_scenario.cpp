// Tools > "Save styles" and "Load styles" in the real editor: the first document's style sets are
// saved through the save dialog and loaded through the open dialog into a second document, whose
// preview then shows the first one's colour and which is then marked changed. The dialogs are
// answered from outside (stylefiles.sh) with typed paths.
#include <wx/menu.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Shared/localisation/translate.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/document.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/files.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/tools/toolmenu_ui.h"

namespace
{
using namespace zdgui;

const std::string kWork = std::getenv("ZD_STYLES_WORK") ? std::getenv("ZD_STYLES_WORK") : "";
const std::string kShots = std::getenv("ZD_STYLES_SHOTS") ? std::getenv("ZD_STYLES_SHOTS") : "";
const wchar_t* const kColour = L"C01020";

bool PreviewHasColour()
{
    CSection* s = Section(0);
    if (!s)
        return false;
    const std::string page = s->CreatePreviewHtml(false);
    return page.find("C01020") != std::string::npos || page.find("c01020") != std::string::npos;
}

class StyleFilesApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        Check(frame && g_pDoc && !kWork.empty(), "the sample is open and the work folder given");
        if (!frame || !g_pDoc || kWork.empty())
            return;
        const int save = ToolCommand(frame, "Save styles"), load = ToolCommand(frame, "Load styles");
        Check(save >= 0 && load >= 0 && ToolCommand(frame, "Save current styleset") >= 0,
              "the Tools menu lists the three style-file tools");

        // The first document's text colour, in every element style of its current set.
        zcStyles* set = g_pDoc->GetCurrentStyles();
        int restyled = 0;
        for (unsigned i = 0; set && i < set->GetNumStyles(); ++i)
            if (zcStyle* st = set->GetStyle(i); st && st->GetType() == STYLE_ELEMENT && st->SetColourF(kColour))
                ++restyled;
        Check(restyled > 0, "the first document's element styles coloured");

        const std::string file = kWork + "/Styles.txt";
        std::ofstream(kWork + "/answer") << file << "\n"
                                         << wxString(zTranslate("DLG_FILE_SELECTOUTPUTFILE")).utf8_str() << "\nctrl+a\n";
        // The file dialogs show only to a user who can answer them.
        zApp()->SetNoUserInteraction(false);
        Check(MenuBarCommand(frame, save), "Tools > Save styles ran");
        zApp()->SetNoUserInteraction(true);
        SettleUntil([&] { return ReadAll(file).find("$STYLES") != std::string::npos; });
        const std::string text = ReadAll(file);
        Check(text.find("$STYLES") == 0 && text.size() > 2 && text.substr(text.size() - 2) == "$\n",
              "the style file was written where the dialog was told");

        // A second document: the same sample under another name, in its own colours.
        const std::string second = kWork + "/second.zddict";
        Check(frame->OpenDocument(wxString::FromUTF8(second).ToStdWstring(), true, false), "the second document opened");
        SettleUntil([&] { return Section(0) != nullptr; });
        Check(g_pDoc && !g_pDoc->IsDirty(), "the second document starts unchanged");
        Check(!PreviewHasColour(), "the second document's preview lacks the first one's colour");

        std::ofstream(kWork + "/answer") << file << "\n";
        zApp()->SetNoUserInteraction(false);
        Check(MenuBarCommand(frame, load), "Tools > Load styles ran");
        zApp()->SetNoUserInteraction(true);
        SettleUntil([&] { return g_pDoc && g_pDoc->IsDirty(); });
        Check(g_pDoc && g_pDoc->IsDirty(), "the document with loaded styles is marked changed");
        zcStyles* loaded = g_pDoc ? g_pDoc->GetCurrentStyles() : nullptr;
        int coloured = 0;
        for (unsigned i = 0; loaded && i < loaded->GetNumStyles(); ++i)
            if (zcStyle* st = loaded->GetStyle(i); st && st->GetType() == STYLE_ELEMENT && st->GetColourF() == kColour)
                ++coloured;
        Check(coloured == restyled, "every element style took the first document's colour (" +
                                        std::to_string(coloured) + " of " + std::to_string(restyled) + ")");
        SettleUntil(PreviewHasColour);
        Check(PreviewHasColour(), "the second document's preview shows the first one's colour");
        if (!kShots.empty())
            ShotOfWindow(frame, wxString::FromUTF8(kShots), "stylefiles-loaded.png");
        Check(true, "style files saved and loaded");
    }
    int ExitStatus(int loopStatus) override
    {
        const int status = ReportFailures();
        return status ? status : loopStatus;
    }
};
}  // namespace

ZD_SCENARIO_PROGRAM(StyleFilesApp)
