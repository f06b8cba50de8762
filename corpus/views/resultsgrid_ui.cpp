/*
 * Draws concordance cells and tracks the word under the mouse. The renderer fetches the result for
 * a row, looks in the grid for a kept picture of that cell and draws a new one only when there is
 * none it can use. Along with the pixels, drawing yields the rectangles of the context words,
 * which the grid stores by cell; HoverAt searches these and refreshes the cells whose highlight
 * changes. Pictures, word sizes and word images depend on one shared look, and a change in it
 * discards them together.
 */
#include "corpus/views/resultsgrid_ui.h"

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <cmath>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/search.h"
#include "corpus/views/resultslayout.h"

zsResultsDisplayOptions& zLastResultsDisplayOptions()
{
    // One instance for the whole program, made on the first call. Callers get a reference, so a
    // change made through it is seen by all later callers.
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
    : CCorpusSearchGrid(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS)
{
    // wxGrid shows its cells in a child window, so mouse and paint events arrive there and not at
    // the grid itself.
    GetGridWindow()->Bind(wxEVT_MOTION, &CSearchResultsGrid::OnMouseMove, this);
    GetGridWindow()->Bind(wxEVT_PAINT, &CSearchResultsGrid::OnPaint, this);
}

// Changes only which search the hover looks up; the boxes, the hover and the kept pictures stay
// until ClearHover is called.
void CSearchResultsGrid::SetSearch(CCorpus* corpus, int searchId)
{
    m_pCorpus = corpus;
    m_nSearchId = searchId;
}

std::vector<zsWordHitBox>& CSearchResultsGrid::CellHitBoxes(int row, int32_t sequence, int column)
{
    CellBoxes& cell = m_mapHitBoxes[{row, column}];
    // The sequence number records which result the boxes belong to. The same row can later show
    // another result, and HoverAt uses the number to reject boxes left from the earlier one.
    cell.nSequence = sequence;
    return cell.aBoxes;
}

const std::vector<zsWordHitBox>* CSearchResultsGrid::FindCellHitBoxes(int32_t sequence, int column) const
{
    // Boxes are keyed by row, but the caller knows only the result, so the kept cells are searched
    // one by one. Null means that the cell has no boxes at present.
    for (const auto& [at, cell] : m_mapHitBoxes)
        if (at.second == column && cell.nSequence == sequence)
            return &cell.aBoxes;
    return nullptr;
}

void CSearchResultsGrid::OnPaint(wxPaintEvent& event)
{
    // The hover needs the words of the cells on screen only.
    const int top = CalcUnscrolledPosition(wxPoint(0, 0)).y;
    // The true argument clips to the existing rows, so a window taller than the table gives its
    // last row instead of wxNOT_FOUND.
    const int first = YToRow(top, true);
    // The last visible pixel, not the one after it: with top 200 and a client height of 300 this
    // asks for y = 499.
    const int last = YToRow(top + GetGridWindow()->GetClientSize().y - 1, true);
    for (auto it = m_mapHitBoxes.begin(); it != m_mapHitBoxes.end();)
        it = it->first.first < first || it->first.first > last ? m_mapHitBoxes.erase(it) : std::next(it);
    // Lets the grid's own paint handler run next; it draws the cells, and the renderer then fills
    // their boxes again.
    event.Skip();
}

void CSearchResultsGrid::ClearHover()
{
    m_mapHitBoxes.clear();
    m_Hover = zsHoverWord();
    ForgetDrawnCells();
}

zsDrawnCell* CSearchResultsGrid::FindDrawnCell(const zsDrawnCellLook& look, int32_t sequence, int column,
                                               const wxSize& size, bool selected, int hovered)
{
    // The look is not part of the key, so pictures made with another look must all go before the
    // lookup. The new look is remembered at once, which makes the next cell of the same paint
    // compare equal.
    if (!(look == m_DrawnLook)) {
        ForgetDrawnCells();
        m_DrawnLook = look;
        return nullptr;
    }
    // Size, selection and hovered word each change the pixels, so each combination has its own
    // picture. The row is left out: a result that moves to another row keeps its picture.
    const auto it = m_mapDrawn.find({sequence, column, size.x, size.y, selected, hovered});
    if (it == m_mapDrawn.end())
        return nullptr;
    // A running counter serves as the time of last use, so no two cells carry the same stamp.
    it->second.nLastUse = ++m_nDrawnUses;
    return &it->second;
}

zsDrawnCell& CSearchResultsGrid::KeepDrawnCell(int32_t sequence, int column, const wxSize& size, bool selected,
                                               int hovered, zsDrawnCell cell)
{
    // A few screens of lines: scrolling back and forth and rows moving down stay drawn.
    constexpr size_t kMostCells = 1024;
    // Makes room by dropping the less recently used half. At 1024 cells the median is element 512
    // of the ordered stamps; it and the 512 below it are erased, and 511 cells stay. Doing this in
    // bulk avoids a search for the oldest cell at each insertion.
    if (m_mapDrawn.size() >= kMostCells) {
        std::vector<uint64_t> uses;
        uses.reserve(m_mapDrawn.size());
        for (const auto& [key, drawn] : m_mapDrawn)
            uses.push_back(drawn.nLastUse);
        std::nth_element(uses.begin(), uses.begin() + ptrdiff_t(uses.size() / 2), uses.end());
        const uint64_t median = uses[uses.size() / 2];
        for (auto it = m_mapDrawn.begin(); it != m_mapDrawn.end();)
            it = it->second.nLastUse <= median ? m_mapDrawn.erase(it) : std::next(it);
    }
    cell.nLastUse = ++m_nDrawnUses;
    // Replaces an entry already under this key, which happens when Draw found a kept picture but
    // could not use it.
    return m_mapDrawn.insert_or_assign({sequence, column, size.x, size.y, selected, hovered}, std::move(cell))
        .first->second;
}

void CSearchResultsGrid::ForgetDrawnCells()
{
    m_mapDrawn.clear();
    // The sizes were measured in the old font. Clearing bFresh makes Draw set up the fonts and
    // word images again at the next cell it has to paint.
    m_DrawnWords.mapSizes.clear();
    m_DrawnWords.bFresh = false;
}

void CSearchResultsGrid::OnMouseMove(wxMouseEvent& event)
{
    // The boxes are kept in the grid's unscrolled coordinates, so the mouse position is converted
    // to match.
    HoverAt(CalcUnscrolledPosition(event.GetPosition()));
}

// Makes the word under p the hovered one and refreshes the cells concerned. Where there is no
// word, no result or no current box, it returns with the last hover still in place.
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
    const auto cell = m_mapHitBoxes.find({row, col});
    // A cell has boxes only once it has been drawn, and they count only if they were made for the
    // result now in this row.
    if (cell == m_mapHitBoxes.end() || cell->second.nSequence != result.nSequence)
        return;
    const std::vector<zsWordHitBox>* boxes = &cell->second.aBoxes;
    for (size_t i = 0; i < boxes->size(); ++i) {
        const wxRect& r = (*boxes)[i].rect;
        // The right and bottom edges count as inside, so on an edge shared by two boxes the first
        // one wins.
        if (p.x < r.x || p.x > r.x + r.width || p.y < r.y || p.y > r.y + r.height)
            continue;
        // Still the same word: without this return, each small mouse movement would repaint the
        // cell.
        if (m_Hover.nSequence == result.nSequence && m_Hover.nRow == row && m_Hover.nCol == col &&
            m_Hover.nIndex == static_cast<int>(i))
            return;
        // Set before the refreshes, because Draw reads the hover to decide which word to
        // highlight.
        m_Hover = {result.nSequence, row, col, static_cast<int>(i), (*boxes)[i].sWord};
        // The old cell must lose its highlight. When both words are in one cell, the single
        // refresh below does both.
        if (oldRow >= 0 && oldCol >= 0 && (oldRow != row || oldCol != col))
            RefreshCell(oldRow, oldCol);
        RefreshCell(row, col);
        return;
    }
}

