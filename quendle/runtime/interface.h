#pragma once
// Named command interfaces: menus, toolbar buttons, links, shortcuts and scripts call commands by
// method name with string or variant arguments.
//
// The base class forwards string calls to the variant form (arguments as string variants) and
// variant calls to the string form (arguments as their text); a per-call guard stops the loop, so
// a method that no override handles gives false / an empty variant. Every interface is registered
// in the handle map while it lives. Exceptions thrown by an override are caught by the registry's
// calls and by zcInterfaceLambda and reported as a refused call.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "quendle/runtime/handles.h"
#include "quendle/runtime/variant.h"

class zcInterface
{
public:
    /// Type tag of interfaces in variants and the handle map.
    static constexpr const char* TypeTag = "zcInterface";

    zcInterface();
    virtual ~zcInterface();
    zcInterface(const zcInterface&) = delete;
    zcInterface& operator=(const zcInterface&) = delete;

    virtual bool ICallMethod(const char* method, const std::vector<std::wstring>& args);
    virtual zcVariant ICallMethodNew(const char* method, const std::vector<zcVariant>& args);
    virtual bool ICallMethod0(const char* method);
    virtual zcVariant ICallMethodNew0(const char* method);

    /// The interface's checked handle (its text form travels in links).
    zHANDLE GetHandle() const { return m_hHandle; }

private:
    zHANDLE m_hHandle = 0;
};

/// An interface made of two tables of named functions: without arguments and with the variant
/// arguments. ICallMethodNew runs the no-argument function of that name, else the argument
/// function, and returns true; an unknown name returns false (as bool variants).
class zcInterfaceLambda : public zcInterface
{
public:
    using Function0 = std::function<void()>;
    using FunctionArgs = std::function<void(const std::vector<zcVariant>& args)>;

    zcInterfaceLambda() = default;
    zcInterfaceLambda(std::map<std::string, Function0> functions0,
                      std::map<std::string, FunctionArgs> functions);
    void AddFunction0(const std::string& method, Function0 fn);
    void AddFunction(const std::string& method, FunctionArgs fn);

    zcVariant ICallMethodNew(const char* method, const std::vector<zcVariant>& args) override;

protected:
    std::map<std::string, Function0> m_aFunctions0;
    std::map<std::string, FunctionArgs> m_aFunctions;
};

/// The process's named interfaces ("frame", "controller", ...). Thread-safe; the interface object is
/// not owned and must be unregistered (or destroyed, which unregisters it) before it dies.
class zcInterfaceRegistry
{
public:
    /// False (and an assertion report) for an empty name, a null interface or a duplicate name.
    static bool RegisterNamedInterface(const std::string& name, zcInterface* iface);
    /// False when the name is not registered.
    static bool UnregisterNamedInterface(const std::string& name);
    /// Removes every name under which iface is registered.
    static void UnregisterInterface(const zcInterface* iface);
    static zcInterface* FindNamedInterface(const std::string& name);
    /// Calls by name; false for an unknown interface or method.
    static bool ICallMethodInNamedInterface(const std::string& name, const char* method,
                                            const std::vector<std::wstring>& args);
    static bool ICallMethodInNamedInterface0(const std::string& name, const char* method);
    /// Variant call by name; an empty variant for an unknown interface or method.
    static zcVariant ICallMethodNewInNamedInterface(const std::string& name, const char* method,
                                                    const std::vector<zcVariant>& args);
    /// The registered names, sorted.
    static std::vector<std::string> GetNames();
};
