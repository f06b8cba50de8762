/*
 * Runs the administration window: the commands build an HTML page and pass it to ShowPage, which
 * displays it and records whether it is an analysis or a repair report. Those two flags and
 * m_Analysis tie the commands together: Repair needs an analysis still on show, and Save report
 * needs one of the two reports. The help, information and index pages clear both flags. The
 * switches for node IDs and advanced mode are global state that outlives hiding the window. Links
 * clicked in a page come back through LinkCallback to OnLinkClicked.
 */
#include "editor/database/dbadmin_ui.h"

#include <cstdio>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "Shared/editing/editgate.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/messages/messagebox.h"
#include "platform/filedialogs_ui.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

namespace {

wxString T(const char* key) { return wxString(g_LocEngine.FindTranslation(key).c_str()); }

// The owner is the dialog, given as the last argument of CreateHTMLWindow. A null owner or address
// counts as not handled.
bool LinkCallback(void* owner, const wchar_t* url) {
  return owner && url && static_cast<CDlgAdmin*>(owner)->OnLinkClicked(url);
}

// Yields the current IO only when it belongs to this document. With null, zRepairDatabase takes no
// maintenance lock and asks for no check-outs, so an IO of another document must not slip through.
zcIO* DocumentIO(zcDocument* doc) {
  zcIO* io = zApp() ? zApp()->GetCurrentIO() : nullptr;
  return doc && io && io->GetDoc() == doc ? io : nullptr;
}

}  // namespace

CDlgAdmin::CDlgAdmin(wxWindow* parent, zcDocument* doc, Hooks hooks)
    : wxDialog(parent, wxID_ANY, T("ADMIN_TITLE"), wxDefaultPosition, wxSize(600, 450),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER),
      m_pDocument(doc), m_Hooks(std::move(hooks))
{
    SetName("DlgAdmin");
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto add = [&](int id, const wxString& label) {
        auto* b = new wxButton(this, id, label);
        row->Add(b, 0, wxALL, 1);
        return b;
    };
    add(ID_ADMIN_ANALYSE, T("ADMIN_ANALYSE"));
    wxButton* repair = add(ID_ADMIN_REPAIR, T("ADMIN_REPAIR"));
    add(ID_ADMIN_SAVE_REPORT, T("ADMIN_SAVE_REPORT"));
    add(ID_ADMIN_DATABASE_INFO, T("ADMIN_DATABASE_INFO"));
    wxButton* optimise = add(ID_ADMIN_OPTIMISE, T("Optimise indexes"));
    add(ID_ADMIN_HELP, T("ADMIN_HELP"));
    top->Add(row, 0, wxALL, 2);
    m_pShowIDsBox = new wxCheckBox(this, ID_ADMIN_SHOW_IDS, T("ADMIN_SHOW_NODE_IDS"));
    m_pShowIDsBox->SetValue(g_bShowIDs);
    top->Add(m_pShowIDsBox, 0, wxALL, 2);
    m_pAdvancedBox = new wxCheckBox(this, ID_ADMIN_ADVANCED, T("ADMIN_ADVANCED"));
    m_pAdvancedBox->SetValue(zIsAdvancedAdministrationOn());
    top->Add(m_pAdvancedBox, 0, wxALL, 2);
    m_pHtml = CreateHTMLWindow(this, this, LinkCallback, this);
    top->Add(m_pHtml->GetWindow(), 1, wxEXPAND | wxALL, 2);
    top->Add(new wxButton(this, wxID_OK, T("DIALOG_CLOSE")), 0, wxALIGN_CENTER | wxALL, 2);
    SetSizer(top);
    SetSize(wxSize(600, 450));

    zcIO* io = zApp() ? zApp()->GetCurrentIO() : nullptr;
    // Decided once, when the window is made; without a current IO the button stays disabled.
    optimise->Enable(io && io->CanOptimiseIndexes());
#ifdef ZD_READER
    // The reader changes nothing.
    repair->Disable();
    optimise->Disable();
#else
    (void)repair;
#endif

    Bind(wxEVT_BUTTON, &CDlgAdmin::OnAnalyse, this, ID_ADMIN_ANALYSE);
    Bind(wxEVT_BUTTON, &CDlgAdmin::OnRepair, this, ID_ADMIN_REPAIR);
    Bind(wxEVT_BUTTON, &CDlgAdmin::OnSaveReport, this, ID_ADMIN_SAVE_REPORT);
    Bind(wxEVT_BUTTON, &CDlgAdmin::OnDatabaseInfo, this, ID_ADMIN_DATABASE_INFO);
    Bind(wxEVT_BUTTON, &CDlgAdmin::OnOptimise, this, ID_ADMIN_OPTIMISE);
    Bind(wxEVT_BUTTON, &CDlgAdmin::OnHelp, this, ID_ADMIN_HELP);
    Bind(wxEVT_CHECKBOX, &CDlgAdmin::OnShowIDs, this, ID_ADMIN_SHOW_IDS);
    Bind(wxEVT_CHECKBOX, &CDlgAdmin::OnAdvanced, this, ID_ADMIN_ADVANCED);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, wxID_OK);
    Bind(wxEVT_CLOSE_WINDOW, &CDlgAdmin::OnClose, this);

    wxCommandEvent none;
    // The help page is the first one shown. It is written into m_pHtml, so this call has to follow
    // CreateHTMLWindow.
    OnHelp(none);
    Centre();
}