void CSearchResultsGrid::RefreshCell(int row, int col)
{
    // The previously hovered row may no longer exist if the table has shrunk since.
    if (row >= GetNumberRows() || col >= GetNumberCols())
        return;
    wxRect rect = CellToRect(row, col);
    // CellToRect gives unscrolled coordinates, while RefreshRect expects those of the window.
    rect.SetPosition(CalcScrolledPosition(rect.GetPosition()));
    GetGridWindow()->RefreshRect(rect, true);
}

CSearchResultsRenderer::CSearchResultsRenderer(const zsResultsDisplayOptions* options, int searchId, CCorpus* corpus)
    : m_pOptions(options), m_nSearchId(searchId), m_pCorpus(corpus)
{
}

wxGridCellRenderer* CSearchResultsRenderer::Clone() const
{
    // The clone shares the options and corpus pointers, so both must outlive every copy the grid
    // makes.
    return new CSearchResultsRenderer(m_pOptions, m_nSearchId, m_pCorpus);
}

wxSize CSearchResultsRenderer::GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int)
{
    // A fixed size: fitting a column or row to its contents does not measure the text.
    return wxSize(100, 20);
}

void CSearchResultsRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
                                  bool isSelected)
{
    CCorpusSearch* search = m_pCorpus && m_pOptions ? m_pCorpus->GetSearchByID(m_nSearchId) : nullptr;
    if (!search)
        return;
    zsCorpusResult result;
    if (row < 0 || !search->GetResult(static_cast<size_t>(row), result)) {
        // Beyond the results: the background of this cell only.
        wxDCClipper clip(dc, rect);
        dc.SetPen(*wxGREY_PEN);
        dc.SetBrush(isSelected ? *wxLIGHT_GREY_BRUSH : *wxWHITE_BRUSH);
        dc.DrawRectangle(rect.x, rect.y, rect.width + 2, rect.height + 2);
        return;
    }
    zsDrawnCellLook look;
    // The table's font, as the plain cells have it (the DC holds the grid window's own); the cell
    // attributes share one, so it compares at no cost. Sized where drawn.
    look.font = attr.GetFont();
    // Rounded to whole points before the comparison, so 10.5 becomes 11 and option values that
    // round alike share their pictures.
    look.nFontSize = static_cast<int>(std::lround(m_pOptions->dFontSize));
    look.bBold = m_pOptions->bBold;
    look.bNumbers = m_pOptions->bNumbers;
    look.bMouseOver = m_pOptions->bMouseOver;
    look.nColorScheme = m_pOptions->nColorScheme;
    look.source = grid.GetDefaultCellTextColour();
    {
        zcCorpusLocker lock(*m_pCorpus);
        // Word colours depend on the sort order, so a copy of it belongs to the look; reordering
        // the keys thereby discards the old pictures.
        look.aOrder = m_pCorpus->GetSortOrder();
    }
    auto* own = dynamic_cast<CSearchResultsGrid*>(&grid);
    auto sized = [&] {
        wxFont font = look.font;
        font.SetPointSize(look.nFontSize);
        return font;
    };
    // In any other kind of grid there is nowhere to keep pictures or boxes, so the cell is drawn
    // directly, without hover.
    if (!own) {
        dc.SetFont(sized());
        DrawCell(dc, rect, result, col, isSelected, -1, look, nullptr, nullptr);
        return;
    }
    const zsHoverWord& hover = own->GetHover();
    // Every cell but the hovered one gets -1, so moving the mouse elsewhere leaves its picture
    // usable.
    const int hovered =
        hover.nSequence == result.nSequence && hover.nRow == row && hover.nCol == col ? hover.nIndex : -1;
    const wxSize size = rect.GetSize();
    zsDrawnCell* drawn = own->FindDrawnCell(look, result.nSequence, col, size, isSelected, hovered);
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    if (drawn) {
        // The condition itself does the drawing, hence the empty branch. If the screen copy fails,
        // the bitmap is tried, and if there is none the cell is painted anew.
        if (gc && drawn->screen.IsKept() && drawn->screen.Draw(*gc, drawn->bitmap, rect.x, rect.y)) {
        } else if (drawn->bitmap.IsOk()) {
            dc.DrawBitmap(drawn->bitmap, rect.x, rect.y, false);
        } else {
            drawn = nullptr;  // kept for a screen this context cannot copy from: drawn again
        }
    }
    if (!drawn) {
        zsDrawnWords& words = own->DrawnWords();
        // Runs for the first cell painted after ForgetDrawnCells; the following cells share these
        // fonts and images.
        if (!words.bFresh) {
            words.textFont = sized();
            words.numberFont = words.textFont;
            words.numberFont.SetPointSize(7);
            words.words.Reset(words.textFont);
            words.numbers.Reset(words.numberFont);
            words.bFresh = true;
        }
        zsDrawnCell cell;
        auto paint = [&](wxDC& memory) {
            memory.SetFont(words.textFont);
            // Painted with the cell's corner at (0, 0), so that the picture and its boxes can be
            // used wherever the result is shown.
            DrawCell(memory, wxRect(wxPoint(0, 0), size), result, col, isSelected, hovered, look, &cell.aBoxes,
                     &words);
        };
        // Drawn straight into the picture kept for the screen where the paint context allows,
        // through a bitmap otherwise.
        if (!gc || !cell.screen.Draw(*gc, size + wxSize(1, 1), paint, rect.x, rect.y)) {
            // The attempt above may already have run paint and filled the boxes; without clearing,
            // each word would be listed twice and the hover indexes would no longer match.
            cell.aBoxes.clear();
            // One pixel more each way than the cell, to match the clip region in DrawCell.
            cell.bitmap.Create(size.x + 1, size.y + 1);
            {
                // The inner scope ends the memory DC, which releases the bitmap before it is drawn
                // to the screen.
                wxMemoryDC memory(cell.bitmap);
                paint(memory);
            }
            dc.DrawBitmap(cell.bitmap, rect.x, rect.y, false);
        }
        drawn = &own->KeepDrawnCell(result.nSequence, col, size, isSelected, hovered, std::move(cell));
    }
    std::vector<zsWordHitBox>& boxes = own->CellHitBoxes(row, result.nSequence, col);
    // The kept boxes are relative to the cell, so they are shifted to where the cell stands now.
    // With the mouse-over option off the list stays empty and HoverAt finds nothing.
    boxes.clear();
    if (m_pOptions->bMouseOver)
        for (const zsWordHitBox& box : drawn->aBoxes)
            boxes.push_back({wxRect(box.rect.GetPosition() + rect.GetPosition(), box.rect.GetSize()), box.sWord});
}

