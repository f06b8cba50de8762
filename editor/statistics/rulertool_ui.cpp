/*
 * Runs the dialog that compares a document's letter rulers and lets a user change their
 * percentages. Building the page goes one way: the view state (language, ruler, view mode) is
 * packed into a request, the request becomes HTML, and a link clicked in that HTML changes the
 * state and builds the page again. Editing goes the other way: a selection on the second tab sets
 * the configured ruler and letter, a typed or imported percentage changes the ruler in memory, and
 * the rulers are then stored in the document. Storing passes through one check that the user may
 * still edit. A static object at the end registers the function that creates the dialog.
 */
#include "editor/statistics/rulertool_ui.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <future>

#include "Shared/controls/windowicon_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/editing/editgate.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/messages/messagebox.h"
#include "editor/shell/rulertoolhook_ui.h"
#include "editor/statistics/rulerchart_ui.h"
#include "editor/statistics/rulercsv.h"
#include "editor/statistics/rulers.h"
#include "editor/structure/styleedit.h"
#include "platform/filedialogs_ui.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace
{

// The key is looked up on each call, so the text is in the language loaded at that moment.
wxString T(const char* key)
{
    return wxString(g_LocEngine.FindTranslation(key));
}

// The file dialogs expect description and pattern in pairs, divided by bars; this gives three
// pairs, with CSV first and so the default.
wxString Wildcard()
{
    return T("FILETYPE_CSV") + " (*.csv)|*.csv|" + T("FILETYPE_TEXT") + " (*.txt)|*.txt|" + T("FILETYPE_ALL") +
           " (*.*)|*.*";
}

void Error(wxWindow* parent, const char* key)
{
    zMessageBox(T(key), T("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, parent);
}

/// The operation the tool's life spans in the debug report.
constexpr const wchar_t* kContext = L"Ruler";

// Only the first character of the locale's decimal point is used, and a full stop when the locale
// gives none. The parser of typed percentages takes a single character.
wchar_t LocaleDecimal()
{
    const wxString point = wxLocale::GetInfo(wxLOCALE_DECIMAL_POINT, wxLOCALE_CAT_NUMBER);
    return point.empty() ? L'.' : (wchar_t)point[0].GetValue();
}

}  // namespace

// The order matters: rights and lock are settled before the rulers load, because repairs may be
// stored only by an editor; the rulers are loaded before the counting starts, because the request
// points at them; and the page is built last, when the HTML window exists.
CDlgRulerTool::CDlgRulerTool(wxWindow* parent, zcDocument* doc, const wxSize& size)
    : wxDialog(parent, wxID_ANY, T("RULER_TITLE"), wxDefaultPosition, size,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER),
      m_pDoc(doc), m_pRulers(std::make_unique<zcRulers>())
{
    // Paired with the leave call at the end of the destructor.
    zDebugContextEnter(kContext);
    moLog("CDlgRulerTool::CDlgRulerTool");
    zSetWindowIcon(this, zPathCombineW(g_sDataPath, L"Images/Menu/Ruler.png"));
    // Rights and, on a shared data source, the document lock decide whether rulers change here.
    zcIO* io = zApp() ? zApp()->GetCurrentIO() : nullptr;
    // The user's right is asked for once, here. The gate and the lock are asked for again by
    // StillEditable before each change.
    const bool rights = zUserCanEditEntries(doc) && !zIsEditGateClosed();
    // A document that is not on a network needs no lock. On a network one, a missing IO object
    // counts as no lock.
    const bool lock = !zIsNetworkDocument(doc) || (io && io->CheckDocLock());
    m_bCanEdit = rights && lock;

    m_pRulers->SetDocument(doc);
    // A true result means that loading changed something worth storing. The save runs before any
    // control of the second tab exists, which is why StillEditable tests its control pointers for
    // null.
    if (m_pRulers->LoadFromDocument() && m_bCanEdit)
        SaveRulersToDocument(false);
    // This is an index among the rulers of one language, here language 0, and -1 stands for none.
    // It is not an index into m_aRulers, as m_nConfigRuler is.
    m_nCurRuler = m_pRulers->GetNumRulersOfLanguage(0) > 0 ? 0 : -1;

    // The first page's entries are counted by a worker while the windows are made, and by this
    // thread too once they are: it runs no event loop until it has the counts, so the document
    // stays as it is meanwhile.
    std::shared_ptr<zcRulerPageCounting> counting;
    // Stays invalid when no worker is started, so each later use asks valid() first.
    std::future<void> helper;
    if (const zsRulerPageRequest ahead = PageRequest(); zMayCountRulerPageApart(ahead)) {
        // Shared with the worker's lambda, so the counting object lives until both threads have
        // let go of it.
        counting = std::make_shared<zcRulerPageCounting>(ahead);
        try {
            helper = std::async(std::launch::async, [counting] { counting->Work(); });
        } catch (const std::exception&) {  // no thread: this one counts alone
        }
    }

    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pNotebook = new wxNotebook(this, ID_RULER_NOTEBOOK);
    auto* rulerPage = new wxPanel(m_pNotebook);
    auto* rulerSizer = new wxBoxSizer(wxHORIZONTAL);
    m_pHtml = CreateHTMLWindow(rulerPage, this, &CDlgRulerTool::LinkCallback, this);
    rulerSizer->Add(m_pHtml->GetWindow(), 1, wxEXPAND);
    rulerPage->SetSizer(rulerSizer);
    m_pNotebook->AddPage(rulerPage, T("RULER_TAB_RULER"), true);

    // The Configure tab's controls are made when the tab is first shown: most openings only read
    // the comparison.
    m_pConfigPage = new wxPanel(m_pNotebook);
    m_bRights = rights;
    m_pNotebook->AddPage(m_pConfigPage, T("RULER_TAB_CONFIGURE"));
    // Index 1 is the Configure page because it is added second; a page inserted before it would
    // break this test. Skip() lets the notebook carry on with its own handling of the event.
    m_pNotebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
        e.Skip();
        if (e.GetSelection() == 1)
            BuildConfigurePage();
    });

    top->Add(m_pNotebook, 1, wxEXPAND | wxALL, 2);
    top->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 4);
    top->Add(new wxButton(this, wxID_OK, T("DIALOG_CLOSE")), 0, wxALIGN_CENTER | wxALL, 2);
    SetSizer(top);
    Layout();
    CentreOnParent(wxBOTH);

    // Close and the window's close box hide the modeless dialog; the frame destroys it.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, wxID_OK);

    zsRulerCounts counted;
    bool whole = false;
    if (counting) {
        try {
            // This thread takes part in the counting and then waits in get(), which also rethrows
            // an exception from the worker. The result is read only after both have ended.
            counting->Work();
            if (helper.valid())
                helper.get();
            counted = counting->Result();
            whole = true;
        } catch (const std::exception&) {  // a run was taken and not counted: the page counts
            // If this thread's own Work() threw, the worker may still be reading the document, so
            // it must end before the page is counted again. wait() does not rethrow. If get() was
            // what threw, the future is already invalid and there is nothing to wait for.
            if (helper.valid())
                helper.wait();
            moLog("The ruler tool's first page could not be counted apart");
        }
    }
    // The counts fit this page because language, ruler and view mode have not changed since the
    // request was made. With null the page builder counts for itself.
    UpdateOutput(whole ? &counted : nullptr);
}

