#include "editor/structure/masks_ui.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "quendle/base/log.h"

CMasks::CMasks(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Masks: not available in this version"), 0, wxALL, 10);
    SetSizer(sizer);
}

void CMasks::Init(zcDocument*)
{
    moLog("CMasks::Init: not available in this version");
}

