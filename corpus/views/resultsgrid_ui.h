#pragma once
// The concordance grid and its renderer: each line drawn word by word, the contexts aligned on the
// match and coloured by distance (resultslayout.h), the word under the mouse underlined. Each grid
// keeps its own record of where its words were drawn and which one is hovered. GUI thread only.
#include <wx/grid.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CCorpus;

/// What the results renderer draws; owned by the results tab and read at every cell drawn.
struct zsResultsDisplayOptions
{
    bool bColors = true;      ///< the renderer is installed
    bool bBold = true;        ///< the match and emphasised words get a shadow copy
    int nColorScheme = 0;     ///< 0 ten distance colours, 1 three and the sort-key colours
    double dFontSize = 9.0;   ///< points
    bool bNumbers = false;    ///< distance numbers above the context words
    bool bMouseOver = true;   ///< the hovered word is tracked and underlined
};

/// The options the last results tab used; a new tab starts with them (kept while the program runs).
zsResultsDisplayOptions& zLastResultsDisplayOptions();

/// Where one word of a cell was drawn (in the grid's unscrolled coordinates).
struct zsWordHitBox
{
    wxRect rect;
    std::wstring sWord;
};

/// The hovered word: the line's sequence number, row, column and the word's place in its cell's
/// hit boxes; all -1 when none.
struct zsHoverWord
{
    int nSequence = -1, nRow = -1, nCol = -1, nIndex = -1;
    std::wstring sWord;
};

class CSearchResultsGrid : public wxGrid
{
public:
    CSearchResultsGrid(wxWindow* parent, wxWindowID id);

    /// The search the grid's rows come from (looked up by id at each use).
    void SetSearch(CCorpus* corpus, int searchId);
    /// The hit boxes of a cell (sequence number, column), emptied by the renderer before it draws.
    std::vector<zsWordHitBox>& CellHitBoxes(int32_t sequence, int column);
    /// Null when the cell has none recorded.
    const std::vector<zsWordHitBox>* FindCellHitBoxes(int32_t sequence, int column) const;
    const zsHoverWord& GetHover() const { return m_Hover; }
    /// Forgets every hit box and the hovered word (the search was let go of).
    void ClearHover();
    /// Hovers the word at an unscrolled point, when one was drawn there: stores it and repaints the
    /// cells concerned. A point over no word leaves the hover as it was.
    void HoverAt(const wxPoint& unscrolled);

private:
    void OnMouseMove(wxMouseEvent& event);
    void RefreshCell(int row, int col);

    CCorpus* m_pCorpus = nullptr;
    int m_nSearchId = 0;
    std::map<std::pair<uint32_t, int>, std::vector<zsWordHitBox>> m_mapHitBoxes;
    zsHoverWord m_Hover;
};

/// Draws a concordance line's cells from the search's result records under the display options.
class CSearchResultsRenderer : public wxGridCellRenderer
{
public:
    /// options and corpus are not owned and must outlive the renderer's use.
    CSearchResultsRenderer(const zsResultsDisplayOptions* options, int searchId, CCorpus* corpus);

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    /// Every line is 20 pixels high; the width is the columns' share.
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
    wxGridCellRenderer* Clone() const override;

private:
    void DrawContext(wxGrid& grid, wxDC& dc, const wxRect& rect, int row, int col, const std::wstring& left,
                     const std::wstring& right, bool rtl, int32_t sequence, const std::vector<int32_t>& order);

    const zsResultsDisplayOptions* m_pOptions;
    int m_nSearchId;
    CCorpus* m_pCorpus;
};
