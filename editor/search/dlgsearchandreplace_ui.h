#pragma once
// The modeless Find and Replace dialog of the open document: the text to find (with the recent
// searches), the replacement, the switches, Find next and Replace over the entries of the
// selected section window. The match found is selected and marked in the preview. The reader
// builds it find-only, and so does a user without the right to edit entries.
#include <wx/dialog.h>

#include <string>
#include <vector>

#include "editor/search/searchengine.h"

class wxButton;
class wxCheckBox;
class wxComboBox;
class wxStaticText;
class wxSizer;
class CSectionWindow;
class zcStressTest;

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
    /// The batch buttons: every match in the selected section's entries replaced (after a
    /// question, with progress and Cancel, a summary at the end), the entries holding a match
    /// tagged or untagged, a filter showing (reveal) or hiding them, and the distinct matched
    /// values with their counts listed in a file opened with the desktop.
    void OnReplaceAll();
    void OnTagAll(bool tag);
    void OnFilter(bool reveal);
    void OnListMatches();
    const zsFindPosition& GetPosition() const { return m_Position; }
    /// The tester pushed while stress tests run lets go of the dialog (it ends itself).
    void ForgetStressTest() { m_pStressTest = nullptr; }
    /// The recent searches, the latest first (at most kMaxRecent).
    const std::vector<std::wstring>& GetRecent() const { return m_aRecent; }
    static constexpr int kMaxRecent = 20;

private:
    bool CanReplace() const;
    CSectionWindow* GetSectionWindow() const;
    std::vector<zcEntry*> GetEntries(CSectionWindow* window) const;
    void ReadSwitches();
    /// The selected window's entries holding a match, with progress; false (after saying why)
    /// when there is nothing to work on or the collection was cancelled.
    bool CollectMatches(CSectionWindow* window, const std::wstring& text, std::vector<zcEntry*>& matching,
                        std::vector<zcEntry*>& failed);
    void ShowFound(CSectionWindow* window, const std::vector<zcEntry*>& entries);
    void ClearHighlights(CSectionWindow* window);
    void RememberSearch(const std::wstring& text);
    void ReadRecent();
    void WriteRecent() const;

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
    wxSizer* m_pGrid = nullptr;

    zsSearchContext m_Context;
    zsFindPosition m_Position;
    CSectionWindow* m_pPositionWindow = nullptr;  // the window whose entries the position counts
    std::vector<std::wstring> m_aRecent;
    zcStressTest* m_pStressTest = nullptr;  // pushed on the stress-test stack while shown
};
