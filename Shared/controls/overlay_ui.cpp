/*
 * Runs one floating editor window that mirrors the text of one attached field. zToggleOverlay
 * creates and shows it, SetF1 ties it to a field and SetTextValue fills it; typing then goes
 * through OnTextText back into the field, while the field's own focus, change and destruction
 * reports come in through the zOverlayField functions. Two members keep the directions apart:
 * m_bUpdating marks changes the overlay makes itself, and m_sShown holds the field's text as last
 * seen. SetF1 has to be followed by SetTextValue, since it clears m_sShown. The window's place is
 * kept in the settings.
 */
#include "Shared/controls/overlay_ui.h"

#include <dlfcn.h>

#include <wx/button.h>
#include <wx/config.h>
#include <wx/display.h>
#include <wx/sizer.h>

#include "Shared/controls/overlaytext.h"
#include "Shared/controls/textctrl_ui.h"
#include "platform/configstore.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/appcontext.h"

namespace {

constexpr int kTextId = 9399;
const wxString kGroup = "/Window/Overlay";
// Null while there is no overlay. A closed overlay may merely be hidden, so being set does not
// mean being visible.
CDlgOverlay* g_pOverlay = nullptr;

long ReadSetting(const char* key, long fallback)
{
    return g_pConfig ? g_pConfig->ReadLong(kGroup + "/" + key, fallback) : fallback;
}

/// Puts the overlay's toolkit window into a window group of its own. A modal dialog's input grab
/// holds only the windows of its group, so the overlay takes the keys and clicks meant for it
/// while the field it edits sits in a modal dialog (otherwise they would go to that dialog).
void OwnInputGroup(wxWindow* window)
{
#ifdef __WXGTK__
    using fnGroupNew = void* (*)();
    using fnGroupAdd = void (*)(void* group, void* window);
    using fnUnref = void (*)(void* object);
    // Looked up by name in the running program, once per process; a missing function leads to the
    // log line below and the window works without its own group.
    static const auto groupNew = reinterpret_cast<fnGroupNew>(dlsym(RTLD_DEFAULT, "gtk_window_group_new"));
    static const auto groupAdd = reinterpret_cast<fnGroupAdd>(dlsym(RTLD_DEFAULT, "gtk_window_group_add_window"));
    static const auto unref = reinterpret_cast<fnUnref>(dlsym(RTLD_DEFAULT, "g_object_unref"));
    void* gtkWindow = window ? static_cast<void*>(window->GetHandle()) : nullptr;
    if (!groupNew || !groupAdd || !unref || !gtkWindow) {
        moLog("F12 overlay: no window group of its own; a modal dialog may keep its input");
        return;
    }
    void* group = groupNew();
    groupAdd(group, gtkWindow);  // the window keeps the group alive
    // Gives up the reference that creating the group returned.
    unref(group);
#else
    (void)window;
#endif
}

}  // namespace

wxBEGIN_EVENT_TABLE(CDlgOverlay, wxDialog)
    EVT_TEXT(kTextId, CDlgOverlay::OnTextText)
    EVT_SIZE(CDlgOverlay::OnResize)
    EVT_MOVE(CDlgOverlay::OnMove)
wxEND_EVENT_TABLE()

CDlgOverlay::CDlgOverlay(wxWindow* parent)
    : wxDialog(parent, wxID_ANY,
               "[F12] " + zApp()->GetAppName() + " - " + g_LocEngine.FindTranslation("OVERLAY_EDIT"),
               wxDefaultPosition, wxDefaultSize, wxCAPTION | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER)
{
    // With nothing stored, -1, -1, 500 and 200 go into the fitting, which gets the size of the
    // first display's client area.
    zsOverlayPlacement place{static_cast<int>(ReadSetting("XPos", -1)), static_cast<int>(ReadSetting("YPos", -1)),
                             static_cast<int>(ReadSetting("XSize", 500)), static_cast<int>(ReadSetting("YSize", 200))};
    const wxRect area = wxDisplay(0u).GetClientArea();
    place = zFitOverlayPlacement(place, area.GetWidth(), area.GetHeight());
    m_bUpdating = true;  // no saving while the stored place is applied
    SetSize(place.x, place.y, place.width, place.height);
    m_bUpdating = false;
    Init();
    OwnInputGroup(this);
}

CDlgOverlay::~CDlgOverlay()
{
    // Destroy deletes the window later, and by then zToggleOverlay may have made a new overlay.
    // The test keeps the old one from clearing the pointer to the new one.
    if (g_pOverlay == this)
        g_pOverlay = nullptr;
}

void CDlgOverlay::Init()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pText = new CTextCtrl(this, kTextId, true, "", nullptr, wxDefaultPosition, wxDefaultSize, false, true);
    sizer->Add(m_pText, 1, wxEXPAND | wxALL, 2);
    sizer->Add(new wxButton(this, wxID_OK, g_LocEngine.FindTranslation("DIALOG_CLOSE")), 0,
               wxALIGN_CENTER | wxALL, 2);
    SetSizer(sizer);
    // F12 carries the Close button's id. The dialog is not modal, so wxID_OK hides it rather than
    // deleting it, and the next toggle shows the same window again.
    wxAcceleratorEntry entry(wxACCEL_NORMAL, WXK_F12, wxID_OK);
    SetAcceleratorTable(wxAcceleratorTable(1, &entry));
}

