/*
 * Draws a strip of tabs and turns clicks into selection changes. InitTabs and UpdateTabLabels set
 * the labels; painting then stores each tab's rectangle in m_TabRects, and OnLeftDown looks clicks
 * up there, so no tab can be hit before the first paint. SetSelection and a click both store the
 * new index, then call the listeners, then repaint, so a listener that asks for the selection
 * already gets the new one.
 */
#include "Shared/tabs/tabs_ui.h"

#include <wx/dcclient.h>

#include "quendle/base/log.h"

wxBEGIN_EVENT_TABLE(CTabs, wxControl)
    EVT_LEFT_DOWN(CTabs::OnLeftDown)
    EVT_PAINT(CTabs::OnPaint)
wxEND_EVENT_TABLE()

CTabs::CTabs(wxWindow* parent, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, wxID_ANY, pos, size, wxBORDER_NONE | wxTAB_TRAVERSAL | wxCLIP_CHILDREN)
{
}

CTabs::~CTabs() = default;

void CTabs::InitTabs(const std::vector<std::wstring>& labels, unsigned selected)
{
    zcLog::Log(L"CTabs::InitTabs");
    m_Labels = labels;
    m_nSelected = selected < m_Labels.size() ? selected : 0;
}

void CTabs::UpdateTabLabels(const std::vector<std::wstring>& labels)
{
    m_Labels = labels;
    if (m_nSelected >= m_Labels.size())
        m_nSelected = 0;
    Refresh(true);
}

void CTabs::SetSelection(unsigned index, bool notify)
{
    if (index == m_nSelected || index >= m_Labels.size())
        return;
    const unsigned old = m_nSelected;
    m_nSelected = index;
    if (notify)
        Notify(old, index);
    RedrawNow();
}

// The copied shared pointers keep each callable alive while it runs, even if it removes its own
// entry. An entry removed during the round is still called in that round.
void CTabs::Notify(unsigned oldTab, unsigned newTab)
{
    const auto listeners = m_Listeners;  // a listener may remove itself
    for (const auto& listener : listeners)
        if (listener && *listener)
            (*listener)(oldTab, newTab);
}

// GTK 3 draws only in paint events: "at once" is an immediate repaint of the whole strip.
void CTabs::RedrawNow()
{
    Refresh(false);
    Update();
}

void CTabs::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    DrawTabs(dc);
}

void CTabs::DrawTabs(wxDC& dc)
{
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    if (m_Labels.empty()) {
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        return;
    }
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const wxSize size = GetClientSize();
    const int h = size.GetHeight();
    // Three labels in 620 pixels give (620 - 20) / 3 = 200, so tabs start at 0, 200 and 400.
    const int t = static_cast<int>(zTabWidth(size.GetWidth(), static_cast<unsigned>(m_Labels.size())));
    for (unsigned i = 0; i < m_Labels.size(); ++i) {
        const int x = static_cast<int>(i) * t;
        dc.SetPen(*wxGREY_PEN);
        dc.DrawRectangle(x + 1, 1, 1, h - 1);
        dc.DrawRectangle(x + t - 1, 1, 1, h - 1);
        dc.DrawRectangle(x + 2, 0, t - 3, 1);
        if (i == m_nSelected) {
            dc.SetPen(*wxWHITE_PEN);
            dc.SetBrush(*wxWHITE_BRUSH);
        } else {
            dc.SetPen(*wxLIGHT_GREY_PEN);
            dc.SetBrush(*wxLIGHT_GREY_BRUSH);
        }
        dc.DrawRectangle(x + 2, 1, t - 3, h - 1);
        wxCoord textWidth = 0, textHeight = 0;
        dc.GetTextExtent(m_Labels[i], &textWidth, &textHeight);
        // Centres the text: height 30 and text height 16 give 15 - 8 = 7. A label with no measured
        // height goes to 4, and text taller than the strip starts at 0.
        int y = textHeight > 0 ? h / 2 - textHeight / 2 : 4;
        if (y < 0)
            y = 0;
        dc.SetFont(GetFont());
        dc.SetPen(*wxBLACK_PEN);
        // Keeps a long label out of the next tab. It must be lifted again for each tab, as
        // wxWidgets intersects successive clipping regions.
        dc.SetClippingRegion(x + 4, 1, t - 8, h - 2);
        dc.DrawText(m_Labels[i], x + 6, y);
        dc.DestroyClippingRegion();
        // Width t - 1 ends the first of those 200-pixel tabs at 199, so neighbours share no column
        // although edges count as hits.
        m_TabRects[i] = zsTabRect{x, 0, t - 1, h - 1};
    }
}

void CTabs::OnLeftDown(wxMouseEvent& event)
{
    const long found = zTabAt(m_TabRects, event.GetX(), event.GetY());
    // Rectangles of removed tabs stay in the map: going from 5 labels to 3 leaves entries 3 and 4,
    // which the last test rejects.
    if (found < 0 || static_cast<unsigned>(found) == m_nSelected || static_cast<unsigned>(found) >= m_Labels.size())
        return;
    const unsigned old = m_nSelected;
    m_nSelected = static_cast<unsigned>(found);
    Notify(old, m_nSelected);
    RedrawNow();
}
