#pragma once
// The tables of a command dispatcher: which named-interface call or callback a control identifier
// stands for, and running them. The window side (zcMenuHelper) feeds it the identifiers of menu,
// tool and check-box events.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "quendle/runtime/variant.h"

class zcInterface;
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

class zcCommandTable
{
public:
    /// Identifier -> call of a named interface.
    std::map<int, zsInterfaceCall> m_mCommands;
    /// Identifier -> plain callback.
    std::map<int, std::function<void()>> m_mCallbacks;

    /// Stores (or replaces) a string-form call; variant arguments already stored stay but are not
    /// used.
    void SetInterfaceCall(int id, zcInterface* target, const std::string& method,
                          const std::vector<std::wstring>& args);
    /// Stores (or replaces) a variant-form call.
    void SetVariantCall(int id, zcInterface* target, const std::string& method,
                        const std::vector<zcVariant>& args);
    /// Stores (or replaces) the callback of an identifier.
    void SetCallback(int id, std::function<void()> callback);

    /// What an item made from a command node was bound to.
    enum zeNodeBinding
    {
        NODE_CALLBACK,  ///< the node's callback
        NODE_COMMAND,   ///< the node's method (variant form with variant arguments or the flag)
        NODE_NONE,      ///< nothing: an interface without a method
    };
    /// Binds identifier `id` to what the node asks for. NODE_NONE also raises the visible warning
    /// "menu addhandler warning, empty method".
    zeNodeBinding SetCommandNode(int id, const zsCommandNode& node);

    /// Runs the call of the identifier; false (nothing run) without an entry or a target.
    bool DispatchCommand(int id) const;
    /// Runs the call in variant form with `checked` as a bool first, then the stored variant
    /// arguments; false without an entry or a target.
    bool DispatchCheckBox(int id, bool checked) const;
    /// Runs the callback of the identifier; false without one.
    bool DispatchCallback(int id) const;
};
