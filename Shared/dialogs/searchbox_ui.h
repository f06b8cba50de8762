#pragma once
// The search box of search panels.
#include <wx/bitmap.h>
#include <wx/panel.h>

class CTextCtrl;
class wxBitmapButton;

/// A bordered strip with a search icon button and a program text field. Clicks and text events
/// reach the owner with the ids it chose; the owner reads the text through m_pText.
class CSearchBox : public wxPanel
{
public:
    CSearchBox(wxWindow* parent, wxWindowID textId, wxWindowID buttonId);

    CTextCtrl* m_pText = nullptr;
    wxBitmapButton* m_pButton = nullptr;
    wxBitmap m_bmpIcon;

private:
    void OnSize(wxSizeEvent& event);
};
