/*
 * Builds the page that shows the selected style's Lua modifier script and HTML style text, and
 * writes edits of the script back. Init must run first, as it stores the host and creates the
 * controls that StylesChanged fills. No style pointer is kept: the refresh and the text handler
 * each ask the host for the selected row's style anew. m_bUpdating keeps values set by code from
 * being taken for typing.
 */
#include "editor/structure/stylesadvanced_ui.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "Shared/controls/textctrl_ui.h"
#include "Shared/localisation/translate.h"
#include "editor/structure/styleedit.h"
#include "editor/structure/styles_ui.h"
#include "quendle/model/style.h"

wxBEGIN_EVENT_TABLE(CStylesAdvanced, wxPanel)
    EVT_TEXT(CStylesAdvanced::ID_LUA_MODIFIER, CStylesAdvanced::OnTextLuaModifier)
wxEND_EVENT_TABLE()

CStylesAdvanced::CStylesAdvanced(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
}

void CStylesAdvanced::Init(zcDocument* doc, CStyles* host)
{
    m_pDoc = doc;
    m_pStylesPage = host;
    m_bUpdating = true;
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, wxString(zTranslate("STYLE_LUA_MODIFIER_SCRIPT"))));
    column->AddSpacer(20);
    // The buttons carry the host's ids and have no entry in this page's event table, so their
    // clicks climb the parent windows to CStyles.
    auto* prev = new wxButton(this, CStyles::ID_PREV_SMARTSTYLE, "Previous");
    auto* next = new wxButton(this, CStyles::ID_NEXT_SMARTSTYLE, "Next");
    column->Add(prev, 0, wxEXPAND | wxBOTTOM, 2);
    column->Add(next, 0, wxEXPAND);
    m_ControlMap.Add(L"prev_smartstyle", prev);
    m_ControlMap.Add(L"next_smartstyle", next);
    m_pTextLuaModifier = new CTextCtrl(this, ID_LUA_MODIFIER, false, wxString(), nullptr, wxDefaultPosition,
                                       wxDefaultSize, false, true);
    auto* html = new wxStaticText(this, wxID_ANY, wxString());
    m_ControlMap.Add(L"style_html", html);
    auto* grid = new wxFlexGridSizer(2, 2, 2, 2);
    grid->AddGrowableRow(0, 1);
    grid->AddGrowableCol(1, 1);
    grid->Add(column);
    grid->Add(m_pTextLuaModifier, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "HTMLStyle"));
    grid->Add(html, 1, wxEXPAND);
    SetSizer(grid);
    // Tooltip keys must match the names given to m_ControlMap, and both maps must be filled before
    // they are applied.
    m_mapTooltips[L"next_smartstyle"] =
        L"Jump to next element/attribute style that has a Lua modifier script (smart-style)";
    m_mapTooltips[L"prev_smartstyle"] =
        L"Jump to previous element/attribute style that has a Lua modifier script (smart-style)";
    zApplyControlTooltipsByName(m_ControlMap, m_mapTooltips);
    m_bUpdating = false;
}

void CStylesAdvanced::StylesChanged()
{
    // SetValue below sends a text event even when called from code; without the flag, showing a
    // style would write it straight back as an edit.
    m_bUpdating = true;
    zcStyle* style = m_pStylesPage->GetStyle(m_pStylesPage->GetSelectedRow());
    m_pTextLuaModifier->Enable(style && m_pStylesPage->MayEdit());
    m_pTextLuaModifier->SetValue(style ? wxString(style->GetLuaModifier()) : wxString());
    if (wxWindow* html = m_ControlMap.Find(L"style_html"))
        static_cast<wxStaticText*>(html)->SetLabel(style ? wxString(style->sHTMLStyle) : wxString());
    m_bUpdating = false;
}

void CStylesAdvanced::OnTextLuaModifier(wxCommandEvent& event)
{
    // Tested before GetStyle is called, because that call can repair a missing style and so change
    // the document.
    if (m_bUpdating)
        return;
    zcStyle* style = m_pStylesPage->GetStyle(m_pStylesPage->GetSelectedRow());
    if (!style)
        return;
    const std::wstring script = event.GetString().ToStdWstring();
    if (!zEditStyle(m_pDoc, style, [&](zcStyle& s) { s.SetLuaModifier(script.c_str()); }))
        m_pStylesPage->SayRefused();
}
