/*
 * Shows the duplicate finder's results in a modeless dialog and passes the user's actions back to
 * the controller. The controller obtains the dialog through the installed factory and hands it
 * rows; the panel answers with DoFind for the button and SelectEntry for a chosen row. Dialog and
 * panel each keep a raw pointer to the controller. Both ways of closing clear the two pointers
 * before Destroy(), because wxWidgets deletes a top-level window later, and events may still reach
 * it until then.
 */
#include "editor/control/dupfinder_ui.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "Shared/localisation/translate.h"
#include "Shared/options/options.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"

namespace {

const wchar_t* const kNote =
    L"[Terminology] This tool helps you to find possible duplicate entries. It works in conjunction with Filter (F5), "
    L"and applies itself as a filter (you can use standard filter controls to help work through results, e.g. 'Go to "
    L"next', 'Tag all' etc.). After changing any of the above settings, please click 'Re-apply'. NB: Please use with "
    L"caution; there may be false positives (e.g. different concepts sharing terms, or false positives due to "
    L"looseness of chosen settings, etc.).";

// Show() does not block, so the view is returned while the window is open. The dialog ends itself
// through Destroy(); the pointer is for calling, not for deleting.
zcDupFinderView* MakeView(wxWindow* parent, CDupFinderController* controller)
{
    auto* dialog = new CDlgDupFinder(parent, controller);
    dialog->Show();
    return dialog;
}

}  // namespace

CDupFinderPanel::CDupFinderPanel(wxWindow* parent, CDupFinderController* controller)
    : wxPanel(parent, wxID_ANY), m_pController(controller)
{
    moLog("CDupFinderPanel::CDupFinderPanel");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pList->SetName("List");
    m_pList->AppendColumn("#", wxLIST_FORMAT_LEFT, 30);
    m_pList->AppendColumn("#/#", wxLIST_FORMAT_LEFT, 30);
    m_pList->AppendColumn("Dup-match-string", wxLIST_FORMAT_LEFT, 300);
    m_pList->AppendColumn("EntryID", wxLIST_FORMAT_LEFT, 45);
    m_pList->AppendColumn("Created", wxLIST_FORMAT_LEFT, 60);
    // The document must be bound before the window is made, since the term-field columns are added
    // here once. They follow the five fixed columns 0 to 4, so two term fields become columns 5
    // and 6.
    zcDocument* doc = controller ? controller->GetDocument() : nullptr;
    if (zIsTermDocument(doc))
        for (const zsDupTermField& f : zGetDupTermFields(doc))
            m_pList->AppendColumn(f.pElement->GetName(), wxLIST_FORMAT_LEFT, 120);
    m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, &CDupFinderPanel::OnListItemSelected, this);
    sizer->Add(m_pList, 2, wxEXPAND | wxALL, 4);
    auto* apply = new wxButton(this, wxID_ANY, "Re-apply");
    apply->SetName("Apply");
    apply->Bind(wxEVT_BUTTON, &CDupFinderPanel::OnCommandGeneric, this);
    m_pApply = apply;
    sizer->Add(apply, 0, wxALL, 4);
    // Nothing in this panel reacts to a changed option; the list follows a new setting when
    // "Re-apply" starts another search.
    m_pOptions = new CPropertiesPanel(this, zGetOptions(), L"/DuplicateFinder", wxDefaultSize, L"");
    sizer->Add(m_pOptions, 1, wxEXPAND | wxALL, 4);
    auto* note = new wxTextCtrl(this, wxID_ANY, kNote, wxDefaultPosition, wxSize(-1, 90), wxTE_MULTILINE | wxTE_READONLY);
    sizer->Add(note, 0, wxEXPAND | wxALL, 4);
    SetSizer(sizer);
}

void CDupFinderPanel::OnCommandGeneric(wxCommandEvent& event)
{
    // The button is recognised by its window name, not its caption, so the visible text can change
    // without breaking this test.
    auto* sender = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (sender && sender->GetName() == "Apply" && m_pController)
        m_pController->DoFind();
}

