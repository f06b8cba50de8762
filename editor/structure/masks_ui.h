#pragma once
// The structure dialog's Masks tab. Not available in this version: the tab says so, and the
// calls the dialog makes on it are logged as not available in this version.
#include <wx/panel.h>

class zcDocument;
class zcElement;

class CMasks : public wxPanel
{
public:
    /// A page of the notebook `parent`.
    explicit CMasks(wxWindow* parent);
    /// Takes the document the dialog edits.
    void Init(zcDocument* doc);

};
