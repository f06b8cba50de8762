#pragma once
// CDlgQueueProgress: the modeless window of a running upload. A 100 ms timer collects the files
// as they finish, shows each file's line, keeps the gauge and the status text up to date, and at
// the end sets the verdict in the title, reports (success box, or the warnings with the error
// lines and the files not sent; neither opens over a box that is up), runs the upload hook and
// goes (after the success box is answered). Closing it only hides
// it: the upload goes on and still finishes.
#include <memory>

#include <wx/dialog.h>
#include <wx/timer.h>

class wxGauge;
class wxTextCtrl;
class zcOnlineUpload;

class CDlgQueueProgress : public wxDialog
{
public:
    explicit CDlgQueueProgress(std::unique_ptr<zcOnlineUpload> upload);
    ~CDlgQueueProgress() override;

    /// The dialog of the running upload, or null.
    static CDlgQueueProgress* Running();

private:
    void OnTimer(wxTimerEvent& event);
    void Finish();

    std::unique_ptr<zcOnlineUpload> m_pUpload;
    wxGauge* m_pGauge = nullptr;
    wxTextCtrl* m_pText = nullptr;
    wxTimer m_Timer;
};
