/*
 * Shows the folders, automatic backup, language and participation settings and carries out the
 * user's changes to them. Folder and backup changes go into g_OptionsCopy as they are made and
 * wait for OK, while the language and participation handlers act on the running program at once.
 * m_bUpdating marks changes made by the code itself, which the text handlers then ignore. The
 * owning dialog asks this page whether the interval is valid and opens the localisation editor for
 * it.
 */
#include "editor/settings/optionsgeneral_ui.h"

#include "Shared/controls/textctrl_ui.h"
#include "Shared/localisation/catalogs.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/settings/optionsdialog_ui.h"
#include "editor/settings/optionsedit.h"
#include "quendle/base/log.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace
{
const wchar_t* const kParticipateNote =
    L"If enabled, a small amount of anonymous application usage data may be automatically sent to our "
    L"servers, such as performance data. This information will greatly assist us in improving this product.";

/// Sets a flag for the lifetime of the object.
struct CUpdating
{
    // Guards on the same flag must not be nested: the destructor writes false instead of restoring
    // the former value, so an inner guard would end the outer one early.
    explicit CUpdating(bool& flag) : m_bFlag(flag) { m_bFlag = true; }
    ~CUpdating() { m_bFlag = false; }
    // A reference, so the flag must outlive the guard.
    bool& m_bFlag;
};
} // namespace

