/*
 * Each Link method stores an entry in m_mCommands or m_mCallbacks and then connects the event
 * through ConnectOnce. When the event fires, a dispatcher looks the identifier up afresh, so a
 * replaced entry takes effect without a new connection. Menu and check box links share
 * m_mCommands, so linking one identifier both ways leaves only the later target and method.
 * Targets are not owned and must stay alive as long as an event can still reach their entry.
 */
#include "Shared/menus/menuhelper.h"

#include "Shared/menus/commandnode.h"

#include "quendle/base/log.h"
#include "quendle/runtime/interface.h"

void zcMenuHelper::ConnectOnce(wxEvtHandler* source, const wxEventType& type, int id,
                               void (zcMenuHelper::*sink)(wxCommandEvent&))
{
    // Unbinding first keeps one connection however often an identifier is linked again.
    wxEvtHandler* from = source ? source : this;
    // Bind checks the sink's parameter against the event class carried by the tag; a plain
    // wxEventType has no such class, so the tag is rebuilt here.
    const wxEventTypeTag<wxCommandEvent> tag(type);
    // On the first link nothing matches and Unbind merely returns false.
    from->Unbind(tag, sink, this, id);
    from->Bind(tag, sink, this, id);
}

void zcMenuHelper::LinkIDToInterfaceCall(zcInterface* target, wxEvtHandler* source, int id,
                                         const std::string& method,
                                         const std::vector<std::wstring>& args)
{
    zsInterfaceCall& call = m_mCommands[id];
    call.m_pTarget = target;
    call.m_bVariantArgs = false;
    call.m_sMethod = method;
    call.m_aStringArgs = args;
    ConnectOnce(source, wxEVT_MENU, id, &zcMenuHelper::zOnDispatchCommand);
}

void zcMenuHelper::LinkIDToVariantCall(zcInterface* target, wxEvtHandler* source, int id,
                                       const std::string& method,
                                       const std::vector<zcVariant>& args)
{
    zsInterfaceCall& call = m_mCommands[id];
    call.m_pTarget = target;
    call.m_bVariantArgs = true;
    call.m_sMethod = method;
    call.m_aVariantArgs = args;
    ConnectOnce(source, wxEVT_MENU, id, &zcMenuHelper::zOnDispatchCommand);
}

void zcMenuHelper::LinkIDToCheckBox(zcInterface* target, wxEvtHandler* source, int id,
                                    const std::string& method, const std::vector<zcVariant>& args)
{
    // The variant flag is left as it is, since the check box dispatcher always makes the variant
    // call and does not read it.
    zsInterfaceCall& call = m_mCommands[id];
    call.m_pTarget = target;
    call.m_sMethod = method;
    call.m_aVariantArgs = args;
    ConnectOnce(source, wxEVT_CHECKBOX, id, &zcMenuHelper::zOnDispatchCheckBox);
}

void zcMenuHelper::LinkIDToCallback(wxEvtHandler* source, int id, std::function<void()> callback)
{
    m_mCallbacks[id] = std::move(callback);
    ConnectOnce(source, wxEVT_MENU, id, &zcMenuHelper::zOnDispatchMenuCallback);
}

bool zcMenuHelper::BindCommandNode(int id, const zsCommandNode& node)
{
    if (node.m_fnCallback)
    {
        LinkIDToCallback(nullptr, id, node.m_fnCallback);
        return true;
    }
    if (!node.m_sMethod.empty())
    {
        // The flag lets a node without arguments still pick the variant form: an empty list with
        // m_bVariantCall set ends in ICallMethodNew, with it unset in ICallMethod.
        if (!node.m_aVariantArgs.empty() || node.m_bVariantCall)
            LinkIDToVariantCall(node.m_pInterface, nullptr, id, node.m_sMethod, node.m_aVariantArgs);
        else
            LinkIDToInterfaceCall(node.m_pInterface, nullptr, id, node.m_sMethod, node.m_aStringArgs);
        return true;
    }
    moLogVisibleWarning("menu addhandler warning, empty method");
    return false;
}

void zcMenuHelper::zOnDispatchCommand(wxCommandEvent& event)
{
    const auto it = m_mCommands.find(event.GetId());
    if (it == m_mCommands.end() || !it->second.m_pTarget)
    {
        event.Skip();
        return;
    }
    // A copy: the call may rebind or destroy menus, and with them this entry.
    const zsInterfaceCall call = it->second;
    if (call.m_bVariantArgs)
        call.m_pTarget->ICallMethodNew(call.m_sMethod.c_str(), call.m_aVariantArgs);
    else
        call.m_pTarget->ICallMethod(call.m_sMethod.c_str(), call.m_aStringArgs);
}

void zcMenuHelper::zOnDispatchCheckBox(wxCommandEvent& event)
{
    const auto it = m_mCommands.find(event.GetId());
    if (it == m_mCommands.end() || !it->second.m_pTarget)
    {
        event.Skip();
        return;
    }
    const zsInterfaceCall call = it->second;
    std::vector<zcVariant> args;
    args.reserve(call.m_aVariantArgs.size() + 1);
    // The state goes in front of the stored arguments: a ticked box with stored (5, 7) calls the
    // method with (true, 5, 7).
    args.emplace_back(event.IsChecked());
    args.insert(args.end(), call.m_aVariantArgs.begin(), call.m_aVariantArgs.end());
    call.m_pTarget->ICallMethodNew(call.m_sMethod.c_str(), args);
}

void zcMenuHelper::zOnDispatchMenuCallback(wxCommandEvent& event)
{
    const auto it = m_mCallbacks.find(event.GetId());
    if (it == m_mCallbacks.end() || !it->second)
    {
        event.Skip();
        return;
    }
    // Copied so that a callback which relinks its own identifier does not destroy the function
    // object while it is running.
    const std::function<void()> callback = it->second;
    callback();
}
