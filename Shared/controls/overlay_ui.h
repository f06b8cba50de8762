#pragma once
// The F12 overlay editor: a floating, resizable window that shows the text of one single-line
// field in a large multi-line box, follows the focus from field to field and writes every change
// back into the field it is attached to at once. It writes only over the text it showed: when the
// field's text changed beneath it (the field's owner gave the field to another node, or the field
// was edited without the overlay hearing of it), a change in the overlay reloads the field's text
// instead of writing. Line breaks, stored in a single-line field as
// "%n", show as real line breaks. The window keeps its place and size in the configuration
// store ("/Window/Overlay"). There is at most one overlay in the process.
#include <wx/dialog.h>

#include <string>

class COverlayableControl;
class CTextCtrl;

class CDlgOverlay : public wxDialog
{
public:
    explicit CDlgOverlay(wxWindow* parent = nullptr);
    ~CDlgOverlay() override;

    /// Attaches the overlay to a field (`control`, whose window is `window`; null detaches). The
    /// overlay's text field then asks the field's request-modify callback before every edit, so
    /// the field's owner allows or refuses typing in the overlay as in the field itself.
    /// Attaching to the overlay's own text field is refused with a visible warning.
    void SetF1(COverlayableControl* control, wxWindow* window);
    /// Shows a field's text ("%n" as line breaks), remembered as the text the overlay shows;
    /// `caretToEnd` moves the caret to the end. Ignored while the overlay writes into its field.
    void SetTextValue(const wxString& text, bool caretToEnd);

    wxWindow* GetAttachedWindow() const { return m_pAttachedWindow; }
    CTextCtrl* GetTextCtrl() const { return m_pText; }

private:
    void Init();
    void OnTextText(wxCommandEvent& event);
    void OnResize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    void SavePlacement(const wxSize& size);

    CTextCtrl* m_pText = nullptr;
    COverlayableControl* m_pAttached = nullptr;
    wxWindow* m_pAttachedWindow = nullptr;
    // The attached field's text (field form) as the overlay last showed or wrote it.
    std::wstring m_sShown;
    bool m_bUpdating = false;
    wxDECLARE_EVENT_TABLE();
};

/// The process-wide overlay, or null.
CDlgOverlay* zGetOverlay();

/// What a single-line field does on F12: with the overlay shown and attached to this field it
/// destroys the overlay; otherwise it creates the overlay when needed, shows it, attaches it to
/// the field, gives it the focus and loads the field's text (`value`) with the caret at the end.
void zToggleOverlay(COverlayableControl* control, wxWindow* window, const wxString& value);
/// A single-line field gained the focus: a living overlay attaches to it and loads its text.
void zOverlayFieldFocused(COverlayableControl* control, wxWindow* window, const wxString& value);
/// A field's text changed: the overlay attached to it reloads the text (caret not moved).
void zOverlayFieldChanged(wxWindow* window, const wxString& value);
/// A field goes: the overlay attached to it detaches and goes too.
void zOverlayFieldDestroyed(wxWindow* window);
/// Destroys the overlay, if any, and clears the process-wide pointer.
void zDestroyOverlay();
