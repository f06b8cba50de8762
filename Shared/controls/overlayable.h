#pragma once
// What the program's editable text controls share: the owner's request-modify callback, asked
// before a key changes the text, and the entry point through which the overlay editor writes its
// text back into the control it is attached to.
#include <string>

class wxWindow;

/// Asked before an edit with the control's window (or the window it stands for) and the owner's
/// data; false refuses the edit, which then has no effect.
using zfnRequestModify = bool (*)(wxWindow* window, void* data);

/// The mix-in of editable text controls (text fields and the XML edit control).
class COverlayableControl
{
public:
    virtual ~COverlayableControl() = default;

    /// Replaces the whole text, as typing would (owners see the usual change events).
    virtual void SetTextFromOverlay(const std::wstring& text) = 0;
    /// The whole text as the control holds it now (what the overlay compares with what it shows).
    virtual std::wstring GetTextForOverlay() const = 0;

    /// Stores the callback and its data (not owned); a null callback allows every edit.
    void SetRequestModifyCallback(zfnRequestModify callback, void* data)
    {
        m_pfnRequestModify = callback;
        m_pRequestModifyData = data;
    }

    /// Asks the callback; true when there is none.
    bool RequestModify() const
    {
        return !m_pfnRequestModify || m_pfnRequestModify(m_pCallbackWindow, m_pRequestModifyData);
    }

    zfnRequestModify m_pfnRequestModify = nullptr;
    void* m_pRequestModifyData = nullptr;
    /// The window the callback is given: the control itself, set by the control's constructor.
    wxWindow* m_pCallbackWindow = nullptr;
};
