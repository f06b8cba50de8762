/*
 * Drives a small window that shows a page for the word or cell in use in the office programs. A
 * 200 ms timer calls Tick, which gives the poll a fresh set of program state and a text source,
 * and puts a returned page into the HTML view. Clicks on the page come back through LinkCallback
 * to m_State, which acts by calling the host methods of this same window. Core events only set a
 * countdown in m_State. Timers and event handlers hold the window's plain pointer, so the
 * destructor has to undo what the constructor registered.
 */
#include "editor/wordlink/wordwindow_ui.h"

#include <wx/display.h>
#include <wx/filename.h>
#include <wx/statbmp.h>

#include <cstdlib>

#include "Shared/editing/editgate.h"
#include "Shared/editing/entryanalysis.h"
#include "Shared/folders/appfolders.h"
#include "Shared/htmlview/pagehelpers.h"
#include "Shared/stresstest/stresstests.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/menus/menuimage_ui.h"
#include "Shared/options/options.h"
#include "Shared/textcommands/textcommands_ui.h"
#include "editor/control/controller.h"
#include "editor/search/multidocmanager.h"
#include "editor/search/multidoclinks.h"
#include "editor/search/multidocsearch.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/frameevents.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/hookedwindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/shell/wordwindowhook_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "platform/configstore.h"
#include "platform/spreadsheet.h"
#include <wx/config.h>
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/coreevents.h"

namespace
{
constexpr int kHandleSize = 12;
constexpr int kHandleInset = 4;
// Each size event restarts the one-shot timer, so a resize with steps at 0, 100 and 200 ms is
// stored once, at about 500 ms.
constexpr int kResizeSettleMs = 300;

wxString Key(const wchar_t* name)
{
    return wxString(ZD_WORD_WINDOW_GROUP) + "/" + name;
}

bool LinkCallback(void* owner, const wchar_t* url)
{
    auto* window = static_cast<CDlgWord*>(static_cast<wxWindow*>(owner));
    return window && url && window->OnLinkClicked(url);
}

CFrameWindow* Frame()
{
    return zGetFrame();
}

CSectionWindow* SectionWindow(int n)
{
    // A negative number is refused before the cast, since -1 as unsigned would become 4294967295.
    // The dynamic_cast gives null for a window of another class, so callers need a single null
    // check.
    return n < 0 ? nullptr : dynamic_cast<CSectionWindow*>(zGetWindowOfKind(static_cast<unsigned>(n), 0));
}

/// The entry with that node ID in the window's own section; null for any other node.
zcNode* EntryOfSection(const CSectionWindow* window, long long nodeId)
{
    zcDocument* doc = window ? window->GetDocument() : nullptr;
    zcNode* section = window ? window->GetSectionNode() : nullptr;
    // The range is checked before the cast to moID, so a number such as 4294967296 is refused and
    // cannot be narrowed to the ID of some other node.
    if (!doc || !section || nodeId < 0 || nodeId > 0xffffffffLL)
        return nullptr;
    zcNode* node = doc->FindNodeByID(static_cast<moID>(nodeId));
    // Only a direct child of the section passes; an entry with another parent is refused even
    // though the document knows its ID.
    return node && node->IsKindOfClass(NODE_ENTRY) && node->GetParent() == section ? node : nullptr;
}
// Reads the option at every call. The spreadsheet control asks for it at each reading and so
// follows a changed option, while m_Word is given the value once, when the window is made.
std::wstring OfficeConnection()
{
    return zGetOptions()->GetString(ZD_OFFICE_CONNECTION_GROUP, ZD_OFFICE_CONNECTION_KEY, ZD_OFFICE_CONNECTION_DEFAULT);
}

/// The file URL of a picture of the data folder's "Images/Menu"; "" when it is not there.
std::wstring MenuImageURL(const wchar_t* name)
{
    // DirName takes the whole path as directories. Parsed as a file path, a data path without a
    // closing separator would have its last part taken for the file name.
    wxFileName path = wxFileName::DirName(wxString(g_sDataPath));
    path.SetFullName(wxString(name));
    path.AppendDir("Images");
    path.AppendDir("Menu");
    return path.FileExists() ? zPathToFileURL(path.GetFullPath().ToStdWstring()) : std::wstring();
}

/// The running office: the word processor through the window's CMSWord, the spreadsheet through
/// a zcControlExcel made for each reading.
class CWordOfficeSource : public zcWordSource
{
public:
    explicit CWordOfficeSource(CMSWord& word) : m_Word(word) {}
    bool WordReady() override { return m_Word.IsInitialised(); }
    bool ReadWord(zsWordReading& reading) override
    {
        std::vector<wxString> words;
        if (!m_Word.GetWordText(words, reading.sSentence, reading.nStart, reading.nEnd, reading.nRelPos))
            return false;
        // A reading without words still succeeds, with an empty word; false is kept for a read
        // that failed.
        reading.sWord = words.empty() ? std::wstring() : words.front().ToStdWstring();
        return true;
    }
    bool ReadCell(std::wstring& text) override
    {
        zcControlExcel excel(OfficeConnection());
        bool read = false;
        if (excel.Init())
            read = excel.GetActiveCellValue(text);
        // Done is called even when Init failed. In that case `read` is still false and the
        // caller's text is untouched.
        excel.Done();
        return read;
    }

private:
    // Refers to the window's own m_Word. CDlgWord declares m_Word before m_pOfficeSource, so the
    // control is built first and destroyed after this source; keep that order of members.
    CMSWord& m_Word;
};
} // namespace