void CDlgRulerTool::BuildConfigurePage()
{
    // The ruler list doubles as the mark that the page has been built, so the tab event and the
    // getters can call this in any order.
    if (m_pRulerList)
        return;
    auto* configSizer = new wxBoxSizer(wxHORIZONTAL);
    m_pRulerList = new wxListCtrl(m_pConfigPage, ID_RULER_RULERLIST, wxDefaultPosition, wxSize(140, -1),
                                  wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER);
    m_pRulerList->InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT, 140);
    m_pLetterList = new wxListCtrl(m_pConfigPage, ID_RULER_LETTERLIST, wxDefaultPosition, wxSize(160, -1),
                                   wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pLetterList->InsertColumn(0, T("RULER_LETTER"), wxLIST_FORMAT_LEFT, 60);
    m_pLetterList->InsertColumn(1, T("RULER_PERCENTAGE"), wxLIST_FORMAT_LEFT, 96);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(m_pConfigPage, wxID_ANY, T("RULER_PERCENTAGE") + ":"), 0, wxALL, 2);
    // While this is above zero, OnPercentageChanged ignores the field, so text set by the program
    // is not taken for input.
    m_nUpdating = 1;
    m_pPercentText = new wxTextCtrl(m_pConfigPage, ID_RULER_PERCENT, wxString(), wxDefaultPosition, wxDefaultSize,
                                    wxTE_PROCESS_ENTER);
    m_pPercentText->Enable(false);
    m_nUpdating = 0;
    column->Add(m_pPercentText, 0, wxEXPAND | wxALL, 2);
    auto* import = new wxButton(m_pConfigPage, ID_RULER_IMPORT, T("RULER_IMPORTCSV"));
    auto* exportButton = new wxButton(m_pConfigPage, ID_RULER_EXPORT, T("RULER_EXPORTCSV"));
    import->Enable(m_bCanEdit);
    column->Add(import, 0, wxEXPAND | wxALL, 2);
    column->Add(exportButton, 0, wxEXPAND | wxALL, 2);
    auto* help = new wxStaticText(m_pConfigPage, wxID_ANY, T("RULER_CSVHELP"));
    help->Wrap(220);
    column->Add(help, 0, wxALL, 2);
    // Made even when editing is allowed, and then hidden, so that StillEditable can show a reason
    // later without building anything.
    m_pReadOnlyText = new wxStaticText(m_pConfigPage, wxID_ANY,
                                       m_bCanEdit ? wxString() : T(m_bRights ? "RULER_READONLY_LOCK" : "RULER_READONLY_RIGHTS"));
    m_pReadOnlyText->Wrap(220);
    m_pReadOnlyText->Show(!m_bCanEdit);
    column->Add(m_pReadOnlyText, 0, wxALL, 2);
    configSizer->Add(m_pRulerList, 0, wxEXPAND | wxALL, 2);
    configSizer->Add(m_pLetterList, 0, wxEXPAND | wxALL, 2);
    configSizer->Add(column, 0, wxEXPAND | wxALL, 2);
    m_pConfigPage->SetSizer(configSizer);
    m_pConfigPage->Layout();

    // The handlers are bound before the list is filled because selecting the first row below is
    // meant to reach OnRulerSelected, which fills the letter list.
    m_pRulerList->Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgRulerTool::OnRulerSelected, this);
    m_pLetterList->Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgRulerTool::OnLetterSelected, this);
    m_pLetterList->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CDlgRulerTool::OnLetterActivated, this);
    m_pPercentText->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) { OnPercentageChanged(e.GetString()); });
    m_pPercentText->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnPercentageChanged(m_pPercentText->GetValue()); });
    import->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnImportCSV(); });
    exportButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnExportCSV(); });
    // Row numbers equal indexes into m_aRulers, and GetConfiguredRuler depends on that; sorting
    // this list would make edits go to the wrong ruler.
    for (size_t i = 0; i < m_pRulers->m_aRulers.size(); ++i)
        m_pRulerList->InsertItem((long)i, wxString(m_pRulers->m_aRulers[i]->m_sName));
    if (m_pRulerList->GetItemCount() > 0)
        m_pRulerList->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                   wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

