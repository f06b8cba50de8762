#pragma once
// CDlgAdmin: the administration window of the Tools menu (logic in dbanalysis.h). Analyse shows
// the findings as a report, Repair mends them (under the maintenance lock for database
// documents), Save report writes the page shown, Database information and Optimise indexes, and
// the switches for node IDs in the views and the advanced administration mode. The frame makes
// it once and keeps it; closing only hides it. In the reader Repair and Optimise are disabled.
#include <functional>
#include <string>

#include <wx/dialog.h>

#include "editor/database/dbanalysis.h"
#include "quendle/model/modeldefs.h"

class CHtmlProvider;
class wxCheckBox;
class wxButton;
class zcDocument;

/// Ids of the window's controls.
enum {
  ID_ADMIN_ANALYSE = 6249,
  ID_ADMIN_REPAIR = 6250,
  ID_ADMIN_SAVE_REPORT = 6251,
  ID_ADMIN_DATABASE_INFO = 6252,
  ID_ADMIN_OPTIMISE = 6253,
  ID_ADMIN_HELP = 6254,
  ID_ADMIN_SHOW_IDS = 6255,
  ID_ADMIN_ADVANCED = 6256,
};

class CDlgAdmin : public wxDialog
{
public:
    /// What the window needs of the frame: refresh every view, and filter every section by a
    /// node ID (the report's FilterID links).
    struct Hooks {
        std::function<void()> refreshAll;
        std::function<void(moID)> filterNodeID;
    };
    CDlgAdmin(wxWindow* parent, zcDocument* doc, Hooks hooks);
    ~CDlgAdmin() override;

    zcDocument* GetDocument() const { return m_pDocument; }
    /// The page shown (UTF-8 HTML).
    const std::string& GetPage() const { return m_sPage; }
    /// A link of the page: true when handled.
    bool OnLinkClicked(const std::wstring& url);

private:
    void OnAnalyse(wxCommandEvent&);
    void OnRepair(wxCommandEvent&);
    void OnSaveReport(wxCommandEvent&);
    void OnDatabaseInfo(wxCommandEvent&);
    void OnOptimise(wxCommandEvent&);
    void OnHelp(wxCommandEvent&);
    void OnShowIDs(wxCommandEvent&);
    void OnAdvanced(wxCommandEvent&);
    void OnClose(wxCloseEvent&);
    void Analyse(bool duplicatesOnly);
    void ShowPage(std::string page, bool analysed, bool repaired);

    zcDocument* m_pDocument;
    Hooks m_Hooks;
    CHtmlProvider* m_pHtml = nullptr;
    wxCheckBox* m_pShowIDsBox = nullptr;
    wxCheckBox* m_pAdvancedBox = nullptr;
    std::string m_sPage;
    bool m_bAnalysed = false;
    bool m_bRepaired = false;
    zsDbAnalysis m_Analysis;
};
