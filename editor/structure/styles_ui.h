#pragma once
// The structure dialog's Styles tab. Not available in this version: the tab says so, and the
// calls the dialog makes on it are logged as not available in this version.
#include <wx/panel.h>

class zcDocument;
class zcElement;

class CStyles : public wxPanel
{
public:
    /// A page of the notebook `parent`.
    explicit CStyles(wxWindow* parent);
    /// Takes the document the dialog edits.
    void Init(zcDocument* doc);
    /// Shows the element's style (none for null).
    void SelectElement(zcElement* elem);
};
