#pragma once
// What the export window checks share: the driver that runs a step on the export options dialog
// once it is on screen, and the request to the test script to answer the next file dialog.
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "editor/formats/exportoptionsdialog_ui.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"

namespace zdgui {

/// Runs a step on the export options dialog once it is on screen (a timer of the GUI thread,
/// which runs inside the dialog's modal loop). Without a step the dialog is answered with OK.
class CDialogDriver : public wxModalDialogHook, public wxTimer
{
public:
    std::function<void(CDlgExportOptions*)> m_Step;
    int m_nShown = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* m = dynamic_cast<wxMessageDialog*>(dialog))
            std::fprintf(stderr, "NOTE: message box \"%s\": %s\n", m->GetTitle().utf8_str().data(),
                         m->GetMessage().utf8_str().data());
        if (auto* d = dynamic_cast<CDlgExportOptions*>(dialog)) {
            ++m_nShown;
            m_pDialog = d;
            Start(100);
        }
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (dialog == m_pDialog) {
            Stop();
            m_pDialog = nullptr;
        }
    }
    void Notify() override
    {
        // On screen and laid out: the same place and size on two ticks in a row.
        if (!m_pDialog || !m_pDialog->IsShownOnScreen())
            return;
        const wxRect rect = m_pDialog->GetScreenRect();
        if (rect != m_LastRect) {
            m_LastRect = rect;
            return;
        }
        Stop();
        m_LastRect = wxRect();
        // Without a window manager nothing keeps a modal dialog above the main window, which
        // the document's opening may raise meanwhile: raised as a manager would keep it.
        // Raised and given the rounds the display needs to hand it the pointer (as the
        // screenshot helper does before a shot of the display).
        m_pDialog->Raise();
        m_pDialog->Refresh();
        Settle(100);
        CDlgExportOptions* d = m_pDialog;
        auto step = std::move(m_Step);
        m_Step = nullptr;
        if (step)
            step(d);
        else
            ClickCentre(d->FindWindow(CDlgExportOptions::ID_OK));
    }

private:
    CDlgExportOptions* m_pDialog = nullptr;
    wxRect m_LastRect;
};

/// Asks the test script to answer the next file dialog with `path`.
inline void Answer(const std::filesystem::path& work, const std::filesystem::path& path)
{
    std::ofstream(work / "answer.new") << path.string();
    std::filesystem::rename(work / "answer.new", work / "answer");
}

}  // namespace zdgui