// The HTML window goes first, while the dialog it calls back into and the pictures its page shows
// still exist. The picture files are removed after it, and one that cannot be removed is logged
// without stopping the rest.
CDlgRulerTool::~CDlgRulerTool()
{
    DeleteHTMLWindow(&m_pHtml);
    m_pRulers.reset();
    for (auto it = m_aTempFiles.rbegin(); it != m_aTempFiles.rend(); ++it)
        if (!wxRemoveFile(wxString(*it)))
            moLogError("CDlgRulerTool: Removing temp file: %s", zToUTF8(*it).c_str());
    zDebugContextLeave(kContext);
}

bool CDlgRulerTool::LinkCallback(void* owner, const wchar_t* url)
{
    return owner && static_cast<CDlgRulerTool*>(owner)->OnLinkClicked(url);
}

// True means that the link was dealt with, which includes ruler links that change nothing, such as
// an index out of range or the language already shown. False leaves the link to the caller.
bool CDlgRulerTool::OnLinkClicked(const wchar_t* url)
{
    int argument = 0;
    switch (zParseRulerLink(url ? url : L"", argument)) {
    case zeRulerLink::NotRuler:
        return false;
    case zeRulerLink::SetCurrentLanguage: {
        zcDictionary* dict = m_pDoc ? m_pDoc->GetDictionary() : nullptr;
        // With three sections the accepted arguments are 0, 1 and 2.
        if (argument == m_nCurLanguage || !dict || argument < 0 || argument >= dict->GetNumSections())
            return true;
        m_nCurLanguage = argument;
        // Ruler indexes count within a language, so the old one means nothing in the new language;
        // the choice returns to the first ruler, or to -1 when there is none.
        m_nCurRuler = m_pRulers->GetNumRulersOfLanguage(argument) > 0 ? 0 : -1;
        UpdateOutput();
        return true;
    }
    case zeRulerLink::SetCurrentRuler:
        if (argument != m_nCurRuler && argument >= 0 &&
            argument < (int)m_pRulers->GetNumRulersOfLanguage(m_nCurLanguage)) {
            m_nCurRuler = argument;
            UpdateOutput();
        }
        return true;
    case zeRulerLink::ViewRuler:
        m_nViewMode = RULER_VIEW_RULER;
        UpdateOutput();
        return true;
    case zeRulerLink::ViewGraph:
        m_nViewMode = RULER_VIEW_GRAPH;
        UpdateOutput();
        return true;
    case zeRulerLink::Unknown:
        return true;
    }
    return true;
}

