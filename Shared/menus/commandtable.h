#pragma once
// The tables of a command dispatcher: which named-interface call or callback a control identifier
// stands for, and running them. The window side (zcMenuHelper) feeds it the identifiers of menu,
// tool and check-box events.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "quendle/runtime/handles.h"
#include "quendle/runtime/variant.h"

class zcInterface;
struct zsCommandNode;

/// The call made for one control identifier. The target is kept as its checked handle and resolved
/// when the call runs, so an interface destroyed after it was bound is never called: the entry
/// then does nothing and the dispatch logs it.
struct zsInterfaceCall
{
    zHANDLE m_hTarget = 0;  ///< the interface's handle; 0 makes the entry do nothing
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

    /// Runs the call of the identifier; false (nothing run) without an entry or a target, or when
    /// the target has been destroyed (logged).
    bool DispatchCommand(int id) const;
    /// Runs the call in variant form with `checked` as a bool first, then the stored variant
    /// arguments; false without an entry or a target.
    bool DispatchCheckBox(int id, bool checked) const;
    /// Runs the callback of the identifier; false without one.
    bool DispatchCallback(int id) const;
};

/// The interface a call names, or null when it names none or its interface has been destroyed
/// (the latter is logged with the method name).
zcInterface* zResolveInterfaceCall(const zsInterfaceCall& call);

// ---- The program's global command-ID table ---------------------------------------------------
// Menu items of the main frame and a few dialogs are bound to named-interface calls in one global
// table; zGenericCommand1 searches the tables of g_CommandIDTables in order.

/// The global command-ID table (empty at start).
extern zcCommandTable g_CommandIDTable;
/// The tables zGenericCommand1 searches, in order; the main frame appends g_CommandIDTable once.
extern std::vector<zcCommandTable*> g_CommandIDTables;

/// Stores (or replaces) the string-form call of `id` in `table`; variant arguments already stored
/// stay but are not used.
void zMapCommandIDToInterfaceCall(zcCommandTable& table, zcInterface* target, int id,
                                  const std::string& method, const std::vector<std::wstring>& args);
/// zMapCommandIDToInterfaceCall on g_CommandIDTable.
void zAddHandler3(zcInterface* target, int id, const std::string& method,
                  const std::vector<std::wstring>& args);
/// Forgets the entry of `id` in g_CommandIDTable; nothing when absent.
void zRemoveHandler(int id);
/// Runs the call of `id` from the first table of g_CommandIDTables that has an entry for it (a
/// string-form call; the result is ignored). An entry whose interface is gone stops the search
/// without a call. False when nothing was called.
bool zGenericCommand1(int id);
