#pragma once
// The modeless Find and Replace dialog of the open document: the text to find (with the recent
// searches and the quick-sets), the replacement, the switches, the filter and mask restrictions,
// the fields searched, the search mode with its Compare page, Find next and Replace over the
// entries of every section, from the selected entry on (the walk goes on into the next section
// and wraps round to the first). The match found is selected and marked in the
// preview. The reader builds it find-only, and so does a user without the right to edit
// entries. The window's rectangle, the switches, the modes and the recent searches are kept in
// the settings; a dialog made while stress tests run starts from the defaults and keeps its
// changes to itself, so that every run with one seed starts the dialog alike.
#include <wx/dialog.h>
#include <wx/weakref.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/search/replaceall.h"
#include "editor/shell/sectionwindow_ui.h"
#include "quendle/filter/operandcompare.h"

class wxBookCtrlEvent;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxNotebook;
class wxStaticText;
class wxSizer;
class CFieldList;
class COperandCompareConfig;
class zcFindPositionWatch;
class COverlayableControl;
class zcStressTest;
class zcBackgroundProcessingLocker;
class zcOptions;
class wxConfigBase;

class CDlgSearchAndReplace : public wxDialog
{
public:
    CDlgSearchAndReplace(wxWindow* parent, bool replace);
    ~CDlgSearchAndReplace() override;

    /// Find-only or with Replace; shows the dialog and puts the focus in the text to find.
    void SetMode(bool replace);
    bool IsReplaceMode() const { return m_bReplace; }
    /// Find next and Replace, as their buttons do.
    void DoFind();
    void OnReplace();
    /// The batch buttons: every match in every section's entries replaced (after a
    /// question, with progress and Cancel, a summary at the end), the entries holding a match
    /// tagged or untagged, a filter showing (reveal) or hiding them, and the distinct matched
    /// values with their counts listed in a file opened with the desktop.
    void OnReplaceAll();
    void OnTagAll(bool tag);
    void OnFilter(bool reveal);
    void OnListMatches();
    const zsFindPosition& GetPosition() const { return m_Position; }
    /// The section window the position was found from (null before a Find, or once it is gone).
    CSectionWindow* GetPositionWindow() const { return m_pPositionWindow; }
    /// The tester pushed while stress tests run lets go of the dialog (it ends itself).
    void ForgetStressTest() { m_pStressTest = nullptr; }
    /// The stress tester's answer to Replace all's questions for the presses to come: Yes, or
    /// (false) whatever the message box gives, which is No in an unattended run.
    void SetStressTestConfirms(bool yes) { m_bStressTestConfirms = yes; }
    /// The recent searches, the latest first (at most kMaxRecent).
    const std::vector<std::wstring>& GetRecent() const { return m_aRecent; }
    static constexpr int kMaxRecent = 20;
    int GetSearchMode() const { return m_nSearchMode; }
    int GetFilterMode() const { return m_nFilterMode; }
    /// Applies quick-set `index` (0 to 26; 27 resets the switches), as its menu item does.
    void ApplyQuickset(int index);

