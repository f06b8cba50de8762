#pragma once
// The sorting dialog: the document's sections with the sort method each uses, and its sort
// methods with their plug-ins (choose a section's method, switch auto-sorting off, re-sort;
// add, rename, delete, configure, load and save methods). Every change applies at once. The
// chooser CDlgSelectSortMethod lists the document's methods or the registered plug-ins.
#include <wx/dialog.h>
#include <wx/panel.h>

class wxButton;
class wxListCtrl;
class wxListEvent;
class zcDocument;

/// Lists the document's sort methods (mode 1) or the registered plug-ins (mode 2); after
/// ShowModal, GetChoice is the chosen row (-1 for none).
class CDlgSelectSortMethod : public wxDialog
{
public:
    static constexpr int kModeMethods = 1;
    static constexpr int kModePlugins = 2;

    /// A preselect below 0 selects row 0; a null help text takes the mode's default.
    CDlgSelectSortMethod(zcDocument* doc, wxWindow* parent, int mode, int preselect, const wchar_t* help);
    int GetChoice() const { return m_nChoice; }
    wxListCtrl* GetList() const { return m_pList; }

private:
    void OnSelected(wxListEvent& event);

    int m_nChoice = -1;
    wxListCtrl* m_pList = nullptr;

    wxDECLARE_EVENT_TABLE();
};

class CSortingConfig : public wxPanel
{
public:
    explicit CSortingConfig(wxWindow* parent);
    ~CSortingConfig() override;
    void Init(zcDocument* doc);

    void RefreshLanguageList();
    void UpdateLanguageButtons();

    wxListCtrl* GetMethodsList() const { return m_pMethods; }
    wxListCtrl* GetLanguagesList() const { return m_pLanguages; }
    wxButton* GetButton(int id) const;

    enum
    {
        ID_SELECT = 9202,
        ID_NOSORT,
        ID_RESORT,
        ID_ADD,
        ID_RENAME,
        ID_DELETE,
        ID_CONFIGURE,
        ID_LOAD,
        ID_SAVE,
    };

private:
    void AddMethodRow(int index);
    void UpdateMethodButtons();
    bool SelectedSection() const;
    bool SelectedMethodUsable() const;
    void OnSortMethodSelected(wxListEvent& event);
    void OnLanguageSelected(wxListEvent& event);
    void OnChange(wxCommandEvent& event);
    void OnNoSort(wxCommandEvent& event);
    void OnResort(wxCommandEvent& event);
    void OnAddSortMethod(wxCommandEvent& event);
    void OnRenSortMethod(wxCommandEvent& event);
    void OnDelSortMethod(wxCommandEvent& event);
    void OnConfigureSortMethod(wxCommandEvent& event);
    void OnLoadSortMethod(wxCommandEvent& event);
    void OnSaveSortMethod(wxCommandEvent& event);

    zcDocument* m_pDoc = nullptr;
    wxListCtrl* m_pMethods = nullptr;
    wxListCtrl* m_pLanguages = nullptr;
    int m_nSelectedMethod = -1;
    int m_nSelectedLanguage = -1;

    wxDECLARE_EVENT_TABLE();
};

class CDlgConfigureSorting : public wxDialog
{
public:
    CDlgConfigureSorting(wxWindow* parent, zcDocument* doc, const wxSize& size);
    ~CDlgConfigureSorting() override;
    CSortingConfig* GetPanel() const { return m_pPanel; }

private:
    CSortingConfig* m_pPanel;
};
