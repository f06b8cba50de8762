#pragma once
// The ruler tool: a modeless dialog over the open document. The Ruler tab shows the comparison
// page (rulerpage.h) with links that choose the section, the ruler and the chart; the Configure
// tab lists every ruler, the letters and percentages of the selected one, takes a typed
// percentage and imports and exports a ruler's percentages as CSV (rulercsv.h).
//
// Contract:
// - The rulers are read from the document when the dialog opens (defaults and repairs made) and
//   every change is stored in the document at once and marks it changed; closing loses nothing.
//   Opening stores repairs without marking the document changed.
// - Rulers are edited only by a user who may edit entries while the edit gate is open and, on a
//   shared data source, while this editor holds the document lock; otherwise the Configure tab is
//   read-only (says why; the Ruler tab and Export work) and opening stores nothing.
// - The chart pictures the page shows are removed when the dialog is destroyed.
// - GUI thread only.
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "editor/statistics/rulerpage.h"

class CHtmlProvider;
class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxPanel;
class wxStaticText;
class wxTextCtrl;
class zcDocument;
class zcRuler;
class zcRulers;

class CDlgRulerTool : public wxDialog
{
public:
    CDlgRulerTool(wxWindow* parent, zcDocument* doc, const wxSize& size);
    ~CDlgRulerTool() override;

    /// Rebuilds the Ruler tab's page (with `counts`, made ahead for the current view, it counts
    /// nothing itself).
    void UpdateOutput(const zsRulerCounts* counts = nullptr);
    /// Handles the page's "zedra://RulerTool." links; false for any other link.
    bool OnLinkClicked(const wchar_t* url);
    /// The ruler selected on the Configure tab; null when none.
    zcRuler* GetConfiguredRuler() const;
    /// The configured ruler's percentages added in letter order; 0 without one.
    float GetTotalPercentage() const;
    /// Whether the rulers may be changed here (see the contract).
    bool CanEdit() const { return m_bCanEdit; }

    // For window checks: the page last shown and the tool's state.
    const std::string& GetPage() const { return m_sHTML; }
    int GetCurrentLanguage() const { return m_nCurLanguage; }
    int GetCurrentRuler() const { return m_nCurRuler; }
    int GetViewMode() const { return m_nViewMode; }
    const std::vector<std::wstring>& GetTempFiles() const { return m_aTempFiles; }
    CHtmlProvider* GetHtmlView() const { return m_pHtml; }
    wxNotebook* GetNotebook() const { return m_pNotebook; }
    /// The Configure tab's controls (made on first call when the tab was not shown yet).
    wxListCtrl* GetLetterList() { BuildConfigurePage(); return m_pLetterList; }
    wxTextCtrl* GetPercentField() { BuildConfigurePage(); return m_pPercentText; }

private:
    /// The page the dialog shows now.
    zsRulerPageRequest PageRequest() const;
    static bool LinkCallback(void* owner, const wchar_t* url);
    void SaveRulersToDocument(bool markChanged);
    /// Whether rulers may still change here: the document lock can be given back, or the edit
    /// gate closed, while the tool is open. Once they may not, the Configure tab turns read-only
    /// and says why.
    bool StillEditable();
    /// Makes the Configure tab's controls and fills its lists, once.
    void BuildConfigurePage();
    void FillLetterList();
    void ShowTotal();
    void OnRulerSelected(wxListEvent& event);
    void OnLetterSelected(wxListEvent& event);
    void OnLetterActivated(wxListEvent& event);
    void OnPercentageChanged(const wxString& text);
    void OnImportCSV();
    void OnExportCSV();

    zcDocument* m_pDoc;
    std::unique_ptr<zcRulers> m_pRulers;
    std::vector<std::wstring> m_aTempFiles;
    int m_nViewMode = RULER_VIEW_RULER;
    int m_nConfigRuler = -1;
    int m_nConfigLetter = -1;
    wxNotebook* m_pNotebook = nullptr;
    wxPanel* m_pConfigPage = nullptr;
    wxListCtrl* m_pRulerList = nullptr;
    wxListCtrl* m_pLetterList = nullptr;
    wxTextCtrl* m_pPercentText = nullptr;
    wxStaticText* m_pReadOnlyText = nullptr;
    int m_nUpdating = 0;
    CHtmlProvider* m_pHtml = nullptr;
    std::string m_sHTML;
    int m_nCurLanguage = 0;
    int m_nCurRuler = -1;
    bool m_bCanEdit = false;
    bool m_bRights = false;  ///< the user's rights allow editing (the lock aside)
    zcRulerTextLengths m_Lengths;
};

/// The tool's control ids.
enum
{
    ID_RULER_NOTEBOOK = 9099,
    ID_RULER_RULERLIST = 9100,
    ID_RULER_LETTERLIST = 9101,
    ID_RULER_PERCENT = 9102,
    ID_RULER_IMPORT = 9103,
    ID_RULER_EXPORT = 9104
};
