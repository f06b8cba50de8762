#pragma once
// The window in which the user edits the script of a Lua sort.
#include <wx/dialog.h>

#include <string>

class wxTextCtrl;

/// "Edit script": one multi-line field labelled "Script", OK and Cancel.
class CLuaSortScriptDialog : public wxDialog
{
public:
    CLuaSortScriptDialog(wxWindow* parent, const std::wstring& script);

    std::wstring GetScript() const;
    wxTextCtrl* GetScriptField() const { return m_pScript; }

private:
    wxTextCtrl* m_pScript = nullptr;
};

/// Shows the dialog with `script`; on OK sets `script` to the field's text and returns true. Cancel,
/// or no user to ask (no-user-interaction mode), returns false and leaves `script` unchanged.
/// `parentWindow` is a wxWindow* or null. GUI thread only.
bool zEditLuaSortScript(void* parentWindow, std::wstring& script);

/// Makes zEditLuaSortScript the editor that zcSortLua::ConfigureSortMethod uses.
void zInstallLuaSortScriptEditor();
