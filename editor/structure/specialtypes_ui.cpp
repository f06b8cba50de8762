#include "editor/structure/specialtypes_ui.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "quendle/base/log.h"

CSpecial::CSpecial(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Special types: not available in this version"), 0, wxALL, 10);
    SetSizer(sizer);
}

void CSpecial::Init(zcDocument*)
{
    moLog("CSpecial::Init: not available in this version");
}

