#pragma once
// The duplicate finder's modeless window: the list of groups, "Re-apply", the finder's options
// and a note on how it works with the filter panel. The controller (dupfinder.h) owns it.
#include <wx/dialog.h>
#include <wx/panel.h>

#include <vector>

#include "editor/control/dupfinder.h"

class wxListCtrl;
class wxListEvent;
class CPropertiesPanel;

/// The window's content: the result list named "List" and the button named "Apply".
class CDupFinderPanel : public wxPanel
{
public:
    CDupFinderPanel(wxWindow* parent, CDupFinderController* controller);
    wxListCtrl* GetDuplicateListCtrl() const { return m_pList; }
    wxWindow* GetApplyButton() const { return m_pApply; }
    void ShowRows(const std::vector<zsDupListRow>& rows);
    /// The controller is going away: the panel stops calling it.
    void Detach() { m_pController = nullptr; }

private:
    void OnCommandGeneric(wxCommandEvent& event);
    void OnListItemSelected(wxListEvent& event);

    CDupFinderController* m_pController;
    wxListCtrl* m_pList = nullptr;
    wxWindow* m_pApply = nullptr;
    CPropertiesPanel* m_pOptions = nullptr;
    std::vector<moID> m_aRowEntries;
};

/// "Duplicate Finder [beta]": the panel and a Close button.
class CDlgDupFinder : public wxDialog, public zcDupFinderView
{
public:
    CDlgDupFinder(wxWindow* parent, CDupFinderController* controller);
    CDupFinderPanel* GetPanel() const { return m_pPanel; }
    void ShowRows(const std::vector<zsDupListRow>& rows) override { m_pPanel->ShowRows(rows); }
    void CloseView() override;

private:
    void OnClose(wxCloseEvent& event);
    void OnButton(wxCommandEvent& event);

    CDupFinderController* m_pController;
    CDupFinderPanel* m_pPanel = nullptr;
};

/// Lets the finder open its window; the program calls it once at start-up.
void zInstallDupFinderWindow();
