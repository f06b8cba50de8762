/*
 * Fills a placeholder panel with one padded text label.
 */
#include "editor/section/sectionpanes_ui.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

CUnavailablePane::CUnavailablePane(wxWindow* parent, const wxString& what)
    : wxPanel(parent, wxID_ANY)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, what + ": not available yet"), 0, wxALL, 8);
    // The panel owns the sizer from here and deletes it.
    SetSizer(sizer);
}
