#pragma once
// The XML edit control.
#include "Shared/controls/overlayable.h"
#include "Shared/editqueue/editqueue.h"
#include "Shared/xmledit/xmltext.h"

#include "quendle/text/guid.h"

#include <wx/stc/stc.h>

#include <functional>
#include <set>
#include <string>

class wxTimer;
class wxTimerEvent;
class wxTipWindow;
class zcDocument;
class zcEntry;
class zcNode;

/// Shows the children of one node (from a child index on) as XML in a styled text control,
/// coloured with the element colours of the document's current style set, node IDs hidden unless
/// g_bShowIDs is set, and turns every change into an edit of the node: through the edit-event
/// queue (g_bUseNewEditController, the default) or the control's own one-shot timer. Text that
/// does not parse becomes an error node that keeps the typed text. Typing aids are those of the
/// text fields; copied and cut text leaves out node IDs; hovering over an entity reference shows
/// its value. Without a node, typed text goes to the owner's creation callback. The control
/// turns inert when its node is deleted during its own edit.
class ZDXMLEditor : public wxStyledTextCtrl, public COverlayableControl
{
public:
    ZDXMLEditor(wxWindow* parent, wxWindowID id, zcDocument* doc, bool singleLine, bool optionFlag, bool useColours,
                const zGUID* uiItem = nullptr, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);
    ~ZDXMLEditor() override;

    enum { ID_TOGGLE_OVERLAY = 18949 };

    /// Shows `node` (null: nothing) from child `firstChild` on. The same node again keeps the
    /// caret's distance from the end; another node empties the undo history.
    void SetNode(zcNode* node, int firstChild = 0);
    /// Regenerates the text from the node (unchanged text is not set again) and its colours.
    void RefreshText();

    zcNode* GetNode() const { return m_pNode; }
    bool GetOptionFlag() const { return m_bOptionFlag; }
    bool IsControlEnabled() const { return m_bEnabled; }
    bool IsSingleLine() const { return m_bSingleLine; }

    void SetInsertionPointEnd() override;
    void SetTextFromOverlay(const std::wstring& text) override;
    std::wstring GetTextForOverlay() const override;

    // The creation callback, used while no node is set; SetNode with a node clears it.
    int m_nCreateContext = 0;
    zfnCreateFromText m_pfnCreateFromText = nullptr;
    void* m_pCreateOwner = nullptr;
    void* m_pCreateData = nullptr;

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnTextModified(wxStyledTextEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnStyleNeeded(wxStyledTextEvent& event);
    void OnHover(wxStyledTextEvent& event);
    void OnEndHover(wxStyledTextEvent& event);
    void OnCopyToClipboard(wxStyledTextEvent& event);
    void OnToggleOverlay(wxCommandEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    void ApplyStyles();
    // Asks the owner; on refusal the selection collapses back to the caret.
    bool AskOwner();
    // Runs a change of the control's own making (no modification delivery meanwhile), then
    // delivers one edit.
    void OwnEdit(const std::function<void()>& change, int delay, int timerMs);
    // Queues the current text as an edit, or starts the timer on the old path.
    void Deliver(int delay, int timerMs, const char* debugPrefix);
    std::wstring TextLeftOfCaret();
    void CloseTip();

    bool m_bEnabled = true;
    bool m_bOptionFlag;
    bool m_bSingleLine;
    bool m_bUseColours;
    zcNode* m_pNode = nullptr;
    zcEntry* m_pEntry = nullptr;
    int m_nFirstChild = -1;
    wxTipWindow* m_pTipWindow = nullptr;
    zcDocument* m_pDoc;
    wxTimer* m_pTimer = nullptr;
    int m_nCaretFromEnd = -1;
    zsXMLEditStyles m_Styles;
    zGUID m_UIItem;
    bool m_bInTimer = false;
    bool m_bOwnEdit = false;

    wxDECLARE_EVENT_TABLE();
};

/// Every existing XML edit control; handlers that call out check that theirs is still here.
extern std::set<ZDXMLEditor*> g_LiveXMLEditors;
/// Set while a control replaces its own text for display: modifications are not edits then.
extern bool g_bXMLEditorRebuilding;