namespace {

// Measures and draws text in the words' caches when there are any. The DC's font is switched
// only for text drawn or measured through the DC, and only when the font it needs is not the
// one set: words and numbers drawn from kept images need none.
class CWordDrawer
{
public:
    /// `numberFont`, where given, is the font of numbers drawn through the DC; the DC holds the
    /// text font when made and again when the drawer goes.
    CWordDrawer(wxDC& dc, zsDrawnWords* words, const wxFont* numberFont = nullptr)
        : m_DC(dc), m_pWords(words), m_TextFont(dc.GetFont()), m_pNumberFont(numberFont)
    {
    }
    ~CWordDrawer() { UseTextFont(); }
    CWordDrawer(const CWordDrawer&) = delete;
    CWordDrawer& operator=(const CWordDrawer&) = delete;

    wxSize Measure(const std::wstring& w)
    {
        if (!m_pWords) {
            UseTextFont();
            return m_DC.GetTextExtent(w);
        }
        auto& sizes = m_pWords->mapSizes;
        auto it = sizes.find(w);
        if (it == sizes.end()) {
            // Bounds the memory by starting over once 200,000 words are held. Sizes are returned
            // by value, so a caller's earlier result survives the clearing.
            if (sizes.size() >= 200000)
                sizes.clear();
            // A new word is laid out once, measured and kept for drawing, where its image is kept.
            wxSize size = m_pWords->words.Measure(w);
            // wxDefaultSize is taken to mean that the image cache gave no size, so the DC measures
            // the word in the text font.
            if (size == wxDefaultSize) {
                UseTextFont();
                size = m_DC.GetTextExtent(w);
            }
            it = sizes.emplace(w, size).first;
        }
        return it->second;
    }
    // Text in the text font, in colour. The DC's text colour is set only for text drawn through
    // it: setting it makes the DC's drawing font again.
    void Draw(const std::wstring& w, const wxSize& size, const wxColour& colour, int x, int y)
    {
        if (m_pWords && m_pWords->words.Draw(m_DC, w, size, colour, x, y))
            return;
        UseTextFont();
        SetColour(colour);
        m_DC.DrawText(w, x, y);
    }
    // Text in the number font, in colour.
    void DrawNumber(const std::wstring& number, const wxColour& colour, int x, int y)
    {
        if (m_pWords && m_pWords->numbers.Draw(m_DC, number, wxDefaultSize, colour, x, y))
            return;
        UseNumberFont();
        SetColour(colour);
        m_DC.DrawText(number, x, y);
    }
    // Text in the number font, in colour, aligned in `rect` as `alignment` says.
    void DrawNumberLabel(const std::wstring& number, const wxColour& colour, const wxRect& rect, int alignment)
    {
        UseNumberFont();
        SetColour(colour);
        m_DC.DrawLabel(number, rect, alignment);
    }
    // Text in the text font, in colour, aligned in `rect` as `alignment` says.
    void DrawLabel(const std::wstring& text, const wxColour& colour, const wxRect& rect, int alignment)
    {
        UseTextFont();
        SetColour(colour);
        m_DC.DrawLabel(text, rect, alignment);
    }

private:
    void SetColour(const wxColour& colour)
    {
        if (m_DC.GetTextForeground() != colour)
            m_DC.SetTextForeground(colour);
    }
    void UseTextFont()
    {
        if (m_bNumberFontSet) {
            m_DC.SetFont(m_TextFont);
            m_bNumberFontSet = false;
        }
    }
    void UseNumberFont()
    {
        // With no number font given, the current font stays set. The flag spares a SetFont when
        // several numbers follow one another.
        if (!m_bNumberFontSet && m_pNumberFont) {
            m_DC.SetFont(*m_pNumberFont);
            m_bNumberFontSet = true;
        }
    }

