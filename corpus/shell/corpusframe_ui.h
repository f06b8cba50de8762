#pragma once
// The corpus program's main window: toolbar and a notebook of tool panels.
#include <wx/frame.h>

class CCorpusFrame : public wxFrame
{
public:
    explicit CCorpusFrame(const wxString& title);
};
