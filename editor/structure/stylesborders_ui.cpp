/*
 * Edits the four borders of the selected style (line style, width, colour, padding) and previews
 * them on a small HTML page. StylesChanged loads the controls from the style; the handlers go the
 * other way, working out the side from the control's id, changing the style through zEditStyle and
 * redrawing the preview. When an edit is refused, the host reports it and shows the stored values
 * again. The apply-to-all box makes one change reach all four sides. m_bUpdating marks the times
 * when code, not the user, fills the fields.
 */
#include "editor/structure/stylesborders_ui.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/htmlview/pagehead.h"
#include "Shared/localisation/translate.h"
#include "editor/structure/styleedit.h"
#include "editor/structure/styles_ui.h"
#include "quendle/base/log.h"
#include "quendle/export/htmlgenerator.h"
#include "quendle/model/style.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"
#include "quendle/text/stream.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {
wxString T(const char* key)
{
    return wxString(zTranslate(key));
}

/// The side of a colour button, by its id (top, bottom, left, right).
int SideOfButton(int id)
{
    switch (id) {
    case CStylesBorders::ID_COLOUR_TOP:
        return CStylesBorders::SIDE_TOP;
    case CStylesBorders::ID_COLOUR_BOTTOM:
        return CStylesBorders::SIDE_BOTTOM;
    case CStylesBorders::ID_COLOUR_LEFT:
        return CStylesBorders::SIDE_LEFT;
    // Every id but the three above counts as right, so pass only ids of the colour buttons.
    default:
        return CStylesBorders::SIDE_RIGHT;
    }
}

wxString Number(float value)
{
    return wxString(zStrFormat(L"%f", static_cast<double>(value)));
}
}  // namespace

// Returns a reference into the style itself, so writing through it changes the style; edits do
// this only inside a zEditStyle callback. A side other than left, right or top gives the bottom
// border.
zcBorder& zStyleBorder(zcStyle& style, int side)
{
    switch (side) {
    case CStylesBorders::SIDE_LEFT:
        return style.BorderL;
    case CStylesBorders::SIDE_RIGHT:
        return style.BorderR;
    case CStylesBorders::SIDE_TOP:
        return style.BorderT;
    default:
        return style.BorderB;
    }
}

// The literal ids must agree with ID_FIRST + 4 * side + field as Init assigns them, with field 0
// for line style, 1 for width, 2 for colour and 3 for padding. The colour buttons have a separate
// run of ids.
wxBEGIN_EVENT_TABLE(CStylesBorders, wxPanel)
    EVT_CHOICE(9939, CStylesBorders::OnChoiceStyle)
    EVT_CHOICE(9943, CStylesBorders::OnChoiceStyle)
    EVT_CHOICE(9947, CStylesBorders::OnChoiceStyle)
    EVT_CHOICE(9951, CStylesBorders::OnChoiceStyle)
    EVT_TEXT(9940, CStylesBorders::OnTextWidth)
    EVT_TEXT(9944, CStylesBorders::OnTextWidth)
    EVT_TEXT(9948, CStylesBorders::OnTextWidth)
    EVT_TEXT(9952, CStylesBorders::OnTextWidth)
    EVT_TEXT(9941, CStylesBorders::OnTextColour)
    EVT_TEXT(9945, CStylesBorders::OnTextColour)
    EVT_TEXT(9949, CStylesBorders::OnTextColour)
    EVT_TEXT(9953, CStylesBorders::OnTextColour)
    EVT_TEXT(9942, CStylesBorders::OnTextPadding)
    EVT_TEXT(9946, CStylesBorders::OnTextPadding)
    EVT_TEXT(9950, CStylesBorders::OnTextPadding)
    EVT_TEXT(9954, CStylesBorders::OnTextPadding)
    EVT_BUTTON(9955, CStylesBorders::OnButtonColour)
    EVT_BUTTON(9956, CStylesBorders::OnButtonColour)
    EVT_BUTTON(9957, CStylesBorders::OnButtonColour)
    EVT_BUTTON(9958, CStylesBorders::OnButtonColour)
wxEND_EVENT_TABLE()

CStylesBorders::CStylesBorders(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
}

