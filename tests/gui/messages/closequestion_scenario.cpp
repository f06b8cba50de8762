// The editor started for real with a scenario that closes it over unsaved changes and answers the
// real question dialog with a simulated click, as a person does. ZD_CLOSE_FILE names the document
// (a copy the check owns); ZD_CLOSE_SCENARIO the run:
//   "yes", "no": File > Exit over a changed document, answered Save (Yes) or Discard (No);
//   "cancel": the window's close (the close box) answered Cancel, checked to keep the window and
//             the change, then File > Exit answered No;
//   "unattended": (run with --nouserinteraction) File > Exit over a changed document: nothing is
//             asked and the window closes;
//   "verify-changed", "verify-unchanged": (unattended) open the document and check whether the
//             change reached the file.
// Exit status 0 when every step held; each step prints one line.
#include <wx/app.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialogdriver.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/base/globals.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/scenarioapp_ui.h"

namespace {
using namespace zdgui;


const wchar_t* const kChanged = L"zzchangedbeforeclose";

zcLanguage* Section0()
{
    if (!g_pDoc || !g_pDoc->GetDictionary() || g_pDoc->GetDictionary()->GetNumLanguages() < 1)
        return nullptr;
    return g_pDoc->GetDictionary()->GetLanguage(0);
}

bool HasChange()
{
    return Section0() && !Section0()->FindEntries(kChanged).empty();
}

void Command(CFrameWindow* frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
}

// Closes through `close` and answers the question that comes with the button `answer`; true when
// exactly one question came, and it was the unsaved-changes question with Yes, No and Cancel.
bool CloseAndAnswer(const std::function<void()>& close, wxWindowID answer, const char* what)
{
    DialogDriver driver([answer](wxDialog* d) { ClickWindow(ButtonOf(d, answer)); });
    close();
    const wxString question = g_LocEngine.FindTranslation("DOC_UNSAVED_CHANGES");
    bool ok = Check(driver.m_aSeen.size() == 1, std::string(what) + ": one question was asked");
    if (!driver.m_aSeen.empty())
    {
        wxString texts = driver.m_aTexts[0];
        texts.Replace("\n", " | ");
        ok &= Check(driver.m_aTexts[0].Contains(question), "  it is the unsaved-changes question: " + texts.ToStdString());
        ok &= Check(driver.m_aSeen[0] == "[" + wxString(g_LocEngine.FindTranslation("BUTTON_YES")) + "*][" +
                                             g_LocEngine.FindTranslation("BUTTON_NO") + "][" +
                                             g_LocEngine.FindTranslation("DIALOG_CANCEL") + "]",
                    "  with Yes (default), No and Cancel: " + driver.m_aSeen[0].ToStdString());
    }
    return ok;
}

int RunAnswer(CFrameWindow* frame, const std::string& mode, const std::wstring& file)
{
    bool ok = Check(frame->OpenDocument(file, false, false) && Section0() && Section0()->GetNumEntries() > 0,
                    "open the document");
    if (!ok)
        return 1;
    zcEntry* entry = Section0()->GetEntry(0);
    entry->SetAttributeSByID(ATTRID_ENTRY_LEMMASIGN, kChanged);
    entry->SetChanged(true, true);
    g_pDoc->SetDirty();
    ok &= Check(g_pDoc->IsDirty(), "the document has unsaved changes");
    zcDocument* const doc = g_pDoc;

    const auto exitCommand = [frame] { Command(frame, ID_FILE_EXIT); };
    if (mode == "unattended")
    {
        DialogDriver driver([](wxDialog* d) { d->EndModal(wxID_CANCEL); });
        exitCommand();
        ok &= Check(driver.m_aSeen.empty(), "File > Exit without user interaction asks nothing");
    }
    else if (mode == "cancel")
    {
        ok &= CloseAndAnswer([frame] { frame->Close(); }, wxID_CANCEL, "close the window, answer Cancel");
        ok &= Check(wxGetApp().GetFrame() == frame && frame->IsShown() && !wxPendingDelete.Member(frame),
                    "Cancel keeps the window open");
        ok &= Check(g_pDoc == doc && doc->IsDirty() && entry->GetLemmaSignL() == kChanged,
                    "and keeps the document with its unsaved change");
        ok &= CloseAndAnswer(exitCommand, wxID_NO, "File > Exit, answer No");
    }
    else
    {
        ok &= CloseAndAnswer(exitCommand, mode == "yes" ? wxID_YES : wxID_NO,
                             mode == "yes" ? "File > Exit, answer Yes" : "File > Exit, answer No");
    }
    // The answer closed the document and the window.
    ok &= Check(!g_pDoc && (wxGetApp().GetFrame() != frame || wxPendingDelete.Member(frame)), "the window closes");
    return ok ? 0 : 1;
}

int RunVerify(CFrameWindow* frame, const std::string& mode, const std::wstring& file)
{
    bool ok = Check(frame->OpenDocument(file, false, false) && Section0(), "reopen the document");
    if (mode == "verify-changed")
        ok &= Check(HasChange(), "the change was written before closing");
    else
        ok &= Check(ok && !HasChange(), "the change was not written");
    return ok ? 0 : 1;
}

/// The editor's application object with the scenario once the main loop runs.
class CCloseQuestionApp : public CScenarioApp
{
    void Started() override
    {
        const char* mode = std::getenv("ZD_CLOSE_SCENARIO");
        const char* file = std::getenv("ZD_CLOSE_FILE");
        if (!mode || !file || !GetFrame()) {
            Check(false, "ZD_CLOSE_SCENARIO and ZD_CLOSE_FILE are set and the frame exists");
            return;
        }
        const std::string m = mode;
        const std::wstring path = zFromUTF8(file);
        if (m.rfind("verify", 0) == 0)
            m_nStatus = RunVerify(GetFrame(), m, path);
        else
            CallAfter([this, m, path] { m_nStatus = RunAnswer(GetFrame(), m, path); });
    }
    int ExitStatus(int loopStatus) override { return m_nStatus ? m_nStatus : loopStatus; }

    int m_nStatus = 1;
};
} // namespace

ZD_SCENARIO_PROGRAM(CCloseQuestionApp)
