#pragma once
// An empty dialog with OK and Cancel at the bottom. The caller inserts one panel of its own above
// the buttons (AddPanel), runs the dialog modally and reads the panel's values after OK.
#include <wx/dialog.h>

class CWidgetDialog : public wxDialog
{
public:
    CWidgetDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize,
                  long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX);
    ~CWidgetDialog() override;

    /// Puts `panel` (made with this dialog as parent) above the buttons, growing with the dialog,
    /// and lays the dialog out.
    void AddPanel(wxWindow* panel);
};
