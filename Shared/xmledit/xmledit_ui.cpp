/*
 * Shows a document node as editable XML text and carries the user's changes back to the node. Key
 * handlers ask the owner through AskOwner, change the text inside OwnEdit and pass it on with
 * Deliver; changes the base control makes itself arrive in OnTextModified and take the same way
 * out. Deliver either queues an event with g_EditController or starts the timer, whose handler
 * applies the edit and calls RefreshText to show the node's regenerated text. Calls to the owner
 * or the controller may destroy the control, so g_LiveXMLEditors is checked after them before
 * members are touched.
 */
#include "Shared/controls/overlay_ui.h"
#include "Shared/xmledit/xmledit_ui.h"

#include "Shared/controls/textaids.h"
#include "Shared/controls/textctrl_ui.h"
#include "Shared/editqueue/editqueue.h"
#include "Shared/options/appoptions.h"
#include "Shared/rayt/rayt.h"
#include "Shared/text/menulabel.h"

#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/text/utf.h"

#include <wx/accel.h>
#include <wx/clipbrd.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/timer.h>
#include <wx/tipwin.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

// The constructor adds each control and the destructor removes it. A lookup compares the pointer
// without following it, so a handler can ask whether its own object survived a call.
std::set<ZDXMLEditor*> g_LiveXMLEditors;
// One flag for all editors: while it is set, OnTextModified still informs an attached overlay but
// treats the change as no user edit.
bool g_bXMLEditorRebuilding = false;

wxBEGIN_EVENT_TABLE(ZDXMLEditor, wxStyledTextCtrl)
    EVT_KEY_DOWN(ZDXMLEditor::OnKeyDown)
    EVT_CHAR(ZDXMLEditor::OnChar)
    EVT_STC_MODIFIED(wxID_ANY, ZDXMLEditor::OnTextModified)
    EVT_TIMER(wxID_ANY, ZDXMLEditor::OnTimer)
    EVT_STC_DWELLSTART(wxID_ANY, ZDXMLEditor::OnHover)
    EVT_STC_DWELLEND(wxID_ANY, ZDXMLEditor::OnEndHover)
    EVT_STC_STYLENEEDED(wxID_ANY, ZDXMLEditor::OnStyleNeeded)
    EVT_MENU(ZDXMLEditor::ID_TOGGLE_OVERLAY, ZDXMLEditor::OnToggleOverlay)
    EVT_SET_FOCUS(ZDXMLEditor::OnSetFocus)
    EVT_KILL_FOCUS(ZDXMLEditor::OnKillFocus)
wxEND_EVENT_TABLE()

namespace {

// Sets and clears g_bXMLEditorRebuilding around a display change.
struct Rebuilding
{
    // The flag is a plain bool, not a counter, so these scopes must not nest; SetNode ends its own
    // before it calls RefreshText.
    Rebuilding() { g_bXMLEditorRebuilding = true; }
    ~Rebuilding() { g_bXMLEditorRebuilding = false; }
};

std::wstring W(const wxString& s)
{
    return s.ToStdWstring();
}

// Scintilla positions count UTF-8 bytes while std::wstring indexes count wide characters: "é" is
// one character but two positions. Lengths of wide text must pass through here before they are
// used as positions.
long Bytes(const std::wstring& text)
{
    return static_cast<long>(zUTF8Length(text));
}

} // namespace