    wxDC& m_DC;
    zsDrawnWords* m_pWords;
    // A copy, because the DC's own font is replaced while numbers are drawn and has to be put
    // back.
    const wxFont m_TextFont;
    const wxFont* m_pNumberFont;
    bool m_bNumberFontSet = false;
};

}  // namespace

void CSearchResultsRenderer::DrawCell(wxDC& dc, const wxRect& rect, const zsCorpusResult& result, int col,
                                      bool isSelected, int hovered, const zsDrawnCellLook& look,
                                      std::vector<zsWordHitBox>* boxes, zsDrawnWords* words) const
{
    wxDCClipper clip(dc, wxRect(rect.x, rect.y, rect.width + 1, rect.height + 1));
    dc.SetPen(*wxGREY_PEN);
    dc.SetBrush(isSelected ? *wxLIGHT_GREY_BRUSH : *wxWHITE_BRUSH);
    // Two pixels larger than the cell, while the clip allows only one more. For a cell 100 wide at
    // x = 0 the right border falls on pixel 101 and is cut off, so only the left and top lines
    // show and neighbouring cells do not double them.
    dc.DrawRectangle(rect.x, rect.y, rect.width + 2, rect.height + 2);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    switch (col) {
    case 3: {
        const std::wstring source = result.GetSource();
        CWordDrawer drawer(dc, words);
        // Text with a line break or an ampersand is left to DrawLabel. Otherwise a 60 pixel source
        // in a 200 pixel cell is simply drawn at offset 140, which lets the word cache serve it.
        if (words && source.find_first_of(L"&\n") == std::wstring::npos) {
            // One line at the right edge, as a label of the cell's width would stand.
            const wxSize size = drawer.Measure(source);
            drawer.Draw(source, size, look.source, rect.x + rect.width - size.x, rect.y + 2);
        } else {
            drawer.DrawLabel(source, look.source, wxRect(rect.x, rect.y + 2, rect.width, rect.height),
                             wxALIGN_RIGHT | wxALIGN_TOP);
        }
        break;
    }
    case 1: {
        CWordDrawer drawer(dc, words);
        const std::wstring match = result.GetMatch();
        const wxSize size = drawer.Measure(match);
        // Centres the match: 100 pixels in a cell of 300 start at 150 - 50 = 100. A match 400 wide
        // starts at -50, so the clip cuts it equally at both ends.
        const int left = rect.x + rect.width / 2 - size.x / 2;
        const wxColour colour = ToColour(zResultsMatchColour(look.nColorScheme));
        // Bold is made by drawing the text a second time, one pixel to the right and down, so the
        // measured width of the plain font still applies.
        if (look.bBold)
            drawer.Draw(match, size, colour, left + 1, rect.y + 3);
        drawer.Draw(match, size, colour, left, rect.y + 2);
        break;
    }
    case 0:
    case 2:
        // Without the mouse-over option no boxes are passed, which also turns off the highlight in
        // DrawContext.
        DrawContext(dc, rect, col, result.GetLeft(), result.GetRight(), result.bRTL, hovered, look.aOrder,
                    look.bMouseOver ? boxes : nullptr, words);
        break;
    default:
        break;
    }
}

