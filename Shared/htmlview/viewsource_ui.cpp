#include "Shared/htmlview/viewsource_ui.h"

#include "quendle/loc/locengine.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

wxWindow* zShowPageSource(wxWindow* parent, const wxString& source, std::function<void(const std::string&)> apply)
{
    auto* dialog = new wxDialog(parent, wxID_ANY, "Source", wxDefaultPosition, wxSize(640, 640),
                                wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxTextCtrl(dialog, wxID_ANY, source, wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_DONTWRAP | wxHSCROLL);
    column->Add(text, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(dialog, wxID_OK, g_LocEngine.FindTranslation("DIALOG_OK"));
    auto* cancel = new wxButton(dialog, wxID_CANCEL, g_LocEngine.FindTranslation("DIALOG_CANCEL"));
    buttons->Add(ok, 1);
    buttons->Add(cancel, 1);
    column->Add(buttons, 0, wxALIGN_RIGHT);
    dialog->SetSizer(column);
    dialog->CentreOnParent(wxBOTH);
    ok->Bind(wxEVT_BUTTON, [dialog, text, apply](wxCommandEvent&) {
        if (apply)
            apply(text->GetValue().utf8_string());
        dialog->Destroy();
    });
    cancel->Bind(wxEVT_BUTTON, [dialog](wxCommandEvent&) { dialog->Destroy(); });
    dialog->Bind(wxEVT_CLOSE_WINDOW, [dialog](wxCloseEvent&) { dialog->Destroy(); });
    dialog->Show();
    return dialog;
}
