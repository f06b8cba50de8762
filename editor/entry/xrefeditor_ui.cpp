/*
 * Builds the modal cross-reference dialog, fills it from its model and turns list, choice and
 * button events into model calls. The handlers keep three selected indices (lemma, sense,
 * reference), and the add, remove, move and type handlers act on those rather than asking the
 * controls. When the model reports that something changed, the handler refills the reference list,
 * selects a suitable row and renders the preview page again; when it reports no change, the window
 * is left as it is. Changes are already in the references node when the dialog closes, so closing
 * has nothing to commit or roll back.
 */
#include "editor/entry/xrefeditor_ui.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>

#include "Shared/controls/textctrl_ui.h"
#include "Shared/controls/windowposition_ui.h"
#include "Shared/htmlview/entryhtml.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/htmlview/pagehead.h"
#include "Shared/localisation/translate.h"
#include "editor/shell/frameaccess_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/base/log.h"
#include "quendle/model/references.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

namespace
{
wxString Tr(const char* key)
{
    return wxString(zTranslate(key));
}
} // namespace

// A virtual list stores no rows: it knows only the count given to SetItemCount and asks
// OnGetItemText for the text of rows it has to show. This keeps opening cheap for a section with
// very many entries.
CEntryList::CEntryList(wxWindow* parent, wxWindowID id, const zcRefEditModel* model)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
      m_pModel(model)
{
}

// The list row is used directly as the model's index into the listed section, so the item count
// must be set again whenever that section changes. The column is ignored because only one is
// inserted.
wxString CEntryList::OnGetItemText(long item, long) const
{
    return m_pModel->EntryRowText(static_cast<int>(item));
}

// Measures the first display, whichever one the parent is on. A 1920 x 1080 screen gives 1680 x
// 945; on 640 x 480 the seven eighths would be 560 x 420, so the minimums apply and the result is
// 640 x 440.
wxSize zGetRefEditDialogSize()
{
    const wxRect screen = wxDisplay(0u).GetGeometry();
    return wxSize(std::max(screen.GetWidth() * 7 / 8, 640), std::max(screen.GetHeight() * 7 / 8, 440));
}

