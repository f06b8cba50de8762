#pragma once
// The program's general text field.
#include "Shared/controls/overlayable.h"

#include "quendle/text/guid.h"

#include <wx/textctrl.h>

#include <string>
#include <vector>

/// A text field with the typing aids of dictionary text: markup keys of the default table
/// (Shared/controls/markupkeys.h), the user's keyboard shortcuts (plain text, "$TAG$:" tags;
/// "$LUA$:" scripts are left to the application's key filter), replace-as-you-type, an optional
/// list of values stepped through with Down, and the font of an interface item. Every key that
/// would change the text first asks the request-modify callback; a refusal swallows the key.
/// Single-line fields bind F12 to the overlay editor command.
class CTextCtrl : public wxTextCtrl, public COverlayableControl
{
public:
    /// `typingAids` switches markup keys and replace-as-you-type on; `uiItem` null or a null
    /// identifier means the default interface item; `fontFace` null or empty uses the item's face.
    CTextCtrl(wxWindow* parent, wxWindowID id, bool typingAids, const wxString& value = wxString(),
              const zGUID* uiItem = nullptr, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, bool readOnly = false, bool multiLine = false,
              const wchar_t* fontFace = nullptr, long extraStyle = 0);
    ~CTextCtrl() override;

    /// The command of F12 in single-line fields.
    enum { ID_TOGGLE_OVERLAY = 18959 };

    void SetTextFromOverlay(const std::wstring& text) override;
    std::wstring GetTextForOverlay() const override { return GetValue().ToStdWstring(); }

    /// The values Down steps through; the caller keeps the vector alive while the field exists.
    /// Null for none.
    void SetDropdownValues(std::vector<std::wstring>* values) { m_pDropdownValues = values; }
    /// Switches the read-only look and behaviour (menu colours, no editing).
    void SetReadOnly(bool readOnly);
    /// Uses `face` instead of the item's face (empty: the item's); the font is rebuilt only when
    /// the name changed.
    void UseFont(const std::wstring& face);
    /// Applies the interface item's font (and the face override) again.
    void OnFontsChanged();
    /// Markup around the selection or at the caret (zApplyMarkup).
    void InsertMarkup(const std::wstring& start, const std::wstring& end);

    bool IsReadOnlyLook() const { return m_bReadOnlyLook; }
    const std::wstring& GetFontFace() const { return m_sFontFace; }

protected:
    /// Every text change reaches the overlay editor before any handler, so that it follows the
    /// field even when the field's owner handles the change event and does not pass it on.
    bool TryBefore(wxEvent& event) override;
    /// A value set without a change event (ChangeValue, as a panel handing the field to another
    /// row does) reaches the overlay editor too.
    void DoSetValue(const wxString& value, int flags) override;

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnToggleOverlay(wxCommandEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    // Writes a text edit into the field (whole text and selection) when it changed anything.
    void ApplyEdit(const struct zsTextEdit& before, const struct zsTextEdit& after);
    struct zsTextEdit CurrentEdit() const;

    std::vector<std::wstring>* m_pDropdownValues = nullptr;
    bool m_bReadOnlyLook = false;
    bool m_bTypingAids = false;
    zGUID m_UIItem;
    std::wstring m_sFontFace;

    wxDECLARE_EVENT_TABLE();
};

/// The markup pair for the key of `event`: looked up in the table of `context` (a document; null
/// for none) first, then in the default table. True when found with a non-empty start markup.
bool Helper_CheckWXKeyEventForMarkup(const wxKeyEvent& event, const void* context, std::wstring& start,
                                     std::wstring& end);