ZDXMLEditor::ZDXMLEditor(wxWindow* parent, wxWindowID id, zcDocument* doc, bool singleLine, bool optionFlag,
                         bool useColours, const zGUID* uiItem, const wxPoint& pos, const wxSize& size, long style)
    : wxStyledTextCtrl(parent, id, pos, size, style)
    , m_bOptionFlag(optionFlag)
    , m_bSingleLine(singleLine)
    , m_bUseColours(useColours)
    , m_pDoc(doc)
    , m_UIItem(uiItem && !uiItem->IsNull() ? *uiItem : UI_ID_DEFAULT)
{
    m_pCallbackWindow = this;
    g_LiveXMLEditors.insert(this);
    SetSelBackground(true, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    const SUIConfigItem config = g_Options.GetUIConfig(m_UIItem);
    // A configured size below 1 means the normal font's size; fractions are cut off, so 10.7 gives
    // 10.
    const int points = config.fSize >= 1 ? static_cast<int>(config.fSize) : wxNORMAL_FONT->GetPointSize();
    StyleSetFont(wxSTC_STYLE_DEFAULT, wxFont(points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                                             false, config.sFont));
    m_pTimer = new wxTimer(this);
    {
        Rebuilding quiet;
        SetText(wxString());
    }
    SetMouseDwellTime(1000);
    // With the container lexer Scintilla does no colouring of its own; the styles are the ones
    // RefreshText applies.
    SetLexer(wxSTC_LEX_CONTAINER);
    // Scintilla's built-in Ctrl+U turns the selection to lower case, which would change the text
    // without AskOwner being asked first.
    CmdKeyClear('U', wxSTC_KEYMOD_CTRL);
    if (m_bSingleLine) {
        SetWrapMode(wxSTC_WRAP_NONE);
        SetUseHorizontalScrollBar(false);
        // The accelerator turns F12 into a menu command, which the event table routes to
        // OnToggleOverlay; multi-line controls get no such key.
        wxAcceleratorEntry f12(wxACCEL_NORMAL, WXK_F12, ID_TOGGLE_OVERLAY);
        SetAcceleratorTable(wxAcceleratorTable(1, &f12));
    } else {
        SetWrapMode(wxSTC_WRAP_WORD);
        SetWrapVisualFlags(wxSTC_WRAPVISUALFLAG_END);
    }
    SetMarginWidth(1, 0);
    ApplyStyles();
    Bind(wxEVT_STC_CLIPBOARD_COPY, &ZDXMLEditor::OnCopyToClipboard, this);
}

ZDXMLEditor::~ZDXMLEditor()
{
    zOverlayFieldDestroyed(this);
    g_LiveXMLEditors.erase(this);
    if (m_bInTimer) {
        // OnTimer keeps m_bInTimer set while the edit runs, so finding it set here means that this
        // edit is destroying the control. The visible warning appears once per process, the
        // assertion each time.
        static bool s_bWarned = false;
        if (!s_bWarned) {
            s_bWarned = true;
            moLogVisibleWarning("XML edit control deleted from inside timer handler (this shouldn't happen)");
            moLogVisibleWarning(
                "If this keeps happening, please try right-click Attributes F1 and enable 'New edit controller'");
        }
        ZSOFTASSERT(!m_bInTimer, "!m_bInTimer");
    }
    delete m_pTimer;
    m_pTimer = nullptr;
    CloseTip();
}

// StyleClearAll copies the default style over all others, so it has to come first. Colours given
// to the default style afterwards no longer spread, which is why kXMLStyleUnstyled gets the same
// ones explicitly.
void ZDXMLEditor::ApplyStyles()
{
    // Every style starts as the default one (font); then the colours and the hidden-ID style.
    StyleClearAll();
    if (m_bUseColours) {
        m_Styles = zAssignXMLEditStyles(m_pDoc);
        if (!m_Styles.m_sLemmaForeground.empty()) {
            const wxColour fore(m_Styles.m_sLemmaForeground);
            StyleSetForeground(wxSTC_STYLE_DEFAULT, fore);
            StyleSetForeground(kXMLStyleUnstyled, fore);
            SetCaretForeground(fore);
        }
        if (!m_Styles.m_sLemmaBackground.empty()) {
            const wxColour back(m_Styles.m_sLemmaBackground);
            StyleSetBackground(wxSTC_STYLE_DEFAULT, back);
            StyleSetBackground(kXMLStyleUnstyled, back);
        }
        for (const auto& [number, colour] : m_Styles.m_Colours)
            StyleSetForeground(number, wxColour(colour));
    }
    StyleSetVisible(kXMLStyleHiddenID, g_bShowIDs);
    // Text in a style that is not changeable is protected in Scintilla; hidden IDs must stay
    // changeable so that edits reaching over them are not blocked.
    StyleSetChangeable(kXMLStyleHiddenID, true);
}

// Binds the control to a node, or to none. A real node drops the creation callback and its data,
// since they serve only text typed while no node exists; a null node leaves them in place for
// OnTextModified.
void ZDXMLEditor::SetNode(zcNode* node, int firstChild)
{
    m_nCaretFromEnd = -1;
    if (node) {
        m_nCreateContext = 0;
        m_pfnCreateFromText = nullptr;
        m_pCreateOwner = nullptr;
        m_pCreateData = nullptr;
        // For the node already shown, the caret is noted as its distance from the end, which
        // RefreshText turns back into a position. For another node the value stays -1, and the old
        // text is emptied below.
        if (node == m_pNode)
            m_nCaretFromEnd = GetLength() - GetCurrentPos();
        else
            EmptyUndoBuffer();
        m_pNode = node;
        m_pEntry = zGetNodeEntry(node);
        m_nFirstChild = firstChild;
    } else {
        m_pNode = nullptr;
        m_pEntry = nullptr;
        m_nFirstChild = -1;
        EmptyUndoBuffer();
    }
    if (m_nCaretFromEnd < 0) {
        Rebuilding quiet;
        SetText(wxString());
    }
    RefreshText();
    if (m_bSingleLine && m_nCaretFromEnd < 0) {
        SetCurrentPos(0);
        SetAnchor(0);
        EnsureCaretVisible();
    }
}

void ZDXMLEditor::RefreshText()
{
    Rebuilding quiet;
    if (!m_pNode || !m_bEnabled) {
        SetText(wxString());
        return;
    }
    const zsXMLEditText shown =
        zGenerateXMLEditText(m_pNode, m_nFirstChild, m_bUseColours ? &m_Styles : nullptr, !g_bShowIDs);
    // Equal text is left alone, because setting it again would lose the caret and the selection.
    if (W(GetText()) != shown.sText)
        SetText(shown.sText);
    if (shown.aRuns.size() > 1) {
        const long length = GetLength();
        // Each run reaches to the start of the next, the last one to the end of the text: starts 0
        // and 5 in a text of length 12 style 0 to 5 and 5 to 12. Starts beyond the end are
        // clipped, and the empty runs this leaves are skipped.
        for (size_t i = 0; i < shown.aRuns.size(); ++i) {
            const long from = std::min(shown.aRuns[i].first, length);
            const long to = i + 1 < shown.aRuns.size() ? std::min(shown.aRuns[i + 1].first, length) : length;
            if (to <= from)
                continue;
            StartStyling(static_cast<int>(from));
            SetStyling(static_cast<int>(to - from), shown.aRuns[i].second);
        }
    }
    if (m_nCaretFromEnd != -1) {
        // With a distance of 5, a text that is now 24 long puts the caret at 19; one that shrank
        // to 3 would give -2 and is held at 0.
        const int pos = std::max(0, GetLength() - m_nCaretFromEnd);
        SetCurrentPos(pos);
        SetAnchor(pos);
        EnsureCaretVisible();
        m_nCaretFromEnd = -1;
    }
}

void ZDXMLEditor::SetInsertionPointEnd()
{
    const int end = GetLength();
    SetCurrentPos(end);
    SetAnchor(end);
    EnsureCaretVisible();
}

// Set without the Rebuilding guard on purpose of effect: OnTextModified sees the change as a user
// edit, asks the owner and delivers it.
void ZDXMLEditor::SetTextFromOverlay(const std::wstring& text)
{
    SetText(text);
}

std::wstring ZDXMLEditor::GetTextForOverlay() const
{
    return W(GetText());
}

// RequestModify may refuse and may even destroy the control. A refusal drops the selection if the
// control still lives; after false, callers must return without using any member.
bool ZDXMLEditor::AskOwner()
{
    if (RequestModify())
        return true;
    if (g_LiveXMLEditors.count(this))
        SetAnchor(GetCurrentPos());
    return false;
}

std::wstring ZDXMLEditor::TextLeftOfCaret()
{
    return W(GetTextRange(0, GetCurrentPos()));
}

// Runs a change the control makes itself and delivers it once, however many steps it has, because
// m_bOwnEdit keeps OnTextModified from asking or delivering. The caller must already have the
// owner's consent from AskOwner. delay serves the edit controller, timerMs the timer; only one of
// them is used.
void ZDXMLEditor::OwnEdit(const std::function<void()>& change, int delay, int timerMs)
{
    m_bOwnEdit = true;
    change();
    m_bOwnEdit = false;
    EnsureCaretVisible();
    Deliver(delay, timerMs, "BackspaceOrDelete:CallAddEditEvent:%ls");
}

void ZDXMLEditor::Deliver(int delay, int timerMs, const char* debugPrefix)
{
    if (!m_pNode)
        return;
    // The event carries a copy of the text as it is now, whereas the timer path reads the text
    // when it fires. Starting a running timer again restarts it, so quick typing ends in one edit.
    if (g_bUseNewEditController) {
        zsEditEvent e;
        e.m_pDoc = m_pDoc;
        e.m_pNode = m_pNode;
        e.m_pEntry = m_pEntry;
        e.m_nCreateContext = m_nCreateContext;
        e.m_pfnCreateFromText = m_pfnCreateFromText;
        e.m_pCreateOwner = m_pCreateOwner;
        e.m_pCreateData = m_pCreateData;
        e.m_sText = W(GetText());
        e.m_bSingleLine = m_bSingleLine;
        e.m_nFirstChild = m_nFirstChild;
        if (g_bShowDebugInfo)
            moLogVisibleWarningStr(wxString::Format(debugPrefix, e.m_sText.c_str()).ToStdWstring());
        g_EditController.AddEditEvent(e, delay);
    } else {
        m_pTimer->StartOnce(timerMs);
    }
}

// A key handled here returns without Skip, so neither Scintilla nor OnChar sees it; just the keys
// that reach the last line go on.
void ZDXMLEditor::OnKeyDown(wxKeyEvent& event)
{
    if (!m_bEnabled)
        return;
    const int key = event.GetKeyCode();
    if (m_bSingleLine && (key == WXK_RETURN || key == WXK_TAB)) {
        // The toolkit moves the focus to the next (previous) control of the parent.
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        return;
    }
    if (key == WXK_BACK || key == WXK_DELETE) {
        if (!AskOwner())
            return;
        OwnEdit(
            [&] {
                const int from = GetSelectionStart(), to = GetSelectionEnd();
                if (from != to) {
                    DeleteRange(from, to - from);
                    SetCurrentPos(from);
                    SetAnchor(from);
                } else if (key == WXK_BACK && from > 0) {
                    // PositionBefore steps over a whole character: behind a two-byte "é" ending at
                    // 4 it gives 2, and both bytes go.
                    const int before = PositionBefore(from);
                    DeleteRange(before, from - before);
                    SetCurrentPos(before);
                    SetAnchor(before);
                } else if (key == WXK_DELETE && from < GetLength()) {
                    DeleteRange(from, PositionAfter(from) - from);
                }
            },
            20, 50);
        return;
    }
    if (event.ControlDown() && key == 'X') {
        const int from = GetSelectionStart(), to = GetSelectionEnd();
        if (from == to || !AskOwner())
            return;
        // Read before OwnEdit deletes the range, and freed of node IDs so that a paste does not
        // bring them along.
        const std::wstring cut = zStripNodeIDs(W(GetTextRange(from, to)));
        OwnEdit(
            [&] {
                DeleteRange(from, to - from);
                SetCurrentPos(from);
                SetAnchor(from);
            },
            20, 1);
        if (wxTheClipboard->Open()) {
            wxTheClipboard->SetData(new wxTextDataObject(cut));
            wxTheClipboard->Close();
        }
        return;
    }
    std::wstring start, end;
    if (Helper_CheckWXKeyEventForMarkup(event, m_pDoc, start, end)) {
        if (!AskOwner())
            return;
        OwnEdit(
            [&] {
                if (GetSelectionStart() == GetSelectionEnd()) {
                    // Different start and end are both inserted, as "<b></b>"; when they are equal
                    // the text goes in only once.
                    AddText(start + (end != start ? end : std::wstring()));
                } else {
                    zsTextEdit selected;
                    selected.sText = W(GetSelectedText());
                    selected.nSelTo = static_cast<long>(selected.sText.size());
                    ReplaceSelection(zApplyMarkup(selected, start, end).sText);
                }
            },
            100, 300);
        return;
    }
    if (const SKeyboardShortcut* shortcut = zFindKeyboardShortcut(
            g_Options.m_aKeyboardShortcuts, key, event.ControlDown(), event.AltDown(), event.ShiftDown())) {
        if (!AskOwner())
            return;
        if (zIsLuaShortcutText(shortcut->sText))
            return;  // the application's key filter runs the script
        OwnEdit(
            [&] {
                const std::wstring& text = shortcut->sText;
                // The prefix is 6 characters long, so "$TAG$:b" gives the tag "b" and a selected
                // "word" becomes "<b>word</b>". Without a selection, the text left of the caret
                // goes into the choice of what is inserted.
                if (text.rfind(L"$TAG$:", 0) == 0) {
                    const std::wstring tag = text.substr(6);
                    if (GetSelectionStart() != GetSelectionEnd())
                        ReplaceSelection(L"<" + tag + L">" + W(GetSelectedText()) + L"</" + tag + L">");
                    else
                        AddText(zTagShortcutText(TextLeftOfCaret(), tag));
                } else {
                    AddText(text);
                }
            },
            100, 300);
        return;
    }
    event.Skip();
}

void ZDXMLEditor::OnChar(wxKeyEvent& event)
{
    if (!m_bEnabled)
        return;
    const int key = event.GetKeyCode();
    // Backspace was already dealt with in OnKeyDown.
    if (key == WXK_BACK)
        return;
    if (!zIsNonTypingKey(key) && !AskOwner())
        return;
    if (g_Options.m_bEnableRAYT && event.GetUnicodeKey() != WXK_NONE) {
        const std::wstring left = TextLeftOfCaret();
        long start = static_cast<long>(left.size());
        std::wstring replacement;
        const wchar_t typed = static_cast<wchar_t>(event.GetUnicodeKey());
        if (!zRAYT(left, typed, start, replacement))
            replacement += typed;
        // A start moved left of the caret means that text already typed is to be replaced.
        // Otherwise the character takes the normal path through Skip.
        if (start != static_cast<long>(left.size()) && start >= 0) {
            wxWindowUpdateLocker freeze(this);
            OwnEdit(
                [&] {
                    // start counts characters and the target needs bytes: with "éa" on the left
                    // and start 1, the target begins at 2. The typed key is not skipped
                    // afterwards, so it is not inserted a second time.
                    const int from = static_cast<int>(Bytes(left.substr(0, static_cast<size_t>(start))));
                    SetTargetStart(from);
                    SetTargetEnd(GetCurrentPos());
                    ReplaceTarget(replacement);
                    const int after = from + static_cast<int>(Bytes(replacement));
                    SetCurrentPos(after);
                    SetAnchor(after);
                },
                60, 300);
            return;
        }
    }
    event.Skip();
}

void ZDXMLEditor::OnTextModified(wxStyledTextEvent& event)
{
    if (!m_bEnabled)
        return;
    event.Skip();
    const int type = event.GetModificationType();
    // Scintilla also reports styling and announces insertions beforehand; only text really
    // inserted or deleted goes on.
    if ((type & wxSTC_MOD_BEFOREINSERT) || !(type & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)))
        return;
    // Every change of the text (typed, the control's own, a node given or regenerated) reaches
    // an overlay attached to the control.
    zOverlayFieldChanged(this, GetText());
    if (g_bXMLEditorRebuilding || m_bOwnEdit)
        return;
    if (m_pNode) {
        if (!RequestModify()) {
            event.Skip(false);
            if (!g_LiveXMLEditors.count(this)) {
                moLog("WARNING:XMLEditControl deleted from inside its own requestmodify in ZDXMLEditor::OnTextModified");
                return;
            }
            // The change is already in the text: the node's text comes back.
            CallAfter([this] {
                if (g_LiveXMLEditors.count(this))
                    RefreshText();
            });
            return;
        }
        Deliver(100, 300, "OnTextModified:CallAddEditEvent:%ls");
        return;
    }
    // With no node bound, the first non-empty text goes to the creation callback instead of the
    // edit path.
    const std::wstring text = W(GetText());
    if (!text.empty() && m_pfnCreateFromText)
        m_pfnCreateFromText(m_pCreateOwner, m_pCreateData, m_nCreateContext, this, text);
}

