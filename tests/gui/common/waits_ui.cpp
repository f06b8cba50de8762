/*
 * Keeps one record of open modal dialogs and menus, fed by wxWidgets' modal hook and event filter,
 * and builds the waits on it. A wait polls that record or a window's state through SettleUntil
 * while events run; when its rounds run out it goes to FailWaiting, which describes the display,
 * may save a screenshot and fails the check. Dialogs are recorded from the watcher's construction,
 * menus only once the application exists, which is why several functions call FilterMenus first.
 * The record has no lock and belongs to the GUI thread.
 */
#include "tests/gui/common/waits_ui.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/eventfilter.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/statusbr.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/webview.h>

#include "quendle/base/log.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/webpage_ui.h"

namespace zdgui
{
namespace
{
/// The dialogs shown modally and not yet closed, innermost last, and the menus open: kept from
/// the program's start, so that no wait misses one opened before it began.
class CWatcher : public wxModalDialogHook, public wxEventFilter
{
public:
    std::vector<ModalShowing> m_aOpen;
    // Only ever counts up, so a showing's number is not used again after its dialog closes.
    size_t m_nShown = 0;
    // The pointers are only compared, not followed, so a menu's lifetime does not matter here.
    std::vector<wxMenu*> m_aMenus;

    CWatcher() { Register(); }
    ~CWatcher() override
    {
        Unregister();
        if (m_bFiltering)
            wxEvtHandler::RemoveFilter(this);
    }
    /// The menu events pass through the application's filters, which exist once it does.
    void FilterMenus()
    {
        // Runs many times but must add the filter once: wxWidgets chains filters through the
        // filter object itself, and a second add would spoil that chain.
        if (!m_bFiltering && wxTheApp) {
            wxEvtHandler::AddFilter(this);
            m_bFiltering = true;
        }
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        FilterMenus();
        // The desktop's chooser passes the hook twice (its own ShowModal, then the dialog's).
        if (!m_aOpen.empty() && m_aOpen.back().pDialog == dialog)
            return wxID_NONE;
        m_aOpen.push_back({dialog, ++m_nShown});
        // wxID_NONE lets the dialog go on to show; any other value would become ShowModal's result
        // without showing it.
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        // Searched from the innermost, as dialogs normally close in that order. A second Exit for
        // a dialog entered twice finds nothing and changes nothing.
        auto it = std::find_if(m_aOpen.rbegin(), m_aOpen.rend(),
                               [dialog](const ModalShowing& open) { return open.pDialog == dialog; });
        // A reverse iterator's base is one element further on: with A, B, C open and B found,
        // it.base() points to C and next(it).base() to B, the one to erase.
        if (it != m_aOpen.rend())
            m_aOpen.erase(std::next(it).base());
    }
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_MENU_OPEN || type == wxEVT_MENU_CLOSE) {
            wxMenu* menu = static_cast<wxMenuEvent&>(event).GetMenu();
            auto it = std::find(m_aMenus.begin(), m_aMenus.end(), menu);
            // A menu reported open twice is kept once, and the close of one that was not recorded
            // is ignored.
            if (type == wxEVT_MENU_OPEN && it == m_aMenus.end())
                m_aMenus.push_back(menu);
            else if (type == wxEVT_MENU_CLOSE && it != m_aMenus.end())
                m_aMenus.erase(it);
        }
        // Lets the event go on to its usual handlers, so watching does not change what the menus
        // do.
        return Event_Skip;
    }

private:
    bool m_bFiltering = false;
};

CWatcher g_Watcher;

std::string Utf8(const wxString& s)
{
    return std::string(s.utf8_str());
}

/// "<class> \"<title or label>\"" of a window.
std::string Describe(wxWindow* w)
{
    if (!w)
        return "none";
    std::string text = w->GetClassInfo() ? Utf8(w->GetClassInfo()->GetClassName()) : "window";
    const wxString label = w->IsTopLevel() ? static_cast<wxTopLevelWindow*>(w)->GetTitle() : w->GetLabel();
    if (!label.empty())
        text += " \"" + Utf8(label) + "\"";
    // The name is added only where it tells more than the label, as in: wxButton "OK" named
    // button.
    if (!w->GetName().empty() && w->GetName() != label)
        text += " named " + Utf8(w->GetName());
    return text;
}

/// The last shown top-level window, when no modal dialog is up.
wxWindow* TopWindow()
{
    if (wxDialog* d = TopModalDialog())
        return d;
    wxWindow* top = nullptr;
    // No early exit: the list is in order of creation, so the newest shown window wins, whichever
    // is in front.
    for (wxWindow* w : wxTopLevelWindows)
        if (w->IsShown())
            top = w;
    return top;
}

