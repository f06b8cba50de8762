/*
 * Turns a click in the right-to-left column into a change of the corpus text with the same index
 * as the row, then writes the new flag into the cell. Rows must therefore stand in the corpus's
 * text order.
 */
#include "Shared/corpus/checkboxgrid_ui.h"

#include <utility>

#include "Shared/corpus/configure.h"

CCheckBoxGrid::CCheckBoxGrid(wxWindow* parent, wxWindowID id, CCorpus* corpus, std::function<void()> flipped)
    : wxGrid(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS), m_pCorpus(corpus),
      m_fnFlipped(std::move(flipped))
{
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CCheckBoxGrid::OnCellLeftClick, this);
    // The second of two quick clicks comes as a double click: it flips the flag back.
    Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &CCheckBoxGrid::OnCellLeftClick, this);
}

void CCheckBoxGrid::OnCellLeftClick(wxGridEvent& event)
{
    const int row = event.GetRow();
    if (event.GetCol() == zRTL_COLUMN && m_pCorpus && row >= 0 && row < GetNumberRows()) {
        const bool rtl = zToggleCorpusTextRTL(*m_pCorpus, row);
        SetCellValue(row, zRTL_COLUMN, rtl ? "1" : "0");
        // The callback may be empty; calling an empty std::function would throw.
        if (m_fnFlipped)
            m_fnFlipped();
    } else {
        SetGridCursor(row, event.GetCol());
    }
    event.Skip();
}
