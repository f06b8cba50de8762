/*
 * Runs a wxTextCtrl's keys through the typing aids and keeps the overlay editor in step with its
 * text. OnKeyDown gets a key first and acts on a matching user shortcut; other keys go on to
 * OnChar, which asks the owner, then tries the value list, replace-as-you-type and markup in that
 * order before leaving the key to the toolkit. Shortcuts and markup take a snapshot with
 * CurrentEdit, let a window-free function compute the result and write it with ApplyEdit. The
 * overlay hears of text changes in two ways: TryBefore for those with a change event, DoSetValue
 * for those without.
 */
#include "Shared/controls/overlay_ui.h"
#include "Shared/controls/textctrl_ui.h"

#include "Shared/controls/markupkeys.h"
#include "Shared/controls/textaids.h"
#include "Shared/fonts/fontevents.h"
#include "Shared/options/appoptions.h"
#include "Shared/rayt/rayt.h"

#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"

#include <wx/accel.h>
#include <wx/log.h>
#include <wx/settings.h>

wxBEGIN_EVENT_TABLE(CTextCtrl, wxTextCtrl)
    EVT_KEY_DOWN(CTextCtrl::OnKeyDown)
    EVT_CHAR(CTextCtrl::OnChar)
    EVT_MENU(CTextCtrl::ID_TOGGLE_OVERLAY, CTextCtrl::OnToggleOverlay)
    EVT_SET_FOCUS(CTextCtrl::OnSetFocus)
wxEND_EVENT_TABLE()

namespace {

long Style(bool readOnly, bool multiLine, long extra)
{
    long style = extra;
    if (readOnly)
        style |= wxTE_READONLY | wxBORDER_STATIC;
    if (multiLine)
        style |= wxTE_MULTILINE;
    return style;
}

} // namespace

CTextCtrl::CTextCtrl(wxWindow* parent, wxWindowID id, bool typingAids, const wxString& value, const zGUID* uiItem,
                     const wxPoint& pos, const wxSize& size, bool readOnly, bool multiLine, const wchar_t* fontFace,
                     long extraStyle)
    : wxTextCtrl(parent, id, value, pos, size, Style(readOnly, multiLine, extraStyle))
    , m_bTypingAids(typingAids)
    , m_UIItem(uiItem && !uiItem->IsNull() ? *uiItem : UI_ID_DEFAULT)
    , m_sFontFace(fontFace ? fontFace : L"")
{
    m_pCallbackWindow = this;
    OnFontsChanged();
    m_bReadOnlyLook = readOnly;
    if (readOnly)
        SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
    if (!multiLine) {
        // The accelerator turns F12 into a menu command with this id, which the event table sends
        // to OnToggleOverlay.
        wxAcceleratorEntry f12(wxACCEL_NORMAL, WXK_F12, ID_TOGGLE_OVERLAY);
        SetAcceleratorTable(wxAcceleratorTable(1, &f12));
    }
    // The handler captures this, so the destructor has to remove it before the field is gone.
    Evt_OptionsFontsChanged.AddHandler(this, [this](zcEvent*, void*, void*) { OnFontsChanged(); });
}

CTextCtrl::~CTextCtrl()
{
    // The overlay holds plain pointers to its field, so it must let go while the field still
    // exists.
    zOverlayFieldDestroyed(this);
    Evt_OptionsFontsChanged.RemoveHandler(this);
}

void CTextCtrl::SetTextFromOverlay(const std::wstring& text)
{
    // SetValue sends wxEVT_TEXT, so TryBefore reports the change back to the overlay, which
    // ignores reloads while it is writing.
    SetValue(text);
}

void CTextCtrl::SetReadOnly(bool readOnly)
{
    if (readOnly == m_bReadOnlyLook)
        return;
    m_bReadOnlyLook = readOnly;
    // wxNullColour gives the background back to the toolkit's default.
    SetBackgroundColour(readOnly ? wxSystemSettings::GetColour(wxSYS_COLOUR_MENU) : wxNullColour);
    if (readOnly)
        SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENUTEXT));
    SetEditable(!readOnly);
    long style = GetWindowStyleFlag();
    style = readOnly ? (style | wxTE_READONLY | wxBORDER_STATIC) : (style & ~(wxTE_READONLY | wxBORDER_STATIC));
    SetWindowStyleFlag(style);
    Refresh();
}

void CTextCtrl::UseFont(const std::wstring& face)
{
    if (face == m_sFontFace)
        return;
    m_sFontFace = face;
    OnFontsChanged();
}

void CTextCtrl::OnFontsChanged()
{
    const SUIConfigItem config = g_Options.GetUIConfig(m_UIItem);
    // A configured size below 1 means the toolkit's normal size; the cast drops any fraction.
    const int points = config.fSize >= 1 ? static_cast<int>(config.fSize) : wxNORMAL_FONT->GetPointSize();
    SetFont(wxFont(points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                   m_sFontFace.empty() ? config.sFont : m_sFontFace));
}

zsTextEdit CTextCtrl::CurrentEdit() const
{
    zsTextEdit field;
    field.sText = GetValue().ToStdWstring();
    long from = 0, to = 0;
    GetSelection(&from, &to);
    field.nSelFrom = from;
    field.nSelTo = to;
    return field;
}

