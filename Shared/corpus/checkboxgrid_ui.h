#pragma once
// The texts grid of the corpus configuration: one row per text, a right-to-left check column.
#include <wx/grid.h>

#include <functional>

class CCorpus;

/// A grid whose left click (a double click counting as the second click) in column 2 flips the right-to-left flag of the text at that row (the
/// cell follows); a click elsewhere makes the cell current. The click then goes on to the grid.
class CCheckBoxGrid : public wxGrid
{
public:
    /// corpus is not owned; flipped runs after each flip.
    CCheckBoxGrid(wxWindow* parent, wxWindowID id, CCorpus* corpus, std::function<void()> flipped);

    static constexpr int zRTL_COLUMN = 2;

private:
    void OnCellLeftClick(wxGridEvent& event);

    CCorpus* m_pCorpus;
    std::function<void()> m_fnFlipped;
};
