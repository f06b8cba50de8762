#pragma once
// The options dialog's General page: project and backup folders, automatic backups and their
// interval in minutes, the interface language (with Edit and New for a catalogue) and taking part
// in the usage log.
#include "editor/settings/optionsmodel.h"

#include <wx/panel.h>

class CDlgOptions;
class CTextCtrl;
class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxTextCtrl;

/// The General page. Folders, backups and the interval go to g_OptionsCopy; the language and the
/// participation are stored at once.
class COptionsGeneral : public wxPanel
{
public:
    enum {
        ID_BROWSE_PROJECT = 6399,
        ID_BROWSE_BACKUPS = 6400,
        ID_PROJECT_FOLDER = 6401,
        ID_BACKUP_FOLDER = 6402,
        ID_AUTOBACKUP = 6403,
        ID_INTERVAL = 6404,
        ID_LANGUAGE = 6405,
        ID_LANGUAGE_EDIT = 6406,
        ID_LANGUAGE_NEW = 6407,
        ID_PARTICIPATE = 6408,
    };

    COptionsGeneral(wxWindow* parent, CDlgOptions* dialog);

    /// Whether the interval field holds whole minutes in range.
    bool IntervalIsValid() const;
    wxTextCtrl* GetIntervalField() const { return m_pInterval; }

private:
    void OnProjectFolderText(wxCommandEvent& event);
    void OnBackupFolderText(wxCommandEvent& event);
    void OnBrowseProjectFolder(wxCommandEvent& event);
    void OnBrowseBackupFolder(wxCommandEvent& event);
    void OnAutoBackup(wxCommandEvent& event);
    void OnAutoBackupInterval(wxCommandEvent& event);
    void OnLanguage(wxCommandEvent& event);
    void OnLanguageEdit(wxCommandEvent& event);
    void OnLanguageNew(wxCommandEvent& event);
    void OnParticipate(wxCommandEvent& event);
    /// The folder chooser; the chosen folder goes into the field and `folder`.
    void BrowseFolder(CTextCtrl* field, std::wstring& folder);
    /// Marks the interval field when its text is refused.
    void ShowIntervalState();

    CDlgOptions* m_pDialog;
    CTextCtrl* m_pProjectFolder = nullptr;
    CTextCtrl* m_pBackupFolder = nullptr;
    wxCheckBox* m_pAutoBackup = nullptr;
    wxTextCtrl* m_pInterval = nullptr;
    wxChoice* m_pLanguage = nullptr;
    wxCheckBox* m_pParticipate = nullptr;
    zsCatalogueChoice m_Catalogues;
    /// Set while the page writes its own fields, so that their change handlers leave the copy.
    bool m_bUpdating = false;
};