void CTextCtrl::ApplyEdit(const zsTextEdit& before, const zsTextEdit& after)
{
    if (after.sText != before.sText)
        ChangeValue(after.sText);  // one change event below, as typing gives
    // Comes after ChangeValue, which moves the caret, and before the event, so that handlers
    // already find the final selection. An unchanged text gets its selection set but sends no
    // event.
    SetSelection(after.nSelFrom, after.nSelTo);
    if (after.sText != before.sText) {
        wxCommandEvent changed(wxEVT_TEXT, GetId());
        changed.SetEventObject(this);
        changed.SetString(GetValue());
        ProcessWindowEvent(changed);
    }
}

void CTextCtrl::InsertMarkup(const std::wstring& start, const std::wstring& end)
{
    const zsTextEdit before = CurrentEdit();
    ApplyEdit(before, zApplyMarkup(before, start, end));
}

void CTextCtrl::OnKeyDown(wxKeyEvent& event)
{
    const SKeyboardShortcut* shortcut =
        zFindKeyboardShortcut(g_Options.m_aKeyboardShortcuts, event.GetKeyCode(), event.ControlDown(),
                              event.AltDown(), event.ShiftDown());
    if (!shortcut) {
        event.Skip();
        return;
    }
    // Returning without Skip swallows the key, so a refused shortcut does not reach OnChar as
    // typing. The owner is asked only once a shortcut matched; for other keys OnChar does the
    // asking.
    if (!RequestModify() || !IsEditable())
        return;
    // "$LUA$:" shortcuts change nothing here: the application's key filter runs their script.
    const zsTextEdit before = CurrentEdit();
    ApplyEdit(before, zApplyShortcutText(before, shortcut->sText, true));
}

void CTextCtrl::OnChar(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const bool ctrl = event.ControlDown(), alt = event.AltDown(), shift = event.ShiftDown();
    if (zIsEditingCharKey(key, ctrl, alt, shift) && !RequestModify())
        return;

    // With a value list, plain Up and Down end here without Skip: Up does nothing, and Down on the
    // last value leaves the text as it is.
    if (m_pDropdownValues && !m_pDropdownValues->empty() && !ctrl && !shift && !alt) {
        if (key == WXK_UP)
            return;
        if (key == WXK_DOWN) {
            const std::wstring current = GetValue().ToStdWstring();
            moLog(L"DROPDOWN: %ls", current.c_str());
            const int next = zNextListValue(*m_pDropdownValues, current);
            moLog("DROPDOWN: %d (%d)", next < 0 ? -1 : next - 1, static_cast<int>(m_pDropdownValues->size()));
            if (next >= 0) {
                moLog(L"DROPDOWN: WRITE: %d %ls %ls", next - 1, current.c_str(), (*m_pDropdownValues)[next].c_str());
                Replace(0, GetLastPosition(), (*m_pDropdownValues)[next]);
            }
            return;
        }
    }

    if (m_bTypingAids && g_Options.m_bEnableRAYT && IsEditable() && event.GetUnicodeKey() != WXK_NONE) {
        const long caret = GetInsertionPoint();
        const std::wstring left = GetRange(0, caret).ToStdWstring();
        long start = caret;
        std::wstring replacement;
        // The typed character is not in the field yet, so zRAYT gets it apart from the text left
        // of the caret. It moves start back to ask for a replacement: caret 5 and start 3 replace
        // characters 3 and 4. If the key is not consumed, it goes on and can still be typed after
        // the new text.
        const bool consumed = zRAYT(left, static_cast<wchar_t>(event.GetUnicodeKey()), start, replacement);
        if (start != caret)
            Replace(start, caret, replacement);
        if (consumed)
            return;
    }

    if (m_bTypingAids && IsEditable()) {
        std::wstring start, end;
        if (Helper_CheckWXKeyEventForMarkup(event, zApp() ? zApp()->GetCurrentDoc() : nullptr, start, end)) {
            InsertMarkup(start, end);
            return;
        }
    }
    event.Skip();
}

void CTextCtrl::OnToggleOverlay(wxCommandEvent&)
{
    if (!IsMultiLine())
        zToggleOverlay(this, this, GetValue());
}

void CTextCtrl::OnSetFocus(wxFocusEvent& event)
{
    event.Skip();
    // The overlay's own box is a multi-line CTextCtrl, so this test keeps the overlay from
    // attaching to itself when it takes the focus.
    if (!IsMultiLine())
        zOverlayFieldFocused(this, this, GetValue());
}

bool CTextCtrl::TryBefore(wxEvent& event)
{
    // Only reports the change; the event then takes its normal course through the base class.
    if (event.GetEventType() == wxEVT_TEXT && event.GetEventObject() == this)
        zOverlayFieldChanged(this, GetValue());
    return wxTextCtrl::TryBefore(event);
}

void CTextCtrl::DoSetValue(const wxString& value, int flags)
{
    wxTextCtrl::DoSetValue(value, flags);
    // With the flag set, a change event follows and TryBefore reports it, so a call here would
    // load the text twice.
    if (!(flags & SetValue_SendEvent))
        zOverlayFieldChanged(this, GetValue());
}

bool Helper_CheckWXKeyEventForMarkup(const wxKeyEvent& event, const void* context, std::wstring& start,
                                     std::wstring& end)
{
    // The braces fill zsMarkupKey by position, Alt before Ctrl before Shift; swapped flags would
    // still compile.
    return zFindMarkupForKey(zsMarkupKey{event.AltDown(), event.ControlDown(), event.ShiftDown(), event.GetKeyCode()},
                             context, start, end);
}
