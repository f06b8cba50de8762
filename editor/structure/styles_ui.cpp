/*
 * Fills and runs the page on which the styles of a document's style sets are shown and changed.
 * Init builds the controls, which must exist before the first list is filled, because filling
 * selects a set and that selection event redraws the rest. From there control runs downwards: a
 * chosen set rebuilds m_aRows and the styles list, a chosen row sets m_nStyle and loads the
 * fields. m_nStyle indexes both m_aRows and the list, so the two are rebuilt together. User edits
 * go through zEditStyle, and a refusal reloads the fields from the style. Document events rebuild
 * the lists.
 */
#include "editor/structure/styles_ui.h"

#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <map>
#include <set>

#include "Shared/controls/listwidth_ui.h"
#include "Shared/controls/textctrl_ui.h"
#include "Shared/fonts/fontcheck.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "editor/structure/dtdelements.h"
#include "editor/structure/numberingstyle_ui.h"
#include "editor/structure/stylesadvanced_ui.h"
#include "editor/structure/stylesborders_ui.h"
#include "editor/structure/stylesets_ui.h"
#include "editor/structure/stylesindents_ui.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/text/strings.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace {

wxString T(const char* key)
{
    return wxString(zTranslate(key));
}

/// The eleven events the page follows, in the order it subscribes to them.
zcEvent* const kGlobalEvents[] = {
    &Evt_ElementsReordered,        &Evt_ElementDeleted,          &Evt_ElementAdded,
    &Evt_ElementRenamed,           &Evt_ElementAttributeDeleted, &Evt_ElementAttributeRenamed,
    &Evt_ElementAttributesChanged, &Evt_ElementChildOrderChanged, &Evt_StyleSetRenamed,
    &Evt_StyleSetDeleted,          &Evt_StyleSetAdded,
};

// The items stay in the order given, as the choice is made without sorting. zStyleChoiceIndex and
// zStyleChoiceValue count positions, so a sorted choice would show and store wrong values.
wxChoice* MakeChoice(wxWindow* parent, int id, const std::vector<std::wstring>& items)
{
    // At its best size: the widest item (a long font name) is never cut.
    auto* choice = new wxChoice(parent, id);
    for (const std::wstring& item : items)
        choice->Append(wxString(item));
    return choice;
}

// The widest text a colour field holds.
const wxString kWidestColour = "#DDDDDD";

wxColour ColourOf(const std::wstring& text)
{
    const zcRGB rgb = HexToColour(zToUTF8(text));
    return wxColour(rgb.r, rgb.g, rgb.b);
}

}  // namespace

// Carries the toolkit's colour through the window-free rule and back, changing it in place. With
// an amount of 16 a white window colour (255, 255, 255) becomes (239, 239, 239), while a black one
// stays black.
void zDarkenColour(wxColour& colour, int amount)
{
    zsColour c{colour.Red(), colour.Green(), colour.Blue(), colour.Alpha()};
    zDarkenColour(c, amount);
    colour.Set(c.r, c.g, c.b, c.a);
}

// Most of these controls are children of the notebook's pages, not of this panel. Their events are
// command events, which climb from parent to parent until a table handles them, so they can be
// bound here by id.
wxBEGIN_EVENT_TABLE(CStyles, wxPanel)
    EVT_LIST_ITEM_SELECTED(CStyles::ID_LIST_STYLESETS, CStyles::OnListStyleSets)
    EVT_BUTTON(CStyles::ID_EDIT_STYLESETS, CStyles::OnEditStyleSets)
    EVT_LIST_ITEM_SELECTED(CStyles::ID_LIST_STYLES, CStyles::OnListStyles)
    EVT_CHOICE(CStyles::ID_FONT, CStyles::OnChoiceFont)
    EVT_CHOICE(CStyles::ID_FONTSIZE, CStyles::OnChoiceFontSize)
    EVT_CHOICE(CStyles::ID_BOLD, CStyles::OnChoiceBold)
    EVT_CHOICE(CStyles::ID_ITALICS, CStyles::OnChoiceItalics)
    EVT_CHOICE(CStyles::ID_UNDERLINE, CStyles::OnChoiceUnderline)
    EVT_CHOICE(CStyles::ID_SUPERSCRIPT, CStyles::OnChoiceSuperscript)
    EVT_CHOICE(CStyles::ID_SUBSCRIPT, CStyles::OnChoiceSubscript)
    EVT_CHOICE(CStyles::ID_SMALLCAPS, CStyles::OnChoiceSmallCaps)
    EVT_CHOICE(CStyles::ID_CAPS, CStyles::OnChoiceCaps)
    EVT_BUTTON(CStyles::ID_NUMBERING, CStyles::OnEditNumbering)
    EVT_TEXT(CStyles::ID_BEFOREI, CStyles::OnTextBeforeI)
    EVT_TEXT(CStyles::ID_AFTERI, CStyles::OnTextAfterI)
    EVT_TEXT(CStyles::ID_BEFOREO, CStyles::OnTextBeforeO)
    EVT_TEXT(CStyles::ID_AFTERO, CStyles::OnTextAfterO)
    EVT_TEXT(CStyles::ID_COLOURF, CStyles::OnTextColourF)
    EVT_TEXT(CStyles::ID_COLOURB, CStyles::OnTextColourB)
    EVT_BUTTON(CStyles::ID_PICK_COLOURF, CStyles::OnPickColourF)
    EVT_BUTTON(CStyles::ID_PICK_COLOURB, CStyles::OnPickColourB)
    EVT_BUTTON(CStyles::ID_CLEAR_COLOURF, CStyles::OnClearColourF)
    EVT_BUTTON(CStyles::ID_CLEAR_COLOURB, CStyles::OnClearColourB)
    EVT_TEXT(CStyles::ID_BEFOREG, CStyles::OnTextBeforeG)
    EVT_TEXT(CStyles::ID_AFTERG, CStyles::OnTextAfterG)
    EVT_TEXT(CStyles::ID_BETWEEN, CStyles::OnTextBetween)
    EVT_BUTTON(CStyles::ID_NEXT_SMARTSTYLE, CStyles::OnNextSmartStyle)
    EVT_BUTTON(CStyles::ID_PREV_SMARTSTYLE, CStyles::OnPreviousSmartStyle)
