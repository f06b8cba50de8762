#pragma once
// The structure dialog's Output order tab. Not available in this version: the tab says so, and the
// calls the dialog makes on it are logged as not available in this version.
#include <wx/panel.h>

class zcDocument;
class zcElement;

class COutputOrder : public wxPanel
{
public:
    /// A page of the notebook `parent`.
    explicit COutputOrder(wxWindow* parent);
    /// Takes the document the dialog edits.
    void Init(zcDocument* doc);
    /// Shows the element's output-order items (none for null).
    void SetElement(zcElement* elem);
    /// Fills the list of the shown element's items again.
    void RefreshChildList();
};
