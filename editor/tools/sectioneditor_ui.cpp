/*
 * Runs the add, edit and delete commands for language sections, and the modal dialog that lists
 * and reorders them. Each command starts in SelectedSection, which finds the frame, window,
 * document and section or shows a refusal; the functions of sections.h then change the document,
 * and the frame's windows, tab titles or previews are updated last. In the dialog, selecting a row
 * selects that section's window in the frame. Edit and Delete act on that frame selection, while
 * Move up and Move down use the row number. A swap has to reach the document, the windows and the
 * program's section records alike.
 */
#include "editor/tools/sectioneditor_ui.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "editor/structure/docproperties.h"
#include "editor/tools/sections.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/format.h"

namespace
{

const wchar_t* const kAdvancedWarning =
    L"Warning: This functionality is for advanced users only. Use only if you know what you are doing, and test "
    L"first on a copy of your data before attempting this on your actual data.";

// The selected section window's document and section, or null after the first refusal (shown).
struct zsSelectedSection
{
    CFrameWindow* pFrame = nullptr;
    zcDocument* pDoc = nullptr;
    // Can stay null even when SelectedSection returns true, so a command that needs a section has
    // to test it.
    zcLanguage* pSection = nullptr;
};

// Collects the facts one after another, each resting on the one before, and leaves the choice of
// message to zSectionToolRefusal. When it returns false, out may still hold the pointers that
// could be found, so callers must go by the result and not by the fields.
bool SelectedSection(zsSelectedSection& out)
{
    zsSectionToolContext c;
    out.pFrame = zGetFrame();
    c.bFrame = out.pFrame != nullptr;
    CSectionWindow* window = out.pFrame ? out.pFrame->GetSelectedSectionWindow() : nullptr;
    out.pDoc = window ? window->GetDocument() : nullptr;
    c.bWindowWithDoc = out.pDoc != nullptr;
    out.pSection = window && window->IsLanguageSection() ? dynamic_cast<zcLanguage*>(window->GetSectionNode()) : nullptr;
    // A window that reports a language section counts even if the cast above gave no zcLanguage.
    // No refusal comes of it, and pSection is then null.
    c.bLanguageNode = out.pSection != nullptr || (window && window->IsLanguageSection());
    c.bDatabase = out.pDoc && zIsNetworkDocument(out.pDoc);
    c.bPrivilege = out.pDoc && zUserHasPrivilege(100, out.pDoc);
    const std::wstring refusal = zSectionToolRefusal(c);
    if (refusal.empty())
        return true;
    // "-" stands for a missing frame: the command ends without a message box.
    if (refusal != L"-")
        zMessageBox(refusal);
    return false;
}

// No is the default button, so pressing Enter out of habit declines. Any answer other than Yes
// counts as a refusal.
bool AskYesNo(const std::wstring& text, const char* titleKey)
{
    return zMessageBox(text, zTranslate(titleKey), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) == wxYES;
}

void LogFields(const std::vector<zsTextInputField>& fields)
{
    moLog("SETTINGS/FIELDS:");
    for (const zsTextInputField& f : fields)
        moLog(L"'%ls' (%ls)", f.m_strResult.c_str(), f.m_strLabel.c_str());
}

void RefreshPreviews()
{
    // Goes through all windows, not just those of the changed document; windows of another kind
    // and section windows without a document are passed over.
    for (unsigned i = 0; i < zGetNumWindows(); ++i)
        if (auto* w = dynamic_cast<CSectionWindow*>(zGetWindow(i)); w && w->GetDocument())
            w->RefreshPreview();
}

}  // namespace

