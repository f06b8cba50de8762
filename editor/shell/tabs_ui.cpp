/*
 * Draws the tabs, finds the one under the mouse and keeps the selected index, which is -1 or a
 * valid position in the titles. No layout is stored: painting and hit testing both call TabRects,
 * so they agree on where each tab lies. A click runs through HitTest to SetSelection, which stores
 * the index before telling the listeners; InitTabs and UpdateTabLabels change the selection
 * without telling them.
 */
#include "editor/shell/tabs_ui.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

CTabs::CTabs(wxWindow* parent, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, wxID_ANY, pos, size, wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS)
{
    // wxAutoBufferedPaintDC needs this style; the background is then not erased beforehand, so
    // OnPaint must fill the whole area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CTabs::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CTabs::OnLeftDown, this);
}

void CTabs::InitTabs(const std::vector<std::wstring>& titles, int selected)
{
    m_aTitles = titles;
    m_nSelected = selected >= 0 && selected < static_cast<int>(titles.size()) ? selected : -1;
    Refresh();
}

void CTabs::SetSelection(int index, bool notify)
{
    if (index < 0 || index >= static_cast<int>(m_aTitles.size()))
        index = -1;
    const int old = m_nSelected;
    m_nSelected = index;
    Refresh();
    // Listeners are told even when the index is unchanged; OnLeftDown filters that case out
    // itself.
    if (notify) {
        // A listener may add or remove listeners: call a copy.
        const auto listeners = m_aListeners;
        for (const auto& l : listeners)
            l.second(old, index);
    }
}

void CTabs::UpdateTabLabels(const std::vector<std::wstring>& titles)
{
    m_aTitles = titles;
    // With index 3 selected, a new list of three titles clears the selection, while index 2 would
    // stay.
    if (m_nSelected >= static_cast<int>(m_aTitles.size()))
        m_nSelected = -1;
    Refresh();
}

int CTabs::AddListener(Listener listener)
{
    // Handles are not reused, so an old one cannot remove a later listener.
    const int handle = m_nNextHandle++;
    m_aListeners.emplace_back(handle, std::move(listener));
    return handle;
}

void CTabs::RemoveListener(int handle)
{
    std::erase_if(m_aListeners, [handle](const auto& l) { return l.first == handle; });
}

std::vector<wxRect> CTabs::TabRects() const
{
    std::vector<wxRect> rects;
    const wxSize size = GetClientSize();
    wxClientDC dc(const_cast<CTabs*>(this));
    dc.SetFont(GetFont());
    int x = 2;
    for (const auto& title : m_aTitles) {
        // The 24 covers the 12-pixel text inset of OnPaint on both sides. A first title 40 wide
        // gives a tab of 64, and the next starts at 2 + 64 + 2 = 68.
        const int width = dc.GetTextExtent(title).GetWidth() + 24;
        rects.emplace_back(x, 2, width, std::max(size.GetHeight() - 2, 1));
        x += width + 2;
    }
    return rects;
}

int CTabs::HitTest(const wxPoint& pt) const
{
    const auto rects = TabRects();
    for (size_t i = 0; i < rects.size(); ++i)
        if (rects[i].Contains(pt))
            return static_cast<int>(i);
    return -1;
}

void CTabs::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    dc.SetBackground(wxBrush(face));
    dc.Clear();
    dc.SetFont(GetFont());
    const auto rects = TabRects();
    for (size_t i = 0; i < rects.size(); ++i) {
        const bool selected = static_cast<int>(i) == m_nSelected;
        dc.SetPen(wxPen(shadow));
        dc.SetBrush(wxBrush(selected ? wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW) : face));
        dc.DrawRectangle(rects[i]);
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
        const wxSize extent = dc.GetTextExtent(m_aTitles[i]);
        dc.DrawText(m_aTitles[i], rects[i].x + 12, rects[i].y + (rects[i].height - extent.GetHeight()) / 2);
    }
    const int bottom = GetClientSize().GetHeight() - 1;
    dc.SetPen(wxPen(shadow));
    dc.DrawLine(0, bottom, GetClientSize().GetWidth(), bottom);
}

void CTabs::OnLeftDown(wxMouseEvent& event)
{
    const int hit = HitTest(event.GetPosition());
    if (hit >= 0 && hit != m_nSelected)
        SetSelection(hit, true);
    // Skipping lets wxWidgets do its default handling of the click, such as setting the focus.
    event.Skip();
}