// The model is built first because the controls are filled from it. All controls must exist before
// LayoutControls and the fill calls at the end, and the event handlers are bound before the first
// selection is made.
CDlgRefEdit::CDlgRefEdit(wxWindow* parent, const wxSize& size, zcLanguage* section, zcReferences* refs)
    : wxDialog(parent, wxID_ANY, Tr("EDITREFERENCE_TITLE"), wxDefaultPosition, size,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_Model(refs, section)
{
    // Shows the wait cursor until the constructor returns, which covers filling the lists and
    // rendering the first preview.
    wxBusyCursor busy;
    if (m_Model.AllowRefsToAllSections()) {
        wxArrayString names;
        for (const std::wstring& s : m_Model.SectionChoices())
            names.Add(s);
        m_pSections = new wxChoice(this, ID_SECTIONS, wxDefaultPosition, wxDefaultSize, names);
        // The position in the choice is the section's index in the dictionary; OnChoiceSections
        // maps a selection back the same way, so both must keep the same order.
        zcDictionary* dict = refs ? zGetNodeDictionary(refs) : nullptr;
        for (int i = 0; dict && i < dict->GetNumLanguages(); ++i)
            if (dict->GetLanguage(i) == m_Model.GetListedSection())
                m_pSections->SetSelection(i);
        m_pSections->Bind(wxEVT_CHOICE, &CDlgRefEdit::OnChoiceSections, this);
    }
    m_pSearch = new CTextCtrl(this, ID_SEARCH, false);
    m_pSearch->Bind(wxEVT_TEXT, &CDlgRefEdit::OnSearchChange, this);
    m_pLemmas = new CEntryList(this, ID_LEMMAS, &m_Model);
    m_pLemmas->InsertColumn(0, Tr("EDITREFERENCE_ENTRIES"), wxLIST_FORMAT_LEFT, 500);
    m_pLemmas->Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgRefEdit::OnLemmasItemSelected, this);
    m_pLemmas->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CDlgRefEdit::OnLemmasItemActivated, this);
    m_pSenses = new wxListCtrl(this, ID_SENSES, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pSenses->InsertColumn(0, Tr("EDITREFERENCE_SENSES"));
    m_pSenses->Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgRefEdit::OnSenseSelected, this);
    m_pSenses->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CDlgRefEdit::OnSensesDClick, this);
    m_pRefs = new wxListCtrl(this, ID_REFS, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pRefs->InsertColumn(0, Tr("EDITREFERENCE_REFERENCES"));
    m_pRefs->Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgRefEdit::OnRefSelected, this);
    m_pRefs->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CDlgRefEdit::OnRefsDClick, this);
    wxArrayString types;
    for (const std::wstring& t : m_Model.GetTypeNames())
        types.Add(t);
    m_pTypes = new wxChoice(this, ID_TYPES, wxDefaultPosition, wxDefaultSize, types);
    m_pTypes->Bind(wxEVT_CHOICE, &CDlgRefEdit::OnChoiceTypes, this);
    m_pTypeNote = new wxStaticText(this, wxID_ANY, "<- Select cross-reference type");
    m_pPreview = CreateHTMLWindow(this, nullptr, nullptr, nullptr, -1);
    m_pMoveUp = new wxButton(this, ID_MOVE_UP, Tr("EDITREFERENCE_MOVE_UP"));
    m_pMoveDown = new wxButton(this, ID_MOVE_DOWN, Tr("EDITREFERENCE_MOVE_DOWN"));
    m_pAdd = new wxButton(this, ID_ADD, Tr("EDITREFERENCE_ADD"));
    m_pRemove = new wxButton(this, ID_REMOVE, Tr("EDITREFERENCE_REMOVE"));
    m_pAddSense = new wxButton(this, ID_ADD_SENSE, Tr("EDITREFERENCE_ADD_SENSE"));
    m_pClose = new wxButton(this, ID_CLOSE, Tr("DIALOG_CLOSE"));
    // No handler is bound for this button. wxDialog itself ends the modal loop for the affirmative
    // and escape ids, so the button and the Escape key close the dialog alike.
    SetAffirmativeId(ID_CLOSE);
    SetEscapeId(ID_CLOSE);
    Bind(wxEVT_BUTTON, &CDlgRefEdit::OnMoveU, this, ID_MOVE_UP);
    Bind(wxEVT_BUTTON, &CDlgRefEdit::OnMoveD, this, ID_MOVE_DOWN);
    Bind(wxEVT_BUTTON, &CDlgRefEdit::OnLemmaAdd, this, ID_ADD);
    Bind(wxEVT_BUTTON, &CDlgRefEdit::OnRemove, this, ID_REMOVE);
    Bind(wxEVT_BUTTON, &CDlgRefEdit::OnSenseAdd, this, ID_ADD_SENSE);
    Bind(wxEVT_SIZE, &CDlgRefEdit::OnSize, this);

    // These buttons and the type choice act on a selection, so they start disabled and are enabled
    // by the selection handlers. This has to precede the fill calls below, which may already
    // select a row and enable some of them.
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_pTypes, m_pMoveUp, m_pMoveDown, m_pAddSense, m_pAdd, m_pRemove})
        w->Disable();
    LayoutControls();
    InitEntryList();
    // Selects the first reference if there is one; -1 leaves the list without a selection.
    FillRefList(m_Model.GetRows().empty() ? -1 : 0);
    UpdatePreview();
    CentreOnScreen();
    zEnsureWindowPositionPositive(this);
}

// The preview is taken down here, while the dialog is still whole, before the wxDialog base
// destructor destroys the remaining child windows.
CDlgRefEdit::~CDlgRefEdit()
{
    DeleteHTMLWindow(&m_pPreview);
}

