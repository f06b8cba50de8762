#include "editor/structure/styles_ui.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "quendle/base/log.h"

CStyles::CStyles(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Styles: not available in this version"), 0, wxALL, 10);
    SetSizer(sizer);
}

void CStyles::Init(zcDocument*)
{
    moLog("CStyles::Init: not available in this version");
}

void CStyles::SelectElement(zcElement*)
{
    moLog("CStyles::SelectElement: not available in this version");
}
