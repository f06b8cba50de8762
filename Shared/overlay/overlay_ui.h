#pragma once
// The F12 overlay editor: a floating, resizable window that shows the text of one single-line
// field in a large multi-line box, follows the focus from field to field and writes every change
// back into the field it is attached to at once. Line breaks, stored in a single-line field as
// "%n", show as real line breaks. The window keeps its place and size in the configuration
// store ("/Window/Overlay"). There is at most one overlay in the process.
#include <wx/dialog.h>

class wxTextCtrl;
class wxTextEntry;

class CDlgOverlay : public wxDialog
{
public:
    explicit CDlgOverlay(wxWindow* parent = nullptr);
    ~CDlgOverlay() override;

    /// Attaches the overlay to a field (the entry of `window`; null detaches). Attaching to the
    /// overlay's own text field is refused with a visible warning.
    void SetF1(wxTextEntry* field, wxWindow* window);
    /// Shows a field's text ("%n" as line breaks); `caretToEnd` moves the caret to the end.
    void SetTextValue(const wxString& text, bool caretToEnd);

    wxWindow* GetAttachedWindow() const { return m_pAttachedWindow; }
    wxTextCtrl* GetTextCtrl() const { return m_pText; }

private:
    void Init();
    void OnTextText(wxCommandEvent& event);
    void OnResize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    void SavePlacement(const wxSize& size);

    wxTextCtrl* m_pText = nullptr;
    wxTextEntry* m_pAttached = nullptr;
    wxWindow* m_pAttachedWindow = nullptr;
    bool m_bUpdating = false;
    wxDECLARE_EVENT_TABLE();
};

/// The process-wide overlay, or null.
CDlgOverlay* zGetOverlay();

/// What a single-line field does on F12: with the overlay shown and attached to this field it
/// destroys the overlay; otherwise it creates the overlay when needed, shows it, attaches it to
/// the field, gives it the focus and loads the field's text with the caret at the end.
void zToggleOverlay(wxTextEntry* field, wxWindow* window);
/// Destroys the overlay, if any, and clears the process-wide pointer.
void zDestroyOverlay();

/// Gives a plain single-line toolkit text field the overlay behaviour of the programs' fields:
/// F12 toggles the overlay, gaining the focus attaches a living overlay, a change of the field's
/// text reloads the attached overlay and destroying the field destroys the overlay attached to it.
void zMakeOverlayable(wxTextCtrl* field);