// The request points at the document and at this dialog's rulers, so it must not outlive the
// dialog. Its counts are left for UpdateOutput to set.
zsRulerPageRequest CDlgRulerTool::PageRequest() const
{
    zsRulerPageRequest request;
    request.pDoc = m_pDoc;
    request.pRulers = m_pRulers.get();
    request.nCurLanguage = m_nCurLanguage;
    request.nCurRuler = m_nCurRuler;
    request.nView = m_nViewMode;
    request.nDialogWidth = GetSize().x;
    return request;
}

void CDlgRulerTool::UpdateOutput(const zsRulerCounts* counts)
{
    wxBusyCursor busy;
    zsRulerPageRequest request = PageRequest();
    request.pCounts = counts;
    // The names of chart pictures written for the page collect in m_aTempFiles over all rebuilds,
    // and the destructor removes them.
    m_sHTML = zBuildRulerPage(request, &m_Lengths, &zWriteRulerChartPicture, m_aTempFiles);
    if (m_pHtml)
        m_pHtml->SetPage8(m_sHTML);
}

// The pointer belongs to m_pRulers. The test for a negative index comes before the cast, since -1
// as size_t would be a huge number.
zcRuler* CDlgRulerTool::GetConfiguredRuler() const
{
    return m_nConfigRuler >= 0 && (size_t)m_nConfigRuler < m_pRulers->m_aRulers.size()
               ? m_pRulers->m_aRulers[(size_t)m_nConfigRuler].get()
               : nullptr;
}

// Letters of 12.5, 30 and 57.5 give 100. The sum is only shown here; an edit is not refused for
// missing 100.
float CDlgRulerTool::GetTotalPercentage() const
{
    float total = 0;
    if (const zcRuler* ruler = GetConfiguredRuler())
        for (const zsRulerLetter& letter : ruler->m_aLetters)
            total += letter.m_fPercent;
    return total;
}

// This works in one direction: once m_bCanEdit is false it stays false for the life of the dialog,
// even if the lock is regained. Callers must ask just before a change, not keep an earlier answer.
bool CDlgRulerTool::StillEditable()
{
    if (!m_bCanEdit)
        return false;
    zcIO* io = zApp() ? zApp()->GetCurrentIO() : nullptr;
    const bool lock = !zIsNetworkDocument(m_pDoc) || (io && io->CheckDocLock());
    if (lock && !zIsEditGateClosed())
        return true;
    m_bCanEdit = false;
    if (m_pPercentText) {
        ++m_nUpdating;
        m_pPercentText->Enable(false);
        --m_nUpdating;
    }
    // Finds nothing until the second tab has been built.
    if (wxWindow* import = FindWindow(ID_RULER_IMPORT))
        import->Enable(false);
    if (m_pReadOnlyText) {
        // With rights and an open gate, the lock must be what was lost; otherwise the rights text
        // is shown. The new label needs its own Wrap, as SetLabel replaces the wrapped text.
        m_pReadOnlyText->SetLabel(T(m_bRights && !zIsEditGateClosed() ? "RULER_READONLY_LOCK" : "RULER_READONLY_RIGHTS"));
        m_pReadOnlyText->Wrap(220);
        m_pReadOnlyText->Show();
        m_pConfigPage->Layout();
    }
    return false;
}

