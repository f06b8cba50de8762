#pragma once
// The Word integration window: a small always-on-top frame without caption beside the word
// processor, moved by its 12-pixel handle and resized at its border. Its place and size are
// stored when a drag or a resize ends and come back at the next start. A close request of the
// window system is consumed: Tools > Word integration and the page's Close link close it. Its
// page links run through zcWordWindowState with this window as host. Every 200 ms the poll
// (wordpoll.h) reads the word processor and the spreadsheet and, when something changed, shows the
// new page. GUI thread only.
#include <wx/frame.h>
#include <wx/timer.h>

#include <memory>
#include <string>

#include "editor/wordlink/wordpoll.h"
#include "editor/wordlink/wordwindow.h"
#include "platform/msword.h"

class CHtmlProvider;
class wxStaticBitmap;
class zcEvent;

class CDlgWord : public wxFrame, public zcWordWindowHost
{
public:
    explicit CDlgWord(wxWindow* frame);
    ~CDlgWord() override;

    zcWordWindowState& GetState() { return m_State; }
    CHtmlProvider* GetHtmlView() const { return m_pHTML; }
    wxWindow* GetMoveHandle() const { return m_pMoveHandle; }
    /// Settings writes of the place and size since the window was made.
    int GetGeometryWrites() const { return m_nGeometryWrites; }
    /// Pages shown since the window was made.
    int GetPagesShown() const { return m_nPagesShown; }
    /// Reads from `source` instead of the running office (null: the office again); not owned.
    void SetWordSource(zcWordSource* source) { m_pSource = source; }

    bool OnLinkClicked(const std::wstring& link);
    bool GenericCommandTest(const std::string& sub, const std::vector<std::wstring>& args);

    // zcWordWindowHost
    bool HasDocument() const override;
    void RaiseFrame() override;
    bool EditEntry(long long nodeId) override;
    bool NewEntry(const std::wstring& text) override;
    void PostClose() override;
    void ShowTextCommandMenu(const std::wstring& text) override;
    void F3Search(const std::wstring& text) override;
    void F6Search(const std::wstring& text) override;
    void OpenMultiDocumentManager() override;
    bool MultiDocLink(const std::wstring& link) override;
    bool SectionHasEntry(int section, long long nodeId) const override;
    bool SectionLink(int section, const std::wstring& link) override;
    bool InsertIntoWordProcessor(const std::wstring& text, std::wstring& reason) override;
    void Tell(const std::wstring& message) override;

private:
    void PlaceFromSettings();
    void StoreGeometry();
    /// Lets go of the pointer capture the handle or its picture took when the drag began.
    void ReleaseHandleCapture();
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    void OnResizeSettled(wxTimerEvent& event);
    void OnPollTimer(wxTimerEvent& event);
    /// One poll: read, and show the new page when something changed.
    void Tick();
    void OnClose(wxCloseEvent& event);
    static void OnEvent(zcEvent* event, void* owner, void* a, void* b);

    wxWindow* m_pFrame;
    zcWordWindowState m_State;
    zsResultsTest m_Results;
    CMSWord m_Word;
    CHtmlProvider* m_pHTML = nullptr;
    wxFrame* m_pMoveHandle = nullptr;
    wxStaticBitmap* m_pMoveBitmap = nullptr;
    wxTimer m_ResizeTimer;
    wxTimer m_PollTimer;
    zcWordPoll m_Poll;
    std::unique_ptr<zcWordSource> m_pOfficeSource;
    zcWordSource* m_pSource = nullptr;
    std::string m_sPage;  ///< the page shown last
    int m_nPagesShown = 0;
    bool m_bInTick = false;
    wxPoint m_DragStart;
    bool m_bDragging = false;
    bool m_bPlacing = true;
    int m_nGeometryWrites = 0;
};