void zAddSection()
{
    moLog("zAddSection");
    zMessageBox(kAdvancedWarning);
    zsSelectedSection sel;
    if (!SelectedSection(sel))
        return;
    // With user interaction switched off, the question is skipped and the command carries on as if
    // it had been answered with Yes.
    if (!zApp()->GetNoUserInteraction() &&
        !AskYesNo(zTranslate("GENERIC_CONFIRM_DANGEROUS") +
                      L"\r\n\r\nThis tool will add a new 'section' to your document. Make sure you have a backup "
                      L"first, and only use this if you know what you are doing. This tool is for advanced users.",
                  "MESSAGETITLE_WARNING"))
        return;
    // The name may be left empty. The results are read back by position, so fields[0] below is
    // this field.
    std::vector<zsTextInputField> fields = {zsTextInputField(L"[Optional] Name", L"")};
    if (!zGetTextInputValuesFromUser(nullptr, fields, L"Enter details for new section", L"Enter details for new section"))
        return;
    LogFields(fields);
    {
        wxBusyCursor busy;
        moLog(L"zAddSection:Adding section(%ls)", fields[0].m_strResult.c_str());
        if (!zAddSectionTo(sel.pDoc, fields[0].m_strResult))
            return;
        moLog("zAddSection:Adding section:Done");
        moLog("zAddSection:OnSectionsChanged");
        // A new section needs a window of its own, so the frame is told that the set of sections
        // changed; new tab titles alone would not do.
        sel.pFrame->OnSectionsChanged();
    }
    moLog("zAddSection:Done");
}

void zEditSection()
{
    moLog("zEditSection");
    zsSelectedSection sel;
    // Adding can do without a section node, but editing reads and writes one, hence the extra test
    // for null.
    if (!SelectedSection(sel) || !sel.pSection)
        return;
    // The order matters: fields[0] is passed on as the name and fields[1] as the language code.
    // Both start with the present values, so confirming without a change makes zEditSectionOf
    // return false and no window is touched.
    std::vector<zsTextInputField> fields = {
        zsTextInputField(L"Name", sel.pSection->GetName() ? sel.pSection->GetName() : L""),
        zsTextInputField(L"xml:lang", zGetXMLLang(sel.pSection))};
    if (!zGetTextInputValuesFromUser(nullptr, fields, L"Edit section details", L"Edit section details"))
        return;
    LogFields(fields);
    wxBusyCursor busy;
    moLog(L"zAddSection:Edit section(%ls)", fields[0].m_strResult.c_str());
    if (zEditSectionOf(sel.pDoc, sel.pSection, fields[0].m_strResult, fields[1].m_strResult))
    {
        moLog("zAddSection:Edit section:Done");
        moLog("zAddSection:OnSectionsChanged");
        // The number and order of the sections are the same as before, so new titles and previews
        // are enough and the section windows stay.
        sel.pFrame->UpdateTabTitles();
        RefreshPreviews();
    }
    moLog("zAddSection:Done");
}

void zDeleteSelectedSection()
{
    moLog("zDeleteSelectedSection");
    zMessageBox(kAdvancedWarning);
    zsSelectedSection sel;
    if (!SelectedSection(sel))
        return;
    zcDictionary* dict = sel.pDoc->GetDictionary();
    // Tested before the questions are asked, so that the user does not confirm a deletion that
    // zDeleteSectionOf would turn down anyway.
    if (!dict || dict->GetNumLanguages() <= 1)
    {
        moLogVisibleWarning("Already only one section");
        return;
    }
    if (!sel.pSection)
    {
        moLogVisibleWarning("No selected section");
        return;
    }
    // Two questions in a row, both with No as default; the second names the section and the number
    // of entries that go with it. Without user interaction both are skipped.
    if (!zApp()->GetNoUserInteraction())
    {
        if (!AskYesNo(L"WARNING: This is extremely dangerous.", "MESSAGETITLE_CONFIRM"))
            return;
        const std::wstring name = sel.pSection->GetName() ? sel.pSection->GetName() : L"";
        if (!AskYesNo(zStrFormat(L"Are you absolutely sure you want to delete the entire selected section?\r\n\r\n"
                                 L"Section name: %ls\r\nNumber of entries that will be deleted: %d\r\n\r\n"
                                 L"This cannot be undone. Make sure you have a backup before proceeding.",
                                 name.c_str(), sel.pSection->GetNumEntries()),
                      "MESSAGETITLE_CONFIRM"))
            return;
    }
    moLog("zDeleteSelectedSection:Delete");
    // The name and entry count were read for the question above; sel.pSection is not used again
    // after this call.
    if (!zDeleteSectionOf(sel.pDoc, sel.pSection))
        return;
    moLog("zDeleteSelectedSection:DeleteDone");
    moLog("zDeleteSelectedSection:OnSectionsChanged");
    sel.pFrame->OnSectionsChanged();
    moLog("zDeleteSelectedSection:Done");
}

