#pragma once
// The command dispatcher of menus, toolbars and check boxes: an event handler that turns the
// command event of a control identifier into the call its table holds (a named-interface call or a
// plain callback). Pushed onto a window it must be removed before it is destroyed; connections it
// made on other windows' events go with it.
#include <functional>
#include <string>
#include <vector>

#include <wx/event.h>

#include "Shared/menus/commandtable.h"

class wxWindow;
struct zsCommandNode;

class zcMenuHelper : public wxEvtHandler, public zcCommandTable
{
public:
    zcMenuHelper() = default;

    // ---- Filling the tables ----------------------------------------------------------------------
    // Each filler stores (or replaces) the entry of the identifier and connects the identifier's
    // events on `source` to this handler's dispatcher; a null source means this handler itself (it
    // then sees the events of the window it is pushed onto). Linking an identifier again keeps one
    // connection.

    /// Menu and tool events call `method` of `target` with string arguments.
    void LinkIDToInterfaceCall(zcInterface* target, wxEvtHandler* source, int id,
                               const std::string& method, const std::vector<std::wstring>& args);
    /// Menu and tool events call `method` of `target` in variant form.
    void LinkIDToVariantCall(zcInterface* target, wxEvtHandler* source, int id,
                             const std::string& method, const std::vector<zcVariant>& args);
    /// Check-box events call `method` of `target` with the box's state and then `args`.
    void LinkIDToCheckBox(zcInterface* target, wxEvtHandler* source, int id,
                          const std::string& method, const std::vector<zcVariant>& args);
    /// Menu and tool events call `callback`.
    void LinkIDToCallback(wxEvtHandler* source, int id, std::function<void()> callback);
    /// Binds the menu events of item `id` made from a command node (see SetCommandNode).
    zeNodeBinding BindCommandNode(int id, const zsCommandNode& node);

    // ---- Dispatchers ------------------------------------------------------------------------------
    // Each consumes the event when it ran something and skips it otherwise, so that the next
    // handlers of the chain see it.
    void zOnDispatchCommand(wxCommandEvent& event);
    void zOnDispatchCheckBox(wxCommandEvent& event);
    void zOnDispatchMenuCallback(wxCommandEvent& event);

    /// Shows a context menu built from command nodes at the mouse position over `window` and
    /// dispatches the chosen item while the menu is open. Nothing happens without a window.
    static void PopupMenuHelper(wxWindow* window, const std::vector<zsCommandNode>& nodes,
                                const wxString& title);

private:
    void ConnectOnce(wxEvtHandler* source, const wxEventType& type, int id,
                     void (zcMenuHelper::*sink)(wxCommandEvent&));
};

/// Binds menu item `id` of the main frame `frame` to a named-interface call of the global
/// command-ID table: stores the call in g_CommandIDTable and binds the frame's menu event of that
/// identifier to zGenericCommandExperiment1. A null interface is reported (soft assertion) and
/// nothing is stored or bound; a null frame stores the call without binding.
void zFrameBindHelperTestTemp2(wxEvtHandler* frame, zcInterface* target, int id, const std::string& method,
                               const std::vector<std::wstring>& args);
/// The frame-bound handler: runs zGenericCommand1 for the event's identifier; the event is consumed.
void zGenericCommandExperiment1(wxCommandEvent& event);
