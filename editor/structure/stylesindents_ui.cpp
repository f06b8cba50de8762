/*
 * Shows the paragraph settings of one style and writes each change of a control back to it through
 * zEditStyle. The constructor makes no controls, so Init has to run before StylesChanged, which
 * copies the style's values into them. The handlers keep no style pointer: they ask the host page
 * for the style of the selected row at each event, and let the host report a refused edit.
 * m_bUpdating separates text set by the program from text typed by the user.
 */
#include "editor/structure/stylesindents_ui.h"

#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Shared/localisation/translate.h"
#include "Shared/menus/menus_ui.h"
#include "editor/structure/styleedit.h"
#include "editor/structure/styles_ui.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/model/style.h"
#include "quendle/text/format.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"

namespace {
wxString T(const char* key)
{
    return wxString(zTranslate(key));
}

/// The fields' members, in id order from 9933.
float zcStyle::* const kMembers[6] = {&zcStyle::fIndentL, &zcStyle::fIndentR, &zcStyle::fIndent,
                                      &zcStyle::fIndentNested, &zcStyle::fSpaceA, &zcStyle::fSpaceB};
}  // namespace

wxBEGIN_EVENT_TABLE(CStylesIndents, wxPanel)
    EVT_CHECKBOX(CStylesIndents::ID_PARAGRAPH, CStylesIndents::OnCheckParagraph)
    EVT_TEXT(CStylesIndents::ID_BEFORE, CStylesIndents::OnNumber)
    EVT_TEXT(CStylesIndents::ID_AFTER, CStylesIndents::OnNumber)
    EVT_TEXT(CStylesIndents::ID_FIRSTLINE, CStylesIndents::OnNumber)
    EVT_TEXT(CStylesIndents::ID_NESTED, CStylesIndents::OnNumber)
    EVT_TEXT(CStylesIndents::ID_ABOVE, CStylesIndents::OnNumber)
    EVT_TEXT(CStylesIndents::ID_BELOW, CStylesIndents::OnNumber)
    EVT_COMBOBOX(CStylesIndents::ID_ALIGNMENT, CStylesIndents::OnComboAlignment)
wxEND_EVENT_TABLE()

CStylesIndents::CStylesIndents(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
}

// Builds the controls from top to bottom and stores the document and host that the handlers use.
// It must run once, before the first StylesChanged.
void CStylesIndents::Init(zcDocument* doc, CStyles* host)
{
    m_pDoc = doc;
    m_pStylesPage = host;
    // Raised until the page is built, so OnNumber ignores text events sent while the fields are
    // being made and the host may not be ready to name a style.
    m_bUpdating = true;
    auto* page = new wxBoxSizer(wxVERTICAL);
    m_pCheckParagraph = new wxCheckBox(this, ID_PARAGRAPH, T("STYLE_PARAGRAPH"));
    m_pComboAlignment = new wxBitmapComboBox(this, ID_ALIGNMENT, "Left", wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                             wxCB_READONLY);
    // The position in this list is the number stored in eAlignment: Left 0, Center 1, Right 2,
    // Justify 3. Reordering the names would change the meaning of stored styles, and the icons
    // must keep the same order.
    const wchar_t* names[4] = {L"Left", L"Center", L"Right", L"Justify"};
    const wchar_t* icons[4] = {L"AlignLeft.png", L"AlignCenter.png", L"AlignRight.png", L"AlignJustify.png"};
    const std::wstring folder = zPathCombine(g_sDataPath, L"Images/Menu/");
    for (int i = 0; i < 4; ++i) {
        const int index = zAddBitmapFromFile(wxString(zPathCombine(folder, icons[i])));
        m_pComboAlignment->Append(wxString(names[i]), zGetBitmapByIndex(index));
    }
    page->Add(m_pCheckParagraph, 0, wxALL, 2);
    page->Add(m_pComboAlignment, 0, wxALL, 2);
    auto heading = [&](const char* key) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(this, wxID_ANY, T(key)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        row->Add(new wxStaticLine(this), 1, wxALIGN_CENTER_VERTICAL);
        page->Add(row, 0, wxEXPAND | wxALL, 2);
    };
    const char* labels[6] = {"STYLE_BEFORE_TEXT", "STYLE_AFTER_TEXT", "STYLE_FIRST_LINE",
                             "STYLE_INDENT_NESTED", "STYLE_ABOVE_PARAGRAPH", "STYLE_BELOW_PARAGRAPH"};
    // Points to the grid of the group being filled. It is replaced at i = 0 and i = 4, so fields 0
    // to 3 land under indentation and 4 and 5 under spacing; the one at i = 0 must come before the
    // first Add.
    wxFlexGridSizer* grid = nullptr;
    for (int i = 0; i < 6; ++i) {
        if (i == 0 || i == 4) {
            heading(i == 0 ? "STYLE_SUBHEADING_INDENTATION" : "STYLE_SUBHEADING_SPACING");
            grid = new wxFlexGridSizer(3, 2, 2);
            grid->AddGrowableCol(0, 1);
            page->Add(grid, 0, wxEXPAND | wxALL, 2);
        }
        // The ids run on from ID_BEFORE in the order of labels and kMembers, so i = 4 gives 9937,
        // which is ID_ABOVE. OnNumber depends on this to get from an id back to the member.
        m_apNumbers[i] = new wxTextCtrl(this, ID_BEFORE + i, "0");
        grid->Add(new wxStaticText(this, wxID_ANY, T(labels[i])), 1, wxALIGN_CENTER_VERTICAL);
        grid->Add(m_apNumbers[i]);
        grid->Add(new wxStaticText(this, wxID_ANY, "(pt)"), 0, wxALIGN_CENTER_VERTICAL);
    }
    page->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 2);
    page->Add(new wxStaticText(this, wxID_ANY, "Table options: [beta]"), 0, wxALL, 2);
    m_pChoiceTableType = new wxChoice(this, wxID_ANY);
    // The positions 0 to 3 are the role numbers that StylesChanged selects and OnChoiceTableType
    // tests, so the order must stay the same in all three places.
    for (const char* item : {"None (default)", "Table", "Row", "Cell"})
        m_pChoiceTableType->Append(item);
    // Bound here because the control has wxID_ANY and therefore no fixed id for the event table.
    m_pChoiceTableType->Bind(wxEVT_CHOICE, &CStylesIndents::OnChoiceTableType, this);
    page->Add(m_pChoiceTableType, 0, wxALL, 2);
    page->Add(new wxStaticText(this, wxID_ANY,
                               "To use tables, assign all three options 'table', 'row' and 'cell' to three different "
                               "corresponding elements."),
              0, wxALL, 2);
    page->AddStretchSpacer();
    SetSizer(page);
    m_bUpdating = false;
}

