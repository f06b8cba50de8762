/*
 * Answers the toolkit's questions about single rows of the entry list: their text, their colour
 * and which background to erase. Each text answer fetches the row from the model inside the
 * section's entries, gathers the current settings in a fresh context and hands both to the label
 * functions. An index beyond the model's rows, or a list without entries, yields a placeholder
 * text and no colour.
 */
#include "editor/section/entrylist_ui.h"

#include <wx/dc.h>
#include <wx/fontenum.h>
#include <wx/region.h>

#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/runtime/appcontext.h"

namespace
{
const wxColour& ChangedColour()
{
    static const wxColour colour(150, 20, 20);
    return colour;
}

bool HaveColourEmojiFont()
{
    return wxFontEnumerator::IsValidFacename("Noto Color Emoji");
}
} // namespace

wxBEGIN_EVENT_TABLE(CZDListCtrl, wxListCtrl)
    EVT_ERASE_BACKGROUND(CZDListCtrl::OnEraseBackground)
wxEND_EVENT_TABLE()

CZDListCtrl::CZDListCtrl(CSection* section, wxWindow* parent, wxWindowID id, bool termDocument)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | (termDocument ? 0 : wxLC_NO_HEADER), wxDefaultValidator,
                 wxListCtrlNameStr),
      m_pSection(section),
      m_bTermDocument(termDocument),
      m_Markers(zEntryListMarkers(HaveColourEmojiFont())),
      m_pChangedAttr(new wxListItemAttr)
{
    moLog("CZDListCtrl::CZDListCtrl");
    m_pChangedAttr->SetTextColour(ChangedColour());
}

CZDListCtrl::~CZDListCtrl()
{
    moLog("CZDListCtrl::~CZDListCtrl");
    // OnGetItemAttr hands out this pointer without giving it away, so the control keeps ownership
    // and frees it here.
    delete m_pChangedAttr;
}

zsEntryListContext CZDListCtrl::Context() const
{
    // Built anew for each text request, since the sort attribute, the modified set and the current
    // data source may change between two paints. It points into the entries object and must not
    // outlive it.
    zsEntryListContext context;
    context.pDoc = m_pSection ? m_pSection->GetDocument() : nullptr;
    context.pLanguage = m_pEntries ? m_pEntries->GetLanguage() : nullptr;
    context.bTermDocument = m_bTermDocument;
    if (m_pEntries) {
        context.pIndexBy = m_pEntries->GetSortByAttr();
        context.pModified = &m_pEntries->GetModifiedEntries();
    }
    if (CSection* section = m_pSection)
        context.isTagged = [section](const zcEntry* entry) { return section->IsTagged(entry); };
    if (zcAppContext* app = zApp())
        context.pIO = app->GetCurrentIO();
    return context;
}

wxString CZDListCtrl::OnGetItemText(long item, long column) const
{
    zcSortedEntry* row = m_pEntries ? m_pEntries->GetModel().GetRow(item) : nullptr;
    if (!row)
        return "(?)";
    const zsEntryListContext context = Context();
    if (column == 1)
        return m_bTermDocument ? wxString(zEntryListTermColumn(row, context)) : wxString();
    return wxString(zFormatEntryListLabel(zDescribeEntryListRow(row, context), m_Markers));
}

wxListItemAttr* CZDListCtrl::OnGetItemAttr(long item) const
{
    zcNode* node = m_pEntries ? m_pEntries->GetModel().GetNode(item) : nullptr;
    // A row's node may be a unit rather than an entry, so its class is tested before the cast.
    if (node && node->IsClass(NODE_ENTRY) && static_cast<zcEntry*>(node)->HasChanged())
        return m_pChangedAttr;
    return nullptr;
}

void CZDListCtrl::OnEraseBackground(wxEraseEvent& event)
{
    const long count = GetItemCount();
    wxDC* dc = event.GetDC();
    if (count == 0 || !dc) {
        event.Skip();
        return;
    }
    // Only the area outside the rows is erased: the rows paint their own background.
    const wxSize client = GetClientSize();
    dc->SetClippingRegion(0, 0, client.GetWidth(), client.GetHeight());
    wxCoord x, y, w, h;
    // Reading the box back gives the client area cut down by any clipping the DC already had; the
    // same box is set again at the end.
    dc->GetClippingBox(&x, &y, &w, &h);
    long top = GetTopItem();
    // With top row 10, 20 rows per page and 25 rows in all, 30 is cut to 24, the last valid index.
    long last = top + GetCountPerPage();
    if (last > count - 1)
        last = count - 1;
    if (top < 0 || top >= count)
        top = 0;
    if (last < 0 || last >= count)
        last = count - 1;
    wxRect first, bottom;
    GetItemRect(top, first, wxLIST_RECT_LABEL);
    GetItemRect(last, bottom, wxLIST_RECT_BOUNDS);
    wxRegion region(x, y, w, h);
    region.Subtract(wxRect(first.GetTopLeft(), bottom.GetBottomRight()));
    // A new clipping region would be intersected with the old one, so the old one is removed
    // first.
    dc->DestroyClippingRegion();
    dc->SetDeviceClippingRegion(region);
    dc->SetBackground(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc->Clear();
    dc->DestroyClippingRegion();
    dc->SetClippingRegion(x, y, w, h);
}
