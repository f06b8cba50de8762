#pragma once
// The concordance grid and its renderer: each line drawn word by word, the contexts aligned on the
// match and coloured by distance (resultslayout.h), the word under the mouse underlined. Each grid
// keeps its own record of where its words were drawn and which one is hovered. GUI thread only.
#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/grid.h>

#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

#include "Shared/controls/screenimage_ui.h"
#include "Shared/controls/textimages_ui.h"
#include "Shared/corpus/searchtable_ui.h"

class CCorpus;
struct zsCorpusResult;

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

/// A drawn cell kept for the next paint: a line's cells look the same wherever its row is, so
/// while results stream in and rows move, only the lines not drawn before are laid out anew.
struct zsDrawnCell
{
    zcScreenImage screen;               ///< the cell's rectangle and one pixel more each way, kept
                                        ///< where the screen is drawn
    wxBitmap bitmap;                    ///< the same where the paint context cannot keep one
    std::vector<zsWordHitBox> aBoxes;   ///< from the cell's top left corner
    uint64_t nLastUse = 0;
};

/// What a drawn cell depends on besides its line: a change forgets every drawn cell.
struct zsDrawnCellLook
{
    wxFont font;  ///< the table's, as the cell attributes give it
    int nFontSize = 0;
    bool bBold = false, bNumbers = false, bMouseOver = false;
    int nColorScheme = 0;
    std::vector<int32_t> aOrder;
    wxColour source;
    bool operator==(const zsDrawnCellLook& o) const
    {
        return font == o.font && nFontSize == o.nFontSize && bBold == o.bBold && bNumbers == o.bNumbers && bMouseOver == o.bMouseOver &&
               nColorScheme == o.nColorScheme && aOrder == o.aOrder && source == o.source;
    }
};

/// What the renderer keeps from cell to cell while the look stays (forgotten with the drawn cells):
/// the sized fonts, the words' sizes and their glyph images.
struct zsDrawnWords
{
    bool bFresh = false;  ///< false: made again from the next cell's fonts before it is drawn
    wxFont textFont, numberFont;
    std::unordered_map<std::wstring, wxSize> mapSizes;
    zcTextImages words, numbers;
};

/// The hovered word: the line's sequence number, row, column and the word's place in its cell's
/// hit boxes; all -1 when none.
struct zsHoverWord
{
    int nSequence = -1, nRow = -1, nCol = -1, nIndex = -1;
    std::wstring sWord;
};

class CSearchResultsGrid : public CCorpusSearchGrid
{
public:
    CSearchResultsGrid(wxWindow* parent, wxWindowID id);

    /// The search the grid's rows come from (looked up by id at each use).
    void SetSearch(CCorpus* corpus, int searchId);
    /// The hit boxes of the cell at row and column, holding the line of that sequence number,
    /// emptied by the renderer before it draws. Only the cells on screen keep theirs: each paint
    /// of the grid first forgets those of the rows scrolled away.
    std::vector<zsWordHitBox>& CellHitBoxes(int row, int32_t sequence, int column);
    /// The hit boxes of a line's cell (sequence number, column); null when it has none recorded.
    const std::vector<zsWordHitBox>* FindCellHitBoxes(int32_t sequence, int column) const;
    /// How many cells have hit boxes recorded.
    size_t HitBoxCells() const { return m_mapHitBoxes.size(); }
    const zsHoverWord& GetHover() const { return m_Hover; }
    /// Forgets every hit box and the hovered word (the search was let go of).
    void ClearHover();
    /// Hovers the word at an unscrolled point, when one was drawn there: stores it and repaints the
    /// cells concerned. A point over no word leaves the hover as it was.
    void HoverAt(const wxPoint& unscrolled);

    /// The drawn cell of a line's column at a size, selected or not, with the word at hovered
    /// underlined (-1: none); null when not drawn under look. Forgets them all when look changed.
    zsDrawnCell* FindDrawnCell(const zsDrawnCellLook& look, int32_t sequence, int column, const wxSize& size,
                               bool selected, int hovered);
    /// Keeps a drawn cell under its key (as FindDrawnCell's), forgetting the least recently used
    /// ones beyond a few screens' worth.
    zsDrawnCell& KeepDrawnCell(int32_t sequence, int column, const wxSize& size, bool selected, int hovered,
                               zsDrawnCell cell);
    /// Forgets every drawn cell.
    void ForgetDrawnCells();
    /// The words as last drawn, kept with the drawn cells (and forgotten with them).
    zsDrawnWords& DrawnWords() { return m_DrawnWords; }

private:
    using DrawnKey = std::tuple<int32_t, int, int, int, bool, int>;
    void OnMouseMove(wxMouseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void RefreshCell(int row, int col);

    CCorpus* m_pCorpus = nullptr;
    int m_nSearchId = 0;
    struct CellBoxes
    {
        int32_t nSequence = -1;
        std::vector<zsWordHitBox> aBoxes;
    };
    std::map<std::pair<int, int>, CellBoxes> m_mapHitBoxes;  // by row and column
    zsHoverWord m_Hover;
    zsDrawnCellLook m_DrawnLook;
    std::map<DrawnKey, zsDrawnCell> m_mapDrawn;
    zsDrawnWords m_DrawnWords;
    uint64_t m_nDrawnUses = 0;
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
    // Draws the cell's content into rect (dc's font is the text font); boxes (when not null)
    // receive where its words went. words (when not null) holds the words drawn before, and takes
    // those drawn here.
    void DrawCell(wxDC& dc, const wxRect& rect, const zsCorpusResult& result, int col, bool isSelected,
                  int hovered, const zsDrawnCellLook& look, std::vector<zsWordHitBox>* boxes,
                  zsDrawnWords* words) const;
    void DrawContext(wxDC& dc, const wxRect& rect, int col, const std::wstring& left, const std::wstring& right,
                     bool rtl, int hovered, const std::vector<int32_t>& order, std::vector<zsWordHitBox>* boxes,
                     zsDrawnWords* words) const;

    const zsResultsDisplayOptions* m_pOptions;
    int m_nSearchId;
    CCorpus* m_pCorpus;
};