void CStylesIndents::StylesChanged()
{
    // SetValue on a text control sends a text event as typing does. Without the flag, filling the
    // fields would write the rounded text back to the style: 1.23456 is shown as 1.235 and would
    // be stored as that.
    m_bUpdating = true;
    zcStyle* style = m_pStylesPage->GetStyle(m_pStylesPage->GetSelectedRow());
    const bool editable = style && m_pStylesPage->MayEdit();
    m_pCheckParagraph->Enable(editable);
    for (wxTextCtrl* field : m_apNumbers)
        field->Enable(editable);
    m_pComboAlignment->Enable(m_pStylesPage->MayEdit());
    m_pChoiceTableType->Enable(m_pStylesPage->MayEdit());
    if (style) {
        m_pComboAlignment->SetSelection(style->eAlignment);
        m_pCheckParagraph->SetValue(style->bParagraph);
        for (int i = 0; i < 6; ++i)
            m_apNumbers[i]->SetValue(wxString(zStrFormat(L"%.3f", static_cast<double>(style->*kMembers[i]))));
        // The first flag set wins, in the order table, row, cell; m_bCol is the flag behind the
        // "Cell" item. A style with none of them shows item 0.
        m_pChoiceTableType->SetSelection(style->m_bTable ? 1 : style->m_bRow ? 2 : style->m_bCol ? 3 : 0);
    } else {
        m_pCheckParagraph->SetValue(false);
        for (wxTextCtrl* field : m_apNumbers)
            field->SetValue("0");
        m_pChoiceTableType->SetSelection(0);
    }
    m_bUpdating = false;
}

// Runs at each change of the text, not when the field is left: typing 12 into an emptied field
// stores 1 first and then 12.
void CStylesIndents::OnNumber(wxCommandEvent& event)
{
    if (m_bUpdating)
        return;
    zcStyle* style = m_pStylesPage->GetStyle(m_pStylesPage->GetSelectedRow());
    if (!style)
        return;
    // Turns the control id into an index of kMembers: ID_ABOVE gives 9937 - 9933 = 4, which is
    // fSpaceA. The range test keeps an id outside the six fields from indexing past the table.
    const int i = event.GetId() - ID_BEFORE;
    if (i < 0 || i >= 6)
        return;
    const float value = zStringToFloat(event.GetString().ToStdWstring());
    if (!zEditStyle(m_pDoc, style, [&](zcStyle& s) { s.*kMembers[i] = value; }))
        m_pStylesPage->SayRefused();
}

// Needs no m_bUpdating test, because wxCheckBox::SetValue sends no checkbox event; only a click by
// the user arrives here.
void CStylesIndents::OnCheckParagraph(wxCommandEvent& event)
{
    zcStyle* style = m_pStylesPage->GetStyle(m_pStylesPage->GetSelectedRow());
    if (!style)
        return;
    const bool on = event.IsChecked();
    if (!zEditStyle(m_pDoc, style, [&](zcStyle& s) { s.bParagraph = on; }))
        m_pStylesPage->SayRefused();
}

void CStylesIndents::OnComboAlignment(wxCommandEvent& event)
{
    zcStyle* style = m_pStylesPage->GetStyle(m_pStylesPage->GetSelectedRow());
    if (!style)
        return;
    // The item's position is stored as it is, which ties eAlignment to the order in which Init
    // appended the names.
    const int alignment = event.GetSelection();
    if (!zEditStyle(m_pDoc, style, [&](zcStyle& s) { s.eAlignment = alignment; }))
        m_pStylesPage->SayRefused();
}

void CStylesIndents::OnChoiceTableType(wxCommandEvent& event)
{
    zcLog::Log(L"CStylesIndents::OnChoiceTableType");
    zcStyle* style = m_pStylesPage->GetStyle(m_pStylesPage->GetSelectedRow());
    if (!style)
        return;
    const int role = event.GetSelection();
    // The three flags are set in one edit, so at most one is true afterwards. Role 2 gives false,
    // true, false; role 0 clears them all.
    if (!zEditStyle(m_pDoc, style, [&](zcStyle& s) {
            s.m_bTable = role == 1;
            s.m_bRow = role == 2;
            s.m_bCol = role == 3;
        }))
        m_pStylesPage->SayRefused();
}