// The HTML view and the handle are made before the size handler is bound and the window is placed,
// because both steps use them. m_bPlacing stays true to the last line, so sizes set while the
// window is being built do not start the timer that writes the settings.
CDlgWord::CDlgWord(wxWindow* frame)
    : wxFrame(nullptr, wxID_ANY, wxT("Word integration"), wxDefaultPosition, wxDefaultSize,
              wxSTAY_ON_TOP | wxRESIZE_BORDER | wxFRAME_NO_TASKBAR, "WordIntegration"),
      m_pFrame(frame),
      m_Word(OfficeConnection()),
      m_ResizeTimer(this),
      m_PollTimer(this),
      m_pOfficeSource(std::make_unique<CWordOfficeSource>(m_Word))
{
    moLog("CDlgWord::CDlgWord");
    m_pHTML = CreateHTMLWindow(this, this, &LinkCallback, this);
    m_pHTML->SetPage8("");

    m_pMoveHandle = new wxFrame(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(kHandleSize, kHandleSize),
                                wxBORDER_NONE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR, "WordIntegrationHandle");
    m_pMoveBitmap = new wxStaticBitmap(m_pMoveHandle, wxID_ANY, zLoadNamedImage(L"Move.png", kHandleSize));
    // The picture is as large as the handle and lies over it, and mouse events do not travel up to
    // a parent window, so both get the same handlers.
    for (wxWindow* w : {static_cast<wxWindow*>(m_pMoveHandle), static_cast<wxWindow*>(m_pMoveBitmap)}) {
        w->Bind(wxEVT_LEFT_DOWN, &CDlgWord::OnLeftDown, this);
        w->Bind(wxEVT_LEFT_UP, &CDlgWord::OnLeftUp, this);
        w->Bind(wxEVT_MOTION, &CDlgWord::OnMotion, this);
        w->Bind(wxEVT_MOUSE_CAPTURE_LOST, &CDlgWord::OnCaptureLost, this);
    }
    Bind(wxEVT_SIZE, &CDlgWord::OnSize, this);
    Bind(wxEVT_CLOSE_WINDOW, &CDlgWord::OnClose, this);
    Bind(wxEVT_TIMER, &CDlgWord::OnResizeSettled, this, m_ResizeTimer.GetId());
    Bind(wxEVT_TIMER, &CDlgWord::OnPollTimer, this, m_PollTimer.GetId());

    PlaceFromSettings();
    // The result is not checked: the window opens without a word processor too, and
    // InsertIntoWordProcessor tries Init again later.
    m_Word.Init();

    Evt_EntryChanged.AddHandler(this, &CDlgWord::OnEvent);
    Evt_ChangeIndexBy.AddHandler(this, &CDlgWord::OnEvent);
    Evt_IndexBy.AddHandler(this, &CDlgWord::OnEvent);
    Evt_DocumentLoaded.AddHandler(this, &CDlgWord::OnEvent);

    moLog("Start Word plugin");
    // Set before the timer starts, so the first tick already finds it.
    m_Poll.m_bRefresh = true;
    m_PollTimer.Start(200);
    Show();
    m_pMoveHandle->Show();
    m_bPlacing = false;
}

