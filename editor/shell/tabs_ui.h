#pragma once
// A tab strip drawn by hand across the top of the frame's client area: one tab per title, one of
// them selected. Clicking a tab selects it and tells the listeners the old and the new index.
#include <wx/window.h>

#include <functional>
#include <utility>
#include <vector>

class CTabs : public wxWindow
{
public:
    /// A listener gets the old and the new index.
    using Listener = std::function<void(int oldIndex, int newIndex)>;

    CTabs(wxWindow* parent, const wxPoint& pos, const wxSize& size);

    /// Replaces the tabs; `selected` may be -1 (no tab selected).
    void InitTabs(const std::vector<std::wstring>& titles, int selected);
    /// Selects a tab (-1: none); with `notify` the listeners hear of it. An index outside the
    /// tabs selects none.
    void SetSelection(int index, bool notify);
    int GetSelection() const { return m_nSelected; }
    /// Relabels the tabs; a list of another length replaces them and keeps the selection when it
    /// still exists.
    void UpdateTabLabels(const std::vector<std::wstring>& titles);
    const std::vector<std::wstring>& GetTitles() const { return m_aTitles; }
    /// The tab under a point of the strip, or -1.
    int HitTest(const wxPoint& pt) const;

    /// Appends a listener; the handle removes it again.
    int AddListener(Listener listener);
    void RemoveListener(int handle);

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    /// The tab rectangles for the current size and font.
    std::vector<wxRect> TabRects() const;

    std::vector<std::wstring> m_aTitles;
    int m_nSelected = -1;
    std::vector<std::pair<int, Listener>> m_aListeners;
    int m_nNextHandle = 1;
};
