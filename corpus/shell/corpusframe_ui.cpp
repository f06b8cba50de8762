#include "corpus/shell/corpusframe_ui.h"

CCorpusFrame::CCorpusFrame(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(1024, 720))
{
    CreateStatusBar();
}
