#include "editor/structure/entities_ui.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "quendle/base/log.h"

CEntities::CEntities(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Entities: not available in this version"), 0, wxALL, 10);
    SetSizer(sizer);
}

void CEntities::Init(zcDocument*)
{
    moLog("CEntities::Init: not available in this version");
}