void zSectionEditor()
{
    moLog("zSectionEditor");
    zcDocument* doc = zApp()->GetCurrentDoc();
    if (!doc)
        return;
    // Done before the dialog opens, because selecting a row and the buttons work on the frame's
    // section windows.
    if (CFrameWindow* frame = zGetFrame())
        frame->EnsureNotInExpandedView();
    // The editor's own operations rebuild the frame's section windows: the dialog hangs on the
    // active window's top-level window, never on a window inside a section.
    wxWindow* active = wxGetActiveWindow();
    CDlgGeneric dialog(active ? wxGetTopLevelParent(active) : zGetFrame(), "Section Editor [Advanced]");
    // The panel is a child of the dialog, so wxWidgets deletes it together with the dialog, which
    // itself lives on the stack until ShowModal returns.
    auto* panel = new CEditSections(&dialog, doc);
    dialog.Init(panel);
    dialog.SetMinSize(wxSize(800, 700));
    wxSize size = dialog.GetSize();
    // IncTo only enlarges, each dimension by itself: 600 by 900 becomes 800 by 900.
    size.IncTo(wxSize(800, 700));
    dialog.SetSize(size);
    dialog.CentreOnScreen(wxBOTH);
    dialog.ShowModal();
}

CEditSections::CEditSections(wxWindow* parent, zcDocument* doc) : wxPanel(parent, wxID_ANY), m_pDoc(doc)
{
    moLog("CEditSections::CEditSections");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // The first text is the button's label. The second is both the window name of the button and
    // the command that OnCommand compares, so a change there has to be made in both places.
    const std::pair<const char*, const char*> tools[] = {
        {"Rename/Edit", "Edit"}, {"Move up", "MoveUp"}, {"Move down", "MoveDown"}, {"Delete", "Delete"}, {"Add", "Add"}};
    for (const auto& [label, name] : tools)
    {
        auto* b = new wxButton(this, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT, wxDefaultValidator, name);
        // The handler captures this copy of the pointer, which stays valid after the tools array
        // is gone because it points to a string literal.
        const char* command = name;
        b->Bind(wxEVT_BUTTON, [this, command](wxCommandEvent&) { OnCommand(command); });
        buttons->Add(b, 0, wxRIGHT, 4);
    }
    sizer->Add(buttons, 0, wxALL, 2);
    m_pList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pList->AppendColumn("Number");
    m_pList->AppendColumn("Name", wxLIST_FORMAT_LEFT, 300);
    m_pList->AppendColumn("xml:lang");
    m_pList->AppendColumn("ID");
    sizer->Add(m_pList, 1, wxEXPAND);
    SetSizer(sizer);
    RefreshSectionList();
    // Bound after the list has been filled. A single click and a double click or Enter lead to the
    // same handler, so selecting a row is enough to switch the frame to that section.
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &CEditSections::OnListItemActivated, this, m_pList->GetId());
    Bind(wxEVT_LIST_ITEM_SELECTED, &CEditSections::OnListItemActivated, this, m_pList->GetId());
}

CEditSections::~CEditSections()
{
    moLog("CEditSections::~CEditSections");
}

void CEditSections::RefreshSectionList()
{
    if (!m_pDoc)
        return;
    // This also drops the selection. After Edit, Delete or Add no row is selected until the user
    // picks one, so Move up and Move down do nothing; Swap restores the selection itself.
    m_pList->DeleteAllItems();
    zcDictionary* dict = m_pDoc->GetDictionary();
    const int n = dict ? dict->GetNumLanguages() : 0;
    for (int i = 0; i < n; ++i)
    {
        // A missing section still gets a row, so that row numbers and section indices stay the
        // same; only the displayed number starts at 1.
        zcLanguage* section = dict->GetLanguage(i);
        m_pList->InsertItem(i, wxString::Format("%d", i + 1));
        m_pList->SetItem(i, 1, section ? wxString(section->GetName() ? section->GetName() : L"") : wxString("(error)"));
        m_pList->SetItem(i, 2, section ? wxString(zGetXMLLang(section)) : wxString());
        m_pList->SetItem(i, 3, section ? wxString::Format("%u", (unsigned)section->GetID()) : wxString());
    }
}

