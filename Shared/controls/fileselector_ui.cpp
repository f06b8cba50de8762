/*
 * Builds a row of label, field and button, and lets the field's text be the one place where the
 * chosen paths live. Typing, SetFileName and a confirmed file dialog all change that text, and the
 * field's text event then leads to OnFileChange, which triggers one of the two global events. The
 * paths are read back from the field on request, through the string rules of the control without a
 * window. The source selector reuses all of this and puts a language choice in front of the row.
 */
#include "Shared/controls/fileselector_ui.h"

#include <wx/button.h>
#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Shared/controls/fileselector.h"
#include "Shared/language/langselector_ui.h"
#include "platform/configstore.h"
#include "quendle/base/assert.h"
#include "quendle/loc/locengine.h"

zcEvent Evt_FileSelector_Changed(L"Evt_FileSelector_Changed", true);
zcEvent Evt_FileSelector_Emptied(L"Evt_FileSelector_Emptied", true);

CZDFileSelector::CZDFileSelector(wxWindow* parent, const wxString& wildcard, const wxString& settingsName,
                                 wxWindowID id, long dialogStyle, const wxString& label, const wxString& initialPath)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL),
      m_nDialogStyle(dialogStyle),
      m_sWildcard(wildcard),
      m_sGroup(zFileSelectorSettingsGroup(settingsName.ToStdWstring()))
{
    m_pRow = new wxBoxSizer(wxHORIZONTAL);
    // Without a label m_pLabel stays null and the field is the first item of the row.
    if (!label.empty()) {
        m_pLabel = new wxStaticText(this, wxID_ANY, label);
        m_pRow->Add(m_pLabel, 0, wxEXPAND);
    }
    // The initial path is set before the handler is bound: no announcement for it.
    m_pField = new wxTextCtrl(this, kFieldId, initialPath);
    m_pRow->Add(m_pField, 1, wxEXPAND);
    m_pBrowse = new wxButton(this, kBrowseId, wxString(g_LocEngine.FindTranslation("BUTTON_BROWSE")));
    m_pRow->Add(m_pBrowse, 0, wxEXPAND);
    // The panel owns the sizer from here on; m_pRow is kept so that a derived class can still
    // insert items through Row().
    SetSizer(m_pRow);
    Bind(wxEVT_TEXT, &CZDFileSelector::OnFileChange, this, kFieldId);
    Bind(wxEVT_BUTTON, &CZDFileSelector::OnBrowse, this, kBrowseId);
}

CZDFileSelector::~CZDFileSelector() = default;

size_t CZDFileSelector::GetNumFiles() const
{
    return zFileSelectorNumFiles(m_pField->GetValue().ToStdWstring());
}

std::wstring CZDFileSelector::GetFileName(size_t index) const
{
    const std::optional<std::wstring> name = zFileSelectorFileName(m_pField->GetValue().ToStdWstring(), index);
    // ZASSERT yields true when its condition fails, so this branch handles the bad index and the
    // dereference below has a value.
    if (ZASSERT(name.has_value()))
        return {};
    return *name;
}

void CZDFileSelector::SetFileName(const wxString& path)
{
    m_pField->SetValue(path);
}

void CZDFileSelector::OnFileChange(wxCommandEvent&)
{
    if (!m_pField)
        return;
    if (m_pField->GetValue().empty())
        Evt_FileSelector_Emptied.Trigger(nullptr, this);
    else
        Evt_FileSelector_Changed.Trigger(nullptr, this);
}

void CZDFileSelector::OnBrowse(wxCommandEvent&)
{
    long filter = 0;
    wxString lastPath;
    // The config object is shared and its path is part of its state, so it is put back to the root
    // as soon as the two values are read, before the dialog runs.
    if (!m_sGroup.empty() && g_pConfig) {
        g_pConfig->SetPath(m_sGroup);
        filter = g_pConfig->ReadLong("LastExtension", 0);
        lastPath = g_pConfig->Read("LastPath", wxString());
        g_pConfig->SetPath("/");
    }
    // A file dialog may change the process's working directory. It is put back before the result
    // is looked at, so cancelling restores it as well.
    const wxString cwd = wxGetCwd();
    wxFileDialog dialog(this, wxString(g_LocEngine.FindTranslation("DLG_FILE_CHOOSE_A_FILE")), wxString(), wxString(),
                        m_sWildcard, m_nDialogStyle);
    dialog.SetFilterIndex(int(filter));
    if (!lastPath.empty())
        dialog.SetDirectory(lastPath);
    const bool confirmed = dialog.ShowModal() == wxID_OK;
    wxSetWorkingDirectory(cwd);
    // Cancelling leaves the field and the remembered settings as they were, and nothing is
    // announced.
    if (!confirmed)
        return;
    // A dialog that lets the user choose several files gives them all; the others give one.
    wxArrayString paths;
    if (m_nDialogStyle & wxFD_MULTIPLE)
        dialog.GetPaths(paths);
    else if (!dialog.GetPath().empty())
        paths.Add(dialog.GetPath());
    wxString joined;
    // The separator goes in front of each path but the first: "/a/x" and "/a/y" become
    // "/a/x;/a/y", the form that GetFileName takes apart.
    for (const wxString& p : paths)
        joined += (joined.empty() ? "" : ";") + p;
    // The folder is taken from the last path with its closing separator, so "/a/b/x.txt" stores
    // "/a/b/". With no path there is no folder to store, and the old one stays.
    if (!m_sGroup.empty() && g_pConfig && !paths.empty()) {
        g_pConfig->SetPath(m_sGroup);
        g_pConfig->Write("LastPath", wxFileName(paths.Last()).GetPath(wxPATH_GET_SEPARATOR));
        g_pConfig->Write("LastExtension", long(dialog.GetFilterIndex()));
        g_pConfig->SetPath("/");
    }
    // Comes last because it sets off the announcement: a handler then finds the settings written
    // and the config path back at the root.
    m_pField->SetValue(joined);
}

// The settings name is fixed, so all source selectors share one remembered folder and filter.
CZDSourceSelector::CZDSourceSelector(wxWindow* parent, const wxString& wildcard, wxWindowID id, long dialogStyle,
                                     const wxString& initialLanguage, const wxString& label,
                                     const wxString& initialPath)
    : CZDFileSelector(parent, wildcard, "SourceText", id, dialogStyle, label, initialPath)
{
    m_pLanguage = new CZDLangSelector(this, wxID_ANY, initialLanguage, false);
    // The base constructor has already filled the row, so the selector goes in at 0 and the 2
    // pixel gap at 1, ahead of the label or field.
    Row()->Insert(0, m_pLanguage, 0, wxEXPAND);
    Row()->InsertSpacer(1, 2);
    // The row changed after it was given to the panel, so the items are placed anew.
    Layout();
}

wxString CZDSourceSelector::GetLanguageCode() const
{
    return m_pLanguage->GetSelectedLanguageCode();
}