int g_nShots = 0;
}  // namespace

std::string WhatISee()
{
    g_Watcher.FilterMenus();
    std::string seen = "top window " + Describe(TopWindow()) + ", focus on " + Describe(wxWindow::FindFocus());
    seen += MenuOpen() ? ", a menu open" : ", no menu open";
    std::string log = zcLog::GetRecentLines(5);
    // Stripped first so that a log of bare newlines counts as empty.
    while (!log.empty() && log.back() == '\n')
        log.pop_back();
    if (log.empty())
        seen += ", no log lines";
    else
        seen += ", last log lines:\n    " + log;
    // Indents each further line by four spaces unless it already is, so "a\nb" becomes "a\n    b".
    // The search resumes after the newline just handled, and a newline at the very end is left
    // alone.
    for (size_t at = seen.find('\n'); at != std::string::npos && at + 1 < seen.size(); at = seen.find('\n', at + 1))
        if (seen.compare(at + 1, 4, "    ") != 0)
            seen.insert(at + 1, "    ");
    return seen;
}

void FailWaiting(const std::string& what)
{
    // Taken before the screenshot, so the text tells the state at the moment the wait gave up.
    const std::string seen = WhatISee();
    const wxString folder = wxString::FromUTF8(Env("ZD_GUI_FAILURE_SHOTS"));
    std::string shot;
    if (!folder.empty()) {
        // The number is used up even when the shot fails; the report then just names no
        // screenshot.
        const wxString name = wxString::Format("wait-%d.png", ++g_nShots);
        if (ShotOfDisplay(nullptr, folder, name))
            shot = "; screenshot " + Utf8(folder + "/" + name);
    }
    Check(false, "waited for " + what + "; saw: " + seen + shot);
}

bool WaitUntil(const std::function<bool()>& done, const std::string& what, int rounds)
{
    g_Watcher.FilterMenus();
    if (SettleUntil(done, rounds))
        return true;
    FailWaiting(what);
    return false;
}

bool WaitUntilProgressing(const std::function<bool()>& done, const std::function<uint64_t()>& progress,
                          const std::string& what, int rounds)
{
    g_Watcher.FilterMenus();
    uint64_t last = progress();
    for (;;) {
        // The inner wait ends when `done` holds or the progress value changes, up or down. With
        // 500 rounds, a change in round 400 starts a fresh 500.
        bool moved = false;
        const bool held = SettleUntil([&] {
            if (done())
                return true;
            const uint64_t now = progress();
            moved = now != last;
            last = now;
            return moved;
        }, rounds);
        // `moved` is still false here only if `done` ended the wait, since a change of value ends
        // it at once with `moved` true.
        if (held && !moved)
            return true;
        if (!held) {
            FailWaiting(what + " (its progress stayed at " + std::to_string(last) + ")");
            return false;
        }
    }
}

bool ClickRow(wxListCtrl* list, long row, int rounds)
{
    // The range is tested on every call because the list may shrink while events run.
    auto selected = [&] { return row >= 0 && row < list->GetItemCount() && list->GetItemState(row, wxLIST_STATE_SELECTED); };
    const std::string what = "row " + std::to_string(row) + " of " + Describe(list) + " selected after a click on it";
    if (row < 0 || row >= list->GetItemCount()) {
        FailWaiting(what + " (the list has " + std::to_string(list->GetItemCount()) + " rows)");
        return false;
    }
    WaitMenusClosed();
    list->EnsureVisible(row);
    // Lets the scrolling take effect before the row's rectangle is read.
    Settle(3);
    // A click may be taken only to give the window the pointer's focus: it is given again, each
    // time after a wait of its own for the selection.
    const int perClick = std::max(1, rounds / 4);
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Read anew for each click, as the list may have scrolled or been laid out again since the
        // last one.
        wxRect r;
        list->GetItemRect(row, r);
        // At most 40 pixels in from the left, since a row can be wider than the visible list: a
        // row 600 wide is clicked at 40, one 50 wide at 25.
        ClickAt(list->ClientToScreen(wxPoint(r.x + std::min(r.width / 2, 40), r.y + r.height / 2)));
        if (SettleUntil(selected, perClick))
            return true;
    }
    // Starting from -1 searches from the first row; the answer is -1 when no row is selected.
    const long actual = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    FailWaiting(what + " (the selected row is " + std::to_string(actual) + ")");
    return false;
}

