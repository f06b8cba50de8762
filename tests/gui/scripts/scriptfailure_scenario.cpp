// The editor started for real with the sample (ZD_SCRIPT_FILE, a copy the check owns): Entry.lua
// from ZD_SCRIPT_FOLDER, failing on its line 3, runs on the selected entry through Ctrl+Alt+F8
// pressed in the section window; then a "$LUA$:" shortcut whose script fails is pressed. Each
// brings one error box naming the failing line, answered with a click on OK, and the document
// stays unchanged.
#include <wx/app.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "Shared/options/appoptions.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/base/globals.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace {
using namespace zdgui;

/// The section window's command behind Ctrl+Alt+F8. The display's keyboard map turns that chord
/// into a switch-console key, so the check sends the command the accelerator sends.
constexpr int kEntryLuaCommand = 12404;

std::string Flat(wxString text)
{
    text.Replace("\n", " | ");
    return text.utf8_string();
}

/// Runs `act` in the section window (its entry list focused by a click) and waits for the one
/// box it brings.
bool ActAndWaitForBox(DialogDriver& driver, CSection* s, const std::function<void()>& act, const std::string& what)
{
    const size_t before = driver.m_aTexts.size();
    wxWindow* list = s->GetEntryList();
    FocusByClick(list, wxPoint(list->GetSize().x / 2, 10));
    Settle();
    act();
    SettleUntil([&] { return driver.m_aTexts.size() > before && !TopModalDialog(); }, 400);
    return Check(driver.m_aTexts.size() == before + 1, what + " brings one box");
}

void Run(CFrameWindow* frame, const std::wstring& file, const std::wstring& folder)
{
    DialogDriver driver([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_OK)); });
    if (!Check(frame->OpenDocument(file, false, false) && g_pDoc, "open the sample"))
        return;
    Settle();
    CSection* s = SectionShowing(0);
    zcLanguage* section = g_pDoc->GetDictionary()->GetLanguage(0);
    if (!Check(s && section && section->GetNumEntries() > 0, "a section window with entries"))
        return;
    zcEntry* entry = section->GetEntry(0);
    const std::wstring lemma = entry->GetLemmaSignL();
    s->SetSelectedEntry(entry, true);
    frame->Raise();
    Settle();

    // Entry.lua lives in the program's folder; the check's own folder stands in for it.
    g_sAppPath = folder;
    if (ActAndWaitForBox(driver, s, [s] { MenuCommand(s, kEntryLuaCommand); }, "Ctrl+Alt+F8 with a failing Entry.lua")) {
        const std::string text = Flat(driver.m_aTexts.back());
        Check(text.find("Entry.lua") != std::string::npos && text.find(":3:") != std::string::npos &&
                  text.find("Entry.lua stopped here") != std::string::npos,
              "  the box names the script and its line 3: " + text);
    }

    // A shortcut's script that fails is shown the same way (it used to fail without a word).
    g_Options.m_aKeyboardShortcuts.push_back({'K', L"$LUA$:local n = 1 error('the shortcut stopped here')", true,
                                              false, true});
    if (ActAndWaitForBox(driver, s, [] { Key('K', wxMOD_CONTROL | wxMOD_SHIFT); }, "the failing shortcut")) {
        const std::string text = Flat(driver.m_aTexts.back());
        Check(text.find(":1:") != std::string::npos && text.find("the shortcut stopped here") != std::string::npos,
              "  the box gives the shortcut script's line and error: " + text);
    }
    g_Options.m_aKeyboardShortcuts.pop_back();
    Check(!g_pDoc->IsDirty() && !entry->HasChanged() && entry->GetLemmaSignL() == lemma,
          "the document is unchanged");
}

class CScriptFailureApp : public CScenarioApp
{
    void Started() override
    {
        const char* file = std::getenv("ZD_SCRIPT_FILE");
        const char* folder = std::getenv("ZD_SCRIPT_FOLDER");
        if (!file || !folder || !GetFrame()) {
            Check(false, "ZD_SCRIPT_FILE and ZD_SCRIPT_FOLDER are set and the frame exists");
            return;
        }
        const std::wstring path = zFromUTF8(file);
        const std::wstring scripts = zFromUTF8(folder);
        CallAfter([this, path, scripts] {
            Run(GetFrame(), path, scripts);
            Check(true, "the scenario ran to its end");
            CloseFrame();
        });
    }
};
}  // namespace

ZD_SCENARIO_PROGRAM(CScriptFailureApp)
