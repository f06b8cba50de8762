/*
 * Shows a toolkit progress dialog for long work and carries the user's cancel back to the worker.
 * Init creates the dialog or restarts the existing one, Update moves it and answers whether to go
 * on, and Done closes it for good. An Init that may not show a window still stores its title, text
 * and range.
 */
#include "platform/progressdialog_ui.h"

#include "quendle/runtime/appcontext.h"

#include <wx/progdlg.h>
#include <wx/thread.h>

static_assert(zPROGRESS_CAN_ABORT == wxPD_CAN_ABORT && zPROGRESS_APP_MODAL == wxPD_APP_MODAL &&
                  zPROGRESS_AUTO_HIDE == wxPD_AUTO_HIDE && zPROGRESS_ELAPSED_TIME == wxPD_ELAPSED_TIME &&
                  zPROGRESS_ESTIMATED_TIME == wxPD_ESTIMATED_TIME && zPROGRESS_SMOOTH == wxPD_SMOOTH &&
                  zPROGRESS_REMAINING_TIME == wxPD_REMAINING_TIME && zPROGRESS_CAN_SKIP == wxPD_CAN_SKIP,
              "progress flags are the toolkit's bits");

namespace {

bool CanShow()
{
    return wxIsMainThread() && !zApp()->GetNoUserInteraction();
}

}  // namespace

zcProgressDialog::zcProgressDialog(wxWindow* parent, const std::wstring& title, const std::wstring& text,
                                   int flags)
    : m_pParent(parent), m_sTitle(title), m_sText(text), m_nFlags(flags)
{
}

// Defined here because the header merely forward-declares wxProgressDialog, and unique_ptr needs
// the complete type to delete it.
zcProgressDialog::~zcProgressDialog() = default;

void zcProgressDialog::Init(const std::wstring& title, const std::wstring& text, int max, int flags)
{
    if (!title.empty())
        m_sTitle = title;
    if (!text.empty())
        m_sText = text;
    // A maximum of at least 1 keeps the highest value Update shows, m_nMax - 1, from going below
    // 0.
    m_nMax = max > 0 ? max : 1;
    if (m_bDone || !CanShow())
        return;
    if (m_pDialog) {
        m_pDialog->SetRange(m_nMax);
        m_pDialog->Update(0, m_sText);
        return;
    }
    m_pDialog = std::make_unique<wxProgressDialog>(m_sTitle, m_sText, m_nMax, m_pParent, m_nFlags | flags);
}

bool zcProgressDialog::Update(int pos, const std::wstring& text)
{
    // A cancel sticks: later calls answer false without touching the dialog.
    if (m_bCancelled)
        return false;
    if (!m_pDialog || !wxIsMainThread())
        return true;
    if (!text.empty())
        m_sText = text;
    // With a maximum of 100, -5 becomes 0 and 150 becomes 100, which is then shown as 99.
    const int clamped = pos < 0 ? 0 : (pos > m_nMax ? m_nMax : pos);
    // At its maximum the toolkit's dialog closes itself (auto-hide) or turns modal and waits for
    // a click (without): stay one short until Done, also when the maximum is 1.
    const int shown = clamped >= m_nMax ? m_nMax - 1 : clamped;
    if (!m_pDialog->Update(shown, text.empty() ? wxString() : wxString(text)))
        m_bCancelled = true;
    return !m_bCancelled;
}

void zcProgressDialog::Done()
{
    m_bDone = true;
    m_pDialog.reset();
}