// Builds one UTF-8 HTML page in a string and hands it over in a single call. Without an owning
// entry or a document it returns early and the preview keeps its previous content.
void CDlgRefEdit::UpdatePreview()
{
    zcReferences* refs = m_Model.GetReferences();
    zcEntry* owner = refs ? zGetNodeEntry(refs) : nullptr;
    zcDocument* doc = refs ? zGetNodeDoc(refs) : nullptr;
    if (!owner || !doc)
        return;
    zsFormatSettings format;
    // The entries are rendered without links, since the page is only for looking at.
    format.bHyperlink = false;
    auto escaped = [](const char* key) { return zEscapeHTMLChars8(zToUTF8(zTranslate(key))); };
    std::string page;
    zGenerateHTMLHeader(page, "-", false, nullptr, nullptr, nullptr, nullptr, nullptr);
    {
        // The read lock covers everything that walks entries and references, and its block ends
        // before the page is given to the control. The model changes the document under the write
        // lock, so this must run only after a model call has returned, never inside one.
        zcDocumentReadLock lock(doc);
        moLog("Generating previews for entry");
        page += "<div style=\"box-shadow:0.3em 0.3em 0.5em rgba(40,40,40,0.5); border:1px dotted #808080; "
                "padding:0.5em; margin:0.5em 5em 0.5em 0.5em\">";
        Entry2HTML(page, owner, format, nullptr, false, false, true, nullptr);
        page += "</div>";
        page += "<p>&nbsp;</p><p><b>" + escaped("PREVIEW_REFERENCES_TO") + " &gt;&gt;</b><br>";
        moLog("Generating previews for lemmas that are referenced");
        for (int i = 0; i < refs->GetNumRefEntries(); ++i) {
            // A reference without a target entry adds only the line break below.
            if (zcEntry* target = refs->GetRefEntry(i)) {
                // The referenced senses are framed in their entry.
                std::vector<zsHighlight> frames = zRefEditorSenseFrames(refs, target);
                // Null instead of an empty list means no frames, which is the case for a reference
                // to the whole entry.
                Entry2HTML(page, target, format, frames.empty() ? nullptr : &frames, false, false, true, nullptr);
            }
            page += "<br>";
        }
        page += "<p><b>&gt;&gt; " + escaped("PREVIEW_REFERENCED_FROM") + "</b><br>";
        moLog("Generating previews for entries that reference us");
        // The opposite direction: references nodes elsewhere that point to the owner. Each is
        // shown through the entry that holds it, so an entry with two such nodes appears twice if
        // both are returned.
        std::vector<zcReferences*> referrers;
        LemmaFindReferrers(owner, referrers);
        for (zcReferences* r : referrers) {
            if (zcEntry* from = zGetNodeEntry(r))
                Entry2HTML(page, from, format, nullptr, false, false, true, nullptr);
            page += "<br>";
        }
    }
    page += "<div style=\"margin:2em 0 0 0;padding:0.2em;font-size:0.8em;\">Settings:<br/>";
    page += std::string("AllowRefsToAllNodeTypes:") + (m_Model.AllowRefsToAllNodeTypes() ? "ON" : "OFF");
    page += std::string("; AllowRefsToAllSections:") + (m_Model.AllowRefsToAllSections() ? "ON" : "OFF");
    page += "<br/><br/>Add cross-references by selecting an entry (or entries) from the entry list (and/or sense "
            "list), then either double-clicking or using the buttons to add (or remove), then select the desired "
            "cross-reference type from the dropdown list</div></body></html>";
    m_pPreview->SetPage8(page);
}

// Places all controls by fixed arithmetic from the client size, treating anything below 400 x 400
// as 400. The left column takes 41% of the width, kept within 120 to 250 pixels; the preview fills
// the top right, with the buttons and the reference list below it.
void CDlgRefEdit::LayoutControls()
{
    const wxSize client = GetClientSize();
    const int w = std::max(client.GetWidth(), 400);
    const int h = std::max(client.GetHeight(), 400);
    const int left = std::clamp(static_cast<int>(w * 0.41), 120, 250);
    // Height of the strip for the section choice; it is 0 without one, and the controls positioned
    // with it then move up.
    const int s = m_pSections && m_Model.GetListedSection() ? 25 : 0;
    const int x = left + 4;
    // Top of the lower right block. With a client height of 600 and no section choice it is 250:
    // the reference list spans 250 to 445, the type choice 445 to 475 and the move buttons 475 to
    // 507.
    const int y = s + h - 350;
    int refWidth = left;
    // The reference list starts as wide as the left column and takes a quarter of any spare width.
    // At a width of 1000, left is 250 and x is 254, so 232 pixels are spare and the list becomes
    // 308 wide.
    if (x + left + 264 < w)
        refWidth = left + (w - x - left - 264) / 4;
    if (m_pSections)
        m_pSections->SetSize(0, 0, left, s);
    m_pSearch->SetSize(0, s, left, 25);
    m_pLemmas->SetSize(0, s + 25, left, h - 275);
    m_pSenses->SetSize(0, s + 25 + h - 275, left, 210);
    if (m_pPreview)
        m_pPreview->SetSize(x, 2, w - x - 2, y - 4);
    m_pRefs->SetSize(x + 264, y, refWidth, 195);
    m_pTypes->SetSize(x + 264, y + 195, refWidth, 30);
    m_pTypeNote->SetSize(x + 264 + refWidth, y + 195, std::max(w - (x + 264 + refWidth), 1), 30);
    m_pMoveUp->SetSize(x + 264, y + 225, refWidth / 2, 32);
    m_pMoveDown->SetSize(x + 264 + refWidth / 2, y + 225, refWidth / 2, 32);
    // The three buttons stand 44 pixels apart in the 264 pixel gap left of the reference list; 260
    // wide leaves 4 pixels between them and the list.
    m_pAdd->SetSize(x, s + h - 250 - 76, 260, 32);
    m_pRemove->SetSize(x, s + h - 250 - 32, 260, 32);
    m_pAddSense->SetSize(x, s + h - 250 + 12, 260, 32);
    m_pClose->SetSize(w / 2 - 50, h - 30, 100, 32);
    m_pSenses->SetColumnWidth(0, left + 50);
    m_pRefs->SetColumnWidth(0, refWidth + 50);
}

