#include "editor/section/sectionpanes_ui.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

CSearch::CSearch(CSection*, wxWindow* parent)
    : wxPanel(parent, wxID_ANY)
{
}

CFormat::CFormat(CSection*, wxWindow* parent)
    : wxPanel(parent, wxID_ANY)
{
}

CUnavailablePane::CUnavailablePane(wxWindow* parent, const wxString& what)
    : wxPanel(parent, wxID_ANY)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, what + ": not available yet"), 0, wxALL, 8);
    SetSizer(sizer);
}

CFilter::CFilter(wxWindow* parent)
    : CUnavailablePane(parent, "Filters")
{
}

CDlgCorpSearch::CDlgCorpSearch(wxWindow* parent, CSection*)
    : CUnavailablePane(parent, "Corpus search")
{
}

CSectionPreviewPane::CSectionPreviewPane(wxWindow* parent)
    : wxPanel(parent, wxID_ANY)
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pTitle = new wxStaticText(this, wxID_ANY, wxString());
    wxFont bold = m_pTitle->GetFont();
    bold.MakeBold().MakeLarger();
    m_pTitle->SetFont(bold);
    m_pCount = new wxStaticText(this, wxID_ANY, wxString());
    m_pSelected = new wxStaticText(this, wxID_ANY, wxString());
    sizer->Add(m_pTitle, 0, wxALL, 12);
    sizer->Add(m_pCount, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
    sizer->Add(m_pSelected, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizer(sizer);
}

void CSectionPreviewPane::ShowPage(const wxString& title, const wxString& count, const wxString& selected)
{
    m_pTitle->SetLabel(title);
    m_pCount->SetLabel(count);
    m_pSelected->SetLabel(selected);
    Layout();
}