// The timers stop first, so no tick or delayed settings write can start on a window that is being
// torn down. A mouse capture still held is given back, since wxWidgets does not allow a window to
// be destroyed while it has one.
CDlgWord::~CDlgWord()
{
    moLog("CDlgWord::~CDlgWord");
    moLog("Stop Word plugin");
    m_PollTimer.Stop();
    m_ResizeTimer.Stop();
    if (HasCapture())
        ReleaseMouse();
    ReleaseHandleCapture();
    Evt_DocumentLoaded.RemoveHandler(this);
    Evt_IndexBy.RemoveHandler(this);
    Evt_ChangeIndexBy.RemoveHandler(this);
    Evt_EntryChanged.RemoveHandler(this);
    m_Word.SetInitialised(false);
    DeleteHTMLWindow(&m_pHTML);
}

void CDlgWord::PlaceFromSettings()
{
    zsWordGeometry stored;
    if (g_pConfig) {
        // -1 stands for a value that was not stored; zPlaceWordWindow gets it as it is, together
        // with the work area.
        stored.nX = static_cast<int>(g_pConfig->ReadLong(Key(L"XPos"), -1));
        stored.nY = static_cast<int>(g_pConfig->ReadLong(Key(L"YPos"), -1));
        stored.nWidth = static_cast<int>(g_pConfig->ReadLong(Key(L"XSize"), -1));
        stored.nHeight = static_cast<int>(g_pConfig->ReadLong(Key(L"YSize"), -1));
    }
    moLog("OverlayPosAndSize:%d,%d,%d,%d", stored.nX, stored.nY, stored.nWidth, stored.nHeight);
    int display = wxDisplay::GetFromWindow(m_pFrame ? m_pFrame : this);
    if (display == wxNOT_FOUND)
        display = 0;
    const wxRect work = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
    // GetRight and GetBottom name the last pixel inside the area, so 1 is added to get its outer
    // edge: a work area that starts at 0 and is 1920 wide has GetRight() 1919 and is passed on as
    // 1920.
    const zsWordGeometry placed =
        zPlaceWordWindow(stored, {work.GetLeft(), work.GetTop(), work.GetRight() + 1, work.GetBottom() + 1});
    SetSize(placed.nX, placed.nY, placed.nWidth, placed.nHeight);
    // The handle is a top-level window with screen coordinates of its own. Code that moves the
    // main window has to move it as well, as OnMotion and OnSize do, or it stays behind.
    m_pMoveHandle->SetSize(placed.nX + kHandleInset, placed.nY + kHandleInset, kHandleSize, kHandleSize);
}

// Writes and flushes the settings at every call, so it is called when a drag or resize has ended
// and not for its steps. Without a configuration nothing is written and the counter stays as it
// is.
void CDlgWord::StoreGeometry()
{
    if (!g_pConfig)
        return;
    const wxRect r = GetRect();
    g_pConfig->Write(Key(L"XPos"), r.x);
    g_pConfig->Write(Key(L"YPos"), r.y);
    g_pConfig->Write(Key(L"XSize"), r.width);
    g_pConfig->Write(Key(L"YSize"), r.height);
    g_pConfig->Flush();
    ++m_nGeometryWrites;
}

void CDlgWord::OnLeftDown(wxMouseEvent& event)
{
    if (m_State.m_nMenuDepth > 0)
        return;
    auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!source)
        return;
    // Where on the window the pointer took it: kept while dragging.
    m_DragStart = wxGetMousePosition() - GetPosition();
    m_bDragging = true;
    // The capture keeps motion and release events coming once the pointer has left the 12-pixel
    // handle, which a quick drag does at once.
    if (!source->HasCapture())
        source->CaptureMouse();
}

void CDlgWord::OnMotion(wxMouseEvent& event)
{
    if (!m_bDragging || m_State.m_nMenuDepth > 0 || !event.LeftIsDown())
        return;
    // With the window at (100,200) and the button pressed at (110,208), m_DragStart is (10,8). A
    // pointer at (300,250) then moves the window to (290,242) and the handle to (294,246).
    const wxPoint to = wxGetMousePosition() - m_DragStart;
    Move(to);
    m_pMoveHandle->Move(to + wxPoint(kHandleInset, kHandleInset));
}

