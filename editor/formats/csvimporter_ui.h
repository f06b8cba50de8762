#pragma once
// The CSV import dialog (columns to fields, options, the six advanced settings, notes), the file
// dialogs of the CSV and workbook imports, and the windows the import run shows.
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "editor/formats/csvsettings.h"

class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxTextCtrl;
class wxWindow;
class zcDocument;
class CPropertiesPanel;

/// The dialog shown at the start of every CSV and workbook import. Its choices live in
/// m_Settings, m_sSeparator and m_sQualifier; OnOK writes the field list to the defaults file.
class CDlgImportCSV : public wxDialog
{
public:
    enum
    {
        ID_NOTES = 6499,
        ID_SEPARATOR = 6500,
        ID_QUALIFIER = 6501,
        ID_COLUMN_MODE = 6502,
        ID_APPLY_TO_ALL = 6503,
        ID_HEADER_ROW = 6504,
        ID_ALWAYS_CREATE = 6505,
        ID_ALWAYS_CREATE_CHILDREN = 6506,
        ID_SKIP_EMPTY = 6507,
        ID_MARK_INCOMPLETE = 6508,
        ID_LEAVE_MARKUP = 6509,
        ID_LIST_SOURCE = 6510,
        ID_FIELD_ADD = 6511,
        ID_FIELD_REMOVE = 6512,
        ID_LIST_FIELDS = 6513,
        ID_RAISE_TIMER = 6514,
        ID_CHILDREN_ON = 6515,
        ID_CHILDREN_INHERIT = 6516,
    };

    CDlgImportCSV(wxWindow* parent, zcDocument* doc);
    ~CDlgImportCSV() override;

    /// Writes the assigned field names to the defaults file (called after ShowModal gave OK).
    void OnOK();
    /// The text of assigned field `index` in the list: "?" outside the list.
    std::wstring GetFieldListStringHelper(int index) const;

    CSVImportSettings m_Settings;
    std::wstring m_sSeparator = L",";
    std::wstring m_sQualifier = L"\"";
    std::vector<std::wstring> m_asSourceFields;

    wxListCtrl* GetSourceList() const { return m_pListSourceFields; }
    wxListCtrl* GetFieldList() const { return m_pListFields; }
    const std::vector<wxWindow*>& GetSwitchedControls() const { return m_aSwitchedControls; }

private:
    void AssignField(int sourceIndex);
    void DoFieldRemove(long index);
    long SelectedField() const;
    void OnText(wxCommandEvent& event);
    void OnCheck(wxCommandEvent& event);
    void OnFieldsSrc(wxListEvent& event);
    void OnFieldAdd(wxCommandEvent& event);
    void OnFieldRem(wxCommandEvent& event);
    void OnFields(wxListEvent& event);
    void OnListFieldsRightClick(wxListEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);

    zcDocument* m_pDoc;
    wxListCtrl* m_pListSourceFields = nullptr;
    wxListCtrl* m_pListFields = nullptr;
    CPropertiesPanel* m_pProperties = nullptr;
    std::vector<wxWindow*> m_aSwitchedControls;
    bool m_bInitialising = true;
    wxTimer m_Timer;

    wxDECLARE_EVENT_TABLE();
};

/// File dialogs of File > Import: "Text files (*.txt)", "CSV files (*.csv)" and all files; the
/// workbook import's "Excel files (*.xls;*.xlsx)" and all files. False (path untouched) when
/// cancelled or when the program runs without user interaction.
bool SelectDataSource_CSV(std::wstring& path);
bool SelectDataSource_Excel(std::wstring& path);

/// Makes every new CSV or workbook import driver show the program's windows: the dialog, the
/// confirmation, errors, the summary (message boxes) and a progress dialog with Cancel. Without
/// user interaction the import asks nothing and does not run (the driver reports why).
void zInstallCSVImportWindows();