// Starts the search before the first row and gives -1 when nothing is selected. The list allows a
// single selection, so the first hit is the whole answer.
int CEditSections::SelectedRow() const
{
    return (int)m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void CEditSections::OnListItemActivated(wxListEvent& event)
{
    zcDictionary* dict = m_pDoc ? m_pDoc->GetDictionary() : nullptr;
    const int i = (int)event.GetIndex();
    moLog("CEditSections::OnListItemActivated(%d)", i);
    CFrameWindow* frame = zGetFrame();
    // The dialog keeps the document it was opened with. If another one has become current, or the
    // row no longer matches a section, the frame's selection is left alone.
    if (m_pDoc != zApp()->GetCurrentDoc() || !dict || i < 0 || i >= dict->GetNumLanguages() || !frame)
        return;
    if (CSectionWindow* window = frame->FindSectionWindowForNode(dict->GetLanguage(i)))
    {
        frame->SetSelectedTabBySectionWindow(window);
            // Side by side there is no tab: the row's window becomes the selected one all the same.
        if (frame->GetSelectedSectionWindow() != window && window->GetSectionIndex() >= 0)
            zZedraApp()->SetSelectedSection(window->GetSectionIndex());
    }
}

void CEditSections::OnCommand(const char* name)
{
    moLog("CEditSections::OnCommandGeneric");
    moLog("Command:%s", name);
    // Edit, Delete and Add check this again in SelectedSection, but Swap and zSwapSections do not,
    // so for moving a section this test and the next are the ones that count.
    if (!zUserHasPrivilege(100, m_pDoc))
    {
        moLogVisibleWarning("Insufficient privileges, requires DTD edit privileges");
        return;
    }
    if (zIsNetworkDocument(m_pDoc))
    {
        zMessageBox("Sorry, these commands are not yet supported on ODBC datasources. You can work around this by first "
                    "doing 'Save as' to a file, and then re-save as a new ODBC database/prefix afterwards.");
        return;
    }
    const std::string command = name;
    zcDictionary* dict = m_pDoc->GetDictionary();
    const int count = dict ? dict->GetNumLanguages() : 0;
    const int s = SelectedRow();
    if (command == "Edit")
    {
        zEditSection();
        RefreshSectionList();
    }
    else if (command == "MoveUp" && s > 0 && s < count)
        Swap(s, s - 1);
    else if (command == "MoveDown" && s >= 0 && s < count - 1)
        Swap(s, s + 1);
    else if (command == "Delete")
    {
        zDeleteSelectedSection();
        RefreshSectionList();
        BackToFront();
    }
    else if (command == "Add")
    {
        zAddSection();
        RefreshSectionList();
        BackToFront();
    }
}

void CEditSections::BackToFront()
{
    // Rebuilding the section windows gives the frame the focus, which brings it forward.
    if (wxWindow* top = wxGetTopLevelParent(this))
        top->Raise();
    m_pList->SetFocus();
}

void CEditSections::Swap(int s, int t)
{
    moLog("SwopSections");
    // The document comes first, since it can turn the swap down; windows and records are only
    // touched once it has succeeded.
    if (!zSwapSections(m_pDoc, s, t))
        return;
    moLog("SwopSections:Done");
    // The section windows and the program's section records keep the sections' order.
    zSwapWindowsAt((unsigned)s, (unsigned)t);
    zZedraApp()->SwapSections(s, t);
    moLog("SwopSections:OnSectionsChanged");
    if (CFrameWindow* frame = zGetFrame())
        frame->UpdateTabTitles();
    RefreshPreviews();
    RefreshSectionList();
    // The refresh cleared the selection. Selecting row t keeps it on the section that was moved,
    // so pressing the same button again moves that section further.
    m_pList->SetItemState(t, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    moLog("SwopSections:Done");
}
