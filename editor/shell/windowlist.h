#pragma once
// The ordered list of the frame's child windows, whose order is the layout order (left to right,
// or the order of the tabs). The list does not own its windows. The process-wide list of section
// windows is a zcWindowList<CZDWindow> (see zdwindow_ui.h); the template only needs a window type
// with GetWindowKind() and RefreshControls().
#include <algorithm>
#include <vector>

template <class Window>
class zcWindowList
{
public:
    /// Appends at the end.
    void Register(Window* w) { m_aWindows.push_back(w); }
    /// Inserts before `index`; an index at or past the end appends.
    void Insert(unsigned index, Window* w)
    {
        if (index >= m_aWindows.size())
            m_aWindows.push_back(w);
        else
            m_aWindows.insert(m_aWindows.begin() + index, w);
    }
    /// Removes the first occurrence; nothing when absent.
    void Unregister(Window* w)
    {
        const auto it = std::find(m_aWindows.begin(), m_aWindows.end(), w);
        if (it != m_aWindows.end())
            m_aWindows.erase(it);
    }
    unsigned GetCount() const { return static_cast<unsigned>(m_aWindows.size()); }
    /// Null when the index is not below the count.
    Window* Get(unsigned index) const { return index < m_aWindows.size() ? m_aWindows[index] : nullptr; }
    /// -1 when absent.
    int FindIndex(const Window* w) const
    {
        const auto it = std::find(m_aWindows.begin(), m_aWindows.end(), w);
        return it == m_aWindows.end() ? -1 : static_cast<int>(it - m_aWindows.begin());
    }
    unsigned CountOfKind(int kind) const
    {
        return static_cast<unsigned>(std::count_if(m_aWindows.begin(), m_aWindows.end(),
                                                   [kind](Window* w) { return w->GetWindowKind() == kind; }));
    }
    /// The n-th window (from 0, in list order) of the kind; null when there are not that many.
    Window* GetOfKind(unsigned n, int kind) const
    {
        for (Window* w : m_aWindows)
            if (w->GetWindowKind() == kind && n-- == 0)
                return w;
        return nullptr;
    }
    /// RefreshControls on every window in list order (on a copy: a refresh may change the list).
    void RefreshAll() const
    {
        const auto copy = m_aWindows;
        for (Window* w : copy)
            w->RefreshControls();
    }
    /// Exchanges the first two windows; false unless the list holds exactly two.
    bool SwapPair()
    {
        if (m_aWindows.size() != 2)
            return false;
        std::swap(m_aWindows[0], m_aWindows[1]);
        return true;
    }

private:
    std::vector<Window*> m_aWindows;
};