CStylesBorders::~CStylesBorders()
{
    // Runs before the base class destroys the child windows, so the preview is released while its
    // parent panel still exists.
    DeleteHTMLWindow(&m_pPreview);
}

wxWindow* CStylesBorders::GetPreviewWindow() const
{
    return m_pPreview ? m_pPreview->GetWindow() : nullptr;
}

// Looks the style up on each call, so a handler works on the row selected now. Null before Init
// has set the host, and whenever the host has no style for the row.
zcStyle* CStylesBorders::Style() const
{
    return m_pStylesPage ? m_pStylesPage->GetStyle(m_pStylesPage->GetSelectedRow()) : nullptr;
}

void CStylesBorders::Init(zcDocument* doc, CStyles* host)
{
    zcLog::Log(L"CStylesBorders::Init");
    m_pDoc = doc;
    m_pStylesPage = host;
    m_bUpdating = true;
    std::vector<wxString> names;
    // The item order is the stored value: StylesChanged selects item border.style and
    // OnChoiceStyle stores the item's index, so the keys must stay in the order of the border
    // style values.
    for (const char* key : zBorderStyleKeys())
        names.push_back(T(key));
    // Listed in side order (left, right, top, bottom), because index s also picks the side's other
    // controls and its grid.
    const int buttonIds[4] = {ID_COLOUR_LEFT, ID_COLOUR_RIGHT, ID_COLOUR_TOP, ID_COLOUR_BOTTOM};
    wxFlexGridSizer* sideGrids[4];
    for (int s = 0; s < 4; ++s) {
        const int base = ID_FIRST + 4 * s;
        m_apChoiceStyle[s] = new wxChoice(this, base);
        for (const wxString& name : names)
            m_apChoiceStyle[s]->Append(name);
        m_apTextWidth[s] = new wxTextCtrl(this, base + 1);
        m_apTextColour[s] = new wxTextCtrl(this, base + 2);
        m_apTextPadding[s] = new wxTextCtrl(this, base + 3);
        auto* button = new wxButton(this, buttonIds[s], T("BORDER_COLOUR"), wxDefaultPosition, wxDefaultSize,
                                    wxBU_EXACTFIT);
        // Unlike the other control arrays, this one is ordered top, bottom, left, right. For s = 0
        // the button is ID_COLOUR_LEFT, which maps to SIDE_LEFT and lands in slot 2. StylesChanged
        // needs the matching table buttonOfSide to find it again.
        m_apButtonColour[SideOfButton(buttonIds[s]) == SIDE_TOP      ? 0
                         : SideOfButton(buttonIds[s]) == SIDE_BOTTOM ? 1
                         : SideOfButton(buttonIds[s]) == SIDE_LEFT   ? 2
                                                                     : 3] = button;
        auto* grid = new wxFlexGridSizer(4, 2, 2, 2);
        grid->Add(new wxStaticText(this, wxID_ANY, T("BORDER_STYLE")), 1, wxEXPAND);
        grid->Add(m_apChoiceStyle[s], 1, wxEXPAND);
        grid->Add(new wxStaticText(this, wxID_ANY, T("BORDER_PADDING")), 1, wxEXPAND);
        grid->Add(m_apTextPadding[s], 1, wxEXPAND);
        grid->Add(new wxStaticText(this, wxID_ANY, T("BORDER_WIDTH")), 1, wxEXPAND);
        grid->Add(m_apTextWidth[s], 1, wxEXPAND);
        grid->Add(button, 1, wxEXPAND);
        grid->Add(m_apTextColour[s], 1, wxEXPAND);
        sideGrids[s] = grid;
    }
    m_pCheckApplyToAll = new wxCheckBox(this, wxID_ANY, T("APPLY_CHANGES_TO_ALL"));
    m_pPreview = CreateHTMLWindow(this, this, nullptr, nullptr, -1);
    m_pPreview->GetWindow()->SetMinSize(wxSize(160, 100));
    m_pPreview->SetPage8("<html><body></body></html>");
    // A three by three grid filled row by row: the spacers keep the corners empty, so each side's
    // controls sit on their own edge of the preview. Only the middle row and column grow, which
    // gives spare room to the preview.
    auto* around = new wxFlexGridSizer(3, 3, 2, 2);
    around->AddGrowableCol(1, 1);
    around->AddGrowableRow(1, 1);
    around->AddSpacer(0);
    around->Add(sideGrids[SIDE_TOP], 0, wxEXPAND);
    around->AddSpacer(0);
    around->Add(sideGrids[SIDE_LEFT], 0, wxEXPAND);
    around->Add(m_pPreview->GetWindow(), 1, wxEXPAND);
    around->Add(sideGrids[SIDE_RIGHT], 0, wxEXPAND);
    around->AddSpacer(0);
    around->Add(sideGrids[SIDE_BOTTOM], 0, wxEXPAND);
    around->AddSpacer(0);
    auto* page = new wxBoxSizer(wxVERTICAL);
    page->Add(around, 1, wxEXPAND | wxALL, 2);
    page->Add(m_pCheckApplyToAll, 0, wxALL, 2);
    SetSizer(page);
    m_bUpdating = false;
}

