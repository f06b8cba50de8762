#pragma once
// The folder chooser with a file type and a sub-folder switch.
#include <wx/dialog.h>

#include <string>
#include <vector>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;

/// Chooses an existing folder, one of the caller's file types and whether sub-folders count.
/// OK is enabled exactly while the folder field names an existing folder.
class CDlgSelectDirectory : public wxDialog
{
public:
    CDlgSelectDirectory(wxWindow* parent, const std::vector<std::wstring>& fileTypes, const wxString& folder);
    ~CDlgSelectDirectory() override;
    enum { ID_BROWSE = 19099, ID_PATH = 19100 };

    wxString GetPath() const;
    /// The chosen entry of the file-type list (the caller takes the pattern out of it).
    wxString GetFileTypeString() const;
    bool IsRecursive() const;

    wxButton* m_pOK = nullptr;
    wxTextCtrl* m_pPathCtrl = nullptr;
    wxChoice* m_pFileTypeChoice = nullptr;
    wxCheckBox* m_pRecursiveCheck = nullptr;

private:
    void OnDirectoryChange(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
};

