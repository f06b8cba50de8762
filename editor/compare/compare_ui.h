#pragma once
// The compare window: the current dictionary beside another one opened from its file, one row per
// pair or single entry, coloured by class and filtered by the show boxes, with the counts in the
// title; the settings page (colour samples, the boxes, the "/CompareMerge" properties, the choice
// of the compared sections), the action page over the preview and the structure-definition page.
//
// - Modeless, at most one (the frame holds it); it opens and compares the other file while it is
//   built, asking for a logon and showing a progress with Cancel through the engine's host.
// - The list is virtual: its rows are the window-free zcCompareList over the engine's rows.
// - Destroy releases the result and the other document at once, before the window itself goes
//   on the next idle pass, so a closing current document is never pointed into afterwards.
// - The preview under the list is rebuilt on the next idle pass after anything marked it dirty
//   (zCompareBuildPreviewPage); the two report buttons write the whole result or the rows listed
//   (zCompareWriteReport) under a progress with Cancel.
// - Add, Replace, Merge, Delete and Tag work on the selected (Tag: the listed) rows through the
//   window-free zcMergeActions and the section window of the compared section; the batch-merge
//   and merge-restrictions pages steer the batch and Merge.
// - The structure-definition page's three buttons (told apart by control name): the report in the
//   popup, the structure merge (checks, then a question with No the default, then a summary) and
//   the user merge (checks, then a question listing the accounts), all window-free in zcMergeDTD.
// GUI thread only; exists only in the editor.
#include <wx/dialog.h>
#include <wx/listbase.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Shared/controls/controlmap_ui.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "editor/compare/compareengine.h"
#include "editor/compare/comparelist.h"
#include "editor/compare/comparesettings.h"
#include "editor/compare/mergeactions.h"
#include "editor/compare/mergedtd.h"

class CHtmlProvider;
class CCompareListCtrl;
class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxIdleEvent;
class wxListEvent;
class wxNotebook;
class wxPanel;
class zcProgressDialog;
class CBatchMerge;
class CRestrict;
class CSectionWindow;

class CDlgCompare : public wxDialog, private zcCompareHost, private zcMergeHost
{
public:
    /// Control ids (the action, settings and section-choice controls).
    enum
    {
        ID_NOTEBOOK = 6209,
        ID_LIST = 6210,
        ID_DELETE = 6211,
        ID_TAG = 6212,
        ID_ADD = 6213,
        ID_MERGE = 6214,
        ID_REPLACE = 6215,
        ID_REPORT_FULL = 6217,
        ID_REPORT_SHOWN = 6218,
        ID_SHOW_ONLYINCURRENT = 6219,
        ID_SHOW_ONLYINOTHER = 6220,
        ID_SHOW_DIFFERENT = 6221,
        ID_SHOW_DIFFERENTNEWER = 6222,
        ID_SHOW_SAME = 6223,
        ID_SAMEID = 6224,
        ID_ATTRTYPESSTRICT = 6225,
        ID_AUTOSELECT = 6226,
        ID_DIFFCOUNTS = 6227,
        ID_LANG_CURRENT = 6228,
        ID_LANG_OTHER = 6229,
        ID_APPLY = 6230,
        ID_SELECTALL = 6231,
    };

    /// Opens `otherPath` (an empty path gives an empty result) and compares section 0 of both
    /// documents; `current` is not owned. Not shown.
    CDlgCompare(const std::wstring& otherPath, wxWindow* parent, zcDocument* current, const wxSize& size,
                bool outputText);
    ~CDlgCompare() override;
    bool Destroy() override;

    const zcCompareEngine& GetEngine() const { return m_Engine; }
    const zcCompareList& GetList() const { return m_List; }
    const zcCompareSettings& GetSettings() const { return m_Settings; }
    CBatchMerge* GetBatchPage() const { return m_pBatch; }
    CRestrict* GetRestrictPage() const { return m_pRestrict; }
    wxListCtrl* GetListCtrl() const;
    CPropertiesPanel* GetPropertiesPanel() const { return m_pProperties; }
    wxNotebook* GetNotebook() const { return m_pNotebook; }
    CHtmlProvider* GetPreview() const { return m_pHTML; }

    /// Rebuilds the list from the engine's rows (the show boxes decide which are listed). The
    /// preview is built again when `rowsChanged` or the selected rows changed. `rowsChanged`
    /// false only after a show box: every row change reaches the list through RowsChanged
    /// (live updates, row actions, the preview's recompare) or a rebuild with `rowsChanged`.
    void UpdateList(bool rowsChanged = true);
    void UpdateTitle();
    void UpdateButtonStates();
    void UpdateLanguageControls();

