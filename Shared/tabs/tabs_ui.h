#pragma once
// A small hand-drawn control with one row of equal-width tabs with text labels. The user picks a
// tab with the mouse; registered listeners hear which tab was left and which was chosen. The
// strip knows nothing of what the tabs stand for.
#include <wx/control.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Shared/tabs/tabgeometry.h"

class CTabs : public wxControl
{
public:
    /// Called with the previously selected and the newly selected tab.
    using Listener = std::function<void(unsigned oldTab, unsigned newTab)>;

    CTabs(wxWindow* parent, const wxPoint& pos, const wxSize& size);
    ~CTabs() override;

    /// Replaces the labels and selects `selected` (tab 0 when out of range); no repaint, no
    /// listener call.
    void InitTabs(const std::vector<std::wstring>& labels, unsigned selected);
    /// Replaces the labels (tab 0 is selected when the selection no longer exists, without a
    /// listener call) and repaints.
    void UpdateTabLabels(const std::vector<std::wstring>& labels);
    /// Selects a tab and redraws at once; with `notify` the listeners are called first. An index
    /// equal to the selection or out of range changes nothing.
    void SetSelection(unsigned index, bool notify);
    unsigned GetSelection() const { return m_nSelected; }
    const std::vector<std::wstring>& GetLabels() const { return m_Labels; }
    /// The rectangles of the tabs as last drawn (never shrinks).
    const std::map<unsigned, zsTabRect>& GetTabRects() const { return m_TabRects; }

    /// The owner appends its listener and removes that entry before it destroys the strip;
    /// entries without a callable are skipped.
    std::list<std::shared_ptr<Listener>> m_Listeners;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void DrawTabs(wxDC& dc);
    void Notify(unsigned oldTab, unsigned newTab);
    void RedrawNow();

    std::vector<std::wstring> m_Labels;
    std::map<unsigned, zsTabRect> m_TabRects;
    unsigned m_nSelected = 0;
    wxDECLARE_EVENT_TABLE();
};