void CDlgWord::ReleaseHandleCapture()
{
    // The release can reach the handle while its picture holds the capture (or the other way
    // round), so whichever of the two holds it lets it go.
    wxWindow* held = wxWindow::GetCapture();
    if (held && (held == m_pMoveHandle || held == m_pMoveBitmap))
        held->ReleaseMouse();
}

void CDlgWord::OnLeftUp(wxMouseEvent&)
{
    // Comes before the drag check, because a held capture has to go even when no drag is under
    // way.
    ReleaseHandleCapture();
    if (!m_bDragging)
        return;
    m_bDragging = false;
    StoreGeometry();  // once per drag, when it ends
}

// wxWidgets expects a window that captures the mouse to handle this event. The drag ends where it
// got to and that place is stored; with m_bDragging cleared, a later button release does not store
// it again.
void CDlgWord::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    if (m_bDragging) {
        m_bDragging = false;
        StoreGeometry();
    }
}

void CDlgWord::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (m_pHTML && m_pHTML->GetWindow())
        m_pHTML->GetWindow()->SetSize(GetClientSize());
    // A resize at the left or top border also moves the window's corner, so the handle is put back
    // at its inset.
    if (m_pMoveHandle)
        m_pMoveHandle->Move(GetPosition() + wxPoint(kHandleInset, kHandleInset));
    // Stored when the resize has settled, not for every step of it.
    if (!m_bPlacing && IsShown())
        m_ResizeTimer.StartOnce(kResizeSettleMs);
}

void CDlgWord::OnResizeSettled(wxTimerEvent&)
{
    StoreGeometry();
}

void CDlgWord::OnPollTimer(wxTimerEvent&)
{
    Tick();
}

void CDlgWord::Tick()
{
    // A search may pump events (a load on demand): the next tick waits for this one.
    if (m_bInTick)
        return;
    m_bInTick = true;
    // Filled anew for each tick, since the document, the index and the load state can change
    // between two ticks.
    zsWordPollEnv env;
    env.pDoc = g_pDoc;
    env.pManager = &zGetMultiDocumentManager();
    env.pIndexBy = zGetIndexBy();
    env.bLoadRunning = g_bInRequestLoad;
    env.bStress = zStressTestsRunning();
    env.bDeveloper = zIsRunningFromSourceTree();
    env.sAppName = g_sAppName;
    env.sWordImageURL = MenuImageURL(L"MicrosoftWord.png");
    env.sCellImageURL = MenuImageURL(L"Excel.png");
    env.fnRandom = [] { return std::rand(); };
    env.fnLoadEntry = [](zcEntry* entry) { return zRequestLoadSafe(entry); };
    std::string page;
    // A source given to SetWordSource takes the place of the office. MultiDocLink later looks up
    // the text of a link in the same m_Results that is passed here.
    const zeWordTick outcome = m_Poll.Tick(m_State, m_Results, m_pSource ? *m_pSource : *m_pOfficeSource, env, page);
    if (outcome == zeWordTick::PAGE && m_pHTML) {
        zcStopWatch watch;
        m_sPage = std::move(page);
        m_pHTML->SetPage8(m_sPage);
        ++m_nPagesShown;
        g_SearchTimings.Set(L"Word.HTMLSetPage", static_cast<int>(watch.GetTime()));
    }
    // A path past the guard has to reach this line; a flag left set would turn every later tick
    // into a no-op.
    m_bInTick = false;
}

void CDlgWord::OnClose(wxCloseEvent& event)
{
    // The window has no close box; Alt+F4 still asks. Only the Tools toggle closes it.
    if (event.CanVeto())
        event.Veto();
    else
        event.Skip();
}

// The owner is the `this` given to AddHandler. The countdown is assigned and not added to, so each
// further entry change puts it back to 1000, while a loaded document or an index change sets it to
// 1.
void CDlgWord::OnEvent(zcEvent* event, void* owner, void*, void*)
{
    auto* window = static_cast<CDlgWord*>(owner);
    window->m_State.m_nRefreshCountdown = event == &Evt_EntryChanged ? 1000 : 1;
}

bool CDlgWord::OnLinkClicked(const std::wstring& link)
{
    moLog(L"DlgWord_OnHtmlLinkClick: %ls", link.c_str());
    return m_State.OnLink(link, *this);
}

