/*
 * Lays out the remembered question as a column: icon and text, optional check box, line, buttons.
 * The icon, text and button row come from helpers shared with the plain message box, and the
 * caller reads the check box once the dialog has ended.
 */
#include "Shared/messages/dontshowagain_ui.h"

#include "Shared/messages/messagebox_ui.h"

#include "quendle/loc/locengine.h"

#include <wx/artprov.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

CMessageBoxDontShowAgain::CMessageBoxDontShowAgain(const wxString& message, const wxString& caption, long style,
                                                   wxWindow* parent, bool withCheckBox)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // This box always shows an icon: information when the style names none.
    const long icons = wxICON_ERROR | wxICON_WARNING | wxICON_QUESTION | wxICON_INFORMATION;
    // The icon helper may return null, and the text then stands alone in the row.
    if (wxWindow* icon = zCreateMessageBoxIcon(this, (style & icons) ? style : (style | wxICON_INFORMATION)))
        row->Add(icon, 0, wxLEFT | wxRIGHT, 5);
    wxStaticText* text = zCreateMessageText(this, message, 450);
    row->Add(text, 1, wxEXPAND | wxALL, 5);
    column->Add(row, 0, wxALL, 16);
    if (withCheckBox)
    {
        // Without this branch the pointer stays null, which IsDontShowAgainChecked reports as
        // unchecked.
        m_pCheckBox = new wxCheckBox(this, ID_DONT_SHOW_AGAIN, g_LocEngine.FindTranslation("&Don't show this again"));
        column->Add(m_pCheckBox, 0, wxALL, 4);
    }
    column->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxSize(500, -1)), 0, wxEXPAND | wxALL, 3);
    // The list sets the order of the buttons; the style decides which of them appear.
    column->Add(zAddMessageBoxButtons(this, style, {wxOK, wxYES, wxCANCEL, wxNO}), 0, wxALIGN_CENTER_HORIZONTAL);
    // Fitting comes after all children are added, and centring after fitting, because each depends
    // on the size reached before it.
    SetSizerAndFit(column);
    Centre(wxBOTH);
}

bool CMessageBoxDontShowAgain::IsDontShowAgainChecked() const
{
    return m_pCheckBox && m_pCheckBox->GetValue();
}
