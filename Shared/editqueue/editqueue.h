#pragma once
// The edit-event queue: typing in an XML edit control queues a snapshot of its text per node;
// a newer snapshot for the same node replaces the queued one and restarts its delay, and the
// frame's queue timer carries out an event once its delay has run out. The queue holds copies,
// so a control may go while its events wait; a node deleted meanwhile is noticed (the queue
// watches its nodes) and its event dropped. GUI thread only.
#include <string>
#include <vector>

class zcNodeSet;

class zcDocument;
class zcEntry;
class zcNode;
class ZDXMLEditor;

/// Asked by an XML edit control without a node to create one from the typed text.
using zfnCreateFromText = void (*)(void* owner, void* data, int context, ZDXMLEditor* control,
                                   const std::wstring& text);

/// One queued edit.
struct zsEditEvent
{
    zcDocument* m_pDoc = nullptr;
    zcNode* m_pNode = nullptr;  ///< may be null: the event then changes nothing
    zcEntry* m_pEntry = nullptr;
    // The control's creation callback, copied along and not used by the queue.
    int m_nCreateContext = 0;
    zfnCreateFromText m_pfnCreateFromText = nullptr;
    void* m_pCreateOwner = nullptr;
    void* m_pCreateData = nullptr;
    std::wstring m_sText;        ///< the control's whole text at the change
    bool m_bSingleLine = false;  ///< line breaks become "%n"
    int m_nFirstChild = 0;       ///< the first child the text stands for
    int m_nDelay = 0;            ///< milliseconds left
};

/// What the window layer does around an edit: the section window showing the node keeps its
/// tree scroll position, updates its entry list and highlights the node afterwards; painting is
/// frozen meanwhile. Installed by the main frame; without one only the document changes.
class zcEditQueueView
{
public:
    virtual ~zcEditQueueView() = default;
    virtual void BeginEdit(zcNode* node) = 0;
    virtual void EntryChanged(zcEntry* entry) = 0;
    virtual void EndEdit(zcNode* node) = 0;
};

/// The queue (one process-wide instance, g_EditController).
class CEditController
{
public:
    /// Queues `event` with `delay` ms. An event with a node replaces the first queued event for
    /// the same node (which keeps its place and takes the new delay); otherwise it is appended.
    void AddEditEvent(const zsEditEvent& event, int delay);
    /// One timer tick of `elapsed` ms: counts every queued event down, then carries out every
    /// event whose delay went below 0, in queue order (events an edit queues meanwhile wait for
    /// the next tick).
    void ProcessQueue(int elapsed);
    /// Drops every event without carrying it out.
    void Clear();
    /// How an edit ended.
    enum class Result { Done, Dropped, NodeDeleted };
    /// Carries one event out: marks the entry changed and the document dirty, parses the text
    /// into the node (zParseNodeTextLenient) and announces the node. Dropped with a message when
    /// the node's document is not the event's; NodeDeleted, with a warning, when the node was
    /// deleted during the edit. (The queue drops events whose node went while they waited
    /// before calling this.)
    Result DoEdit(const zsEditEvent& event);

    const std::vector<zsEditEvent>& GetEvents() const { return m_Events; }
    void SetView(zcEditQueueView* view) { m_pView = view; }

    CEditController();
    ~CEditController();

private:
    void ForgetNode(zcNode* node);
    bool IsGone(zcNode* node) const;

    std::vector<zsEditEvent> m_Events;
    // The nodes of queued events; made on first use and never freed (see the destructor).
    zcNodeSet* m_pWatched = nullptr;
    zcEditQueueView* m_pView = nullptr;
};

extern CEditController g_EditController;

/// The node being parsed into by an edit, or null.
extern zcNode* g_pXMLEditNodeBeingParsed;

/// g_EditController.ProcessQueue: the frame's queue timer calls it with its period.
void zProcessEditEvents(int elapsed);
/// g_EditController.Clear: called when a document closes.
void zClearEditEvents();

/// The message of an edit whose node is no longer in the event's document.
extern const wchar_t* const kEditDocumentMismatchMessage;