bool CDlgWord::GenericCommandTest(const std::string& sub, const std::vector<std::wstring>& args)
{
    moLog("CDlgWord::GenericCommandTest(%s)", sub.c_str());
    return m_State.GenericCommand(sub, args, *this);
}

bool CDlgWord::HasDocument() const
{
    return g_pDoc != nullptr;
}

void CDlgWord::RaiseFrame()
{
    if (CFrameWindow* frame = Frame()) {
        frame->Show();
        frame->Raise();
        frame->EnsureNotInExpandedView();
    }
}

bool CDlgWord::EditEntry(long long nodeId)
{
    CFrameWindow* frame = Frame();
    CSectionWindow* window = frame ? frame->GetSelectedSectionWindow() : nullptr;
    // The ID is looked up in the section window selected now, and an ID outside that section
    // selects nothing. The cast below relies on EntryOfSection having checked for NODE_ENTRY.
    zcNode* entry = EntryOfSection(window, nodeId);
    if (!entry)
        return false;
    window->SetSelectedEntry(static_cast<zcEntry*>(entry), true);
    return true;
}

bool CDlgWord::NewEntry(const std::wstring& text)
{
    CFrameWindow* frame = Frame();
    return frame && frame->NewEntryInSelectedSection(text);
}

void CDlgWord::PostClose()
{
    // Goes through the menu command and does not destroy the window here: the request comes from a
    // link that m_State is still handling, and m_State is a member of this window.
    zPostMenuCommand(ID_TOOLS_WORD_INTEGRATION);
}

void CDlgWord::ShowTextCommandMenu(const std::wstring& text)
{
    DoGeneralTextCommandMenuHelper(this, text, L"");
}

void CDlgWord::F3Search(const std::wstring& text)
{
    if (CController* controller = zGetController())
        controller->DoF3Search(text);
}

void CDlgWord::F6Search(const std::wstring& text)
{
    if (CController* controller = zGetController())
        controller->DoF6Search(text);
}

void CDlgWord::OpenMultiDocumentManager()
{
    if (CController* controller = zGetController())
        controller->OpenMultiDocumentManager(1);
}

bool CDlgWord::MultiDocLink(const std::wstring& link)
{
    const zsMultiDocLink parsed = zParseMultiDocLink(link);
    if (parsed.eKind != zsMultiDocLink::TEXT_MENU)
        return parsed.eKind != zsMultiDocLink::NONE;
    const std::wstring text = zMultiDocLinkText(parsed, m_Results.aMatches);
    if (!text.empty()) {
        // While the menu is open the depth is above zero, which makes OnLeftDown and OnMotion
        // ignore the handle. It is counted and not just set, so nested menus keep it above zero
        // until the outermost one closes.
        ++m_State.m_nMenuDepth;
        DoGeneralTextCommandMenuHelper(this, text, L"");
        --m_State.m_nMenuDepth;
    }
    // The link counts as handled even when its text was empty and no menu appeared.
    return true;
}

bool CDlgWord::SectionHasEntry(int section, long long nodeId) const
{
    return EntryOfSection(SectionWindow(section), nodeId) != nullptr;
}

bool CDlgWord::SectionLink(int section, const std::wstring& link)
{
    CSectionWindow* window = SectionWindow(section);
    return window && window->OnLinkClicked(link);
}

bool CDlgWord::InsertIntoWordProcessor(const std::wstring& text, std::wstring& reason)
{
    if (!m_Word.IsInitialised())
        m_Word.Init();  // a word processor started after the window
    // Starts as failed, so there is an outcome to explain even if InsertText returns false without
    // setting one.
    zeOfficeOutcome outcome = zOFFICE_FAILED;
    if (m_Word.InsertText(text, &outcome))
        return true;
    reason = zOfficeOutcomeReason(outcome, false);
    return false;
}

void CDlgWord::Tell(const std::wstring& message)
{
    moLogVisibleWarningStr(message);
}

#ifndef ZD_READER
namespace
{
// The constant exists for the side effect of its initialiser, which sets the hooks during static
// initialisation, so no other code has to call this file to make the window available.
const bool s_bWordWindowHooked = [] {
    zSetWordWindowHooks({&zNewHookedWindow<CDlgWord>, &zRunHookedCommand<&CDlgWord::GenericCommandTest>});
    return true;
}();
} // namespace
#endif

/// Named by the editor's link so that this file, and with it the registration, is taken in.
extern "C" const bool zd_word_window_registered = true;