void ZDXMLEditor::OnTimer(wxTimerEvent&)
{
    if (!m_bEnabled || !m_pNode)
        return;
    m_bInTimer = true;
    zsEditEvent e;
    e.m_pDoc = m_pDoc;
    e.m_pNode = m_pNode;
    e.m_pEntry = m_pEntry;
    e.m_sText = W(GetText());
    e.m_bSingleLine = m_bSingleLine;
    e.m_nFirstChild = m_nFirstChild;
    // Taken before the edit, since the regenerated text may differ in length ahead of the caret
    // while the part behind it stays the same.
    const int caretFromEnd = GetLength() - GetCurrentPos();
    const CEditController::Result result = g_EditController.DoEdit(e);
    // The edit destroyed the control, so not even m_bInTimer may be reset.
    if (!g_LiveXMLEditors.count(this))
        return;
    m_bInTimer = false;
    if (result == CEditController::Result::NodeDeleted) {
        // Disabling the control makes its handlers ignore further input, so the deleted node is
        // not used again.
        m_bEnabled = false;
        m_pNode = nullptr;
        moLogVisibleWarning("Warning: Edit control node deleted from inside edit handler, please reselect the node");
        return;
    }
    if (result == CEditController::Result::Done) {
        m_nCaretFromEnd = caretFromEnd;
        RefreshText();
    }
}

