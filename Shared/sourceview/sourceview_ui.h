#pragma once
// A modeless dialog that shows an HTML text in an editable, syntax-coloured source editor. OK
// hands the (possibly edited) text as UTF-8 to every registered listener and hides the dialog;
// Cancel only hides it.
#include <wx/dialog.h>

#include <functional>
#include <list>
#include <memory>
#include <string>

class wxStyledTextCtrl;

class CDlgViewSource : public wxDialog
{
public:
    using Listener = std::function<void(const std::string& utf8)>;

    CDlgViewSource(wxWindow* parent, const wxString& text);
    ~CDlgViewSource() override;

    /// The opener appends its listener after construction; entries without a callable are skipped.
    std::list<std::shared_ptr<Listener>> m_Listeners;

    wxStyledTextCtrl* GetEditor() const { return m_pEditor; }

private:
    void OnOK(wxCommandEvent& event);

    wxStyledTextCtrl* m_pEditor = nullptr;
    wxDECLARE_EVENT_TABLE();
};