void CDupFinderPanel::ShowRows(const std::vector<zsDupListRow>& rows)
{
    wxBusyCursor busy;
    m_pList->Freeze();
    m_pList->DeleteAllItems();
    // Cleared together with the list, because the item data of the rows are indexes into this
    // vector.
    m_aRowEntries.clear();
    for (const zsDupListRow& row : rows) {
        const long i = m_pList->InsertItem(m_pList->GetItemCount(), row.sGroup);
        m_pList->SetItem(i, 1, row.sPosition);
        m_pList->SetItem(i, 2, row.sMatch);
        m_pList->SetItem(i, 3, row.sEntryID);
        m_pList->SetItem(i, 4, row.sCreated);
        // Terms without a column are dropped: in a list of 7 columns t takes the values 0 and 1,
        // and a third term is not shown.
        for (size_t t = 0; t < row.aTerms.size() && int(5 + t) < m_pList->GetColumnCount(); ++t)
            m_pList->SetItem(i, int(5 + t), row.aTerms[t]);
        if (row.bShaded)
            m_pList->SetItemBackgroundColour(i, wxColour(220, 220, 220));
        // Stores the row's index in m_aRowEntries rather than the node ID. It is read before the
        // push_back, so the first row gets 0 and its ID lands in slot 0.
        m_pList->SetItemData(i, static_cast<long>(m_aRowEntries.size()));
        m_aRowEntries.push_back(row.nEntryID);
    }
    m_pList->Thaw();
}

void CDupFinderPanel::OnListItemSelected(wxListEvent& event)
{
    const long row = event.GetIndex();
    if (row < 0 || row >= m_pList->GetItemCount() || !m_pController)
        return;
    const long data = static_cast<long>(m_pList->GetItemData(row));
    if (data >= 0 && data < static_cast<long>(m_aRowEntries.size()))
        m_pController->SelectEntry(m_aRowEntries[static_cast<size_t>(data)]);
}

CDlgDupFinder::CDlgDupFinder(wxWindow* parent, CDupFinderController* controller)
    : wxDialog(parent, wxID_ANY, "Duplicate Finder [beta]", wxDefaultPosition, wxSize(800, 600),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxRESIZE_BORDER),
      m_pController(controller)
{
    moLog("CDlgDupFinder::CDlgDupFinder");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pPanel = new CDupFinderPanel(this, controller);
    sizer->Add(m_pPanel, 1, wxEXPAND);
    auto* close = new wxButton(this, wxID_OK, zTranslate("DIALOG_CLOSE"));
    sizer->Add(close, 0, wxALIGN_CENTRE | wxALL, 6);
    close->SetDefault();
    close->SetFocus();
    SetSizer(sizer);
    Bind(wxEVT_CLOSE_WINDOW, &CDlgDupFinder::OnClose, this);
    close->Bind(wxEVT_BUTTON, &CDlgDupFinder::OnButton, this);
    Centre(wxBOTH);
}

// Closing at the controller's request: Destroy() raises no close event, so OnClose does not run
// and OnViewClosed is not called back.
void CDlgDupFinder::CloseView()
{
    m_pController = nullptr;
    m_pPanel->Detach();
    Destroy();
}

// Close() raises wxEVT_CLOSE_WINDOW, so the button and the title bar's close box both end in
// OnClose. The event is not skipped: wxDialog's own handling of wxID_OK would merely hide a
// modeless dialog.
void CDlgDupFinder::OnButton(wxCommandEvent& /*event*/)
{
    Close();
}

void CDlgDupFinder::OnClose(wxCloseEvent& /*event*/)
{
    // Closing by the user: the controller forgets the window, the filters stay.
    if (m_pController)
        m_pController->OnViewClosed();
    // With the pointer cleared, a second close event before the actual deletion cannot report to
    // the controller again.
    m_pController = nullptr;
    m_pPanel->Detach();
    Destroy();
}

void zInstallDupFinderWindow()
{
    zSetDupFinderViewFactory(&MakeView);
}