void CStylesBorders::StylesChanged()
{
    m_bUpdating = true;
    zcStyle* style = Style();
    const bool editable = style && m_pStylesPage->MayEdit();
    for (int s = 0; s < 4; ++s) {
        m_apChoiceStyle[s]->Enable(editable);
        m_apTextWidth[s]->Enable(editable);
        m_apTextColour[s]->Enable(editable);
        m_apTextPadding[s]->Enable(editable);
        // Here s is a button slot, not a side, which does no harm as all four buttons get the same
        // state.
        m_apButtonColour[s]->Enable(editable);
    }
    m_pPreview->GetWindow()->Enable(style != nullptr);
    const int buttonOfSide[4] = {2, 3, 0, 1};
    if (style) {
        for (int s = 0; s < 4; ++s) {
            const zcBorder& border = zStyleBorder(*style, s);
            // A stored value outside 0 to 9 is shown as the first item, so 12 selects item 0; the
            // style itself is left unchanged.
            m_apChoiceStyle[s]->SetSelection(border.style >= 0 && border.style < 10 ? border.style : 0);
            // Without a line, colour and width have nothing to act on, but padding stays editable.
            // The loop above enables everything first, so choosing a line style again brings these
            // fields back.
            if (border.style == BORDER_NONE) {
                m_apButtonColour[buttonOfSide[s]]->Enable(false);
                m_apTextColour[s]->Enable(false);
                m_apTextWidth[s]->Enable(false);
            }
            // SetValue sends a text event, which the handlers drop while m_bUpdating is set;
            // otherwise loading a style would edit it.
            m_apTextWidth[s]->SetValue(Number(border.width));
            m_apTextColour[s]->SetValue(wxString(border.colour));
            m_apTextPadding[s]->SetValue(Number(border.padding));
        }
        UpdatePreview();
    } else {
        for (int s = 0; s < 4; ++s) {
            m_apChoiceStyle[s]->SetSelection(0);
            m_apTextWidth[s]->Clear();
            m_apTextColour[s]->Clear();
            m_apTextPadding[s]->Clear();
        }
        m_sPreviewPage.clear();
        m_pPreview->SetPage8("<html><body></body></html>");
    }
    m_bUpdating = false;
}

void CStylesBorders::UpdatePreview()
{
    zcStyle* style = Style();
    if (!style)
        return;
    std::string page;
    page.reserve(1040);
    zGenerateHTMLHeader(page, "-", false, "nowrap=\"true\" style=\"font-family: Arial; margin: 6px; font-size: 1em\"",
                        nullptr, nullptr, nullptr, nullptr);
    page += "<p style=\"margin-left:9px\">";
    zcMemoryOutStream out;
    zcHTMLGenerator generator;
    generator.InitGenerator(&out);
    // The borders are the style's block formatting: the test text stands in the style's block.
    generator.ParagraphBegin(style);
    // The style's begin and end calls must nest inside the paragraph's. The generator writes to
    // its own stream, whose text is appended before the closing tags are added by hand.
    generator.BeginStyle(style, true);
    generator.WriteStr(zTranslate("BORDER_TEST"));
    generator.EndStyle(style, true);
    generator.ParagraphEnd(style);
    page += out.GetString();
    page += "</p></body></html>";
    m_sPreviewPage = page;
    m_pPreview->SetPage8(page);
}