// Reads its starting values from g_OptionsCopy, so zBeginOptionsEdit must have run. The dialog
// pointer is kept for the Edit and New buttons and is not owned.
COptionsGeneral::COptionsGeneral(wxWindow* parent, CDlgOptions* dialog)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), m_pDialog(dialog)
{
    moLog("COptionsGeneral::Init");
    // Held until the constructor returns, so a text event sent while the controls are being filled
    // cannot write to the copy.
    CUpdating updating(m_bUpdating);
    auto* column = new wxBoxSizer(wxVERTICAL);

    // Builds a label with a field and a browse button below it, and returns the field for the
    // caller to keep. The two ids connect the controls to the handlers bound at the end.
    auto folderRow = [&](const char* label, int fieldId, int browseId, const std::wstring& value) {
        column->Add(new wxStaticText(this, wxID_ANY, zTranslate(label)), 0, wxLEFT | wxRIGHT | wxTOP, 5);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* field = new CTextCtrl(this, fieldId, false, value);
        row->Add(field, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        row->Add(new wxButton(this, browseId, zTranslate("OPTIONS_FOLDER_BROWSE")), 0, wxALIGN_CENTER_VERTICAL);
        column->Add(row, 0, wxEXPAND | wxALL, 5);
        return field;
    };
    m_pProjectFolder = folderRow("OPTIONS_PROJECT_FOLDER", ID_PROJECT_FOLDER, ID_BROWSE_PROJECT,
                                 g_OptionsCopy.m_sProjectFolder);
    m_pBackupFolder = folderRow("OPTIONS_BACKUPS_FOLDER", ID_BACKUP_FOLDER, ID_BROWSE_BACKUPS,
                                g_OptionsCopy.m_sBackupFolder);

    column->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);
    auto* backups = new wxStaticBoxSizer(wxVERTICAL, this, zTranslate("OPTIONS_AUTOBACKUP"));
    m_pAutoBackup = new wxCheckBox(backups->GetStaticBox(), ID_AUTOBACKUP, zTranslate("OPTIONS_DO_AUTOBACKUP"));
    m_pAutoBackup->SetValue(g_OptionsCopy.m_bDoAutomaticBackups);
    backups->Add(m_pAutoBackup, 0, wxALL, 5);
    auto* intervalRow = new wxBoxSizer(wxHORIZONTAL);
    intervalRow->Add(new wxStaticText(backups->GetStaticBox(), wxID_ANY, zTranslate("OPTIONS_AUTOBACKUP_INTERVAL")), 0,
                     wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    // The copy holds seconds while the field shows minutes: 1800 seconds are 30 minutes.
    m_pInterval = new wxTextCtrl(backups->GetStaticBox(), ID_INTERVAL,
                                 zBackupIntervalText(g_OptionsCopy.m_nAutomaticBackupInterval));
    intervalRow->Add(m_pInterval, 0, wxALIGN_CENTER_VERTICAL);
    backups->Add(intervalRow, 0, wxALL, 5);
    column->Add(backups, 0, wxEXPAND | wxALL, 5);

    column->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);
    auto* language = new wxStaticBoxSizer(wxVERTICAL, this, zTranslate("OPTIONS_LANGUAGE"));
    auto* languageRow = new wxBoxSizer(wxHORIZONTAL);
    // Must precede zBuildCatalogueChoice, which reads the catalogue lists refreshed here.
    zLocalisationRefreshCatalogsList();
    m_Catalogues = zBuildCatalogueChoice(g_aCatalogs, g_setUserCatalogs, g_sCatalogFile);
    m_pLanguage = new wxChoice(language->GetStaticBox(), ID_LANGUAGE);
    // The client data is the row number put into a pointer, not an address, so nothing may
    // dereference or delete it.
    for (size_t i = 0; i < m_Catalogues.asItems.size(); ++i)
        m_pLanguage->Append(m_Catalogues.asItems[i], reinterpret_cast<void*>(i));
    m_pLanguage->SetSelection(m_Catalogues.nSelected);
    languageRow->Add(m_pLanguage, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    languageRow->Add(new wxButton(language->GetStaticBox(), ID_LANGUAGE_EDIT, zTranslate("OPTIONS_LANGUAGE_EDIT")), 0,
                     wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    languageRow->Add(new wxButton(language->GetStaticBox(), ID_LANGUAGE_NEW, zTranslate("OPTIONS_LANGUAGE_NEW")), 0,
                     wxALIGN_CENTER_VERTICAL);
    language->Add(languageRow, 0, wxEXPAND | wxALL, 5);
    column->Add(language, 0, wxEXPAND | wxALL, 5);

    column->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);
    auto* program = new wxStaticBoxSizer(wxVERTICAL, this, wxT("Improvement Program"));
    m_pParticipate = new wxCheckBox(program->GetStaticBox(), ID_PARTICIPATE, wxT("Participate"));
    // May be null, in which case the box is shown unchecked.
    zcImprovementProgram* usage = zGetImprovementProgram();
    m_pParticipate->SetValue(usage && usage->GetParticipate());
    program->Add(m_pParticipate, 0, wxALL, 5);
    auto* note = new wxTextCtrl(program->GetStaticBox(), wxID_ANY, kParticipateNote, wxDefaultPosition,
                                wxSize(-1, 50), wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
    program->Add(note, 1, wxEXPAND | wxALL, 5);
    column->Add(program, 1, wxEXPAND | wxALL, 5);
    SetSizer(column);

    // Command events travel up from a control to its parents, so binding on the panel also catches
    // controls inside the static boxes; the id tells them apart.
    Bind(wxEVT_TEXT, &COptionsGeneral::OnProjectFolderText, this, ID_PROJECT_FOLDER);
    Bind(wxEVT_TEXT, &COptionsGeneral::OnBackupFolderText, this, ID_BACKUP_FOLDER);
    Bind(wxEVT_BUTTON, &COptionsGeneral::OnBrowseProjectFolder, this, ID_BROWSE_PROJECT);
    Bind(wxEVT_BUTTON, &COptionsGeneral::OnBrowseBackupFolder, this, ID_BROWSE_BACKUPS);
    Bind(wxEVT_CHECKBOX, &COptionsGeneral::OnAutoBackup, this, ID_AUTOBACKUP);
    Bind(wxEVT_TEXT, &COptionsGeneral::OnAutoBackupInterval, this, ID_INTERVAL);
    Bind(wxEVT_CHOICE, &COptionsGeneral::OnLanguage, this, ID_LANGUAGE);
    Bind(wxEVT_BUTTON, &COptionsGeneral::OnLanguageEdit, this, ID_LANGUAGE_EDIT);
    Bind(wxEVT_BUTTON, &COptionsGeneral::OnLanguageNew, this, ID_LANGUAGE_NEW);
    Bind(wxEVT_CHECKBOX, &COptionsGeneral::OnParticipate, this, ID_PARTICIPATE);
}

// Reads the field, not the copy, because the copy keeps the last valid interval while the field
// holds a bad one. The parsed seconds are thrown away.
bool COptionsGeneral::IntervalIsValid() const
{
    uint32_t seconds = 0;
    return zParseBackupIntervalMinutes(m_pInterval->GetValue().ToStdWstring(), seconds);
}

void COptionsGeneral::OnProjectFolderText(wxCommandEvent&)
{
    // BrowseFolder stores the folder itself and sets the field under the guard, so the change
    // needs no second write here.
    if (!m_bUpdating)
        g_OptionsCopy.m_sProjectFolder = m_pProjectFolder->GetValue().ToStdWstring();
}

void COptionsGeneral::OnBackupFolderText(wxCommandEvent&)
{
    if (!m_bUpdating)
        g_OptionsCopy.m_sBackupFolder = m_pBackupFolder->GetValue().ToStdWstring();
}

// `folder` must be the g_OptionsCopy member that belongs to `field`, since both are set to the
// chosen path.
void COptionsGeneral::BrowseFolder(CTextCtrl* field, std::wstring& folder)
{
    // A folder that does not exist (yet) starts the chooser at its nearest existing parent.
    wxString start = folder;
    // With only "/home/u" existing, "/home/u/a/b" becomes "/home/u/a" and then "/home/u". The
    // comparison with the parent ends the loop at a root that is its own parent; a relative name
    // ends up empty.
    while (!start.empty() && !wxDirExists(start) && wxFileName(start).GetPath() != start)
        start = wxFileName(start).GetPath();
    wxDirDialog chooser(wxGetTopLevelParent(this), zTranslate("DLG_CHOOSE_A_FOLDER"), start);
    // Cancelling leaves both the field and the copy as they were.
    if (chooser.ShowModal() != wxID_OK)
        return;
    const std::wstring chosen = chooser.GetPath().ToStdWstring();
    if (chosen.empty())
        return;
    // Stored directly because the guard below keeps the text handler from doing it.
    folder = chosen;
    CUpdating updating(m_bUpdating);
    field->SetValue(chosen);
}

void COptionsGeneral::OnBrowseProjectFolder(wxCommandEvent&)
{
    BrowseFolder(m_pProjectFolder, g_OptionsCopy.m_sProjectFolder);
}

void COptionsGeneral::OnBrowseBackupFolder(wxCommandEvent&)
{
    BrowseFolder(m_pBackupFolder, g_OptionsCopy.m_sBackupFolder);
}

void COptionsGeneral::OnAutoBackup(wxCommandEvent&)
{
    // The interval field stays enabled when backups are switched off, and OK still checks it.
    g_OptionsCopy.m_bDoAutomaticBackups = m_pAutoBackup->GetValue();
}

void COptionsGeneral::OnAutoBackupInterval(wxCommandEvent&)
{
    if (m_bUpdating)
        return;
    uint32_t seconds = 0;
    // Only a valid interval reaches the copy. If "30" is replaced by "0", the copy stays at 1800
    // seconds, the field is marked, and the dialog's Validate refuses OK until it is corrected.
    if (zParseBackupIntervalMinutes(m_pInterval->GetValue().ToStdWstring(), seconds))
        g_OptionsCopy.m_nAutomaticBackupInterval = seconds;
    ShowIntervalState();
}

void COptionsGeneral::ShowIntervalState()
{
    if (IntervalIsValid()) {
        // wxNullColour brings back the control's default background.
        m_pInterval->SetBackgroundColour(wxNullColour);
        m_pInterval->UnsetToolTip();
    } else {
        m_pInterval->SetBackgroundColour(wxColour(255, 200, 200));
        m_pInterval->SetToolTip(zTranslate("OPTIONS_AUTOBACKUP_INTERVAL_INVALID"));
    }
    // Setting a background colour does not by itself repaint the control on every platform.
    m_pInterval->Refresh();
}

void COptionsGeneral::OnLanguage(wxCommandEvent&)
{
    moLog("COptionsGeneral::OnLanguage");
    const std::wstring catalogue = zCatalogueOfChoice(m_Catalogues, m_pLanguage->GetSelection());
    // Choosing the current language again must stop here: zRestartMessageDue answers true only
    // once in a run, and asking it now would use up the message without a change.
    if (zSameCatalogue(catalogue, g_sCatalogFile))
        return;
    if (zRestartMessageDue())
        zMessageBox(zTranslate("OPTIONS_CHANGE_MUST_RESTART"), wxString(), wxOK | wxCENTRE | wxICON_INFORMATION,
                    wxGetTopLevelParent(this));
    // Created after the message box, so the wait cursor covers only the loading of the catalogues;
    // it ends when the handler returns.
    wxBusyCursor busy;
    // The language is not part of g_OptionsCopy, so Cancel does not bring the old one back.
    zSwitchInterfaceLanguage(catalogue, this);
}

void COptionsGeneral::OnLanguageEdit(wxCommandEvent&)
{
    // The dialog closes during this call, so nothing on the page should be used after it.
    m_pDialog->OpenLocalisationEditor(false);
}

void COptionsGeneral::OnLanguageNew(wxCommandEvent&)
{
    m_pDialog->OpenLocalisationEditor(true);
}

void COptionsGeneral::OnParticipate(wxCommandEvent&)
{
    // Takes effect at once, without waiting for OK; with no programme object the click changes
    // nothing but the box.
    if (zcImprovementProgram* usage = zGetImprovementProgram())
        usage->SetParticipate(m_pParticipate->GetValue());
}