// Both switches are global and would stay on without their checkboxes, so they are turned off here
// and not when the window is merely hidden.
CDlgAdmin::~CDlgAdmin()
{
    g_bShowIDs = false;
    zSetAdvancedAdministration(false);
    DeleteHTMLWindow(&m_pHtml);
}

// A close that can be vetoed only hides the window, which keeps its page and analysis for the next
// time. One that cannot be vetoed is passed on to the default handling.
void CDlgAdmin::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto()) {
        Hide();
        event.Veto();
        return;
    }
    event.Skip();
}

// The flags must describe the page given: OnRepair reads m_bAnalysed and OnSaveReport reads both.
// At most one of them is set by the callers here, and a page that is no report passes false for
// both.
void CDlgAdmin::ShowPage(std::string page, bool analysed, bool repaired)
{
    m_sPage = std::move(page);
    m_bAnalysed = analysed;
    m_bRepaired = repaired;
    m_pHtml->SetPage8(m_sPage);
}

void CDlgAdmin::Analyse(bool duplicatesOnly)
{
    wxBusyCursor busy;
    bool invalidated = false;
    // The full analysis looks up the targets of references by ID, so it asks for all entries to be
    // loaded first. The duplicates-only run skips this request.
    if (!duplicatesOnly && zRequestLoadAll(nullptr, false, nullptr, &invalidated) < 1)
        zMessageBox(T("ADMIN_LOAD_INCOMPLETE"), T("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
    zAnalyseDatabase(m_pDocument, m_Analysis, duplicatesOnly);
    // The report names node IDs: they are shown while it is built.
    const bool showIDs = g_bShowIDs;
    g_bShowIDs = true;
    std::string page = zDbAnalysisReport(m_pDocument, m_Analysis);
    // The user's own choice comes back before the page is shown, since the views depend on the
    // same switch.
    g_bShowIDs = showIDs;
    ShowPage(std::move(page), true, false);
    moLog("CDlgAdmin: %d errors found", m_Analysis.ErrorCount());
}

void CDlgAdmin::OnAnalyse(wxCommandEvent&)
{
    moLog("CDlgAdmin::Analyze");
    Analyse(false);
}

// Leaves the shown page alone unless something was repaired; the other results only bring up a
// message. After a repair the page counts as a repair report and no longer as an analysis, so a
// second Repair asks for a new Analyse. The views are refreshed last, when the document has its
// new IDs and homonym numbers.
void CDlgAdmin::OnRepair(wxCommandEvent&)
{
    zcIO* io = DocumentIO(m_pDocument);
    std::string page;
    const zeDbRepair result = zRepairDatabase(
        m_pDocument, io, m_Analysis, m_bAnalysed,
        [this, io](zcEntry* entry) { return zRequestCheckoutInDocument(m_pDocument, io, entry, true, this, nullptr); },
        page);
    switch (result) {
    case zeDbRepair::NotAnalysed:
        zMessageBox(T("ADMIN_MUST_ANALYSE"), T("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
        return;
    case zeDbRepair::NothingToDo:
        zMessageBox(T("ADMIN_NO_ERRORS_FOUND"), T("MESSAGE_NOTHING_TO_DO"), wxOK | wxICON_INFORMATION, this);
        return;
    case zeDbRepair::NoPrivilege:
        zMessageBox(T("ADMIN_NO_PRIVILEGE"), T("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
        return;
    case zeDbRepair::LockRefused:
        zMessageBox(T("ADMIN_LOCK_REFUSED"), T("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
        return;
    case zeDbRepair::Repaired:
        break;
    }
    moLog("CDlgAdmin: repaired");
    ShowPage(std::move(page), false, true);
    if (m_Hooks.refreshAll)
        m_Hooks.refreshAll();
}

void CDlgAdmin::OnSaveReport(wxCommandEvent&)
{
    if (!m_bAnalysed && !m_bRepaired) {
        zMessageBox(T("ADMIN_NO_RESULTS"), T("MESSAGE_NOTHING_TO_DO"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    const std::wstring filter = g_LocEngine.FindTranslation("FILETYPE_HTML") + L" (*.html;*.htm)|*.html;*.htm|" +
                                g_LocEngine.FindTranslation("FILETYPE_ALL") + L" (*.*)|*.*";
    const std::wstring name = g_LocEngine.FindTranslation(m_bRepaired ? "ADMIN_FILENAME_REPAIR" : "ADMIN_FILENAME_ANALYSE");
    const std::wstring path =
        zDlgFileSave(filter, {}, name, g_LocEngine.FindTranslation("DLG_FILE_SELECTOUTPUTFILE"), this);
    if (path.empty())
        return;
    zcFileOutStream out(path);
    // The order matters: Commit is reached only after the whole page was written, so a short write
    // is reported as a failure and not committed.
    if (!out.IsOpened() || out.Write(m_sPage) != m_sPage.size() || !out.Commit())
        zMessageBox(T("FILE_COULD_NOT_SAVE"), T("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
    else
        moLog("CDlgAdmin: report saved");
}

void CDlgAdmin::OnDatabaseInfo(wxCommandEvent&)
{
    // The findings hold node pointers and no longer match the page shown, so they are dropped
    // along with the analysed flag.
    m_Analysis = zsDbAnalysis();
    ShowPage(zDbInformationPage(m_pDocument), false, false);
}

void CDlgAdmin::OnOptimise(wxCommandEvent&)
{
    m_Analysis = zsDbAnalysis();
    zcIO* io = zApp() ? zApp()->GetCurrentIO() : nullptr;
    std::string head = "<html><body style=\"font-family: arial,verdana,tahoma\"><p><b>Optimising indexes...</b></p>";
    ShowPage(head + "</body></html>\n", false, false);
    // Lets the window paint the "Optimising" page before the call below blocks it. The other
    // windows take no input during the yield.
    wxSafeYield(this);
    // Without a current IO the result is "Failed."; the final page repeats the same head, so the
    // outcome appears beneath the title already shown.
    const bool ok = io && io->OptimiseIndexes();
    const zcDateTime now = zcDateTime::Now();
    ShowPage(head + (ok ? "<p>Success." : "<p>Failed.") + "</p><p><hr><i>Generated: " + zToUTF8(now.FormatISODate()) +
                 " " + zToUTF8(now.FormatISOTime()) + "</i></p></body></html>\n",
             false, false);
}

void CDlgAdmin::OnHelp(wxCommandEvent&)
{
    m_Analysis = zsDbAnalysis();
    // The labels use the same keys as the checkboxes, so the help names them as the user sees
    // them.
    ShowPage(zDbAdminHelpPage(g_LocEngine.FindTranslation("ADMIN_SHOW_NODE_IDS"),
                              g_LocEngine.FindTranslation("ADMIN_ADVANCED")),
             false, false);
}

void CDlgAdmin::OnShowIDs(wxCommandEvent&)
{
    g_bShowIDs = m_pShowIDsBox->GetValue();
    moLog("CDlgAdmin: node IDs %s", g_bShowIDs ? "shown" : "hidden");
    if (m_Hooks.refreshAll)
        m_Hooks.refreshAll();
}

void CDlgAdmin::OnAdvanced(wxCommandEvent&)
{
    zSetAdvancedAdministration(m_pAdvancedBox->GetValue());
    if (m_Hooks.refreshAll)
        m_Hooks.refreshAll();
}

bool CDlgAdmin::OnLinkClicked(const std::wstring& url)
{
    moLog(L"DLGADMIN:LINK:%ls", url.c_str());
    const std::wstring dups = zFromUTF8(kAdminLinkDupIDs), filter = zFromUTF8(kAdminLinkFilterNodeID);
    if (url.rfind(dups, 0) == 0) {
        moLog("CDlgAdmin::AnalyzeDupIDsOnly");
        Analyse(true);
        return true;
    }
    if (url.rfind(filter, 0) == 0) {
        moLog(L"FILTER_NODE_ID:%ls", url.c_str());
        const std::wstring digits = url.substr(filter.size());
        const unsigned long id = wcstoul(digits.c_str(), nullptr, 10);
        if (id > 0 && m_Hooks.filterNodeID)
            m_Hooks.filterNodeID(moID(id));
        return true;
    }
    return false;
}