void CStylesBorders::OnChoiceStyle(wxCommandEvent& event)
{
    zcStyle* style = Style();
    if (!style || m_bUpdating)
        return;
    // Integer division drops the field part of the id: an offset of 8 from ID_FIRST is the line
    // style of side 2, and offsets 9 to 11 also give 2.
    const int side = (event.GetId() - ID_FIRST) / 4;
    const int value = event.GetSelection();
    const bool all = m_pCheckApplyToAll->IsChecked();
    // All affected sides change within one zEditStyle call, so a refusal covers the whole change
    // and is reported once.
    if (!zEditStyle(m_pDoc, style, [&](zcStyle& s) {
            for (int other = 0; other < 4; ++other)
                if (other == side || all)
                    zStyleBorder(s, other).SetBorderStyle(value);
        })) {
        m_pStylesPage->SayRefused();
        return;
    }
    // A full reload rather than just a preview update, since a change to or from BORDER_NONE also
    // switches the colour and width fields off or on.
    StylesChanged();
}

void CStylesBorders::OnNumber(wxCommandEvent& event, bool width)
{
    zcStyle* style = Style();
    if (!style)
        return;
    const float value = zStringToFloat(event.GetString().ToStdWstring());
    if (m_bUpdating)
        return;
    const int side = (event.GetId() - ID_FIRST) / 4;
    const bool all = m_pCheckApplyToAll->IsChecked();
    if (!zEditStyle(m_pDoc, style, [&](zcStyle& s) {
            for (int other = 0; other < 4; ++other)
                if (other == side || all) {
                    if (width)
                        zStyleBorder(s, other).SetWidth(value);
                    else
                        zStyleBorder(s, other).SetPadding(value);
                }
        })) {
        m_pStylesPage->SayRefused();
        return;
    }
    // Only the other sides' fields are rewritten. Putting the formatted number into the field
    // being typed in would replace the user's half-finished text and disturb the caret.
    if (all) {
        m_bUpdating = true;
        for (int other = 0; other < 4; ++other)
            if (other != side)
                (width ? m_apTextWidth : m_apTextPadding)[other]->ChangeValue(Number(value));
        m_bUpdating = false;
    }
    UpdatePreview();
}

void CStylesBorders::OnTextWidth(wxCommandEvent& event) { OnNumber(event, true); }
void CStylesBorders::OnTextPadding(wxCommandEvent& event) { OnNumber(event, false); }

void CStylesBorders::OnTextColour(wxCommandEvent& event)
{
    zcStyle* style = Style();
    if (!style)
        return;
    const std::wstring text = event.GetString().ToStdWstring();
    // Text that is not yet a valid colour, as happens while typing, is passed over without a
    // message: the field keeps it and the style keeps its last valid colour.
    if (!IsValidColourString(text) || m_bUpdating)
        return;
    const int side = (event.GetId() - ID_FIRST) / 4;
    const bool all = m_pCheckApplyToAll->IsChecked();
    if (!zEditStyle(m_pDoc, style, [&](zcStyle& s) {
            for (int other = 0; other < 4; ++other)
                if (other == side || all)
                    zStyleBorder(s, other).SetColour(text);
        })) {
        m_pStylesPage->SayRefused();
        return;
    }
    if (all) {
        m_bUpdating = true;
        for (int other = 0; other < 4; ++other)
            if (other != side)
                m_apTextColour[other]->ChangeValue(wxString(text));
        m_bUpdating = false;
    }
    UpdatePreview();
}

void CStylesBorders::OnButtonColour(wxCommandEvent& event)
{
    zcStyle* style = Style();
    if (!style)
        return;
    const int side = SideOfButton(event.GetId());
    const zcRGB rgb = HexToColour(zToUTF8(zStyleBorder(*style, side).colour));
    const wxColour chosen = wxGetColourFromUser(this, wxColour(rgb.r, rgb.g, rgb.b), wxString());
    // Cancelling the dialog returns an invalid colour, and nothing changes.
    if (!chosen.IsOk())
        return;
    // SetValue rather than ChangeValue, because the text event it sends is what stores the colour:
    // OnTextColour then validates it, applies it to all sides if the box is ticked, and updates
    // the preview.
    m_apTextColour[side]->SetValue(wxString(zColourPickText(chosen.Red(), chosen.Green(), chosen.Blue())));
}