void CSearchResultsRenderer::DrawContext(wxDC& dc, const wxRect& rect, int col, const std::wstring& left,
                                         const std::wstring& right, bool rtl, int hovered,
                                         const std::vector<int32_t>& order, std::vector<zsWordHitBox>* boxes,
                                         zsDrawnWords* drawnWords) const
{
    // Most words of a concordance recur: each is measured and rendered once while the look stays.
    wxFont numberFont;
    if (m_pOptions->bNumbers) {
        if (drawnWords) {
            numberFont = drawnWords->numberFont;
        } else {
            // Taken from the font now in the DC, before the drawer below can switch it.
            numberFont = dc.GetFont();
            numberFont.SetPointSize(7);
        }
    }
    CWordDrawer drawer(dc, drawnWords, m_pOptions->bNumbers ? &numberFont : nullptr);
    const int top = rect.y + 2;
    // The layout asks for widths through the drawer, so a word it measures here is already in the
    // size cache, if there is one, when the loop needs its height.
    const auto words = zPlaceContextWords(col, rtl, left, right, rect.width,
                                          [&](const std::wstring& w) { return drawer.Measure(w).x; });
    for (size_t i = 0; i < words.size(); ++i) {
        const zsPlacedWord& word = words[i];
        const int x = rect.x + word.nLeft;
        const wxSize size = drawer.Measure(word.sWord);
        const int height = size.y;
        const bool isHovered = boxes && hovered == static_cast<int>(i);
        // One box for each word, in the order of the loop: the hover stores an index into this
        // list and it is compared with i, so no word may be left out.
        if (boxes)
            boxes->push_back({wxRect(x, top, word.nWidth, height), word.sWord});
        const zsWordStyle style = zResultsWordStyle(word, col, rtl, m_pOptions->nColorScheme, order, isHovered);
        const wxColour decoration = ToColour(style.decoration), text = ToColour(style.text);
        // The underline and the shifted copy in the decoration colour go first, so that the text
        // drawn last lies on top.
        if (isHovered) {
            dc.SetPen(*wxGREY_PEN);
            dc.DrawLine(x, top + height, x + word.nWidth, top + height);
            drawer.Draw(word.sWord, size, decoration, x + 1, top + 1);
        }
        if (m_pOptions->bNumbers) {
            // Indexes count from 0 and the displayed numbers from 1.
            const std::wstring number = std::to_wstring(word.nIndex + 1);
            // In right-to-left text a word begins at its right edge, so the number is aligned
            // there.
            if (rtl)
                drawer.DrawNumberLabel(number, decoration, wxRect(x, rect.y, word.nWidth, rect.height - 1),
                                       wxALIGN_RIGHT);
            else
                drawer.DrawNumber(number, decoration, x, rect.y);
        }
        if (m_pOptions->bBold && style.bEmphasised)
            drawer.Draw(word.sWord, size, text, x + 1, top + 1);
        drawer.Draw(word.sWord, size, text, x, top);
    }
}
