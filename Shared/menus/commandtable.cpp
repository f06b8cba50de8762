/*
 * Binds control identifiers to interface calls or callbacks and runs them. SetCommandNode decides
 * which kind a node gets; the dispatch methods look the identifier up, copy the entry and run it,
 * resolving the target's handle first for interface calls. Calls and callbacks live in separate
 * maps, so binding one kind leaves an entry of the other kind in place. The free functions at the
 * end work on the global table and the list of tables.
 */
#include "Shared/menus/commandtable.h"

#include "Shared/menus/commandnode.h"

#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/runtime/interface.h"

void zcCommandTable::SetInterfaceCall(int id, zcInterface* target, const std::string& method,
                                      const std::vector<std::wstring>& args)
{
    zsInterfaceCall& call = m_mCommands[id];
    call.m_hTarget = target ? target->GetHandle() : 0;
    call.m_bVariantArgs = false;
    call.m_sMethod = method;
    call.m_aStringArgs = args;
}

void zcCommandTable::SetVariantCall(int id, zcInterface* target, const std::string& method,
                                    const std::vector<zcVariant>& args)
{
    // An existing entry is reused, so string arguments from an earlier binding stay stored beside
    // the variant ones.
    zsInterfaceCall& call = m_mCommands[id];
    call.m_hTarget = target ? target->GetHandle() : 0;
    call.m_bVariantArgs = true;
    call.m_sMethod = method;
    call.m_aVariantArgs = args;
}

void zcCommandTable::SetCallback(int id, std::function<void()> callback)
{
    m_mCallbacks[id] = std::move(callback);
}

// The callback comes first: a node with both a callback and a method is bound to the callback
// alone.
zcCommandTable::zeNodeBinding zcCommandTable::SetCommandNode(int id, const zsCommandNode& node)
{
    if (node.m_pfnCallback)
    {
        SetCallback(id, node.m_pfnCallback);
        return NODE_CALLBACK;
    }
    if (!node.m_sMethod.empty())
    {
        // The flag allows a variant-form call without arguments, which an empty list alone could
        // not express.
        if (!node.m_aVariantArgs.empty() || node.m_bVariantCall)
            SetVariantCall(id, node.m_pInterface, node.m_sMethod, node.m_aVariantArgs);
        else
            SetInterfaceCall(id, node.m_pInterface, node.m_sMethod, node.m_asArgs);
        return NODE_COMMAND;
    }
    moLogVisibleWarning("menu addhandler warning, empty method");
    return NODE_NONE;
}

zcInterface* zResolveInterfaceCall(const zsInterfaceCall& call)
{
    // A handle of 0 was bound without a target and is passed over silently; only a handle that no
    // longer resolves is logged.
    if (!call.m_hTarget)
        return nullptr;
    auto* target = static_cast<zcInterface*>(zGetHandleMap().FindByHandle(call.m_hTarget, zcInterface::TypeTag));
    if (!target)
        moLog("Command %s: its interface no longer exists, nothing called", call.m_sMethod.c_str());
    return target;
}

bool zcCommandTable::DispatchCommand(int id) const
{
    const auto it = m_mCommands.find(id);
    if (it == m_mCommands.end())
        return false;
    // A copy: the call may rebind the identifier or destroy this table with its menu.
    const zsInterfaceCall call = it->second;
    zcInterface* target = zResolveInterfaceCall(call);
    // The caller gets the same false as for an unknown identifier, although an entry exists.
    if (!target)
        return false;
    if (call.m_bVariantArgs)
        target->ICallMethodNew(call.m_sMethod.c_str(), call.m_aVariantArgs);
    else
        target->ICallMethod(call.m_sMethod.c_str(), call.m_aStringArgs);
    return true;
}

bool zcCommandTable::DispatchCheckBox(int id, bool checked) const
{
    const auto it = m_mCommands.find(id);
    if (it == m_mCommands.end())
        return false;
    const zsInterfaceCall call = it->second;
    zcInterface* target = zResolveInterfaceCall(call);
    if (!target)
        return false;
    // The new state goes in front: with stored arguments {5, 7} and a ticked box the method
    // receives {true, 5, 7}. String arguments are not passed, and m_bVariantArgs is not consulted.
    std::vector<zcVariant> args;
    args.reserve(call.m_aVariantArgs.size() + 1);
    args.emplace_back(checked);
    args.insert(args.end(), call.m_aVariantArgs.begin(), call.m_aVariantArgs.end());
    target->ICallMethodNew(call.m_sMethod.c_str(), args);
    return true;
}

bool zcCommandTable::DispatchCallback(int id) const
{
    const auto it = m_mCallbacks.find(id);
    // Calling an empty std::function would throw, so an empty callback counts as none.
    if (it == m_mCallbacks.end() || !it->second)
        return false;
    // Runs a copy, because the callback may rebind its own identifier and so destroy the stored
    // function while it is running.
    const std::function<void()> callback = it->second;
    callback();
    return true;
}

// ---- the global command-ID table ------------------------------------------------------------

zcCommandTable g_CommandIDTable;
std::vector<zcCommandTable*> g_CommandIDTables;

void zMapCommandIDToInterfaceCall(zcCommandTable& table, zcInterface* target, int id,
                                  const std::string& method, const std::vector<std::wstring>& args)
{
    table.SetInterfaceCall(id, target, method, args);
}

void zAddHandler3(zcInterface* target, int id, const std::string& method,
                  const std::vector<std::wstring>& args)
{
    zMapCommandIDToInterfaceCall(g_CommandIDTable, target, id, method, args);
}

// Only the interface call is removed; a callback stored under the same identifier stays.
void zRemoveHandler(int id)
{
    g_CommandIDTable.m_mCommands.erase(id);
}

bool zGenericCommand1(int id)
{
    zcDebugInfo scope("zGenericCommand1");
    // A copy of the list: a call may add or remove tables.
    const std::vector<zcCommandTable*> tables = g_CommandIDTables;
    for (const zcCommandTable* table : tables) {
        if (!table)
            continue;
        const auto it = table->m_mCommands.find(id);
        if (it == table->m_mCommands.end())
            continue;
        // Copied for the same reason as in DispatchCommand: the method called may change or erase
        // this entry.
        const zsInterfaceCall call = it->second;
        zcInterface* target = zResolveInterfaceCall(call);
        if (!target)
            return false;
        target->ICallMethod(call.m_sMethod.c_str(), call.m_aStringArgs);
        return true;
    }
    return false;
}
