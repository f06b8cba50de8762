/*
 * Connects wxWidgets command events to the call table inherited from zcCommandTable. The Link
 * methods fill the table first and then connect the event; the dispatchers pass the event's
 * identifier back to the table and skip the event when the table reports that nothing ran.
 * PopupMenuHelper uses a temporary helper for one context menu. The two free functions at the end
 * take another path, through the global command table and a plain function bound to the frame.
 */
#include "Shared/menus/menuhelper_ui.h"

#include "Shared/menus/commandnode.h"
#include "Shared/menus/menus_ui.h"

#include <wx/menu.h>
#include <wx/window.h>

#include "quendle/base/assert.h"
#include "quendle/base/debug.h"

void zcMenuHelper::ConnectOnce(wxEvtHandler* source, const wxEventType& type, int id,
                               void (zcMenuHelper::*sink)(wxCommandEvent&))
{
    wxEvtHandler* from = source ? source : this;
    const wxEventTypeTag<wxCommandEvent> tag(type);
    // Without this, repeated links would pile up equal connections, and a skipped event would run
    // through the same dispatcher once for each of them.
    from->Unbind(tag, sink, this, id);
    from->Bind(tag, sink, this, id);
}

void zcMenuHelper::LinkIDToInterfaceCall(zcInterface* target, wxEvtHandler* source, int id,
                                         const std::string& method,
                                         const std::vector<std::wstring>& args)
{
    SetInterfaceCall(id, target, method, args);
    ConnectOnce(source, wxEVT_MENU, id, &zcMenuHelper::zOnDispatchCommand);
}

void zcMenuHelper::LinkIDToVariantCall(zcInterface* target, wxEvtHandler* source, int id,
                                       const std::string& method,
                                       const std::vector<zcVariant>& args)
{
    SetVariantCall(id, target, method, args);
    ConnectOnce(source, wxEVT_MENU, id, &zcMenuHelper::zOnDispatchCommand);
}

void zcMenuHelper::LinkIDToCheckBox(zcInterface* target, wxEvtHandler* source, int id,
                                    const std::string& method, const std::vector<zcVariant>& args)
{
    SetVariantCall(id, target, method, args);
    ConnectOnce(source, wxEVT_CHECKBOX, id, &zcMenuHelper::zOnDispatchCheckBox);
}

void zcMenuHelper::LinkIDToCallback(wxEvtHandler* source, int id, std::function<void()> callback)
{
    SetCallback(id, std::move(callback));
    ConnectOnce(source, wxEVT_MENU, id, &zcMenuHelper::zOnDispatchMenuCallback);
}

zcCommandTable::zeNodeBinding zcMenuHelper::BindCommandNode(int id, const zsCommandNode& node)
{
    // The table decides what the node stands for, and the connection follows its answer, so the
    // dispatcher always matches the table that was filled. For any other result no event is
    // connected.
    const zeNodeBinding binding = SetCommandNode(id, node);
    if (binding == NODE_CALLBACK)
        ConnectOnce(nullptr, wxEVT_MENU, id, &zcMenuHelper::zOnDispatchMenuCallback);
    else if (binding == NODE_COMMAND)
        ConnectOnce(nullptr, wxEVT_MENU, id, &zcMenuHelper::zOnDispatchCommand);
    return binding;
}

void zcMenuHelper::zOnDispatchCommand(wxCommandEvent& event)
{
    if (!DispatchCommand(event.GetId()))
        event.Skip();
}

void zcMenuHelper::zOnDispatchCheckBox(wxCommandEvent& event)
{
    if (!DispatchCheckBox(event.GetId(), event.IsChecked()))
        event.Skip();
}

void zcMenuHelper::zOnDispatchMenuCallback(wxCommandEvent& event)
{
    if (!DispatchCallback(event.GetId()))
        event.Skip();
}

void zcMenuHelper::PopupMenuHelper(wxWindow* window, const std::vector<zsCommandNode>& nodes,
                                   const wxString& title)
{
    if (!window)
        return;
    // The helper lives on the stack, which works because PopupMenu returns only after the menu has
    // closed.
    zcMenuHelper helper;
    window->PushEventHandler(&helper);
    {
        // The inner block destroys the menu while the helper is still alive and on the window's
        // handler chain.
        wxMenu menu(title);
        zCreateCommandMenuItems2(&menu, nodes, &helper);
        window->PopupMenu(&menu);
    }
    // This must run before the helper goes out of scope, or the window would keep a pointer to a
    // destroyed handler. It takes out this very handler, wherever it stands in the chain.
    window->RemoveEventHandler(&helper);
}

void zFrameBindHelperTestTemp2(wxEvtHandler* frame, zcInterface* target, int id, const std::string& method,
                               const std::vector<std::wstring>& args)
{
    // The soft assertion yields true when the condition fails, so a null target leaves before
    // anything is stored.
    if (ZSOFTASSERT(target != nullptr, "pInterface!=NULL"))
        return;
    zAddHandler3(target, id, method, args);
    if (!frame)
        return;
    // Passing the identifier as both first and last limits the connection to a range of one.
    frame->Unbind(wxEVT_MENU, &zGenericCommandExperiment1, id, id);
    frame->Bind(wxEVT_MENU, &zGenericCommandExperiment1, id, id);
}

void zGenericCommandExperiment1(wxCommandEvent& event)
{
    zcDebugInfo scope("zGenericCommandExperiment1");
    zGenericCommand1(event.GetId());
}
