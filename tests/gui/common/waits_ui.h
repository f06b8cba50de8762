#pragma once
// The waits of a window check, one per kind of thing a check waits for. Each is bounded by rounds
// of the event loop (see SettleUntil), never by a clock; when its bound runs out the check fails
// as "waited for <what>; saw: <what the display showed>" and a screenshot of the whole display is
// saved in the folder ZD_GUI_FAILURE_SHOTS names (CTest sets it beside the check's output).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/string.h>

class CHtmlProvider;
class wxFrame;
class wxListCtrl;
class wxMenu;
class wxTreeCtrl;
class wxTreeItemId;
class wxWindow;

namespace zdgui
{
/// What a person would see now, for a failure's report: the top window's kind and title, the
/// focused control, whether a menu is open and the program's last log lines.
std::string WhatISee();

/// Fails the check "waited for <what>; saw: <WhatISee>" and saves a screenshot of the display.
void FailWaiting(const std::string& what);

/// Lets events run until `done` holds, for at most `rounds` rounds (about 5 s by default, longer
/// on a loaded machine); on running out, FailWaiting(what). Returns whether it held.
bool WaitUntil(const std::function<bool()>& done, const std::string& what, int rounds = 500);

/// WaitUntil for long work that shows how far it has come (a count on a thread of its own): the
/// bound counts the rounds since `progress` last gave another value, so work that goes on is
/// waited for however slow the machine is, and work that stalls fails as WaitUntil does.
bool WaitUntilProgressing(const std::function<bool()>& done, const std::function<uint64_t()>& progress,
                          const std::string& what, int rounds = 500);

/// A real click on row `row` of the report list (scrolled into view), returning once the list has
/// it selected, so its selection handlers have run; a click the display took only to focus the
/// window is given again. False (and the check failed) when the row never became selected.
bool ClickRow(wxListCtrl* list, long row, int rounds = 500);

/// The same for a tree: a click on the row's text, returning once the tree has it selected.
bool ClickTreeRow(wxTreeCtrl* tree, const wxTreeItemId& row, int rounds = 500);

/// The dialog shown modally last and not yet closed (the one a person answers), as the toolkit's
/// modal hook saw them open: unlike the list of top-level windows this includes the desktop's
/// file and folder choosers. Null when none is open.
wxDialog* TopModalDialog();

/// How many dialogs have been shown modally since the program started.
size_t ModalDialogsShown();

/// A dialog shown modally and not yet closed, with the number of its showing (the count of
/// ModalDialogsShown it made): a dialog shown again, or a new one at the address of one that
/// closed, has a number of its own.
struct ModalShowing
{
    wxDialog* pDialog;
    size_t nShowing;
};

/// The dialogs shown modally and not yet closed, outermost first (the desktop's choosers too).
const std::vector<ModalShowing>& OpenModalDialogs();

/// Waits until a dialog of type T is the top modal dialog and on screen; null (and the check
/// failed) when none came. For a wait outside the dialog's own loop (a step of a CStepDriver runs
/// inside it and looks with TopModalDialog instead).
template <typename T>
T* WaitModal(const std::string& what, int rounds = 1000)
{
    T* found = nullptr;
    WaitUntil(
        [&] {
            found = dynamic_cast<T*>(TopModalDialog());
            return found && found->IsShownOnScreen();
        },
        "the dialog " + what + " on top and shown", rounds);
    return found && found->IsShownOnScreen() ? found : nullptr;
}

/// The desktop's file or folder chooser when it is the top modal dialog and on screen, else null.
wxDialog* ShownFileChooser();

/// Waits until the desktop's file or folder chooser is the top modal dialog and on screen (its
/// `title` is named in the report); null (and the check failed) when none came.
wxDialog* WaitFileChooser(const std::string& title, int rounds = 1000);

/// Whether a menu (a menu bar's or a popup) is open now.
bool MenuOpen();

/// Waits until no menu is open (a click sent while one closes can go to the menu instead).
bool WaitMenusClosed(int rounds = 500);

/// Waits for the menus to close, opens a popup menu with `open` (a right click) and runs `act`
/// on it while it is on screen (see WithMenu); false (and the check failed, naming `what`) when
/// none opened. Needs a CMenuWatch.
bool WithContextMenu(const std::function<void()>& open, std::function<void(wxMenu*)> act, const std::string& what);

/// Waits until the frame's menu bar has the item `id` enabled (its state as the menu would show it
/// now); false (and the check failed) when it did not.
bool WaitMenuItemEnabled(wxFrame* frame, int id, const std::string& what, int rounds = 500);

/// Waits until field `field` of the frame's status bar contains `text`.
bool WaitStatusText(wxFrame* frame, const wxString& text, int field = 0, int rounds = 500);

/// Waits until the view's web page has loaded (the engine is not busy and the document is
/// complete); the long bound the web engine may need by default.
bool WaitPageLoaded(CHtmlProvider* view, const std::string& what, int rounds = 4000);
} // namespace zdgui
