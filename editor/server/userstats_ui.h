#pragma once
// The user statistics dialog: per section, bar charts of the entries changed each day, for all
// users and for each user, with the period and bar cap to choose and an export of the day counts.
#include <wx/dialog.h>

#include <string>
#include <vector>

#include "editor/server/userstats.h"

class CHtmlProvider;
class wxChoice;
class zcDocument;

/// The modal statistics dialog of a document whose entries are all loaded. The statistics are
/// read once; a new choice only redraws.
class CDlgUserStats : public wxDialog
{
public:
    enum
    {
        ID_DAYS = 11099,
        ID_CAP = 11100,
        ID_EXPORT = 11101,
    };

    CDlgUserStats(wxWindow* parent, zcDocument* doc, const wxSize& size);
    ~CDlgUserStats() override;

    /// Writes the day counts of every section to `path` (written aside, then renamed); false when
    /// the file could not be written (an old file stays as it was).
    bool ExportTo(const std::wstring& path) const;

    int GetDays() const { return m_nDays; }
    int GetCap() const { return m_nCap; }
    const std::string& GetReport() const { return m_sReport; }
    /// How often the report was built (once at the start, once per changed choice).
    int GetNumBuilds() const { return m_nBuilds; }
    CHtmlProvider* GetView() const { return m_pView; }

private:
    void OnDays(wxCommandEvent& event);
    void OnCap(wxCommandEvent& event);
    void OnExport(wxCommandEvent& event);
    void BuildReport();

    zcDocument* m_pDoc = nullptr;
    std::vector<zsSectionStats> m_aSectionStats;
    std::vector<zsUserRef> m_aUsers;
    int m_nDays = 180;
    int m_nCap = 120;
    int m_nBuilds = 0;
    CHtmlProvider* m_pView = nullptr;
    std::string m_sReport;

    wxDECLARE_EVENT_TABLE();
};
