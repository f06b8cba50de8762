#include "editor/structure/lists_ui.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "quendle/base/log.h"

CLists::CLists(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Lists: not available in this version"), 0, wxALL, 10);
    SetSizer(sizer);
}

void CLists::Init(zcDocument*)
{
    moLog("CLists::Init: not available in this version");
}