wxEND_EVENT_TABLE()

CStyles::CStyles(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE)
{
    // Subscribes before Init has made any control, so an event may arrive while the lists do not
    // exist yet; OnGlobalEvent tests for that. The page itself is the key under which the handler
    // is later removed.
    for (zcEvent* evt : kGlobalEvents)
        evt->AddHandler(this, [this](zcEvent* e, void*, void*) { OnGlobalEvent(e); });
}

CStyles::~CStyles()
{
    // The handlers hold a bare pointer to this page, so they must be gone before it is destroyed;
    // otherwise the next document event would call into freed memory.
    for (auto it = std::rbegin(kGlobalEvents); it != std::rend(kGlobalEvents); ++it)
        (*it)->RemoveHandler(this);
}

// Builds the whole page for one document, then fills it. A null document is allowed: there is then
// no set, the lists stay empty and the font choice offers just "<Inherit>" and the faces of
// g_FontFaces.
void CStyles::Init(zcDocument* doc)
{
    // Holds back painting while the controls are made and filled; it is paired with the Thaw at
    // the end, so an early return added between them would leave the page frozen.
    Freeze();
    m_pDoc = doc;
    // This flag serves to enable or grey the controls. It does not replace the check at the moment
    // of writing: zEditStyle asks again, which is why the handlers must cope with a refusal even
    // when a control was enabled.
    m_bMayEdit = zMayEditStructure(doc);
    // The number is a wish, not a promise: it is -1 without a document and is tested against the
    // number of sets before use. AddAllStyleSets later brings it into range and selects that row.
    m_nStyleSet = doc ? doc->GetCurrentStyleSet() : -1;
    m_pStyles = doc && m_nStyleSet >= 0 && m_nStyleSet < static_cast<int>(doc->GetNumStyleSets())
                    ? doc->GetStyleSet(static_cast<unsigned>(m_nStyleSet))
                    : nullptr;

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    m_pListStyleSets = new wxListCtrl(this, ID_LIST_STYLESETS, wxDefaultPosition, wxSize(200, 140),
                                      wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pListStyleSets->InsertColumn(0, T("STYLESETS_LIST_HEADER"), wxLIST_FORMAT_LEFT, 190);
    m_pEditStyleSets = new wxButton(this, ID_EDIT_STYLESETS, T("STYLESETS_EDIT"));
    m_pListStyles = new wxListCtrl(this, ID_LIST_STYLES, wxDefaultPosition, wxSize(200, -1),
                                   wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pListStyles->InsertColumn(0, T("STYLES_LIST_STYLES"), wxLIST_FORMAT_LEFT, 110);
    m_pListStyles->InsertColumn(1, T("STYLES_LIST_TYPE"), wxLIST_FORMAT_LEFT, 120);
    left->Add(m_pListStyleSets, 0, wxEXPAND | wxALL, 1);
    left->Add(m_pEditStyleSets, 0, wxEXPAND | wxALL, 1);
    left->Add(m_pListStyles, 1, wxEXPAND | wxALL, 1);
    top->Add(left, 0, wxEXPAND | wxALL, 1);

    auto* right = new wxBoxSizer(wxVERTICAL);
    m_pSignpost = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_READONLY | wxBORDER_STATIC);
    wxFont bigger = m_pSignpost->GetFont();
    bigger.SetPointSize(bigger.GetPointSize() + 2);
    bigger.MakeBold();
    m_pSignpost->SetFont(bigger);
    m_pNotebook = new wxNotebook(this, wxID_ANY);
    right->Add(m_pSignpost, 0, wxEXPAND);
    right->Add(m_pNotebook, 1, wxEXPAND);
    top->Add(right, 1, wxEXPAND);

    // The page images; a page whose image does not load has none.
    auto* images = new wxImageList(16, 16);
    // An index of -1 means a page without an image. It stays so when the file is missing or cannot
    // be read, and AddPage accepts it.
    int imageIndex[4] = {-1, -1, -1, -1};
    const wchar_t* imageFiles[4] = {L"Images/Menu/Styles.png", L"Images/Menu/AlignLeft.png",
                                    L"Images/Menu/Border.png", L"Images/Menu/Code.png"};
    for (int i = 0; i < 4; ++i) {
        wxImage image;
        const wxString path(zPathCombine(g_sDataPath, imageFiles[i]));
        if (wxFileExists(path) && image.LoadFile(path, wxBITMAP_TYPE_PNG) && image.IsOk()) {
            // The image list was made for 16 by 16 pixels and its images must share that size, so
            // a picture of, say, 32 by 32 is scaled down before it is added.
            if (image.GetWidth() != 16 || image.GetHeight() != 16)
                image.Rescale(16, 16, wxIMAGE_QUALITY_HIGH);
            imageIndex[i] = images->Add(wxBitmap(image));
        }
    }
    // AssignImageList hands the list over to the notebook, which deletes it; it must not be
    // deleted here as well.
    m_pNotebook->AssignImageList(images);

    auto* general = new wxScrolledWindow(m_pNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxHSCROLL | wxVSCROLL);
    general->SetScrollRate(20, 20);
    m_pNotebook->AddPage(general, T("STYLES_GENERAL"), true, imageIndex[0]);
    m_pIndents = new CStylesIndents(m_pNotebook);
    m_pIndents->Init(doc, this);
    m_pNotebook->AddPage(m_pIndents, T("STYLES_INDENTS"), false, imageIndex[1]);
    m_pBorders = new CStylesBorders(m_pNotebook);
    m_pBorders->Init(doc, this);
    m_pNotebook->AddPage(m_pBorders, T("STYLES_BORDERS"), false, imageIndex[2]);
    m_pAdvanced = new CStylesAdvanced(m_pNotebook);
    m_pAdvanced->Init(doc, this);
    m_pNotebook->AddPage(m_pAdvanced, "Smart-styles [" + T("GENERIC_ADVANCED") + "]", false, imageIndex[3]);

    // The general page.
    auto* page = new wxBoxSizer(wxVERTICAL);
    auto label = [general](const std::wstring& text) {
        return new wxStaticText(general, wxID_ANY, wxString(text));
    };
    // Without ordinary blanks a label of several words offers no place to break the line.
    // menuLabel differs in that it first passes the text through zStripMenuLabel.
    auto plainLabel = [&](const char* key) { return label(zMakeNonBreaking(zTranslate(key))); };
    auto menuLabel = [&](const char* key) { return label(zMakeNonBreaking(zStripMenuLabel(zTranslate(key)))); };

    // "<Inherit>" has to be the first item, because FillControls selects item 0 for a style
    // without a font. The fonts found in the document follow, ahead of the faces in g_FontFaces,
    // so that a font the document uses can be shown by name even when g_FontFaces lacks it.
    std::vector<std::wstring> fonts{kStyleInherit};
    if (doc) {
        std::map<std::wstring, int> used;
        std::vector<std::pair<zcStyles*, zcStyle*>> missingStyles;
        std::set<std::wstring> missingFonts;
        zGetFontInfo(doc, used, missingStyles, missingFonts, nullptr);
        for (const auto& [font, count] : used)
            if (!font.empty())
                fonts.push_back(font);
    }
    fonts.insert(fonts.end(), g_FontFaces.begin(), g_FontFaces.end());
    m_pFont = MakeChoice(general, ID_FONT, fonts);
    // Font names can be long: the closed choice is as wide as its cell gives, never narrower than
    // "<Inherit>"; the open list shows every name whole.
    m_pFont->SetMinSize(m_pFont->GetSizeFromText(wxString(kStyleInherit)));
    m_pFontSize = MakeChoice(general, ID_FONTSIZE, zFontSizeItems());
    m_pBold = MakeChoice(general, ID_BOLD, zStyleChoiceItems(zeStyleChoice::Invertible));
    m_pItalics = MakeChoice(general, ID_ITALICS, zStyleChoiceItems(zeStyleChoice::Invertible));
    m_pUnderline = MakeChoice(general, ID_UNDERLINE, zStyleChoiceItems(zeStyleChoice::Switch));
    m_pSuperscript = MakeChoice(general, ID_SUPERSCRIPT, zStyleChoiceItems(zeStyleChoice::OnOnly));
    m_pSubscript = MakeChoice(general, ID_SUBSCRIPT, zStyleChoiceItems(zeStyleChoice::OnOnly));
    m_pSmallCaps = MakeChoice(general, ID_SMALLCAPS, zStyleChoiceItems(zeStyleChoice::Switch));
    m_pCaps = MakeChoice(general, ID_CAPS, zStyleChoiceItems(zeStyleChoice::Switch));
    m_pNumbering = new wxButton(general, ID_NUMBERING, "Edit Numbering");

    auto* grid = new wxFlexGridSizer(2, 2, 2);
    grid->AddGrowableCol(0, 1);
    grid->AddGrowableCol(1, 1);
    // Puts a label and its control side by side in one grid cell, sharing the width equally. The
    // grid has two columns and fills row by row, so the order of the calls below decides the
    // layout: bold lands left and superscript right of it, italics and subscript come underneath.
    auto cell = [&](wxStaticText* text, wxWindow* control, int gap = 0) {
        auto* box = new wxBoxSizer(wxHORIZONTAL);
        box->Add(text, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
        box->Add(control, 1);
        grid->Add(box, 1, wxEXPAND);
    };
    cell(plainLabel("STYLE_FONT"), m_pFont, 5);
    cell(plainLabel("STYLE_FONTSIZE"), m_pFontSize);
    cell(menuLabel("STYLE_BOLD"), m_pBold);
    cell(menuLabel("STYLE_SUPERSCRIPT"), m_pSuperscript);
    cell(menuLabel("STYLE_ITALICS"), m_pItalics);
    cell(menuLabel("STYLE_SUBSCRIPT"), m_pSubscript);
    cell(menuLabel("STYLE_UNDERLINE"), m_pUnderline);
    cell(plainLabel("STYLE_SMALLCAPS"), m_pSmallCaps);
    cell(plainLabel("STYLE_NUMBERING"), m_pNumbering);
    cell(plainLabel("STYLE_ALLCAPS"), m_pCaps);
    page->Add(grid, 0, wxEXPAND | wxALL, 2);
    page->Add(new wxStaticLine(general), 0, wxEXPAND | wxTOP, 4);

    auto* colours = new wxFlexGridSizer(2, 2, 2);
    colours->AddGrowableCol(1, 1);
    // Makes one line of the colour grid and stores the three new controls through the references,
    // so the same code serves the text colour fields and the background ones.
    auto colourRow = [&](const char* key, int textId, int pickId, int clearId, wxTextCtrl*& text, wxButton*& pick,
                         wxButton*& clear) {
        // Both wide enough for the longest colour text, "#" and six digits.
        text = new wxTextCtrl(general, textId);
        text->SetMinSize(text->GetSizeFromText(kWidestColour));
        // The button is created with the widest text just to be measured. Its minimum size must be
        // fixed before the label is cleared, or it would shrink to the size of an empty button;
        // UpdateColourButtons writes the real label.
        pick = new wxButton(general, pickId, kWidestColour, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE);
        pick->SetMinSize(pick->GetBestSize());
        pick->SetLabel(wxString());
        clear = new wxButton(general, clearId, T("STYLE_CLEARCOLOUR"));
        colours->Add(plainLabel(key), 0, wxALIGN_CENTER_VERTICAL);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(text, 0, wxRIGHT, 2);
        row->Add(pick, 0, wxRIGHT, 2);
        row->Add(clear, 0);
        colours->Add(row, 0);
    };
    colourRow("STYLE_COLOURF", ID_COLOURF, ID_PICK_COLOURF, ID_CLEAR_COLOURF, m_pColourF, m_pPickColourF,
              m_pClearColourF);
    colourRow("STYLE_COLOURB", ID_COLOURB, ID_PICK_COLOURB, ID_CLEAR_COLOURB, m_pColourB, m_pPickColourB,
              m_pClearColourB);
    page->Add(colours, 0, wxEXPAND | wxALL, 2);
    page->Add(new wxStaticLine(general), 0, wxEXPAND | wxTOP, 4);

    auto textField = [&](wxWindow* parent, int id) { return new CTextCtrl(parent, id, true); };
    auto* texts = new wxFlexGridSizer(2, 2, 2);
    texts->AddGrowableCol(0, 1);
    texts->AddGrowableCol(1, 1);
    m_pBeforeI = textField(general, ID_BEFOREI);
    m_pAfterI = textField(general, ID_AFTERI);
    m_pBeforeO = textField(general, ID_BEFOREO);
    m_pAfterO = textField(general, ID_AFTERO);
    texts->Add(label(zTranslate("STYLE_BEFOREI")));
    texts->Add(label(zTranslate("STYLE_AFTERI")));
    texts->Add(m_pBeforeI, 1, wxEXPAND);
    texts->Add(m_pAfterI, 1, wxEXPAND);
    texts->Add(label(zTranslate("STYLE_BEFOREO")));
    texts->Add(label(zTranslate("STYLE_AFTERO")));
    texts->Add(m_pBeforeO, 1, wxEXPAND);
    texts->Add(m_pAfterO, 1, wxEXPAND);
    page->Add(texts, 0, wxEXPAND | wxALL, 2);
    page->Add(new wxStaticLine(general), 0, wxEXPAND | wxTOP, 4);

    auto* groupBox = new wxStaticBoxSizer(wxVERTICAL, general, T("STYLE_MULTIPLE"));
    // The controls of the group are made as children of the static box, not of the page, as
    // wxWidgets recommends for windows placed inside a wxStaticBoxSizer.
    wxWindow* box = groupBox->GetStaticBox();
    auto* group = new wxFlexGridSizer(2, 2, 2);
    group->AddGrowableCol(0, 1);
    group->AddGrowableCol(1, 1);
    m_pBeforeG = textField(box, ID_BEFOREG);
    m_pAfterG = textField(box, ID_AFTERG);
    m_pBetween = textField(box, ID_BETWEEN);
    group->Add(new wxStaticText(box, wxID_ANY, T("STYLE_MULTIPLE_BEFORE")));
    group->Add(new wxStaticText(box, wxID_ANY, T("STYLE_MULTIPLE_AFTER")));
    group->Add(m_pBeforeG, 1, wxEXPAND);
    group->Add(m_pAfterG, 1, wxEXPAND);
    groupBox->Add(group, 0, wxEXPAND);
    groupBox->Add(new wxStaticText(box, wxID_ANY, T("STYLE_MULTIPLE_BETWEEN")), 0, wxTOP, 2);
    groupBox->Add(m_pBetween, 0, wxEXPAND);
    page->Add(groupBox, 0, wxEXPAND | wxALL, 2);
    general->SetSizer(page);

    SetSizer(top);
    // This has to come after the last control is made: selecting a set runs OnListStyleSets, which
    // uses the styles list, the three other tabs and the fields. With no set there is no such
    // event, so the two calls that follow fill the rows and set the enabled states themselves.
    AddAllStyleSets();
    AddAllStyles();
    UpdateEnabledStates();
    Thaw();
}

// Selects a row as a click would, so that OnListStyleSets runs in either case. A row outside the
// list is ignored.
void CStyles::SelectStyleSetRow(int row)
{
    if (row < 0 || row >= m_pListStyleSets->GetItemCount())
        return;
    // The state must be read before it is set, since afterwards the row is selected in any case
    // and the two situations could no longer be told apart.
    const bool already = m_pListStyleSets->GetItemState(row, wxLIST_STATE_SELECTED) != 0;
    m_pListStyleSets->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                   wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    if (already) {
        // The toolkit raises no selection event for a row already selected.
        wxListEvent event(wxEVT_LIST_ITEM_SELECTED, ID_LIST_STYLESETS);
        event.m_itemIndex = row;
        OnListStyleSets(event);
    }
}

// The counterpart of SelectStyleSetRow for the styles list. When the row was selected already,
// OnListStyles is called by hand, so the fields are loaded again from the style.
void CStyles::SelectStyleRow(int row)
{
    if (row < 0 || row >= m_pListStyles->GetItemCount())
        return;
    const bool already = m_pListStyles->GetItemState(row, wxLIST_STATE_SELECTED) != 0;
    m_pListStyles->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    if (already) {
        wxListEvent event(wxEVT_LIST_ITEM_SELECTED, ID_LIST_STYLES);
        event.m_itemIndex = row;
        OnListStyles(event);
    }
}

// Rebuilds the list of sets and selects the former position again. The selection event then sets
// m_nStyleSet and m_pStyles through OnListStyleSets; without any set both stay empty.
void CStyles::AddAllStyleSets()
{
    // The old set may have been deleted by now. OnListStyleSets begins with GetStyle, which
    // returns null while this pointer is null and so does not touch the old set. The price is that
    // the selected style row is not remembered on this path.
    m_pStyles = nullptr;
    int restore = m_nStyleSet;
    m_nStyleSet = -1;
    const int count = m_pDoc ? static_cast<int>(m_pDoc->GetNumStyleSets()) : 0;
    // Keeps the selection in range after a deletion: with row 2 selected and two sets left, row 1
    // is taken. With none left the result is -1 and nothing is selected.
    if (restore >= count)
        restore = count - 1;
    m_pListStyleSets->DeleteAllItems();
    for (int i = 0; i < count; ++i) {
        const wchar_t* name = m_pDoc->GetStyleSet(static_cast<unsigned>(i))->GetName();
        m_pListStyleSets->InsertItem(i, wxString(name ? name : L""));
    }
    if (restore >= 0)
        SelectStyleSetRow(restore);
}

// Reads the rows afresh from the structure definition and refills the list, one list row for each
// entry of m_aRows at the same index. The entries are bare pointers to elements and attributes, so
// this must run whenever those change.
void CStyles::AddAllStyles()
{
    m_pListStyles->DeleteAllItems();
    m_aRows = zStyleRows(m_pDoc ? m_pDoc->GetDTD() : nullptr);
    // The old index would point into the new rows at random, so the selection is dropped. A caller
    // that wants to keep it must note the element and attribute first, as OnListStyleSets does.
    m_nStyle = -1;
    wxColour shaded = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    zDarkenColour(shaded, 16);
    for (size_t i = 0; i < m_aRows.size(); ++i) {
        const long row = static_cast<long>(i);
        m_pListStyles->InsertItem(row, wxString(zStyleRowName(m_aRows[i])));
        m_pListStyles->SetItem(row, 1, T(zStyleRowTypeKey(m_aRows[i])));
        if (!m_aRows[i].pAttribute)
            m_pListStyles->SetItemBackgroundColour(row, shaded);
    }
    zFitListColumns(m_pListStyles);
}

// Looks up the style behind a row in the current set. This is more than a query: where the
// document may be edited, a missing style is added to it and a warning logged. The result is null
// for a row out of range, without a set, or when a missing style could not be added, so callers
// test it.
zcStyle* CStyles::GetStyle(int row)
{
    if (row < 0 || row >= static_cast<int>(m_aRows.size()) || !m_pStyles)
        return nullptr;
    std::wstring warning;
    zcStyle* style = zFindOrRepairStyle(m_pDoc, m_pStyles, m_aRows[static_cast<size_t>(row)], warning);
    if (!warning.empty())
        moLogVisibleWarningStr(warning);
    return style;
}

// Follows an element chosen elsewhere by selecting its first row, which is the element's own, as
// its attributes come after it. Asking for the same element twice running does nothing, so a row
// the user picked in between is left alone.
void CStyles::SelectElement(zcElement* elem)
{
    if (elem == m_pSelectedElement)
        return;
    m_pSelectedElement = elem;
    for (size_t i = 0; i < m_aRows.size(); ++i) {
        if (m_aRows[i].pElement != elem)
            continue;
        SelectRowKeepingAttributes(static_cast<int>(i));
        return;
    }
}

// Selects a row and scrolls so that the element's attributes show below it as far as there is
// room. The row must be a valid index into m_aRows; it is not checked here.
void CStyles::SelectRowKeepingAttributes(int row)
{
    SelectStyleRow(row);
    const zcElement* elem = m_aRows[static_cast<size_t>(row)].pElement;
    // For an element in row 4 with three attributes this is row 7, or the last row of the list if
    // that comes sooner.
    const long last = std::min<long>(row + static_cast<long>(elem->GetNumAttributes()), m_pListStyles->GetItemCount() - 1);
    // The order matters: the last attribute is scrolled into view first and the row itself second,
    // so the row wins when both do not fit.
    m_pListStyles->EnsureVisible(last);
    m_pListStyles->EnsureVisible(row);
}

// Switches to the chosen set and tries to stay on the same element or attribute, so that one style
// can be compared across sets.
void CStyles::OnListStyleSets(wxListEvent& event)
{
    zcLog::LogStr("CStyles::OnListStyleSets");
    // Noted by pointers and not by index, and before AddAllStyles, which resets m_nStyle and
    // replaces m_aRows.
    zsStyleRow remembered;
    if (zcStyle* style = GetStyle(m_nStyle); style && m_nStyle >= 0)
        remembered = m_aRows[static_cast<size_t>(m_nStyle)];
    m_nStyleSet = static_cast<int>(event.GetIndex());
    m_pStyles = m_pDoc && m_nStyleSet >= 0 && m_nStyleSet < static_cast<int>(m_pDoc->GetNumStyleSets())
                    ? m_pDoc->GetStyleSet(static_cast<unsigned>(m_nStyleSet))
                    : nullptr;
    AddAllStyles();
    UpdateEnabledStates();
    if (remembered.pElement) {
        const int row = zFindStyleRow(m_aRows, remembered.pElement, remembered.pAttribute);
        if (row >= 0)
            SelectRowKeepingAttributes(row);
    }
    // Needed for the case where no row is selected again; otherwise OnListStyles has written the
    // signpost already.
    UpdateCurrentStyleSignpost();
}

void CStyles::OnEditStyleSets(wxCommandEvent&)
{
    CDlgStyleSets dlg(m_pDoc, this);
    dlg.ShowModal();
    // Changes made in the dialog reach the lists through the events this page follows, but
    // OnGlobalEvent does not itself write the signpost, so it is brought up to date here.
    UpdateCurrentStyleSignpost();
}

void CStyles::OnListStyles(wxListEvent& event)
{
    // Must be set first, as the enabled states, the signpost and FillControls all read the
    // selected row from it.
    m_nStyle = static_cast<int>(event.GetIndex());
    UpdateEnabledStates();
    UpdateCurrentStyleSignpost();
    if (m_nStyle < 0)
        return;
    FillControls();
}

// Loads the fields from the selected style. Without a style the choices go to "<Inherit>" and the
// texts are emptied. The window that had the focus gets it back at the end.
void CStyles::FillControls()
{
    wxWindow* focus = wxWindow::FindFocus();
    zcStyle* style = GetStyle(m_nStyle);
    if (style && !style->sFont.empty()) {
        m_pFont->SetStringSelection(wxString(style->sFont));
    } else {
        m_pFont->SetSelection(0);
    }
    if (style && style->fSize >= 1.0f) {
        if (const int index = zFontSizeIndex(style->fSize); index >= 0)
            m_pFontSize->SetSelection(index);
    } else {
        m_pFontSize->SetSelection(0);
    }
    auto show = [](wxChoice* choice, zeStyleChoice kind, const zcStyle* s, int zcStyle::*member) {
        const int index = s ? zStyleChoiceIndex(kind, s->*member) : 0;
        // Guards against stored values no item stands for. A bold value of 1 gives index 2, "On";
        // a value of 7 gives index 8, beyond the four items, and is shown as "<Inherit>". The
        // stored value itself is not changed by this.
        choice->SetSelection(index >= 0 && index < static_cast<int>(choice->GetCount()) ? index : 0);
    };
    show(m_pBold, zeStyleChoice::Invertible, style, &zcStyle::nB);
    show(m_pItalics, zeStyleChoice::Invertible, style, &zcStyle::nI);
    show(m_pUnderline, zeStyleChoice::Switch, style, &zcStyle::nU);
    show(m_pSmallCaps, zeStyleChoice::Switch, style, &zcStyle::nSC);
    show(m_pCaps, zeStyleChoice::Switch, style, &zcStyle::nC);
    show(m_pSuperscript, zeStyleChoice::OnOnly, style, &zcStyle::nSup);
    show(m_pSubscript, zeStyleChoice::OnOnly, style, &zcStyle::nSub);
    // SetValue on a text field raises the same event as typing does. While this flag is set
    // WriteText and WriteColour return at once, so loading a style does not write it back. The
    // choices above need no such guard, since SetSelection raises no event.
    m_bUpdating = true;
    auto fill = [style](wxTextCtrl* field, std::wstring zcStyle::*member) {
        field->SetValue(style ? wxString(style->*member) : wxString());
    };
    fill(m_pBeforeI, &zcStyle::sBeforeI);
    fill(m_pAfterI, &zcStyle::sAfterI);
    fill(m_pBeforeO, &zcStyle::sBeforeO);
    fill(m_pAfterO, &zcStyle::sAfterO);
    fill(m_pColourF, &zcStyle::sColourF);
    fill(m_pColourB, &zcStyle::sColourB);
    fill(m_pBeforeG, &zcStyle::sBeforeG);
    fill(m_pAfterG, &zcStyle::sAfterG);
    fill(m_pBetween, &zcStyle::sBetween);
    m_bUpdating = false;
    // WriteColour was held off by the flag and did not update the swatches, so that is done here.
    UpdateColourButtons();
    if (focus)
        focus->SetFocus();
}

// Tells the user that the change was not made, then loads the fields again, so that they show what
// the style holds and not what was just typed or chosen.
void CStyles::SayRefused()
{
    moLog("CStyles: a style change was refused");
    zMessageBox(T("STRUCTURE_NO_PRIVILEGE"), T("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
    if (m_nStyle >= 0)
        FillControls();
}

// The common path of the seven character choices; `set` names the member to write. Choosing "On"
// for bold is index 2 and stores 1, while for superscript "On" is index 1 and also stores 1, which
// is why the kind must match the one the choice was filled with.
void CStyles::WriteChoice(wxCommandEvent& event, zeStyleChoice kind, void (*set)(zcStyle&, int))
{
    zcStyle* style = m_nStyle >= 0 ? GetStyle(m_nStyle) : nullptr;
    if (!style)
        return;
    const int value = zStyleChoiceValue(kind, event.GetSelection(), event.GetString().ToStdWstring());
    if (!zEditStyle(m_pDoc, style, [&](zcStyle& s) { set(s, value); }))
        SayRefused();
}

void CStyles::OnChoiceFont(wxCommandEvent& event)
{
    zcStyle* style = m_nStyle >= 0 ? GetStyle(m_nStyle) : nullptr;
    if (!style)
        return;
    const std::wstring font = zFontValue(event.GetString().ToStdWstring());
    if (!zEditStyle(m_pDoc, style, [&](zcStyle& s) { s.sFont = font; }))
        SayRefused();
}

void CStyles::OnChoiceFontSize(wxCommandEvent& event)
{
    zcStyle* style = m_nStyle >= 0 ? GetStyle(m_nStyle) : nullptr;
    if (!style)
        return;
    const float size = zFontSizeValue(event.GetString().ToStdWstring());
    if (!zEditStyle(m_pDoc, style, [&](zcStyle& s) { s.fSize = size; }))
        SayRefused();
}

void CStyles::OnChoiceBold(wxCommandEvent& e)
{
    WriteChoice(e, zeStyleChoice::Invertible, [](zcStyle& s, int v) { s.nB = v; });
}
void CStyles::OnChoiceItalics(wxCommandEvent& e)
{
    WriteChoice(e, zeStyleChoice::Invertible, [](zcStyle& s, int v) { s.nI = v; });
}
void CStyles::OnChoiceUnderline(wxCommandEvent& e)
{
    WriteChoice(e, zeStyleChoice::Switch, [](zcStyle& s, int v) { s.nU = v; });
}
void CStyles::OnChoiceSuperscript(wxCommandEvent& e)
{
    WriteChoice(e, zeStyleChoice::OnOnly, [](zcStyle& s, int v) { s.nSup = v; });
}
void CStyles::OnChoiceSubscript(wxCommandEvent& e)
{
    WriteChoice(e, zeStyleChoice::OnOnly, [](zcStyle& s, int v) { s.nSub = v; });
}
void CStyles::OnChoiceSmallCaps(wxCommandEvent& e)
{
    WriteChoice(e, zeStyleChoice::Switch, [](zcStyle& s, int v) { s.nSC = v; });
}
void CStyles::OnChoiceCaps(wxCommandEvent& e)
{
    WriteChoice(e, zeStyleChoice::Switch, [](zcStyle& s, int v) { s.nC = v; });
}

void CStyles::OnEditNumbering(wxCommandEvent&)
{
    if (m_nStyle < 0 || !m_pStyles)
        return;
    // A copy, not a reference: events arriving while the dialog is open may rebuild m_aRows.
    const zsStyleRow row = m_aRows[static_cast<size_t>(m_nStyle)];
    if (!row.pAttribute)
        return;
    zcStyleAttribute* style = m_pStyles->FindAttributeStyle(row.pElement, row.pAttribute);
    // GetStyle is called for its side effect of adding a missing style. It returns the general
    // style type, so the attribute style is looked up once more below.
    if (!style && !GetStyle(m_nStyle))
        return;
    style = m_pStyles->FindAttributeStyle(row.pElement, row.pAttribute);
    std::vector<zcAutoNumber> levels;
    {
        // The dialog edits a copy; no lock is held while it is open.
        CDlgNumberingStyle dlg(m_pDoc, this, row.pElement, row.pAttribute, m_pStyles);
        if (dlg.ShowModal() == wxID_CANCEL)
            return;
        // The levels are copied out because the dialog ends with this block, before the write and
        // before any message about a refusal.
        levels = dlg.GetLevels();
    }
    if (!zEditStyle(m_pDoc, style, [&](zcStyle& s) { static_cast<zcStyleAttribute&>(s).aAutoNumber = levels; }))
        SayRefused();
}

// Stores a text with each change of its field, so a word typed letter by letter makes one edit per
// letter. The member pointer says which text of the style is meant.
void CStyles::WriteText(wxCommandEvent& event, std::wstring zcStyle::*member)
{
    if (m_bUpdating || m_nStyle < 0)
        return;
    zcStyle* style = GetStyle(m_nStyle);
    if (!style)
        return;
    const std::wstring text = event.GetString().ToStdWstring();
    if (!zEditStyle(m_pDoc, style, [&](zcStyle& s) { s.*member = text; }))
        SayRefused();
}

void CStyles::OnTextBeforeI(wxCommandEvent& e) { WriteText(e, &zcStyle::sBeforeI); }
void CStyles::OnTextAfterI(wxCommandEvent& e) { WriteText(e, &zcStyle::sAfterI); }
void CStyles::OnTextBeforeO(wxCommandEvent& e) { WriteText(e, &zcStyle::sBeforeO); }
void CStyles::OnTextAfterO(wxCommandEvent& e) { WriteText(e, &zcStyle::sAfterO); }
void CStyles::OnTextBeforeG(wxCommandEvent& e) { WriteText(e, &zcStyle::sBeforeG); }
void CStyles::OnTextAfterG(wxCommandEvent& e) { WriteText(e, &zcStyle::sAfterG); }
void CStyles::OnTextBetween(wxCommandEvent& e) { WriteText(e, &zcStyle::sBetween); }

void CStyles::WriteColour(wxCommandEvent& event, bool fore)
{
    if (m_bUpdating || m_nStyle < 0)
        return;
    zcStyle* style = GetStyle(m_nStyle);
    if (!style)
        return;
    // Comes before the check below, so the swatch follows half-typed text too. After "FF80" it
    // shows "..." while the style keeps its former colour; with "FF8000" the colour is both shown
    // and stored. An emptied field stores an empty text.
    UpdateColourButtons();
    // Only a colour (six hexadecimal digits) or nothing is stored: a native file refuses any
    // other text. The field keeps what was typed meanwhile.
    const std::wstring text = event.GetString().ToStdWstring();
    if (!text.empty() && !IsValidColourString(text))
        return;
    if (!zEditStyle(m_pDoc, style, [&](zcStyle& s) {
            if (fore)
                s.SetColourF(text.c_str());
            else
                s.SetColourB(text.c_str());
        }))
        SayRefused();
}

void CStyles::OnTextColourF(wxCommandEvent& e) { WriteColour(e, true); }
void CStyles::OnTextColourB(wxCommandEvent& e) { WriteColour(e, false); }

// Writes the picked colour into the field and leaves the storing to the text event this raises,
// which runs WriteColour. The clear buttons work in the same way with an empty text. A cancelled
// dialog returns an invalid colour and changes nothing.
void CStyles::PickColour(wxTextCtrl* field)
{
    const wxColour initial = ColourOf(field->GetValue().ToStdWstring());
    const wxColour chosen = wxGetColourFromUser(this, initial, wxString());
    if (!chosen.IsOk())
        return;
    field->SetValue(wxString(zColourPickText(chosen.Red(), chosen.Green(), chosen.Blue())));
}

void CStyles::OnPickColourF(wxCommandEvent&) { PickColour(m_pColourF); }
void CStyles::OnPickColourB(wxCommandEvent&) { PickColour(m_pColourB); }
void CStyles::OnClearColourF(wxCommandEvent&) { m_pColourF->SetValue(wxString()); }
void CStyles::OnClearColourB(wxCommandEvent&) { m_pColourB->SetValue(wxString()); }

void CStyles::UpdateColourButtons()
{
    // The swatches follow the fields: a field holding a colour shows it, anything else "...".
    const bool hasStyle = m_nStyle >= 0 && m_pStyles;
    auto swatch = [&](wxButton* button, wxTextCtrl* field) {
        // Without a selected style the text counts as empty, so the swatch falls back to "..." and
        // the default background whatever the field still holds.
        const std::wstring text = hasStyle ? field->GetValue().ToStdWstring() : std::wstring();
        const std::wstring labelText = zColourSwatchLabel(text);
        const bool colour = labelText != L"...";
        button->SetBackgroundColour(colour ? ColourOf(text) : m_colDefault);
        // Its text in black or white, whichever stands out from the colour it shows.
        button->SetForegroundColour(!colour ? wxNullColour : zIsColourDarkish(zToUTF8(text)) ? *wxWHITE : *wxBLACK);
        button->SetLabel(wxString(labelText));
        button->Refresh();
    };
    swatch(m_pPickColourF, m_pColourF);
    swatch(m_pPickColourB, m_pColourB);
}

// Passes the change on to the three other tabs, then enables the controls by the current set, row
// and right to edit. It reads m_pStyles, m_nStyle and m_aRows, so it has to be called after these
// have been changed.
void CStyles::UpdateEnabledStates()
{
    m_pIndents->StylesChanged();
    m_pBorders->StylesChanged();
    m_pAdvanced->StylesChanged();
    const zsStyleRow* row = m_nStyle >= 0 && m_nStyle < static_cast<int>(m_aRows.size())
                                ? &m_aRows[static_cast<size_t>(m_nStyle)]
                                : nullptr;
    const zsStyleControlStates states = zStyleControlStates(m_pStyles != nullptr, row, m_bMayEdit);
    m_pListStyles->Enable(states.bList);
    // Depends on the right to edit alone, not on a set or a row, so the sets can be edited even
    // when the document has none.
    m_pEditStyleSets->Enable(m_bMayEdit);
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_pFont, m_pFontSize, m_pBold, m_pItalics, m_pUnderline, m_pSuperscript, m_pSubscript, m_pSmallCaps,
             m_pCaps, m_pBeforeI, m_pAfterI, m_pBeforeO, m_pAfterO, m_pColourF, m_pColourB, m_pPickColourF,
             m_pPickColourB, m_pClearColourF, m_pClearColourB})
        w->Enable(states.bEdit);
    m_pNumbering->Enable(states.bNumbering);
    UpdateColourButtons();
    m_pBeforeG->Enable(states.bGroup);
    m_pAfterG->Enable(states.bGroup);
    m_pBetween->Enable(states.bGroup);
}

void CStyles::UpdateCurrentStyleSignpost()
{
    const zsStyleRow* row = m_nStyle >= 0 && m_nStyle < static_cast<int>(m_aRows.size())
                                ? &m_aRows[static_cast<size_t>(m_nStyle)]
                                : nullptr;
    m_pSignpost->SetValue(wxString(zStyleSignpost(m_pStyles, row)));
}

// Moves the selection to the nearest smart style in the given direction and gives the list the
// focus. When there is none the selection stays where it is.
void CStyles::StepSmartStyle(bool forward)
{
    std::vector<std::wstring> warnings;
    const int row = zStepSmartStyle(m_pDoc, m_pStyles, m_aRows, m_nStyle, forward, warnings);
    // Logged before the result is tested, because the search may have added missing styles on its
    // way even if it found no row.
    for (const std::wstring& warning : warnings)
        moLogVisibleWarningStr(warning);
    if (row < 0)
        return;
    SelectStyleRow(row);
    m_pListStyles->EnsureVisible(row);
    m_pListStyles->SetFocus();
}

void CStyles::OnNextSmartStyle(wxCommandEvent&) { StepSmartStyle(true); }
void CStyles::OnPreviousSmartStyle(wxCommandEvent&) { StepSmartStyle(false); }

// Brings the page into line after a change to the structure or the style sets.
void CStyles::OnGlobalEvent(zcEvent* evt)
{
    if (!m_pListStyles)
        return;
    // The list of sets is rebuilt just for events that concern the sets. It comes first, because
    // the enabled states set below depend on which set is current.
    if (evt == &Evt_StyleSetRenamed || evt == &Evt_StyleSetAdded || evt == &Evt_StyleSetDeleted)
        AddAllStyleSets();
    // The rows are read again whichever event came, as they may point to elements or attributes
    // that no longer exist. This clears the selected row, so the call that follows greys the
    // fields until a row is chosen.
    AddAllStyles();
    UpdateEnabledStates();
}
