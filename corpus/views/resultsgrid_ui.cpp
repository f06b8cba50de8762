#include "corpus/views/resultsgrid_ui.h"

#include <wx/dc.h>
#include <wx/dcclient.h>

#include <cmath>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/search.h"
#include "corpus/views/resultslayout.h"

zsResultsDisplayOptions& zLastResultsDisplayOptions()
{
    static zsResultsDisplayOptions last;
    return last;
}

namespace {

wxColour ToColour(const zsResultsColour& c)
{
    return wxColour(c.r, c.g, c.b);
}

}  // namespace

CSearchResultsGrid::CSearchResultsGrid(wxWindow* parent, wxWindowID id)
    : wxGrid(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS)
{
    GetGridWindow()->Bind(wxEVT_MOTION, &CSearchResultsGrid::OnMouseMove, this);
}

void CSearchResultsGrid::SetSearch(CCorpus* corpus, int searchId)
{
    m_pCorpus = corpus;
    m_nSearchId = searchId;
}

std::vector<zsWordHitBox>& CSearchResultsGrid::CellHitBoxes(int32_t sequence, int column)
{
    return m_mapHitBoxes[{static_cast<uint32_t>(sequence), column}];
}

const std::vector<zsWordHitBox>* CSearchResultsGrid::FindCellHitBoxes(int32_t sequence, int column) const
{
    const auto it = m_mapHitBoxes.find({static_cast<uint32_t>(sequence), column});
    return it == m_mapHitBoxes.end() ? nullptr : &it->second;
}

void CSearchResultsGrid::ClearHover()
{
    m_mapHitBoxes.clear();
    m_Hover = zsHoverWord();
}

void CSearchResultsGrid::OnMouseMove(wxMouseEvent& event)
{
    HoverAt(CalcUnscrolledPosition(event.GetPosition()));
}

void CSearchResultsGrid::HoverAt(const wxPoint& p)
{
    const int row = YToRow(p.y);
    const int col = XToCol(p.x);
    const int oldRow = m_Hover.nRow, oldCol = m_Hover.nCol;
    CCorpusSearch* search = m_pCorpus ? m_pCorpus->GetSearchByID(m_nSearchId) : nullptr;
    if (!search || row < 0 || col < 0 || !GetTable() || GetTable()->GetNumberRows() == 0)
        return;
    zsCorpusResult result;
    if (!search->GetResult(static_cast<size_t>(row), result))
        return;
    const std::vector<zsWordHitBox>* boxes = FindCellHitBoxes(result.nSequence, col);
    if (!boxes)
        return;
    for (size_t i = 0; i < boxes->size(); ++i) {
        const wxRect& r = (*boxes)[i].rect;
        if (p.x < r.x || p.x > r.x + r.width || p.y < r.y || p.y > r.y + r.height)
            continue;
        if (m_Hover.nSequence == result.nSequence && m_Hover.nRow == row && m_Hover.nCol == col &&
            m_Hover.nIndex == static_cast<int>(i))
            return;
        m_Hover = {result.nSequence, row, col, static_cast<int>(i), (*boxes)[i].sWord};
        if (oldRow >= 0 && oldCol >= 0 && (oldRow != row || oldCol != col))
            RefreshCell(oldRow, oldCol);
        RefreshCell(row, col);
        return;
    }
}

void CSearchResultsGrid::RefreshCell(int row, int col)
{
    if (row >= GetNumberRows() || col >= GetNumberCols())
        return;
    wxRect rect = CellToRect(row, col);
    rect.SetPosition(CalcScrolledPosition(rect.GetPosition()));
    GetGridWindow()->RefreshRect(rect, true);
}

CSearchResultsRenderer::CSearchResultsRenderer(const zsResultsDisplayOptions* options, int searchId, CCorpus* corpus)
    : m_pOptions(options), m_nSearchId(searchId), m_pCorpus(corpus)
{
}

wxGridCellRenderer* CSearchResultsRenderer::Clone() const
{
    return new CSearchResultsRenderer(m_pOptions, m_nSearchId, m_pCorpus);
}

wxSize CSearchResultsRenderer::GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int)
{
    return wxSize(100, 20);
}

