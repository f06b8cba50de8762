#pragma once
// The "Multi-Document Smart-Search" window: a tool window beside the main frame listing the side
// documents (one row per document, appended selected as each is loaded), the buttons and the
// context menu that load documents or make entries from them, and the search panel. The close box
// only minimises it (and restores it when minimised): the frame keeps it, with its last results,
// until the frame goes. Side documents stay loaded when it goes.
#include <map>
#include <string>
#include <vector>

#include <wx/minifram.h>

#include "Shared/controls/controlmap_ui.h"
#include "quendle/base/signal.h"

class wxListCtrl;
class wxListEvent;
class CPanelMultiDocumentManagerSearch;

class CDlgMultiDocumentManager : public wxMiniFrame
{
public:
    explicit CDlgMultiDocumentManager(wxWindow* parent);
    ~CDlgMultiDocumentManager() override;

    /// The window's named commands: "load", "add_folder_recursive", "remove" (does nothing),
    /// "search" (first argument: the text), "show_all" and the two auto-add commands of the
    /// "multidoc" interface ("auto_add_all_from_selected_documents" with the paths,
    /// "auto_add_all_from_all_documents"). False for another name.
    bool DoCommand(const std::wstring& command, const std::vector<std::wstring>& args = {});
    void ShowAll();

    CPanelMultiDocumentManagerSearch* GetSearchPanel() const { return m_pSearchPanel; }
    wxListCtrl* GetDocumentList() const { return m_pList; }
    const zcUIControlMap& GetControls() const { return m_Controls; }
    /// The paths of the selected rows, in row order.
    std::vector<std::wstring> GetSelectedPaths() const;

private:
    void Init();
    void OnDocumentAdded(int index, const std::wstring& path);
    void OnListRightClick(wxListEvent& event);
    void OnClose(wxCloseEvent& event);
    void AutoAdd(const std::vector<std::wstring>& paths, bool all);

    wxListCtrl* m_pList = nullptr;
    CPanelMultiDocumentManagerSearch* m_pSearchPanel = nullptr;
    zcUIControlMap m_Controls;
    std::map<std::wstring, std::wstring> m_HelpTexts;
    zcSignalHandle m_hDocumentAdded = 0;
};