void ZDXMLEditor::OnStyleNeeded(wxStyledTextEvent&)
{
    // The control styles its text itself when it sets it.
}

void ZDXMLEditor::OnHover(wxStyledTextEvent& event)
{
    if (!m_bEnabled || event.GetPosition() < 0)
        return;
    const std::wstring text = W(GetText());
    // Turns the byte position into a character index: in "é&amp;" position 3 lies behind "é&",
    // which is index 2.
    const size_t at = W(GetTextRange(0, event.GetPosition())).size();
    const std::wstring name = zEntityNameAt(text, at);
    if (name.empty())
        return;
    std::wstring value = L"Unkown entity type";
    if (zcDTD* dtd = m_pDoc ? m_pDoc->GetDTD() : nullptr)
        for (unsigned i = 0; i < dtd->GetNumEntities(); ++i)
            if (const zcEntity* entity = dtd->GetEntity(i); entity && name == entity->GetEntity()) {
                value = entity->GetValue();
                break;
            }
    CloseTip();
    const wxPoint mouse = wxGetMousePosition();
    wxRect bounds(mouse.x - 5, mouse.y - 5, 11, 11);
    // The tip closes itself once the mouse leaves the 11 by 11 pixel box, and it clears
    // m_pTipWindow through the address given here, so CloseTip never meets a dead window.
    m_pTipWindow = new wxTipWindow(this, value, 100, &m_pTipWindow, &bounds);
}

