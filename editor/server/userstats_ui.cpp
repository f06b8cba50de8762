/*
 * Shows the statistics report in an HTML view, with choices for the period and the bar cap. The
 * constructor builds the controls, copies the section counts and the user names out of the
 * document under a read lock, and draws the first report. After that the dialog works from those
 * copies: OnDays and OnCap store a new value and call BuildReport, and the export writes the same
 * counts. Changes made to the document meanwhile therefore do not appear.
 */
#include "editor/server/userstats_ui.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/htmlview/pagehelpers.h"
#include "Shared/localisation/translate.h"
#include "Shared/menus/menuimage_ui.h"
#include "Shared/messages/messagebox.h"
#include "quendle/base/datetime.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"
#include "platform/filedialogs_ui.h"

namespace
{
wxString T(const char* key)
{
    return zTranslate(key);
}

/// A choice's number; "*" (no number) gives -1.
int ChoiceValue(const wxChoice* choice)
{
    long value = -1;
    return choice && choice->GetStringSelection().ToLong(&value) ? int(value) : -1;
}

int Today()
{
    zcDateTime::Fields f{};
    // When the clock cannot be read, today is day 0, and changes after 1970-01-02 are then counted
    // as undated.
    if (!zcDateTime::Now().GetFields(f, false))
        return 0;
    return zDayNumber(f.year, f.month, f.day);
}

/// A link handler that handles nothing: the page has no links of its own.
bool NoLinks(void*, const wchar_t*)
{
    return false;
}
}  // namespace

wxBEGIN_EVENT_TABLE(CDlgUserStats, wxDialog)
    EVT_CHOICE(CDlgUserStats::ID_DAYS, CDlgUserStats::OnDays)
    EVT_CHOICE(CDlgUserStats::ID_CAP, CDlgUserStats::OnCap)
    EVT_BUTTON(CDlgUserStats::ID_EXPORT, CDlgUserStats::OnExport)
wxEND_EVENT_TABLE()

