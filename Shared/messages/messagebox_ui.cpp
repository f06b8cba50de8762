#include "Shared/messages/messagebox_ui.h"

#include "Shared/messages/messagebox.h"

#include "quendle/loc/locengine.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace
{
wxArtID IconFor(long style)
{
    switch (style & (wxICON_WARNING | wxICON_ERROR | wxICON_QUESTION | wxICON_INFORMATION))
    {
    case 0:
        return wxArtID();
    case wxICON_WARNING:
        return wxART_WARNING;
    case wxICON_QUESTION:
        return wxART_QUESTION;
    case wxICON_INFORMATION:
        return wxART_INFORMATION;
    default:
        return wxART_ERROR;
    }
}

class zcMessageBoxWindows : public zcMessageBoxPresenter
{
public:
    int Show(const wxString& message, const wxString& caption, long style, wxWindow* parent) override
    {
        zcMessageBox box(message, caption, style, parent);
        box.ShowModal();
        return wxOK;
    }

    bool PostToGUIThread(std::function<void()> call) override
    {
        wxAppConsole* app = wxAppConsole::GetInstance();
        if (!app)
            return false;
        app->CallAfter(std::move(call));
        return true;
    }
};
} // namespace

zcMessageBox::zcMessageBox(const wxString& message, const wxString& caption, long style,
                           wxWindow* parent)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const wxArtID icon = IconFor(style);
    if (!icon.empty())
        row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(icon, wxART_MESSAGE_BOX)),
                 0, wxLEFT | wxRIGHT, 5);
    auto* text = new wxStaticText(this, wxID_ANY, message);
    text->Wrap(600);
    row->Add(text, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 15);
    column->Add(row, 0, wxTOP | wxBOTTOM | wxEXPAND, 10);
    column->Add(new wxStaticLine(this, wxID_ANY), 0, wxALL | wxEXPAND, 5);
    column->Add(new wxButton(this, wxID_OK, g_LocEngine.FindTranslation("DIALOG_OK")), 0, wxALIGN_RIGHT);
    SetSizerAndFit(column);
    Centre(wxBOTH);
}

void zInstallMessageBoxWindows()
{
    static zcMessageBoxWindows windows;
    zSetMessageBoxPresenter(&windows);
}