    enum
    {
        ID_NOTEBOOK = 9308,
        ID_FIELDLIST = 9301,
        ID_USEFILTERS = 9305,
        ID_FILTERMODE = 9306,
        ID_USEMASKS = 9307,
        ID_UPDATETIMESTAMPS = 9309,
        ID_UPDATEMODIFIEDBY = 9310,
        ID_BULKREPLACE = 9353,
        ID_SEARCHMODE = 9312,
        ID_HELPTIP = 9320,
        ID_QUICKSETS = 9321,
        ID_QUICKSET_FIRST = 9322,
        ID_QUICKSET_RESET = 9349,
        ID_QUICKSET_LAST = 9352
    };

private:
    bool CanReplace() const;
    /// Bulk replace is on and applies (field search): Replace all works through the lines of
    /// the find and replace texts.
    bool IsBulk() const;
    /// Find next and Replace say that bulk replace works with Replace all only; true when they did.
    bool RefusedForBulk();
    CSectionWindow* GetSectionWindow() const;
    std::vector<zcEntry*> GetEntries(CSectionWindow* window) const;
    /// Reads the entries the storage driver has not read yet, so that the search sees them all;
    /// false (after saying so when it failed) when the search must not run.
    bool LoadEntries(CSectionWindow* window);
    void ReadSwitches();
    /// The mode and restrictions of the next search in `window`.
    void PrepareScope(CSectionWindow* window);
    void ReadSettings();
    void SetSearchMode(int mode);
    void OnSearchModeChanged();
    void UpdateSearchModeChoice();
    void ShowXMLView(bool on);
    void OnSearchModeChoice(wxCommandEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnRestriction(wxCommandEvent& event);
    void OnSwitch(wxCommandEvent& event);
    void OnStamps(wxCommandEvent& event);
    void OnQuicksets(wxCommandEvent& event);
    void OnQuickset(wxCommandEvent& event);
    void OnHelpTip(wxCommandEvent& event);
    void OnFindText(wxCommandEvent& event);
    /// F12 in Find what or Replace with: the multi-line editor over that field (or away again).
    void OnToggleOverlay(wxCommandEvent& event);
    /// The entries of every section holding a match, with progress; false (after saying why)
    /// when there is nothing to work on or the collection was cancelled. `gaveUp` receives the
    /// reason the search gave up on the `failed` entries.
    bool CollectMatches(CSectionWindow* window, const std::wstring& text, std::vector<zcEntry*>& matching,
                        std::vector<zcEntry*>& failed, const zsReplaceAllWork& work = {},
                        std::wstring* gaveUp = nullptr);
    /// Selects and marks the match; returns the window showing it (another section's window
    /// when the match lies there, its tab then selected).
    CSectionWindow* ShowFound(CSectionWindow* window, const std::vector<zcEntry*>& entries,
                              const std::vector<zsSearchResult>& matches);
    void ClearHighlights(CSectionWindow* window);
    void RememberSearch(const std::wstring& text);
    void ReadRecent();
    void WriteRecent() const;
    /// Where the switches and modes are kept: the options store, or none for a stress run's dialog.
    zcOptions* Settings() const;
    /// Where the recent searches and the rectangle are kept, or none for a stress run's dialog.
    wxConfigBase* Config() const;

    void OnFindNextButton(wxCommandEvent& event);
    void OnReplaceButton(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnTextEnter(wxCommandEvent& event);

    bool m_bReplace = false;
    wxComboBox* m_pFind = nullptr;
    wxComboBox* m_pReplaceText = nullptr;
    wxStaticText* m_pReplaceLabel = nullptr;
    wxCheckBox* m_pCase = nullptr;
    wxCheckBox* m_pWholeWord = nullptr;
    wxCheckBox* m_pRegEx = nullptr;
    wxCheckBox* m_pDiacritics = nullptr;
    wxButton* m_pFindNext = nullptr;
    wxButton* m_pReplace = nullptr;
    wxButton* m_pReplaceAll = nullptr;
    wxButton* m_pFilterPlus = nullptr;
    wxButton* m_pFilterMinus = nullptr;
    wxSizer* m_pGrid = nullptr;
    wxNotebook* m_pNotebook = nullptr;
    wxCheckBox* m_pUseFilters = nullptr;
    wxCheckBox* m_pFilterMode = nullptr;
    wxCheckBox* m_pUseMasks = nullptr;
    wxChoice* m_pSearchMode = nullptr;
    wxWindow* m_pStampsLine = nullptr;
    wxCheckBox* m_pUpdateTimestamps = nullptr;
    wxCheckBox* m_pUpdateModifiedBy = nullptr;
    wxWindow* m_pBulkLine = nullptr;
    wxCheckBox* m_pBulkReplace = nullptr;
    CFieldList* m_pFieldList = nullptr;
    COperandCompareConfig* m_pComparePage = nullptr;

    bool m_bUseFilters = false;
    int m_nFilterMode = 0;
    bool m_bUseMasks = false;
    int m_nSearchMode = SEARCHMODE_FIELDS;
    int m_nSearchModeBeforeCompare = SEARCHMODE_FIELDS;
    int m_nComparePage = -1;
    zcOperandCompare m_CompareConfig;
    bool m_bCompareConfigChanged = true;
    zsReplaceStamps m_Stamps;  // "Update timestamps", "Update 'modified by'"
    bool m_bBulkReplace = false;  // not kept: each dialog starts without it
    bool m_bSettingText = false;  // the dialog itself is setting the find text
    const bool m_bKeepSettings;  // false when made during a stress run

    zsSearchContext m_Context;
    zsFindScope m_Scope;
    zsFindPosition m_Position;
    /// The match at the position has just been replaced (and shows so): the next Replace finds.
    bool m_bMatchReplaced = false;
    /// The window whose entries the position counts; null again once that window is destroyed
    /// (the section windows are built anew when the sections change), so that a new window at
    /// the same address is never taken for it.
    wxWeakRef<CSectionWindow> m_pPositionWindow;
    std::unique_ptr<zcFindPositionWatch> m_pWatch;  // forgets the position when the document changes
    std::vector<std::wstring> m_aRecent;
    zcStressTest* m_pStressTest = nullptr;  // pushed on the stress-test stack while shown
    bool m_bStressTestConfirms = false;
    /// Held while the dialog is shown: background work (idle loading, queued jobs) waits, so
    /// that nothing changes the entries under the search position and the marks.
    std::unique_ptr<zcBackgroundProcessingLocker> m_pBackgroundLock;
    std::unique_ptr<COverlayableControl> m_pFindOverlay, m_pReplaceOverlay;  // the fields for F12
};