void ZDXMLEditor::OnEndHover(wxStyledTextEvent&)
{
    CloseTip();
}

void ZDXMLEditor::CloseTip()
{
    if (m_pTipWindow) {
        // Detached first, so that the closing tip does not write to this member later, when the
        // control may already be destroyed.
        m_pTipWindow->SetTipWindowPtr(nullptr);
        m_pTipWindow->Close();
        m_pTipWindow = nullptr;
    }
}

void ZDXMLEditor::OnCopyToClipboard(wxStyledTextEvent& event)
{
    // The string set on the event is what Scintilla puts on the clipboard.
    event.SetString(zStripNodeIDs(W(event.GetString())));
}

void ZDXMLEditor::OnToggleOverlay(wxCommandEvent&)
{
    if (!m_bEnabled)
        return;
    if (m_bSingleLine)
        zToggleOverlay(this, this, GetText());
}

void ZDXMLEditor::OnSetFocus(wxFocusEvent& event)
{
    if (!m_bEnabled)
        return;
    // A held Tab key is taken as arrival by keyboard, where the whole field gets selected; a mouse
    // click keeps its caret position.
    if (m_bSingleLine && wxGetKeyState(WXK_TAB))
        SelectAll();
    event.Skip();
    if (m_bSingleLine)
        zOverlayFieldFocused(this, this, GetText());
}

void ZDXMLEditor::OnKillFocus(wxFocusEvent& event)
{
    // Collapses the selection to the caret, so a control without focus shows no highlight.
    SetAnchor(GetCurrentPos());
    event.Skip();
}
