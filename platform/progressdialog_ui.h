#pragma once
// The programs' progress display for long work: a toolkit progress dialog behind the core's
// zcProgress, so window-free code reports and learns of a cancel without knowing of windows.
#include "quendle/runtime/progress.h"

#include <memory>
#include <string>

class wxProgressDialog;
class wxWindow;

/// A progress dialog that appears at the first Init and goes with the object (or Done).
/// Without user interaction, and for calls from a thread other than the GUI thread, it shows
/// nothing and never reports a cancel. An empty title or text in Init keeps the one given at
/// construction; zeProgressFlags bits are the toolkit's wxPD_* bits.
class zcProgressDialog : public zcProgress
{
public:
    zcProgressDialog(wxWindow* parent, const std::wstring& title, const std::wstring& text, int flags);
    ~zcProgressDialog() override;

    void Init(const std::wstring& title, const std::wstring& text, int max, int flags) override;
    bool Update(int pos, const std::wstring& text) override;

    /// Closes the dialog; later Updates show nothing.
    void Done();
    /// True once the user pressed Cancel (Update then answered false).
    bool WasCancelled() const { return m_bCancelled; }

private:
    wxWindow* m_pParent;
    std::wstring m_sTitle;
    std::wstring m_sText;
    int m_nFlags;
    int m_nMax = 100;
    bool m_bCancelled = false;
    bool m_bDone = false;
    std::unique_ptr<wxProgressDialog> m_pDialog;
};
