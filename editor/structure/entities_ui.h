#pragma once
// The structure dialog's Entities tab: the document's entities in a list, the selected one's name
// and value edited in place, Add, Remove, and the entity file's Load and Save. Every change goes
// into the document at once through editor/structure/entities.h. The reader shows the same tab
// and changes nothing.
#include <wx/panel.h>

#include "Shared/controls/controlmap_ui.h"

class wxListCtrl;
class wxListEvent;
class wxTextCtrl;
class wxStaticText;
class zcDocument;
class zcDTD;

class CEntities : public wxPanel
{
public:
    enum
    {
        ID_LIST = 7141,
        ID_NAME = 7142,
        ID_VALUE = 7143,
        ID_ADD = 7144,
        ID_REMOVE = 7145,
        ID_LOAD = 7146,
        ID_SAVE = 7147,
    };

    /// A page of the notebook `parent`.
    explicit CEntities(wxWindow* parent);
    /// Takes the document the dialog edits, builds the controls and fills the list.
    void Init(zcDocument* doc);

    wxListCtrl* GetList() const { return m_pList; }
    wxTextCtrl* GetNameField() const { return m_pName; }
    wxTextCtrl* GetValueField() const { return m_pValue; }
    /// Says why the name typed was refused; hidden while the name field holds the entity's name.
    wxStaticText* GetNameProblem() const { return m_pNameProblem; }
    const zcUIControlMap& GetControls() const { return m_Controls; }

private:
    void InsertEntityRow(int index);
    void RefillRows();
    void EntityEdited();
    void UpdateEntityControls();
    bool MayChange();
    void ShowNameProblem(const wxString& text);

    void OnListEntities(wxListEvent& event);
    void OnTextEntity(wxCommandEvent& event);
    void OnTextValue(wxCommandEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnRem(wxCommandEvent& event);
    void OnLoad(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);

    zcDocument* m_pDoc = nullptr;
    zcDTD* m_pDTD = nullptr;
    int m_nEntity = -1;
    bool m_bUpdating = false;
    bool m_bMayEdit = false;
    wxListCtrl* m_pList = nullptr;
    wxTextCtrl* m_pName = nullptr;
    wxTextCtrl* m_pValue = nullptr;
    wxStaticText* m_pNameProblem = nullptr;
    zcUIControlMap m_Controls;

    wxDECLARE_EVENT_TABLE();
};