void CDlgRefEdit::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // The close button is the last control created, so a non-null pointer means that all the
    // controls LayoutControls touches exist.
    if (m_pClose)
        LayoutControls();
}

// Run at opening and after each section change. It selects the first entry already referenced, so
// that its senses are at hand; if none is referenced, nothing new is selected.
void CDlgRefEdit::InitEntryList()
{
    m_pLemmas->SetItemCount(m_Model.GetNumListedEntries());
    m_pLemmas->Refresh();
    const int first = m_Model.FirstReferencedListed();
    if (first >= 0) {
        m_pLemmas->SetItemState(first, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_pLemmas->EnsureVisible(first);
    }
}

void CDlgRefEdit::OnChoiceSections(wxCommandEvent& event)
{
    zcDictionary* dict = zGetNodeDictionary(const_cast<zcLanguage*>(m_Model.GetListedSection()));
    if (dict && event.GetSelection() >= 0 && event.GetSelection() < dict->GetNumLanguages())
        m_Model.SetListedSection(dict->GetLanguage(event.GetSelection()));
    // The old index belongs to the previous section's list. It is reset before InitEntryList,
    // because selecting a row there can set a new index through the selection event.
    m_nSelectedLemma = -1;
    InitEntryList();
}

void CDlgRefEdit::OnSearchChange(wxCommandEvent&)
{
    const int row = m_Model.FindLemma(m_pSearch->GetValue().ToStdWstring());
    if (row < 0)
        return;
    m_pLemmas->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                            wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pLemmas->EnsureVisible(row);
    // Index, senses and button are set here directly, so the result does not depend on the list
    // sending a selection event, for example when the row was selected already.
    m_nSelectedLemma = row;
    UpdateSenses();
    m_pAdd->Enable();
}

void CDlgRefEdit::OnLemmasItemSelected(wxListEvent& event)
{
    m_nSelectedLemma = static_cast<int>(event.GetIndex());
    UpdateSenses();
    m_pAdd->Enable(m_nSelectedLemma >= 0);
}

void CDlgRefEdit::OnLemmasItemActivated(wxListEvent& event)
{
    m_nSelectedLemma = static_cast<int>(event.GetIndex());
    wxCommandEvent add;
    OnLemmaAdd(add);
}

// Empties the sense list and its row data first, so that an index without an entry leaves both
// blank. m_aSenseRows must stay parallel to the control's rows, since OnSenseAdd looks up the node
// by row number.
void CDlgRefEdit::UpdateSenses()
{
    m_pAddSense->Disable();
    m_pSenses->DeleteAllItems();
    m_aSenseRows.clear();
    m_nSelectedSense = -1;
    zcEntry* entry = m_Model.GetListedEntry(m_nSelectedLemma);
    if (!entry)
        return;
    m_aSenseRows = m_Model.SensesOf(entry);
    for (size_t i = 0; i < m_aSenseRows.size(); ++i)
        m_pSenses->InsertItem(static_cast<long>(i), m_aSenseRows[i].m_sText);
}

void CDlgRefEdit::OnSenseSelected(wxListEvent& event)
{
    m_nSelectedSense = static_cast<int>(event.GetIndex());
    m_pAddSense->Enable(m_nSelectedSense >= 0);
}

void CDlgRefEdit::OnSensesDClick(wxListEvent& event)
{
    m_nSelectedSense = static_cast<int>(event.GetIndex());
    wxCommandEvent add;
    OnSenseAdd(add);
}

// Rebuilds the list from the model's rows and selects the given row, or the last one if the number
// is now too high: after removing row 2 of three rows, 2 becomes 1. With no rows left, or with -1,
// nothing is selected and Remove stays disabled.
void CDlgRefEdit::FillRefList(int select)
{
    m_pRemove->Disable();
    m_pRefs->DeleteAllItems();
    m_nSelectedRef = -1;
    const auto& rows = m_Model.GetRows();
    for (size_t i = 0; i < rows.size(); ++i)
        m_pRefs->InsertItem(static_cast<long>(i), rows[i].m_sText);
    if (select >= static_cast<int>(rows.size()))
        select = static_cast<int>(rows.size()) - 1;
    if (select >= 0) {
        m_pRefs->SetItemState(select, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_nSelectedRef = select;
        OnRefSelectionChange();
    }
}

void CDlgRefEdit::OnRefSelected(wxListEvent& event)
{
    m_nSelectedRef = static_cast<int>(event.GetIndex());
    OnRefSelectionChange();
}

void CDlgRefEdit::OnRefsDClick(wxListEvent& event)
{
    m_nSelectedRef = static_cast<int>(event.GetIndex());
    wxCommandEvent remove;
    OnRemove(remove);
}

// Brings the move buttons, Remove and the type choice in line with the selected row. Setting the
// choice from code sends no event, so this does not run OnChoiceTypes.
void CDlgRefEdit::OnRefSelectionChange()
{
    const moID type = m_Model.RowType(m_nSelectedRef);
    m_pMoveUp->Enable(m_Model.CanMoveUp(m_nSelectedRef));
    m_pMoveDown->Enable(m_Model.CanMoveDown(m_nSelectedRef));
    m_pRemove->Enable(m_nSelectedRef >= 0);
    m_pTypes->Enable();
    const auto& ids = m_Model.GetTypeIDs();
    const auto it = std::find(ids.begin(), ids.end(), type);
    // The type ids and the choice's items share one order, so the offset is the item number. A row
    // without a node has type 0 and shows "-"; a type that is not in the list leaves the choice
    // blank.
    m_pTypes->SetSelection(it == ids.end() ? wxNOT_FOUND : static_cast<int>(it - ids.begin()));
}

void CDlgRefEdit::OnChoiceTypes(wxCommandEvent& event)
{
    const auto& ids = m_Model.GetTypeIDs();
    const int s = event.GetSelection();
    if (s < 0 || s >= static_cast<int>(ids.size()))
        return;
    const int row = m_nSelectedRef;
    if (m_Model.SetRowType(row, ids[static_cast<size_t>(s)])) {
        FillRefList(row);
        UpdatePreview();
    }
}

void CDlgRefEdit::OnLemmaAdd(wxCommandEvent&)
{
    zcEntry* entry = m_Model.GetListedEntry(m_nSelectedLemma);
    if (!entry || !m_Model.AddEntry(entry))
        return;
    // The new row is looked up by node, because the model decides where it is inserted.
    FillRefList(m_Model.FindRow(entry));
    UpdatePreview();
}

void CDlgRefEdit::OnSenseAdd(wxCommandEvent&)
{
    if (m_nSelectedSense < 0 || m_nSelectedSense >= static_cast<int>(m_aSenseRows.size()))
        return;
    zcNode* sense = m_aSenseRows[static_cast<size_t>(m_nSelectedSense)].m_pNode;
    // A heading row has no node and cannot be added; a sense that is already referenced makes
    // AddSense return false.
    if (!sense || !m_Model.AddSense(sense))
        return;
    FillRefList(m_Model.FindRow(sense));
    UpdatePreview();
}

void CDlgRefEdit::OnRemove(wxCommandEvent&)
{
    const int row = m_nSelectedRef;
    if (row < 0 || !m_Model.Remove(row))
        return;
    // The same row number now selects whatever follows the removed row, so repeated removal works
    // down the list.
    FillRefList(row);
    UpdatePreview();
}

void CDlgRefEdit::OnMoveU(wxCommandEvent&)
{
    const int row = m_nSelectedRef;
    if (row < 0)
        return;
    // The node is taken before the move, since the rows change with it; afterwards it finds the
    // row at its new position and keeps it selected. The check above matters because -1 cast to
    // size_t would index far outside the rows.
    zcNode* node = m_Model.GetRows()[static_cast<size_t>(row)].m_pNode;
    if (m_Model.MoveUp(row)) {
        FillRefList(m_Model.FindRow(node));
        UpdatePreview();
    }
}

void CDlgRefEdit::OnMoveD(wxCommandEvent&)
{
    const int row = m_nSelectedRef;
    if (row < 0)
        return;
    zcNode* node = m_Model.GetRows()[static_cast<size_t>(row)].m_pNode;
    if (m_Model.MoveDown(row)) {
        FillRefList(m_Model.FindRow(node));
        UpdatePreview();
    }
}

// The rebuild flag goes to the section that holds the references, which may differ from the listed
// one. A node left without references is not removed here; that is done by zRefEditorClosed.
bool zEditCrossReferences(wxWindow* parent, zcLanguage* section, zcReferences* refs)
{
    if (!refs)
        return false;
    CDlgRefEdit dialog(parent, zGetRefEditDialogSize(), section, refs);
    dialog.ShowModal();
    const bool changed = dialog.ChangesMade();
    if (changed)
        if (zcLanguage* own = zGetNodeSection(refs))
            own->m_bRebuildRefCache = true;
    return changed;
}
