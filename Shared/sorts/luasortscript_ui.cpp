#include "Shared/sorts/luasortscript_ui.h"

#include "Shared/sorts/luasort.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

CLuaSortScriptDialog::CLuaSortScriptDialog(wxWindow* parent, const std::wstring& script)
    : wxDialog(parent, wxID_ANY, "Edit script", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, "Script"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    m_pScript = new wxTextCtrl(this, wxID_ANY, wxString(script), wxDefaultPosition, FromDIP(wxSize(520, 300)),
                               wxTE_MULTILINE | wxTE_DONTWRAP | wxHSCROLL);
    m_pScript->SetFont(wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE)));
    column->Add(m_pScript, 1, wxEXPAND | wxALL, 10);
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(column);
    CentreOnParent();
    m_pScript->SetFocus();
}

std::wstring CLuaSortScriptDialog::GetScript() const
{
    return m_pScript->GetValue().ToStdWstring();
}

bool zEditLuaSortScript(void* parentWindow, std::wstring& script)
{
    if (zApp()->GetNoUserInteraction()) {
        moLog("Lua sort script not edited: no user interaction");
        return false;
    }
    CLuaSortScriptDialog dialog(static_cast<wxWindow*>(parentWindow), script);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    script = dialog.GetScript();
    return true;
}

void zInstallLuaSortScriptEditor()
{
    zSetLuaSortScriptEditor(zEditLuaSortScript);
}
