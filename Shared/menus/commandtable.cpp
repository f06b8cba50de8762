#include "Shared/menus/commandtable.h"

#include "Shared/menus/commandnode.h"

#include "quendle/base/log.h"
#include "quendle/runtime/interface.h"

void zcCommandTable::SetInterfaceCall(int id, zcInterface* target, const std::string& method,
                                      const std::vector<std::wstring>& args)
{
    zsInterfaceCall& call = m_mCommands[id];
    call.m_pTarget = target;
    call.m_bVariantArgs = false;
    call.m_sMethod = method;
    call.m_aStringArgs = args;
}

void zcCommandTable::SetVariantCall(int id, zcInterface* target, const std::string& method,
                                    const std::vector<zcVariant>& args)
{
    zsInterfaceCall& call = m_mCommands[id];
    call.m_pTarget = target;
    call.m_bVariantArgs = true;
    call.m_sMethod = method;
    call.m_aVariantArgs = args;
}

void zcCommandTable::SetCallback(int id, std::function<void()> callback)
{
    m_mCallbacks[id] = std::move(callback);
}

zcCommandTable::zeNodeBinding zcCommandTable::SetCommandNode(int id, const zsCommandNode& node)
{
    if (node.m_fnCallback)
    {
        SetCallback(id, node.m_fnCallback);
        return NODE_CALLBACK;
    }
    if (!node.m_sMethod.empty())
    {
        if (!node.m_aVariantArgs.empty() || node.m_bVariantCall)
            SetVariantCall(id, node.m_pInterface, node.m_sMethod, node.m_aVariantArgs);
        else
            SetInterfaceCall(id, node.m_pInterface, node.m_sMethod, node.m_aStringArgs);
        return NODE_COMMAND;
    }
    moLogVisibleWarning("menu addhandler warning, empty method");
    return NODE_NONE;
}

bool zcCommandTable::DispatchCommand(int id) const
{
    const auto it = m_mCommands.find(id);
    if (it == m_mCommands.end() || !it->second.m_pTarget)
        return false;
    // A copy: the call may rebind the identifier or destroy this table with its menu.
    const zsInterfaceCall call = it->second;
    if (call.m_bVariantArgs)
        call.m_pTarget->ICallMethodNew(call.m_sMethod.c_str(), call.m_aVariantArgs);
    else
        call.m_pTarget->ICallMethod(call.m_sMethod.c_str(), call.m_aStringArgs);
    return true;
}

bool zcCommandTable::DispatchCheckBox(int id, bool checked) const
{
    const auto it = m_mCommands.find(id);
    if (it == m_mCommands.end() || !it->second.m_pTarget)
        return false;
    const zsInterfaceCall call = it->second;
    std::vector<zcVariant> args;
    args.reserve(call.m_aVariantArgs.size() + 1);
    args.emplace_back(checked);
    args.insert(args.end(), call.m_aVariantArgs.begin(), call.m_aVariantArgs.end());
    call.m_pTarget->ICallMethodNew(call.m_sMethod.c_str(), args);
    return true;
}

bool zcCommandTable::DispatchCallback(int id) const
{
    const auto it = m_mCallbacks.find(id);
    if (it == m_mCallbacks.end() || !it->second)
        return false;
    const std::function<void()> callback = it->second;
    callback();
    return true;
}
