/*
 * Builds and runs a dialog that pairs a list of a document's element types with a notebook of
 * pages about the selected type. The constructor creates controls and pages, fills the list in DTD
 * order and may preselect an element; in structure mode it also adds the editing buttons and four
 * more pages. A selection in the list is stored as row and element pointer, then passed to the
 * pages, the buttons and the row colours. The list's row number doubles as the element's index in
 * the DTD, so the two orders must stay equal. Add, rename, remove, move and sort are handed to the
 * structure page, while copying the list and changing an element's ID are done here.
 */
#include "editor/structure/dtddialog_ui.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include <algorithm>
#include <functional>

#include "Shared/controls/listwidth_ui.h"
#include "Shared/controls/windowposition_ui.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/fonts/uiconfig.h"
#include "Shared/localisation/translate.h"
#include "Shared/options/appoptions.h"
#include "Shared/menus/menuimage_ui.h"
#include "Shared/messages/messagebox.h"
#include "Shared/usagelog/usagelog.h"
#include "Shared/text/clipboard.h"
#include "editor/structure/dtdelements.h"
#include "editor/structure/entities_ui.h"
#include "editor/structure/lists_ui.h"
#include "editor/structure/masks_ui.h"
#include "editor/structure/outputorder_ui.h"
#include "editor/structure/specialtypes_ui.h"
#include "editor/structure/structuretab_ui.h"
#include "editor/structure/styles_ui.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/dtdtext.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"

namespace {

wxString T(const char* key)
{
    return wxString(zTranslate(key));
}

/// An image of the program's image table, or an invalid one when none loads.
wxImage NamedImage(const wchar_t* name, int size)
{
    // The picture goes through a bitmap, and an unusable bitmap yields an empty wxImage, so
    // callers test IsOk() before using the result.
    const wxBitmap bitmap = zLoadNamedImage(name, size);
    return bitmap.IsOk() ? bitmap.ConvertToImage() : wxImage();
}

/// The usage-log line and the application-log line of a handler.
void LogHandler(const char* name)
{
    // For "CDlgDTD::OnElementAdd" the usage log gets "func,CDlgDTD::OnElementAdd" and the
    // application log the bare name.
    zLogUsage((std::string("func,") + name).c_str());
    zcLog::LogStr(name);
}

// Either flag is enough for a row to count as grey; a null element counts as not grey.
bool Greyed(const zcElement* elem)
{
    return elem && (elem->GetFlags() & (ELEMENTFLAG_NODELETE | ELEMENTFLAG_NOCHILD));
}

}  // namespace

// Takes the configured default UI font if it has both a face name and a size above 0. Otherwise
// the toolkit's normal font is used, or an invalid wxFont when even that stock font is absent.
wxFont zStructureListFont()
{
    const SUIConfigItem item = g_Options.GetUIConfig(UI_ID_DEFAULT);
    if (item.sFont.empty() || item.fSize <= 0)
        return wxNORMAL_FONT ? *wxNORMAL_FONT : wxFont();
    return wxFont(wxFontInfo(static_cast<double>(item.fSize)).FaceName(item.sFont).Family(wxFONTFAMILY_DEFAULT));
}

// List events and menu commands are raised on the child list and reach this table because command
// events travel up to the parent window. The two copy buttons share one handler, as do the two ID
// commands, and each handler tells them apart by the event's ID.
wxBEGIN_EVENT_TABLE(CDlgDTD, wxDialog)
    EVT_BUTTON(CDlgDTD::ID_ELEMENT_ADD, CDlgDTD::OnElementAdd)
    EVT_BUTTON(CDlgDTD::ID_ELEMENT_RENAME, CDlgDTD::OnElementRename)
    EVT_BUTTON(CDlgDTD::ID_ELEMENT_REMOVE, CDlgDTD::OnElementRemove)
    EVT_BUTTON(CDlgDTD::ID_ELEMENT_MOVEUP, CDlgDTD::OnElemMoveU)
    EVT_BUTTON(CDlgDTD::ID_ELEMENT_MOVEDOWN, CDlgDTD::OnElemMoveD)
    EVT_BUTTON(CDlgDTD::ID_ELEMENTS_SORT, CDlgDTD::OnSortElements)
    EVT_BUTTON(CDlgDTD::ID_ELEMENTS_COPY, CDlgDTD::OnDTDEditorCommand)
    EVT_BUTTON(CDlgDTD::ID_ELEMENTS_COPY_FULL, CDlgDTD::OnDTDEditorCommand)
    EVT_LIST_ITEM_SELECTED(CDlgDTD::ID_ELEMENT_LIST, CDlgDTD::OnListSelect)
    EVT_LIST_ITEM_DESELECTED(CDlgDTD::ID_ELEMENT_LIST, CDlgDTD::OnListDeselect)
    EVT_LIST_ITEM_RIGHT_CLICK(CDlgDTD::ID_ELEMENT_LIST, CDlgDTD::OnListElemRightClick)
    EVT_MENU(CDlgDTD::ID_ELEMENT_NEWID, CDlgDTD::OnElemCommand)
    EVT_MENU(CDlgDTD::ID_ELEMENT_SETID, CDlgDTD::OnElemCommand)
