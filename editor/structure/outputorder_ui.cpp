#include "editor/structure/outputorder_ui.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "quendle/base/log.h"

COutputOrder::COutputOrder(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Output order: not available in this version"), 0, wxALL, 10);
    SetSizer(sizer);
}

void COutputOrder::Init(zcDocument*)
{
    moLog("COutputOrder::Init: not available in this version");
}

void COutputOrder::SetElement(zcElement*)
{
    moLog("COutputOrder::SetElement: not available in this version");
}

void COutputOrder::RefreshChildList()
{
    moLog("COutputOrder::RefreshChildList: not available in this version");
}