CDlgUserStats::CDlgUserStats(wxWindow* parent, zcDocument* doc, const wxSize& size)
    : wxDialog(parent, wxID_ANY, "User Statistics", wxDefaultPosition, size,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX)
{
    m_pDoc = doc;
    zDebugContextEnter(L"DlgUserStats");
    zcLog::LogStr("CDlgUserStats::CDlgUserStats");
    if (const wxBitmap bitmap = zLoadNamedImage(L"UserStatistics.png", 16); bitmap.IsOk()) {
        wxIcon icon;
        icon.CopyFromBitmap(bitmap);
        SetIcon(icon);
    }

    auto* days = new wxChoice(this, ID_DAYS);
    for (const char* s : {"*", "365", "270", "180", "120", "90", "60", "45", "30", "14"})
        days->Append(s);
    // This and the cap selection below must match the initial m_nDays and m_nCap, from which the
    // first report is built. SetStringSelection sends no event, so it does not trigger a build
    // itself.
    days->SetStringSelection("180");
    auto* cap = new wxChoice(this, ID_CAP);
    for (const char* s : {"*", "50", "100", "120", "150", "200", "250", "300", "400", "500", "700", "1000"})
        cap->Append(s);
    cap->SetStringSelection("120");

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Days:"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    row->Add(days, 0, wxALL, 2);
    row->Add(new wxStaticText(this, wxID_ANY, "Cap:"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    row->Add(cap, 0, wxALL, 2);
    row->Add(new wxButton(this, ID_EXPORT, "Export"), 0, wxALL, 2);

    m_pView = CreateHTMLWindow(this, this, NoLinks, nullptr, -1);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(row, 0);
    sizer->Add(m_pView->GetWindow(), 1, wxEXPAND);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);
    sizer->Add(new wxButton(this, wxID_OK, T("DIALOG_CLOSE")), 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 5);
    SetSizer(sizer);
    Layout();
    CentreOnParent();

    // The statistics of every section, read once for the dialog's life.
    zcDocument* current = zApp()->GetCurrentDoc() ? zApp()->GetCurrentDoc() : doc;
    // The application's current document goes before the one passed in. With neither, both lists
    // stay empty and the report is a page without charts.
    if (current) {
        // The lock covers both loops and ends with this block; BuildReport needs only the copied
        // data.
        zcDocumentReadLock lock(current);
        const int today = Today();
        if (zcDictionary* dict = current->GetDictionary())
            for (int s = 0; s < dict->GetNumLanguages(); ++s)
                m_aSectionStats.push_back(zGatherSectionStats(dict->GetLanguage(s), today));
        if (const zcUserManager* users = current->GetUserManager())
            for (unsigned i = 0; i < users->GetNumUsers(); ++i)
                m_aUsers.emplace_back(users->GetUser(i)->GetID(), users->GetUser(i)->GetName());
    }
    BuildReport();
}

CDlgUserStats::~CDlgUserStats()
{
    // The view is given up here, before the wxDialog destructor destroys the remaining child
    // windows.
    DeleteHTMLWindow(&m_pView);
    zDebugContextLeave(L"DlgUserStats");
}

void CDlgUserStats::BuildReport()
{
    // The bar width comes from the client width at the time of the build. No resize event is
    // handled, so after a resize the charts keep their old width until another choice is made.
    wxBusyCursor busy;
    zcStopWatch watch;
    zsUserChartOptions options;
    options.nDays = m_nDays;
    options.nCap = m_nCap;
    options.nUsers = unsigned(m_aUsers.size());
    options.nWidth = GetClientSize().x;
    // Script support tells the web view from the simple one, which gets no label rows.
    options.bLabelRows = m_pView && m_pView->SupportsScripts();
    options.sBarURL = zToUTF8(zPathToFileURL(zPathCombineW(g_sDataPath, L"Images/Bar.png")));
    options.sClippedBarURL = zToUTF8(zPathToFileURL(zPathCombineW(g_sDataPath, L"Images/BarClipped.png")));
    m_sReport = zBuildUserStatsReport(m_aSectionStats, m_aUsers, options);
    ++m_nBuilds;
    if (m_pView)
        m_pView->SetPage8(m_sReport);
    moLog("USERSTATS: took %d ms", int(watch.GetTime()));
}

void CDlgUserStats::OnDays(wxCommandEvent& event)
{
    const int value = ChoiceValue(wxDynamicCast(event.GetEventObject(), wxChoice));
    // Choosing the same value again builds nothing. "*" arrives as -1, which zAppendUserChart
    // takes as all days.
    if (value == m_nDays)
        return;
    m_nDays = value;
    BuildReport();
}

void CDlgUserStats::OnCap(wxCommandEvent& event)
{
    const int value = ChoiceValue(wxDynamicCast(event.GetEventObject(), wxChoice));
    // The cap only raises the limit of 500 / (users + 1): with one user that is 250, so caps up to
    // 250 all draw the same chart. "*" gives -1 and leaves that limit alone.
    if (value == m_nCap)
        return;
    m_nCap = value;
    BuildReport();
}

bool CDlgUserStats::ExportTo(const std::wstring& path) const
{
    // The export holds the whole range of each section, whatever period and cap are chosen for the
    // charts.
    return zWriteFileAtomic(path, zUserStatsCSV(m_aSectionStats));
}

void CDlgUserStats::OnExport(wxCommandEvent&)
{
    // Without user interaction a file dialog would wait for an answer that never comes.
    if (zApp()->GetNoUserInteraction())
        return;
    // The file dialog may change the working directory of the process. It is put back before the
    // path is tested, so cancelling restores it too.
    const wxString cwd = wxGetCwd();
    const wxString wildcard = T("FILETYPE_CSV") + " (*.csv)|*.csv|" + T("FILETYPE_TEXT") + " (*.txt)|*.txt|" +
                              T("FILETYPE_ALL") + " (*.*)|*.*";
    const std::wstring path =
        zDlgFileSave(wildcard.ToStdWstring(), {}, {}, T("DLG_FILE_SELECTOUTPUTFILE").ToStdWstring(), this);
    wxSetWorkingDirectory(cwd);
    if (path.empty())
        return;
    wxBusyCursor busy;
    if (!ExportTo(path))
        zMessageBox(T("FILE_COULD_NOT_SAVE"), T("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
}