wxEND_EVENT_TABLE()

CDlgDTD::CDlgDTD(wxWindow* parent, zcDocument* doc, const wxSize& size, unsigned initialTab, zcElement* preselect)
    : wxDialog(parent, wxID_ANY, T(initialTab == 0 ? "DTD_TITLE" : "STYLES_TITLE"), wxDefaultPosition, size,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER),
      m_pDoc(doc), m_pDTD(doc ? doc->GetDTD() : nullptr), m_nInitialTab(initialTab), m_bMayEdit(zMayEditStructure(doc))
{
    zLogUsage("func,CDlgDTD::CDlgDTD");
    // Paired with zDebugContextLeave in the destructor under the same name, so a change of the
    // name has to be made in both places.
    zDebugContextEnter(L"DlgDTD");
    if (wxImage icon = NamedImage(IsStructureMode() ? L"EditDtd.png" : L"Styles.png", 32);
        icon.IsOk()) {
        wxIcon i;
        i.CopyFromBitmap(wxBitmap(icon));
        SetIcon(i);
    }

    // Single selection is assumed throughout: the dialog keeps one row and one element pointer,
    // not a set.
    m_pList = new wxListCtrl(this, ID_ELEMENT_LIST, wxDefaultPosition, wxSize(270, -1), wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pList->SetFont(zStructureListFont());
    m_pList->InsertColumn(0, T("DTD_ELEMENT_ELEMENTS"), wxLIST_FORMAT_LEFT, 120);
    m_pList->InsertColumn(1, T("DTD_ELEMENT_TYPE"), wxLIST_FORMAT_LEFT, 80);
    m_pList->InsertColumn(2, T("DTD_ELEMENT_INTERNAL_ID"), wxLIST_FORMAT_LEFT, 90);

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(m_pList, 1, wxEXPAND | wxALL, 5);
    if (IsStructureMode()) {
        m_pAdd = new wxButton(this, ID_ELEMENT_ADD, T("DTD_ELEMENT_ADD"));
        m_pRename = new wxButton(this, ID_ELEMENT_RENAME, T("DTD_ELEMENT_RENAME"));
        m_pRemove = new wxButton(this, ID_ELEMENT_REMOVE, T("DTD_ELEMENT_REMOVE"));
        m_pMoveUp = new wxButton(this, ID_ELEMENT_MOVEUP, T("DTD_ELEMENT_MOVE_UP"));
        m_pMoveDown = new wxButton(this, ID_ELEMENT_MOVEDOWN, T("DTD_ELEMENT_MOVE_DOWN"));
        m_pSort = new wxButton(this, ID_ELEMENTS_SORT, T("DTD_ELEMENTS_SORT"));
        auto* copy = new wxButton(this, ID_ELEMENTS_COPY, T("GENERIC_COPY"));
        auto* copyFull = new wxButton(this, ID_ELEMENTS_COPY_FULL, T("GENERIC_COPY") + " (Full)");
        for (wxButton* b : {m_pAdd, m_pRename, m_pRemove})
            left->Add(b, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
        auto* moves = new wxBoxSizer(wxHORIZONTAL);
        moves->Add(m_pMoveUp, 1, wxRIGHT, 2);
        moves->Add(m_pMoveDown, 1, wxLEFT, 2);
        left->Add(moves, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
        for (wxButton* b : {m_pSort, copy, copyFull})
            left->Add(b, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
        // Nothing is selected yet, so the four buttons that need an element start disabled, and
        // UpdateButtons enables them later. Add and Sort depend on the edit right alone. The copy
        // buttons stay enabled for readers too, since copying changes nothing.
        m_pMoveUp->Disable();
        m_pMoveDown->Disable();
        m_pRename->Disable();
        m_pRemove->Disable();
        m_pAdd->Enable(m_bMayEdit);
        m_pSort->Enable(m_bMayEdit);
        // These names are the keys by which zApplyControlTooltipsByName matches the controls to
        // m_Tooltips further down, so both must be spelled alike.
        m_Controls.Add(L"elements_new", m_pAdd);
        m_Controls.Add(L"elements_rename", m_pRename);
        m_Controls.Add(L"elements_delete", m_pRemove);
        m_Controls.Add(L"elements_moveup", m_pMoveUp);
        m_Controls.Add(L"elements_movedn", m_pMoveDown);
        m_Controls.Add(L"elements_sort", m_pSort);
        m_Controls.Add(L"elements_copy", copy);
        m_Controls.Add(L"elements_copy_full", copyFull);
    }

    m_pNotebook = new wxNotebook(this, ID_NOTEBOOK);
    // The order of the names fixes the image indexes used by AddPage: 0 for the structure tab, 1
    // for the styles tab.
    auto* images = new wxImageList(16, 16);
    for (const wchar_t* name : {L"DtdStructure.png", L"Styles.png"}) {
        wxImage image = NamedImage(name, 16);
        if (!image.IsOk()) {
            // A missing picture leaves the tab without one rather than with a black square.
            image.Create(16, 16);
            // A newly created image is black. Alpha 0 on all 16 * 16 pixels makes it fully
            // transparent, and adding it anyway keeps the next picture at its index.
            image.InitAlpha();
            std::fill_n(image.GetAlpha(), 16 * 16, static_cast<unsigned char>(0));
        }
        images->Add(wxBitmap(image.Rescale(16, 16)));
    }
    // AssignImageList hands the list to the notebook, which deletes it; it must not be deleted
    // here as well.
    m_pNotebook->AssignImageList(images);
    // These four pages take tabs 0 to 3 in structure mode. In the other mode the pointers are not
    // set here, which is why the handlers test m_pStructure before using it.
    if (IsStructureMode()) {
        m_pStructure = new CStructure(m_pNotebook);
        m_pNotebook->AddPage(m_pStructure, T("DTD_TAB_STRUCTURE"), true, 0);
        m_pStructure->Init(doc);
        m_pLists = new CLists(m_pNotebook);
        m_pNotebook->AddPage(m_pLists, T("DTD_TAB_LISTS"), true);
        m_pLists->Init(doc);
        m_pSpecial = new CSpecial(m_pNotebook);
        m_pNotebook->AddPage(m_pSpecial, T("DTD_TAB_SPECIALTYPES"), true);
        m_pSpecial->Init(doc);
        m_pEntities = new CEntities(m_pNotebook);
        m_pNotebook->AddPage(m_pEntities, T("DTD_TAB_ENTITIES"), true);
        m_pEntities->Init(doc);
    }
    // The output order, styles and masks pages exist in both modes, so OnElementSelectionChanged
    // may use the first two without a test. They are tabs 4, 5 and 6 in structure mode, and 0, 1
    // and 2 otherwise.
    m_pOutputOrder = new COutputOrder(m_pNotebook);
    m_pNotebook->AddPage(m_pOutputOrder, T("DTD_TAB_OUTPUT_ORDER"), true);
    m_pOutputOrder->Init(doc);
    m_pStyles = new CStyles(m_pNotebook);
    m_pNotebook->AddPage(m_pStyles, T("DTD_TAB_STYLES"), true, 1);
    m_pStyles->Init(doc);
    m_pMasks = new CMasks(m_pNotebook);
    m_pNotebook->AddPage(m_pMasks, T("DTD_TAB_MASKS"), true);
    m_pMasks->Init(doc);
    // Each AddPage above selects its new page, so the masks page is current at this point. The
    // wanted tab is therefore selected last; an index beyond the last page leaves the masks page
    // showing.
    if (initialTab < m_pNotebook->GetPageCount())
        m_pNotebook->SetSelection(initialTab);

    // Done after all pages are built because the structure page is given the output order page as
    // well as the list.
    if (m_pStructure)
        m_pStructure->SetDialog(this, m_pList, m_pOutputOrder);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(left, 0, wxEXPAND);
    row->Add(m_pNotebook, 1, wxEXPAND | wxALL, 5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 1, wxEXPAND);
    top->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    top->Add(new wxButton(this, wxID_OK, T("DIALOG_CLOSE")), 0, wxALIGN_RIGHT | wxALL, 5);
    SetSizer(top);
    Layout();
    // Never smaller than the largest page needs (the styles page with its sub-pages), within the
    // screen: the size the opener gives is only a wish. The toolkit knows the final sizes of the
    // tabs and controls once the dialog is shown, so that is measured again then.
    FitToPages();
    // CallAfter puts the second measurement off until the show event has been handled, when the
    // windows have their real sizes. Skip() lets the toolkit's own handling of the event go on.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        if (event.IsShown())
            CallAfter([this] { FitToPages(); });
        event.Skip();
    });

    // Rows go in with the element's DTD index as row number. The selection handlers and ColourRows
    // rely on this when they fetch an element by its row.
    int preselectRow = -1;
    for (unsigned i = 0; m_pDTD && i < m_pDTD->GetNumElements(); ++i) {
        InsertElementRow(static_cast<int>(i), m_pDTD->GetElement(i));
        if (preselect && m_pDTD->GetElement(i) == preselect)
            preselectRow = static_cast<int>(i);
    }
    zFitListColumns(m_pList, zeLastColumn::Heading);
    // Selecting comes after the pages and all rows exist, because it runs
    // OnElementSelectionChanged, which calls into the pages and recolours the whole list.
    if (preselectRow >= 0)
        SelectRow(preselectRow);

    m_Tooltips = {
        {L"elements_new", L"Add a new element type to the DTD"},
        {L"elements_rename", L"Rename the selected element type (this change automatically applies to all existing "
                             L"occurrences of the element in the document data)"},
        {L"elements_delete", L"Completely delete the selected element type (and its attributes) from the DTD, and all "
                             L"occurrences of the element in the document data"},
        {L"elements_sort", L"Select and apply alphabetic sorting to the list of elements (this only affects the order "
                           L"in the list here, and in functions like Filter (F5) and the statistics view, but has no "
                           L"effect on actual document data ordering or Tree View ordering)"},
        {L"elements_copy", L"Copy the list of element names to the system clipboard as text"},
        {L"elements_copy_full", L"Copy the list of element names and all their attribute names to the system "
                                L"clipboard as text"},
    };
    const std::wstring move =
        L"Change the order of the selected element in the DTD element type list (this only affects the order in the "
        L"list here, and in functions like Filter (F5) and the statistics view, but has no effect on actual document "
        L"data ordering or Tree View ordering)";
    // Both move buttons show the same text, as it describes the change of order and not the
    // direction.
    m_Tooltips[L"elements_moveup"] = move;
    m_Tooltips[L"elements_movedn"] = move;
    zApplyControlTooltipsByName(m_Controls, m_Tooltips);
    if (!m_bMayEdit)
        moLog("CDlgDTD: read only (no structure right, or editing closed)");

    // Centring comes first, since the next call corrects the position that centring gave.
    CentreOnScreen(wxBOTH);
    zEnsureWindowPositionPositive(this);
}

// Works out the size the dialog needs, limits it to the screen, makes it the minimum and enlarges
// the dialog if it is smaller; it never shrinks the dialog. It runs once during construction, when
// only the best size can be used, and again after each showing, when the pages can be measured.
void CDlgDTD::FitToPages()
{
    // The toolkit caches the best size; without this call GetBestSize could return a value from
    // before the controls had their final sizes.
    InvalidateBestSize();
    wxSize need = GetBestSize();
    // A scrolled page (the Structure tab) reports less than it holds; once the pages have their
    // sizes, each gets what its sizer needs, so that nothing of it is hidden or scrolled away
    // when a control in it takes the focus.
    if (IsShownOnScreen()) {
        // Collects the largest shortfall per direction. A page with a client area of 700 x 500
        // whose sizer needs 760 x 480 differs by 60 and -20; IncTo keeps the larger value of each,
        // so lack becomes 60 x 0 and a page with room to spare takes nothing away.
        wxSize lack;
        for (size_t i = 0; i < m_pNotebook->GetPageCount(); ++i)
            if (wxWindow* page = m_pNotebook->GetPage(i); page->GetSizer())
                lack.IncTo(page->GetSizer()->GetMinSize() - page->GetClientSize());
        // The same for a scrolled part inside a page (the styles page's general tab).
        std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
            // The function calls itself to reach scrolled windows at any depth. Top-level and
            // hidden children are skipped together with all they contain, so a scrolled part
            // inside a hidden window does not count.
            for (wxWindow* child : w->GetChildren()) {
                if (child->IsTopLevel() || !child->IsShown())
                    continue;
                if (wxDynamicCast(child, wxScrolledWindow) && child->GetSizer())
                    lack.IncTo(child->GetSizer()->GetMinSize() - child->GetClientSize());
                walk(child);
            }
        };
        walk(m_pNotebook);
        // The shortfall is added to the present size: a dialog of 900 x 700 lacking 60 x 0 needs
        // at least 960 x 700. The minimum set below is thus at least the size the dialog already
        // has, up to the size of the screen.
        need.IncTo(GetSize() + lack);
    }
    const wxRect screen = wxDisplay(this).GetClientArea();
    // The screen wins over the pages: a need of 2000 x 900 on a client area of 1920 x 1040 becomes
    // 1920 x 900.
    need.DecToIfSpecified(screen.GetSize());
    SetMinSize(need);
    wxRect now = GetRect();
    if (now.width < need.x || now.height < need.y) {
        wxSize grown = now.GetSize();
        // IncTo widens just the direction that is too small, so a dialog that is already taller
        // than needed keeps its height.
        grown.IncTo(need);
        now.SetSize(grown);
        // Grown, it stays wholly on the screen.
        now.x = std::max(screen.x, std::min(now.x, screen.GetRight() + 1 - now.width));
        // GetBottom() is the last row of pixels inside the area, hence the + 1. With an area from
        // 0 to 1039 and a height of 700, y is at most 340. The outer max comes last, so the top
        // edge stays visible in any case; x is treated likewise.
        now.y = std::max(screen.y, std::min(now.y, screen.GetBottom() + 1 - now.height));
        SetSize(now);
    }
    Layout();
}

CDlgDTD::~CDlgDTD()
{
    zcLog::LogStr("~CDlgDTD");
    zDebugContextLeave(L"DlgDTD");
}

// Adds one element to the list and passes the same row and element to the structure page, so that
// its rows can follow. A null element adds nothing.
void CDlgDTD::InsertElementRow(int row, zcElement* elem)
{
    if (!elem)
        return;
    // InsertItem returns the row really used, and the columns, data and colour below must go to
    // that one.
    const long at = m_pList->InsertItem(row, wxString(elem->GetName()));
    m_pList->SetItem(at, 1, wxString(zElementKindName(elem->GetClass())));
    m_pList->SetItem(at, 2, wxString(zElementIDText(elem->GetID())));
    // The item data carries the element's ID and has to be renewed when the ID changes, as
    // OnElemCommand does.
    m_pList->SetItemData(at, static_cast<long>(elem->GetID()));
    if (m_pStructure)
        m_pStructure->InsertAllElementsRow(row, elem);
    if (elem->GetFlags() & ELEMENTFLAG_NODELETE)
        m_pList->SetItemTextColour(at, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
}

// Selects a row from code and makes sure the dialog's stored selection follows. A row outside the
// list is ignored.
void CDlgDTD::SelectRow(int row)
{
    if (row < 0 || row >= m_pList->GetItemCount())
        return;
    m_pList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pList->EnsureVisible(row);
    // The toolkit raises the select event for a row that was not selected yet; a row that was
    // stays, and the dialog follows its element all the same.
    if (m_nSelected != row || m_pSelected != (m_pDTD ? m_pDTD->GetElement(static_cast<unsigned>(row)) : nullptr)) {
        // After a select event the stored row and element already match, so the pages are not told
        // twice. This branch serves a row that stayed selected while its element changed: if row 3
        // now holds another element, no event comes, and the pointer is renewed here.
        m_nSelected = row;
        m_pSelected = m_pDTD ? m_pDTD->GetElement(static_cast<unsigned>(row)) : nullptr;
        OnElementSelectionChanged();
    }
}

// Stores the row and looks up its element by the same index; without a DTD the element is null and
// the pages are shown no selection.
void CDlgDTD::OnListSelect(wxListEvent& event)
{
    m_nSelected = static_cast<int>(event.GetIndex());
    m_pSelected = m_pDTD && m_nSelected >= 0 ? m_pDTD->GetElement(static_cast<unsigned>(m_nSelected)) : nullptr;
    moLog("CDlgDTD::OnListSelect(%d)", m_nSelected);
    OnElementSelectionChanged();
}

// Choosing another row can raise this event before the select event, so the pages must cope with a
// null element for a moment.
void CDlgDTD::OnListDeselect(wxListEvent&)
{
    m_nSelected = -1;
    m_pSelected = nullptr;
    moLog("CDlgDTD::OnListDeselect(%d)", -1);
    OnElementSelectionChanged();
}

// Brings everything that depends on the selection into line with m_nSelected and m_pSelected, so
// both must be set before the call. The structure page is told only if it shows a different
// element, which keeps it from being loaded again with the one it has. Without that page there are
// no editing buttons to update, and the rows keep their colours.
void CDlgDTD::OnElementSelectionChanged()
{
    if (m_pStructure && m_pStructure->GetElement() != m_pSelected)
        m_pStructure->SelectElement(m_nSelected, m_pSelected);
    m_pOutputOrder->SetElement(m_pSelected);
    m_pStyles->SelectElement(m_pSelected);
    if (!m_pStructure)
        return;
    UpdateButtons();
    ColourRows();
}

// Sets the buttons that depend on the selection. They exist in structure mode only, and m_pAdd
// stands for the whole group in the test.
void CDlgDTD::UpdateButtons()
{
    if (!m_pAdd)
        return;
    const int count = m_pList->GetItemCount();
    const bool selected = m_pSelected != nullptr && m_bMayEdit;
    m_pRename->Enable(selected);
    // `selected` is true only for a non-null element, and && stops before the flags are read
    // otherwise; keep that order.
    m_pRemove->Enable(selected && !(m_pSelected->GetFlags() & ELEMENTFLAG_NODELETE));
    m_pMoveUp->Enable(selected && zCanMoveElementUp(m_nSelected, count));
    m_pMoveDown->Enable(selected && zCanMoveElementDown(m_nSelected, count));
}

// Marks the possible parents of the selected element, those that have it among their children,
// with a green background. Every row is written each time, which also clears the marks of the
// previous selection; with nothing selected all rows return to normal.
void CDlgDTD::ColourRows()
{
    if (!m_pDTD)
        return;
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    const wxColour grey = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    for (int i = 0; i < m_pList->GetItemCount(); ++i) {
        zcElement* elem = m_pDTD->GetElement(static_cast<unsigned>(i));
        zcChildRelation relation;
        const bool parent = elem && m_pSelected && elem->GetChildByID(m_pSelected->GetID(), relation);
        if (parent) {
            m_pList->SetItemBackgroundColour(i, wxColour(200, 255, 200));
            // The green is a fixed light colour, so the text on it is fixed and dark too. A system
            // text colour could be light and hard to read there.
            m_pList->SetItemTextColour(i, Greyed(elem) ? wxColour(64, 64, 64) : *wxBLACK);
        } else {
            m_pList->SetItemBackgroundColour(i, window);
            m_pList->SetItemTextColour(i, Greyed(elem) ? grey : text);
        }
    }
}

void CDlgDTD::OnElementAdd(wxCommandEvent& event)
{
    LogHandler("CDlgDTD::OnElementAdd");
    if (m_pStructure)
        m_pStructure->DoElementAdd(event);
}

void CDlgDTD::OnElementRename(wxCommandEvent& event)
{
    LogHandler("CDlgDTD::OnElementRename");
    if (m_pStructure)
        m_pStructure->DoElementRename(event);
}

void CDlgDTD::OnElementRemove(wxCommandEvent& event)
{
    LogHandler("CDlgDTD::OnElementRemove");
    if (m_pStructure)
        m_pStructure->DoElementRemove(event);
}

void CDlgDTD::OnElemMoveU(wxCommandEvent& event)
{
    LogHandler("CDlgDTD::OnElemMoveU");
    if (m_pStructure)
        m_pStructure->DoElemMoveU(event);
    // A move changes which neighbours the element has, so whether it can go further up or down is
    // worked out again.
    UpdateButtons();
}

void CDlgDTD::OnElemMoveD(wxCommandEvent& event)
{
    LogHandler("CDlgDTD::OnElemMoveD");
    if (m_pStructure)
        m_pStructure->DoElemMoveD(event);
    UpdateButtons();
}

void CDlgDTD::OnSortElements(wxCommandEvent& event)
{
    LogHandler("CDlgDTD::OnSortElements");
    if (m_pStructure)
        m_pStructure->DoSortElements(event);
}

void CDlgDTD::OnDTDEditorCommand(wxCommandEvent& event)
{
    LogHandler("CDlgDTD::OnDTDEditorCommand");
    // The two copy buttons differ in this flag alone, which is passed on to zElementListText. No
    // edit right is asked for, as nothing is changed.
    const bool full = event.GetId() == ID_ELEMENTS_COPY_FULL;
    if (!zCopyTextToClipboard(zElementListText(m_pDTD, full)))
        zMessageBox("The element list could not be put on the clipboard.", T("MESSAGETITLE_ERROR"),
                    wxOK | wxICON_ERROR, this);
}

// Offers the two ID commands for the selected element; the row in the event is not used, and
// without a selection no menu appears.
void CDlgDTD::OnListElemRightClick(wxListEvent&)
{
    LogHandler("CDlgDTD::OnListElemRightClick");
    if (!IsStructureMode() || !m_pSelected)
        return;
    wxMenu menu;
    menu.Append(ID_ELEMENT_NEWID, "[Advanced] Generate a new element type ID");
    menu.Append(ID_ELEMENT_SETID, "[Advanced] Set the element type ID");
    menu.AppendSeparator();
    menu.Append(wxID_CANCEL, "Cancel");
    menu.Enable(ID_ELEMENT_NEWID, m_bMayEdit);
    menu.Enable(ID_ELEMENT_SETID, m_bMayEdit);
    // PopupMenu returns after the menu has closed, so the menu may live on the stack. The chosen
    // command arrives at OnElemCommand through the list's parent.
    m_pList->PopupMenu(&menu);
}

// Gives the selected element a generated or a typed ID. The steps run from the right to edit,
// through the confirmation and the choice of ID, to the change itself and the list row; each
// refusal or cancel ends it before the row is touched.
void CDlgDTD::OnElemCommand(wxCommandEvent& event)
{
    LogHandler("CDlgDTD::OnElemCommand");
    if (!IsStructureMode() || !m_pSelected)
        return;
    if (!m_bMayEdit) {
        zMessageBox(T("STRUCTURE_NO_PRIVILEGE"), T("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    // The question is left out when the application runs without user interaction. Otherwise No is
    // the default button, and any answer but Yes stops here.
    if (!zApp()->GetNoUserInteraction() &&
        zMessageBox(T("GENERIC_CONFIRM_DANGEROUS"), T("MESSAGETITLE_WARNING"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                    this) != wxYES)
        return;
    // 0 means that no ID was set. Both ways below leave it at 0 on failure, so a single test
    // afterwards reports either one.
    moID id = 0;
    if (event.GetId() == ID_ELEMENT_NEWID) {
        id = zDTDGenerateElementID(m_pDoc, m_pSelected);
    } else {
        std::vector<zsTextInputField> fields;
        fields.emplace_back(L"Enter new ID (WARNING: Only do this if you know what you're doing, and make sure you "
                            L"have backed up your database first)",
                            L"");
        if (!zGetTextInputValuesFromUser(nullptr, fields, L"Enter new ID", L"Enter new ID"))
            return;
        const std::wstring text = fields[0].m_strResult;
        // The check also turns the text into a number and stores it in `id`, so `id` may be used
        // only once the refusal is None.
        const zeElementIDRefusal refusal = zCheckNewElementID(m_pDTD, m_pSelected, text, id);
        if (refusal != zeElementIDRefusal::None) {
            zMessageBox(wxString(zElementIDRefusalText(refusal, text)), T("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR,
                        this);
            return;
        }
        if (!zDTDSetElementID(m_pDoc, m_pSelected, id))
            id = 0;
    }
    if (id == 0) {
        zMessageBox("The element type ID was not changed.", T("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
        return;
    }
    // The row is updated in place, both the visible ID and the item data, so the list need not be
    // refilled and the selection stays.
    if (m_nSelected >= 0 && m_nSelected < m_pList->GetItemCount()) {
        m_pList->SetItem(m_nSelected, 2, wxString::Format("%d", static_cast<int>(id)));
        m_pList->SetItemData(m_nSelected, static_cast<long>(id));
    }
}
