#include "editor/publishing/queueprogress_ui.h"

#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "editor/publishing/onlineupload.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"

namespace {
CDlgQueueProgress* g_pDlgQueueProgress = nullptr;
const int kTimerID = 11269;
}  // namespace

CDlgQueueProgress::CDlgQueueProgress(std::unique_ptr<zcOnlineUpload> upload)
    : wxDialog(nullptr, wxID_ANY, "UPLOAD/PUBLISH IN PROGRESS - PLEASE WAIT", wxDefaultPosition, wxSize(500, 160),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_pUpload(std::move(upload)), m_Timer(this, kTimerID)
{
    g_pDlgQueueProgress = this;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pGauge = new wxGauge(this, wxID_ANY, std::max(1, m_pUpload->Tally().Total()), wxDefaultPosition,
                           wxSize(-1, 36), wxGA_HORIZONTAL);
    m_pText = new wxTextCtrl(this, wxID_ANY, m_pUpload->Tally().StatusText(), wxDefaultPosition, wxDefaultSize,
                             wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
    sizer->Add(m_pGauge, 0, wxEXPAND | wxALL, 1);
    sizer->Add(m_pText, 1, wxEXPAND | wxALL, 1);
    SetSizer(sizer);
    Bind(wxEVT_TIMER, &CDlgQueueProgress::OnTimer, this, kTimerID);
    // Closing hides the window; the upload and its verdict carry on.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (e.CanVeto() && m_pUpload) {
            e.Veto();
            Hide();
        } else {
            e.Skip();
        }
    });
    if (m_pUpload->Tally().Total() > 0)
        m_Timer.Start(100);
}

CDlgQueueProgress::~CDlgQueueProgress()
{
    m_Timer.Stop();
    if (g_pDlgQueueProgress == this)
        g_pDlgQueueProgress = nullptr;
}

CDlgQueueProgress* CDlgQueueProgress::Running() { return g_pDlgQueueProgress; }

void CDlgQueueProgress::OnTimer(wxTimerEvent&)
{
    if (!m_pUpload)
        return;
    const std::vector<zsUploadVerdict> verdicts = m_pUpload->Poll();
    if (verdicts.empty() && !m_pUpload->Done())
        return;
    // Each file's line goes to the log; the window's text lists the errors as they come and the
    // finish shows them in one report (a box per file would stack up while the upload runs).
    for (const zsUploadVerdict& v : verdicts)
        moLog(L"%ls", v.sLine.c_str());
    const zcUploadTally& tally = m_pUpload->Tally();
    m_pGauge->SetValue(std::min(tally.Finished(), m_pGauge->GetRange()));
    const wxString text = tally.StatusText();
    if (m_pText->GetValue() != text)
        m_pText->ChangeValue(text);
    if (m_pUpload->Done())
        Finish();
}

void CDlgQueueProgress::Finish()
{
    m_Timer.Stop();
    const bool errors = m_pUpload->Tally().HasErrors();
    if (errors) {
        SetTitle("PUBLISH COMPLETED WITH ERRORS OR WARNINGS");
        for (const std::wstring& line : m_pUpload->Tally().FinishWarnings())
            moLogVisibleWarningStr(line);
    } else {
        SetTitle("PUBLISH COMPLETED SUCCESSFULLY");
    }
    moLog(L"Upload finished, %ls: %ls", GetTitle().wc_str(), m_pUpload->Tally().StatusText().c_str());
    m_pUpload.reset();  // the upload is over: a new export may start
    if (g_pDlgQueueProgress == this)
        g_pDlgQueueProgress = nullptr;
    // The upload ends on its own: its box waits for any box that is up (the export's own report,
    // say), and the window keeps its verdict in the title until its box is answered (the warnings'
    // box was queued above, before the window's going).
    wxWeakRef<CDlgQueueProgress> self(this);
    const bool success = !errors && !(zApp() && zApp()->GetNoUserInteraction());
    const bool later = zAfterMessageBoxes([self, success] {
        if (success)
            zMessageBox("Publish completed successfully!", zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION);
        if (self)
            self->Destroy();
    });
    if (!later)
        Destroy();
    if (const std::wstring why = zRunOnlineUploadHook(); !why.empty())
        moLogVisibleWarningStr(why);
}