bool ClickTreeRow(wxTreeCtrl* tree, const wxTreeItemId& row, int rounds)
{
    const std::string what = "the row \"" + Utf8(tree->GetItemText(row)) + "\" of " + Describe(tree) + " selected after a click on it";
    WaitMenusClosed();
    tree->EnsureVisible(row);
    Settle(3);
    // Both are asked for, because a tree allowing several selections can have the row selected
    // while the focus is on another.
    auto selected = [&] { return tree->GetFocusedItem() == row && tree->IsSelected(row); };
    // The default of 500 rounds gives each of the four clicks 125; a bound below 4 still gives one
    // round each.
    const int perClick = std::max(1, rounds / 4);
    for (int attempt = 0; attempt < 4; ++attempt) {
        wxRect text;
        tree->GetBoundingRect(row, text, true);
        // Takes a point in the tree's client coordinates, unlike ClickAt in ClickRow, which is
        // given a screen point.
        FocusByClick(tree, wxPoint(text.x + std::min(text.width / 2, 20), text.y + text.height / 2));
        if (SettleUntil(selected, perClick))
            return true;
    }
    FailWaiting(what);
    return false;
}

wxDialog* TopModalDialog()
{
    return g_Watcher.m_aOpen.empty() ? nullptr : g_Watcher.m_aOpen.back().pDialog;
}

const std::vector<ModalShowing>& OpenModalDialogs()
{
    // This is the live record, which changes as dialogs open and close: copy it before letting
    // events run.
    return g_Watcher.m_aOpen;
}

size_t ModalDialogsShown()
{
    return g_Watcher.m_nShown;
}

wxDialog* ShownFileChooser()
{
    wxDialog* top = TopModalDialog();
    // A cast of null gives null, so with no dialog open `top` is not followed below.
    const bool chooser = dynamic_cast<wxFileDialog*>(top) || dynamic_cast<wxDirDialog*>(top);
    return chooser && top->IsShownOnScreen() ? top : nullptr;
}

wxDialog* WaitFileChooser(const std::string& title, int rounds)
{
    WaitUntil([] { return ShownFileChooser() != nullptr; }, "the file chooser \"" + title + "\" on top and shown", rounds);
    // Asked again rather than remembered, so a wait that failed gives null.
    return ShownFileChooser();
}

bool MenuOpen()
{
    g_Watcher.FilterMenus();
    return !g_Watcher.m_aMenus.empty();
}

bool WaitMenusClosed(int rounds)
{
    return WaitUntil([] { return !MenuOpen(); }, "every menu closed", rounds);
}

bool WithContextMenu(const std::function<void()>& open, std::function<void(wxMenu*)> act, const std::string& what)
{
    WaitMenusClosed();
    if (WithMenu(open, std::move(act)))
        return true;
    FailWaiting("the context menu " + what + " open");
    return false;
}

bool WaitMenuItemEnabled(wxFrame* frame, int id, const std::string& what, int rounds)
{
    wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    return WaitUntil(
        [&] {
            // Without a frame or menu bar the wait still runs all its rounds before it fails.
            if (!bar)
                return false;
            // Items are normally updated in idle time or as their menu opens; forcing it makes
            // IsEnabled current.
            frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
            wxMenuItem* item = bar->FindItem(id);
            return item && item->IsEnabled();
        },
        "the menu item " + what + " enabled", rounds);
}

bool WaitStatusText(wxFrame* frame, const wxString& text, int field, int rounds)
{
    wxStatusBar* bar = frame ? frame->GetStatusBar() : nullptr;
    std::string seen;
    // Uses SettleUntil rather than WaitUntil because the report quotes the text the field holds
    // when the rounds run out.
    const bool ok = SettleUntil(
        [&] { return bar && field < bar->GetFieldsCount() && bar->GetStatusText(field).Contains(text); }, rounds);
    if (!ok) {
        seen = bar && field < bar->GetFieldsCount() ? "\"" + Utf8(bar->GetStatusText(field)) + "\"" : "no such field";
        FailWaiting("\"" + Utf8(text) + "\" in field " + std::to_string(field) + " of the status bar (it shows " + seen + ")");
    }
    return ok;
}

bool WaitPageLoaded(CHtmlProvider* view, const std::string& what, int rounds)
{
    return WaitUntil(
        [&] {
            wxWebView* web = WebView(view);
            // The script is the last test, so it is not run while the engine is busy. It waits for
            // its own answer, so one round can last far longer than usual; "<no answer>" just
            // leads to another round.
            return web && !web->IsBusy() && Script(view, "document.readyState") == "complete";
        },
        "the page " + what + " loaded", rounds);
}
} // namespace zdgui