void CDlgOverlay::SetF1(COverlayableControl* control, wxWindow* window)
{
    // Attached to its own text control, the overlay would be writing its text back into itself.
    if (window && window == m_pText) {
        moLogVisibleWarning("F12 overlay: Attempt to attach to own edit control (please click Send to report this to us)");
        return;
    }
    m_pAttached = control;
    m_pAttachedWindow = control ? window : nullptr;
    // Until SetTextValue fills this again, a keystroke would find the field's text differing from
    // the empty string and reload it instead of writing.
    m_sShown.clear();
    if (control) {
        m_pText->SetRequestModifyCallback(control->m_pfnRequestModify, control->m_pRequestModifyData);
        m_pText->m_pCallbackWindow = window;
    }
}

void CDlgOverlay::SetTextValue(const wxString& text, bool caretToEnd)
{
    // While OnTextText writes to the field, the field's change report comes back here. Taking it
    // in would replace the text under the user's caret.
    if (!m_bUpdating) {
        // Keeps the field's own form of the text, not the form shown, because OnTextText compares
        // it with what the field returns.
        m_sShown = text.ToStdWstring();
        const wxString shown = zOverlayTextFromField(m_sShown);
        // Setting equal text would still move the caret, so it is left out.
        if (m_pText->GetValue() != shown) {
            // SetValue raises a text event; the flag makes OnTextText ignore it, so loading a text
            // does not write it back to the field.
            m_bUpdating = true;
            m_pText->SetValue(shown);
            m_bUpdating = false;
        }
    }
    if (caretToEnd)
        m_pText->SetInsertionPointEnd();
}

void CDlgOverlay::OnTextText(wxCommandEvent&)
{
    if (m_bUpdating)
        return;
    if (!m_pAttached)
        return;
    const std::wstring current = m_pAttached->GetTextForOverlay();
    if (current != m_sShown) {
        // The field changed beneath the overlay: what was typed here went over text the field no
        // longer holds, so the field's text comes back instead of being overwritten.
        moLog("F12 overlay: the field's text changed unseen; reloaded instead of writing");
        SetTextValue(current, true);
        return;
    }
    const std::wstring text = zFieldTextFromOverlay(m_pText->GetValue().ToStdWstring());
    // Covers the reports the field sends while it takes the text; SetTextValue drops them.
    m_bUpdating = true;
    m_pAttached->SetTextFromOverlay(text);
    m_bUpdating = false;
    // Writing can run handlers that destroy the field and so detach the overlay, hence the second
    // test. The text is read back because the field may change what it is given: if it cuts
    // "abcdef" to "abcd", "abcd" must be kept, or the next keystroke would be taken for an unseen
    // change.
    if (m_pAttached)
        m_sShown = m_pAttached->GetTextForOverlay();
}

// The size is a parameter because a resize event brings the new one with it, while a move takes
// the window's current one.
void CDlgOverlay::SavePlacement(const wxSize& size)
{
    if (m_bUpdating || !g_pConfig)
        return;
    const wxPoint pos = GetPosition();
    g_pConfig->Write(kGroup + "/XPos", static_cast<long>(pos.x));
    g_pConfig->Write(kGroup + "/YPos", static_cast<long>(pos.y));
    g_pConfig->Write(kGroup + "/XSize", static_cast<long>(size.GetWidth()));
    g_pConfig->Write(kGroup + "/YSize", static_cast<long>(size.GetHeight()));
}

void CDlgOverlay::OnMove(wxMoveEvent& event)
{
    SavePlacement(GetSize());
    event.Skip();
}

void CDlgOverlay::OnResize(wxSizeEvent& event)
{
    SavePlacement(event.GetSize());
    // Lets the dialog's own size handling go on, which lays out the sizer.
    event.Skip();
}

CDlgOverlay* zGetOverlay() { return g_pOverlay; }

void zDestroyOverlay()
{
    if (CDlgOverlay* overlay = g_pOverlay) {
        // Cleared first because Destroy may delete the window later; from here on the functions
        // below act as if there were no overlay.
        g_pOverlay = nullptr;
        overlay->Destroy();
    }
}

void zToggleOverlay(COverlayableControl* control, wxWindow* window, const wxString& value)
{
    // Closes the overlay just when it is visible on this very field. On another field it moves
    // over to this one, and a hidden overlay is shown again.
    if (g_pOverlay && g_pOverlay->IsShown() && g_pOverlay->GetAttachedWindow() == window) {
        zDestroyOverlay();
        return;
    }
    if (!g_pOverlay)
        g_pOverlay = new CDlgOverlay(nullptr);
    g_pOverlay->Show();
    // Attaching comes before filling, as SetF1 would otherwise wipe the text just remembered.
    g_pOverlay->SetF1(control, window);
    g_pOverlay->GetTextCtrl()->SetFocus();
    g_pOverlay->SetTextValue(value, true);
}

void zOverlayFieldFocused(COverlayableControl* control, wxWindow* window, const wxString& value)
{
    // The overlay's own text control can report focus too; it must not replace the field being
    // edited.
    if (!g_pOverlay || window == g_pOverlay->GetTextCtrl())
        return;
    // An unchanged field keeps its attachment, but its text is loaded again either way.
    if (g_pOverlay->GetAttachedWindow() != window)
        g_pOverlay->SetF1(control, window);
    g_pOverlay->SetTextValue(value, true);
}

void zOverlayFieldChanged(wxWindow* window, const wxString& value)
{
    // Reports from fields other than the attached one are ignored.
    if (g_pOverlay && g_pOverlay->GetAttachedWindow() == window)
        g_pOverlay->SetTextValue(value, false);
}

void zOverlayFieldDestroyed(wxWindow* window)
{
    if (g_pOverlay && g_pOverlay->GetAttachedWindow() == window) {
        // Detaching first matters because the window may outlive this call: a late text event then
        // finds no field to write to.
        g_pOverlay->SetF1(nullptr, nullptr);
        zDestroyOverlay();
    }
}