    /// The list's texts and colours by index (the virtual list asks).
    wxString ItemText(long index, long column) const;
    const wxItemAttr* ItemAttr(long index) const;

private:
    void LoadAndDoCompare();
    void CompareDatabases();
    void CompareAgain();
    void FillSectionList(wxListCtrl* list, zcDocument* doc);
    void Release();

    void OnListSelect(wxListEvent& event);
    void OnListDeselect(wxListEvent& event);
    void SyncSelectionFromList(long index);
    void ApplySelectionToList();
    void JumpToEntry(const zsCompareItem* row);
    void SelectAll();
    void OnShowBox(wxCommandEvent& event);
    void OnSettingBox(wxCommandEvent& event);
    void OnListLang(wxListEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnCompareMergeDTDCommand(wxCommandEvent& event);
    void MergeStructure();
    void MergeAccounts();
    void OnAdd();
    void OnReplace();
    void OnMerge();
    void OnDelete();
    void OnTag();
    void DoBatchMerge(const zsBatchOptions& options);
    /// Add with several rows selected: one batch, one refresh, one report.
    void AddSelectedRows(const std::vector<zsCompareItem*>& rows);
    /// Runs `run` under the batch's progress with Cancel; the progress is closed when it returns.
    zsBatchSummary WithBatchProgress(const std::function<zsBatchSummary(const std::function<bool(int)>& progress)>& run);
    void OnCustomScript();
    /// The merge options from the settings and the restrictions page.
    void PrepareMerge();
    /// A row an action changed: its list item shown again, buttons, title and preview follow.
    void AfterRowAction(zsCompareItem* row);
    /// The section window of `section` of the current document (the compared one for -1).
    CSectionWindow* GetSectionWindow(int section = -1) const;
    void OnIdle(wxIdleEvent& event);
    void UpdatePreview();
    void SaveHTMLReport(const std::wstring& defaultName, bool full);
    void OnClose(wxCloseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnRowUpdate(zsCompareItem* row, zsCompareItem* removed);
    static bool PreviewLinkCallback(void* owner, const wchar_t* url);

    // The engine's host: the progress of the walk, the logon, the script file.
    bool OnCompareProgress(int percent) override;
    std::wstring ChooseCompareScript() override;
    bool UserInteractionAllowed() override;
    std::wstring LastUserName() override;
    bool AskLogon(std::wstring& user, std::wstring& password, int attempt) override;

    // The merge actions' host: the section window of the changed entry.
    void EntryInserted(zcEntry* entry, bool select) override;
    void BatchEnded(zcEntry* lastInserted) override;
    void EntryContentChanged(zcEntry* entry) override;
    void ShowMessage(const std::wstring& text, bool error) override;

    std::wstring m_sOtherPath;
    bool m_bCompareOutputText;
    zcCompareEngine m_Engine;
    zcCompareSettings m_Settings;
    zcCompareList m_List;
    zcMergeActions m_Actions{m_Engine, *this};
    zcMergeDTD m_MergeDTD;
    CBatchMerge* m_pBatch = nullptr;
    CRestrict* m_pRestrict = nullptr;
    bool m_bReleased = false;
    bool m_bSyncing = false;
    bool m_bBulkSelect = false;
    bool m_bPreviewDirty = false;
    /// The labels carry difference marks as of the last list rebuild.
    bool m_bListDiffCounts = true;
    int m_nLangChosen = 0;
    int m_nLangOtherChosen = 0;
    zcProgressDialog* m_pProgress = nullptr;

    CCompareListCtrl* m_pList = nullptr;
    CHtmlProvider* m_pHTML = nullptr;
    wxNotebook* m_pNotebook = nullptr;
    wxPanel* m_pPanelAction = nullptr;
    wxPanel* m_pPanelSettings = nullptr;
    std::map<int, wxButton*> m_mapButtons;
    std::map<int, wxCheckBox*> m_mapChecks;
    CPropertiesPanel* m_pProperties = nullptr;
    std::shared_ptr<zPropertyEditedFunction> m_pPropertyListener;
    wxListCtrl* m_pListLang = nullptr;
    wxListCtrl* m_pListLangOther = nullptr;
    wxButton* m_pButtonApply = nullptr;
    std::vector<wxWindow*> m_apLangControls;
    zcUIControlMap m_ControlMap;
    std::map<std::wstring, std::wstring> m_mapTooltips;
    std::unique_ptr<wxItemAttr> m_aAttr[5];
};
