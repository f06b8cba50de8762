#pragma once
// The document-properties dialog: a dictionary's metadata and its language sections' settings,
// and for a new dictionary also its type and structure template. It only collects values; its
// opener applies them after OK (zApplyDocumentProperties, or building the new document). The
// Advanced page edits a copy of the document's property set, which the opener applies on OK.
#include <wx/dialog.h>

#include <memory>

#include "editor/structure/docproperties.h"
#include "quendle/runtime/properties.h"

class CTextCtrl;
class wxButton;
class wxCheckListBox;
class wxNotebook;
class wxRadioBox;
class wxSizer;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;
class zcDictionary;
class zcDocument;

class CDlgDocumentProperties : public wxDialog
{
public:
    /// `dict` null: a new document. `readOnly`: every field shows its value but none can change.
    CDlgDocumentProperties(zcDictionary* dict, const wxString& title, wxWindow* parent, bool readOnly = false);
    ~CDlgDocumentProperties() override;

    /// The values as the fields show them.
    const zsDocumentProperties& GetValues() const { return m_Values; }
    /// The edited copy of the document's property set; null without an Advanced page.
    zcProperties* GetEditedProperties() const { return m_pProperties.get(); }

    void UpdateEnabledStates();

    // The controls, for the window checks.
    wxNotebook* GetNotebook() const { return m_pNotebook; }
    wxRadioBox* GetTypeChoice() const { return m_pType; }
    CTextCtrl* GetNameField() const { return m_pName; }
    CTextCtrl* GetLanguageNameField(int side) const { return m_aLang[side].pName; }
    wxCheckListBox* GetOptionsList(int side) const { return m_aLang[side].pOptions; }
    wxButton* GetLanguageButton(int side) const { return m_aLang[side].pSelect; }
    CTextCtrl* GetQuicklinksField(int side) const { return m_aLang[side].pQuicklinks; }
    wxButton* GetBrowseButton() const { return m_pBrowse; }
    wxTextCtrl* GetTemplateField() const { return m_pTemplate; }

private:
    struct LanguageControls
    {
        wxStaticBox* pBox = nullptr;
        wxStaticText* aLabels[3] = {};
        CTextCtrl* pName = nullptr;
        wxCheckListBox* pOptions = nullptr;
        CTextCtrl* pQuicklinks = nullptr;
        CTextCtrl* pSearch = nullptr;
        CTextCtrl* pClick = nullptr;
        wxButton* pSelect = nullptr;
    };

    wxWindow* BuildGeneralPage();
    wxSizer* BuildLanguageBox(wxWindow* parent, int side);
    zsLanguageProperties& Language(int side) { return side == 0 ? m_Values.primary : m_Values.target; }
    void OnText(wxCommandEvent& event);
    void OnType(wxCommandEvent& event);
    void OnOptions(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnSelectLanguage(wxCommandEvent& event);
    void OnAddLanguages(wxCommandEvent& event);

    zcDictionary* m_pDict;
    zcDocument* m_pDoc = nullptr;
    zsDocumentProperties m_Values;
    std::unique_ptr<zcProperties> m_pProperties;
    bool m_bMayChangeType = true;
    bool m_bReadOnly;
    bool m_bBuilding = false;
    int m_nAddLanguagesId = wxID_NONE;
    wxNotebook* m_pNotebook = nullptr;
    wxWindow* m_pGeneral = nullptr;
    CTextCtrl* m_pName = nullptr;
    wxRadioBox* m_pType = nullptr;
    wxTextCtrl* m_pTemplate = nullptr;
    wxButton* m_pBrowse = nullptr;
    LanguageControls m_aLang[2];

    wxDECLARE_EVENT_TABLE();
};