// False is passed for repairs made on opening, true for changes by the user.
void CDlgRulerTool::SaveRulersToDocument(bool markChanged)
{
    if (!StillEditable())
        return;
    m_pRulers->StoreInDocument(markChanged);
}

void CDlgRulerTool::FillLetterList()
{
    m_pLetterList->DeleteAllItems();
    const zcRuler* ruler = GetConfiguredRuler();
    if (!ruler)
        return;
    for (size_t i = 0; i < ruler->m_aLetters.size(); ++i) {
        const long row = m_pLetterList->InsertItem((long)i, wxString(ruler->m_aLetters[i].m_sLetter));
        m_pLetterList->SetItem(row, 1, wxString(zRulerPercentText(ruler->m_aLetters[i].m_fPercent)));
        // Selecting the first row raises OnLetterSelected, which loads its percentage into the
        // field. It happens inside the loop, so a ruler without letters selects nothing.
        if (i == 0)
            m_pLetterList->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    // The total takes the row after the last letter: with 26 letters, rows 0 to 25 are letters and
    // row 26 is the total. ShowTotal and the range test in OnLetterSelected rely on this place.
    const long total = m_pLetterList->InsertItem((long)ruler->m_aLetters.size(), T("RULER_TOTAL"));
    m_pLetterList->SetItem(total, 1, wxString(zRulerPercentText(GetTotalPercentage())));
    // The shade is derived from the system's window colour, so the row stands out under other
    // colour schemes too.
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    zsColour shade{window.Red(), window.Green(), window.Blue()};
    zDarkenColour(shade, 32);
    m_pLetterList->SetItemBackgroundColour(total, wxColour(shade.r, shade.g, shade.b));
}

void CDlgRulerTool::ShowTotal()
{
    if (const zcRuler* ruler = GetConfiguredRuler())
        m_pLetterList->SetItem((long)ruler->m_aLetters.size(), 1, wxString(zRulerPercentText(GetTotalPercentage())));
}

void CDlgRulerTool::OnRulerSelected(wxListEvent& event)
{
    m_nConfigRuler = (int)event.GetIndex();
    FillLetterList();
}

void CDlgRulerTool::OnLetterSelected(wxListEvent& event)
{
    m_nConfigLetter = (int)event.GetIndex();
    const zcRuler* ruler = GetConfiguredRuler();
    // The total row fails this test, since its index equals the number of letters; the field is
    // then emptied and disabled.
    const bool valid = ruler && m_nConfigLetter >= 0 && (size_t)m_nConfigLetter < ruler->m_aLetters.size();
    m_pPercentText->Enable(valid && StillEditable());
    // SetValue raises a text event. Without the guard, merely selecting a letter would store the
    // rulers and mark the document as changed.
    ++m_nUpdating;
    m_pPercentText->SetBackgroundColour(wxNullColour);
    m_pPercentText->SetValue(valid ? wxString(zRulerPercentText(ruler->m_aLetters[(size_t)m_nConfigLetter].m_fPercent))
                                   : wxString());
    --m_nUpdating;
}

void CDlgRulerTool::OnLetterActivated(wxListEvent&)
{
    if (m_pPercentText->IsEnabled())
        m_pPercentText->SetFocus();
}

// Runs at each change of the text, so typing 12 first stores 1 and then 12. The guard is tested
// first, which spares the lock check when the program itself fills the field.
void CDlgRulerTool::OnPercentageChanged(const wxString& text)
{
    zcRuler* ruler = GetConfiguredRuler();
    if (m_nUpdating > 0 || !ruler || m_nConfigLetter < 0 || !StillEditable() ||
        (size_t)m_nConfigLetter >= ruler->m_aLetters.size())
        return;
    float value = 0;
    if (!zRulerParsePercentage(text.ToStdWstring(), LocaleDecimal(), value)) {
        // Marked, and nothing stored, until the field holds a percentage again.
        m_pPercentText->SetBackgroundColour(wxColour(255, 204, 204));
        m_pPercentText->Refresh();
        return;
    }
    m_pPercentText->SetBackgroundColour(wxNullColour);
    m_pPercentText->Refresh();
    // The ruler is changed before the total is shown, because ShowTotal adds up the letters in
    // memory.
    ruler->m_aLetters[(size_t)m_nConfigLetter].m_fPercent = value;
    m_pLetterList->SetItem(m_nConfigLetter, 1, wxString(zRulerPercentText(value)));
    ShowTotal();
    SaveRulersToDocument(true);
}

// Needs no right to edit, as it only reads the ruler. An empty path means that no file was chosen,
// and nothing is written.
void CDlgRulerTool::OnExportCSV()
{
    const zcRuler* ruler = GetConfiguredRuler();
    if (!ruler)
        return;
    const std::wstring path = zDlgFileSave(Wildcard().ToStdWstring(), {}, {}, T("DLG_FILE_SELECTOUTPUTFILE").ToStdWstring(), this);
    if (path.empty())
        return;
    if (!zWriteFileAtomic(path, zRulerToCSV(*ruler)))
        Error(this, "FILE_COULD_NOT_SAVE");
}

void CDlgRulerTool::OnImportCSV()
{
    zcRuler* ruler = GetConfiguredRuler();
    // Asked before the file dialog, so that a user who may not edit is not sent to choose a file.
    if (!ruler || !StillEditable())
        return;
    const std::wstring path = zDlgFileOpen(Wildcard().ToStdWstring(), {}, {}, {}, true, this);
    if (path.empty())
        return;
    std::string bytes;
    zsRulerCSVRead read;
    if (!zReadFileBytes(path, bytes)) {
        Error(this, "FILE_COULD_NOT_OPEN");
        return;
    }
    if (!zRulerFromCSV(bytes, *ruler, read)) {
        Error(this, "RULER_CSV_NOT_TEXT");
        return;
    }
    // Only the percentages are rewritten. This relies on the import keeping the number and order
    // of the letters for which FillLetterList made the rows.
    for (size_t i = 0; i < ruler->m_aLetters.size(); ++i)
        m_pLetterList->SetItem((long)i, 1, wxString(zRulerPercentText(ruler->m_aLetters[i].m_fPercent)));
    ShowTotal();
    SaveRulersToDocument(true);
    UpdateOutput();
    if (!read.aBadLines.empty()) {
        wxString lines;
        for (const int line : read.aBadLines)
            lines += (lines.empty() ? "" : ", ") + wxString::Format("%d", line);
        zMessageBox(zTranslateWith("RULER_CSV_BADLINES", lines.ToStdWstring()), T("MESSAGETITLE_INFO"),
                    wxOK | wxICON_INFORMATION, this);
    }
}

// The reader has no rulers: only the editor registers the tool.
#ifndef ZD_READER
namespace
{

// Returns null without a document, so the caller must allow for no window. The dialog is shown but
// not run modally, and the call returns at once.
wxWindow* CreateRulerTool(wxWindow* parent, zcDocument* doc, int width, int height)
{
    if (!doc)
        return nullptr;
    auto* tool = new CDlgRulerTool(parent, doc, wxSize(width, height));
    tool->Show();
    return tool;
}

// The constructor of the static object below registers the hook during static initialisation,
// before main begins.
struct CRegisterRulerTool
{
    CRegisterRulerTool()
    {
        zsRulerToolHooks hooks;
        hooks.pfnCreate = &CreateRulerTool;
        zSetRulerToolHooks(hooks);
    }
} s_RegisterRulerTool;

}  // namespace

/// Named by the editor's link so that this file, and with it the registration, is taken in.
extern "C" const bool zd_ruler_tool_registered = true;
#endif
