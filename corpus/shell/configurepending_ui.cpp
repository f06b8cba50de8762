/*
 * Shows one fixed message in place of a tool; Init runs the base class's Init first, then sets the
 * tool name and places the text in a sizer.
 */
#include "corpus/shell/configurepending_ui.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

CCorpusConfigurePending::CCorpusConfigurePending(wxWindow* parent) : CCorpusPanel(parent) {}

void CCorpusConfigurePending::Init()
{
    CCorpusPanel::Init();
    SetToolName(L"Corpus");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY,
                                "The corpus configuration panel (the list of texts) is not available in this version."),
               0, wxALL, 12);
    SetSizer(sizer);
}