void CSearchResultsRenderer::Draw(wxGrid& grid, wxGridCellAttr&, wxDC& dc, const wxRect& rect, int row, int col,
                                  bool isSelected)
{
    CCorpusSearch* search = m_pCorpus && m_pOptions ? m_pCorpus->GetSearchByID(m_nSearchId) : nullptr;
    if (!search)
        return;
    const wxBrush& brush = isSelected ? *wxLIGHT_GREY_BRUSH : *wxWHITE_BRUSH;
    zsCorpusResult result;
    if (row < 0 || !search->GetResult(static_cast<size_t>(row), result)) {
        // Beyond the results: the background of this cell only.
        wxDCClipper clip(dc, rect);
        dc.SetPen(*wxGREY_PEN);
        dc.SetBrush(brush);
        dc.DrawRectangle(rect.x, rect.y, rect.width + 2, rect.height + 2);
        return;
    }
    wxFont font = dc.GetFont();
    font.SetPointSize(static_cast<int>(std::lround(m_pOptions->dFontSize)));
    dc.SetFont(font);
    std::vector<int32_t> order;
    {
        zcCorpusLocker lock(*m_pCorpus);
        order = m_pCorpus->GetSortOrder();
    }
    if (auto* own = dynamic_cast<CSearchResultsGrid*>(&grid))
        own->CellHitBoxes(result.nSequence, col).clear();

    wxDCClipper clip(dc, wxRect(rect.x, rect.y, rect.width + 1, rect.height + 1));
    dc.SetPen(*wxGREY_PEN);
    dc.SetBrush(brush);
    dc.DrawRectangle(rect.x, rect.y, rect.width + 2, rect.height + 2);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    switch (col) {
    case 3:
        dc.SetTextForeground(grid.GetDefaultCellTextColour());
        dc.DrawLabel(result.GetSource(), wxRect(rect.x, rect.y + 2, rect.width, rect.height),
                     wxALIGN_RIGHT | wxALIGN_TOP);
        break;
    case 1: {
        const wxString match = result.GetMatch();
        const int left = rect.x + rect.width / 2 - dc.GetTextExtent(match).x / 2;
        dc.SetTextForeground(ToColour(zResultsMatchColour(m_pOptions->nColorScheme)));
        if (m_pOptions->bBold)
            dc.DrawText(match, left + 1, rect.y + 3);
        dc.DrawText(match, left, rect.y + 2);
        break;
    }
    case 0:
    case 2:
        DrawContext(grid, dc, rect, row, col, result.GetLeft(), result.GetRight(), result.bRTL, result.nSequence,
                    order);
        break;
    default:
        break;
    }
}

void CSearchResultsRenderer::DrawContext(wxGrid& grid, wxDC& dc, const wxRect& rect, int row, int col,
                                         const std::wstring& left, const std::wstring& right, bool rtl,
                                         int32_t sequence, const std::vector<int32_t>& order)
{
    const wxFont textFont = dc.GetFont();
    wxFont numberFont = textFont;
    numberFont.SetPointSize(7);
    auto* own = dynamic_cast<CSearchResultsGrid*>(&grid);
    std::vector<zsWordHitBox>* boxes =
        own && m_pOptions->bMouseOver ? &own->CellHitBoxes(sequence, col) : nullptr;
    const zsHoverWord hover = own ? own->GetHover() : zsHoverWord();
    const int top = rect.y + 2;
    const auto words =
        zPlaceContextWords(col, rtl, left, right, rect.width, [&](const std::wstring& w) { return dc.GetTextExtent(w).x; });
    for (const zsPlacedWord& word : words) {
        const int x = rect.x + word.nLeft;
        const int height = dc.GetTextExtent(word.sWord).y;
        bool hovered = false;
        if (boxes) {
            hovered = hover.nSequence == sequence && hover.nRow == row && hover.nCol == col &&
                      hover.nIndex == static_cast<int>(boxes->size());
            boxes->push_back({wxRect(x, top, word.nWidth, height), word.sWord});
        }
        const zsWordStyle style = zResultsWordStyle(word, col, rtl, m_pOptions->nColorScheme, order, hovered);
        dc.SetTextForeground(ToColour(style.decoration));
        if (hovered) {
            dc.SetPen(*wxGREY_PEN);
            dc.DrawLine(x, top + height, x + word.nWidth, top + height);
            dc.DrawText(word.sWord, x + 1, top + 1);
        }
        if (m_pOptions->bNumbers) {
            dc.SetFont(numberFont);
            const wxString number = wxString::Format("%d", word.nIndex + 1);
            if (rtl)
                dc.DrawLabel(number, wxRect(x, rect.y, word.nWidth, rect.height - 1), wxALIGN_RIGHT);
            else
                dc.DrawText(number, x, rect.y);
            dc.SetFont(textFont);
        }
        dc.SetTextForeground(ToColour(style.text));
        if (m_pOptions->bBold && style.bEmphasised)
            dc.DrawText(word.sWord, x + 1, top + 1);
        dc.DrawText(word.sWord, x, top);
    }
}
