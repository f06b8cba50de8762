#pragma once
// The command dispatcher of menus, toolbars and check boxes: an event handler that turns the
// command event of a control identifier into a call of a named command interface or of a plain
// callback. Pushed onto a window (or bound to a window's events), it lives as long as the bindings.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/event.h>

#include "quendle/runtime/variant.h"

class zcInterface;
class wxWindow;
struct zsCommandNode;

/// The call made for one control identifier.
struct zsInterfaceCall
{
    zcInterface* m_pTarget = nullptr;  ///< not owned; null makes the entry do nothing
    bool m_bVariantArgs = false;       ///< call the variant form with m_aVariantArgs
    std::string m_sMethod;
    std::vector<std::wstring> m_aStringArgs;
    std::vector<zcVariant> m_aVariantArgs;
};

class zcMenuHelper : public wxEvtHandler
{
public:
    zcMenuHelper() = default;
    ~zcMenuHelper() override = default;

    /// Identifier -> call of a named interface.
    std::map<int, zsInterfaceCall> m_mCommands;
    /// Identifier -> plain callback.
    std::map<int, std::function<void()>> m_mCallbacks;

    // ---- Filling the tables ----------------------------------------------------------------------
    // Each filler stores (or replaces) the entry of the identifier and connects the identifier's
    // events on `source` to this handler's dispatcher; a null source means this handler itself
    // (the handler then sees the events of the window it is pushed onto). An identifier is
    // connected once per source and dispatcher however often its entry is replaced.

    /// Menu and tool events call `method` of `target` with string arguments (variant arguments
    /// already stored for the identifier are kept but not used).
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

    /// Binds the item `id` made from a command node: its callback when it has one, else the call
    /// of its method (variant form with variant arguments or the variant-call flag). A node with an
    /// interface but no method gets no binding and raises the visible warning
    /// "menu addhandler warning, empty method"; false then.
    bool BindCommandNode(int id, const zsCommandNode& node);

    // ---- Dispatchers (connected by the fillers) ---------------------------------------------------
    /// Calls the entry of the event's identifier and consumes the event; without an entry or target
    /// the event is skipped so that other handlers see it.
    void zOnDispatchCommand(wxCommandEvent& event);
    /// As zOnDispatchCommand, but always the variant form with the check state as a bool first.
    void zOnDispatchCheckBox(wxCommandEvent& event);
    /// Calls the callback of the event's identifier, or skips the event.
    void zOnDispatchMenuCallback(wxCommandEvent& event);

    /// Shows a context menu built from command nodes at the mouse position over `window` and
    /// dispatches the chosen item while the menu is open. Nothing happens without a window.
    /// Defined in the window library (zd_menus_ui).
    static void PopupMenuHelper(wxWindow* window, const std::vector<zsCommandNode>& nodes,
                                const wxString& title);

private:
    void ConnectOnce(wxEvtHandler* source, const wxEventType& type, int id,
                     void (zcMenuHelper::*sink)(wxCommandEvent&));
};
