/*
 * Lets commands be called by method name on an interface object, either directly or through a
 * registry of named interfaces. The base class turns string calls into variant calls and the
 * reverse, so a subclass needs to override just one form; two per-thread lists stop the two from
 * calling each other endlessly. zcInterfaceLambda overrides the variant form with tables of
 * functions. The registry looks a name up under its mutex, releases it and then makes the call,
 * turning exceptions into a logged refusal.
 */
#include "quendle/runtime/interface.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "quendle/base/assert.h"
#include "quendle/base/log.h"

namespace {

// Interfaces inside a base-class forwarding step on this thread, per direction. A base method that
// finds its object already forwarding the other way answers "not handled" instead of looping.
thread_local std::vector<const zcInterface*> tl_apForwardingToNew;   // inside base ICallMethod
thread_local std::vector<const zcInterface*> tl_apForwardingToCall;  // inside base ICallMethodNew

bool Contains(const std::vector<const zcInterface*>& v, const zcInterface* p)
{
    return std::find(v.begin(), v.end(), p) != v.end();
}

// Marks an interface as forwarding for the length of a scope. The destructor also runs when an
// override throws; otherwise the object would stay marked and later calls on this thread would be
// refused. Scopes nest, so pop_back removes the entry this scope pushed.
struct ForwardScope
{
    std::vector<const zcInterface*>& v;
    ForwardScope(std::vector<const zcInterface*>& stack, const zcInterface* p) : v(stack) { v.push_back(p); }
    ~ForwardScope() { v.pop_back(); }
};

// Maps a variant result to the bool of the string form: empty is failure, a bool speaks for
// itself, and other values count as success whatever they hold.
bool VariantResultIsSuccess(const zcVariant& r)
{
    if (r.IsEmpty())
        return false;
    if (r.IsBool())
        return r.GetBool();
    return true;
}

struct Registry
{
    std::mutex mutex;
    std::vector<std::pair<std::string, zcInterface*>> entries;  // kept sorted by name

    // Binary search, so the mutex must be held and the entries sorted. With "controller" and
    // "frame" stored, a search for "delta" lands on "frame", does not match and gives end().
    std::vector<std::pair<std::string, zcInterface*>>::iterator Find(const std::string& name)
    {
        auto it = std::lower_bound(entries.begin(), entries.end(), name,
                                   [](const auto& e, const std::string& n) { return e.first < n; });
        return (it != entries.end() && it->first == name) ? it : entries.end();
    }
};

Registry& GetRegistry()
{
    static Registry* registry = new Registry;  // outlives every static interface
    return *registry;
}

void LogCallFailure(const char* what, const std::string& name, const char* method, const char* detail)
{
    moLogError("%s %s::%s failed: %s", what, name.c_str(), method ? method : "(null)", detail);
}

}  // namespace

zcInterface::zcInterface()
{
    // The map stores the address of the zcInterface part. A pointer found by this handle must be
    // cast to zcInterface* first and to a derived class only from there.
    m_hHandle = zGetHandleMap().Add(this, TypeTag);
}

zcInterface::~zcInterface()
{
    zcInterfaceRegistry::UnregisterInterface(this);
    // Must not be left out: a later interface at the same address would otherwise get this
    // object's old handle back from Add, and old links would reach it.
    zGetHandleMap().RemoveObject(this);
}

// When neither form is overridden, this marks the object and calls the base ICallMethodNew, which
// sees the mark and returns an empty variant, so the result is false. When the variant form is
// overridden, the override gets each argument as a variant made from its string.
bool zcInterface::ICallMethod(const char* method, const std::vector<std::wstring>& args)
{
    if (Contains(tl_apForwardingToCall, this))
        return false;
    ForwardScope scope(tl_apForwardingToNew, this);
    std::vector<zcVariant> variants;
    variants.reserve(args.size());
    for (const auto& a : args)
        variants.emplace_back(a);
    return VariantResultIsSuccess(ICallMethodNew(method, variants));
}

// The mirror of ICallMethod: arguments become their text, and the bool answer comes back wrapped
// in a variant.
zcVariant zcInterface::ICallMethodNew(const char* method, const std::vector<zcVariant>& args)
{
    if (Contains(tl_apForwardingToNew, this))
        return zcVariant();
    ForwardScope scope(tl_apForwardingToCall, this);
    std::vector<std::wstring> strings;
    strings.reserve(args.size());
    for (const auto& a : args)
        strings.push_back(a.GetString());
    return zcVariant(ICallMethod(method, strings));
}

bool zcInterface::ICallMethod0(const char* method)
{
    // Goes through the virtual call, so an override of either full form is reached with an empty
    // argument list.
    return ICallMethod(method, {});
}

zcVariant zcInterface::ICallMethodNew0(const char* method)
{
    return ICallMethodNew(method, {});
}

zcInterfaceLambda::zcInterfaceLambda(std::map<std::string, Function0> functions0,
                                     std::map<std::string, FunctionArgs> functions)
    : m_aFunctions0(std::move(functions0)), m_aFunctions(std::move(functions))
{
}

void zcInterfaceLambda::AddFunction0(const std::string& method, Function0 fn)
{
    m_aFunctions0[method] = std::move(fn);
}

void zcInterfaceLambda::AddFunction(const std::string& method, FunctionArgs fn)
{
    m_aFunctions[method] = std::move(fn);
}

// String calls arrive here too, through the base ICallMethod. The functions return nothing, so
// true means that one was found and ran without throwing.
zcVariant zcInterfaceLambda::ICallMethodNew(const char* method, const std::vector<zcVariant>& args)
{
    // The map lookup builds a std::string from method, which is not allowed for a null pointer.
    if (!method)
        return zcVariant(false);
    try
    {
        auto f0 = m_aFunctions0.find(method);
        // An empty std::function is skipped, as calling it would throw; the argument table is then
        // tried. A no-argument function wins over one of the same name with arguments, and args
        // are ignored for it.
        if (f0 != m_aFunctions0.end() && f0->second)
        {
            f0->second();
            return zcVariant(true);
        }
        auto f = m_aFunctions.find(method);
        if (f != m_aFunctions.end() && f->second)
        {
            f->second(args);
            return zcVariant(true);
        }
    }
    catch (const std::exception& e)
    {
        LogCallFailure("Interface call", "lambda", method, e.what());
    }
    catch (...)
    {
        LogCallFailure("Interface call", "lambda", method, "unknown exception");
    }
    return zcVariant(false);
}

bool zcInterfaceRegistry::RegisterNamedInterface(const std::string& name, zcInterface* iface)
{
    if (ZSOFTASSERT(!name.empty() && iface, "named interface without a name or object"))
        return false;
    Registry& r = GetRegistry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.Find(name) == r.entries.end())
        {
            // Find gives end() for a missing name, so the insertion point that keeps the entries
            // sorted is searched for here.
            auto it = std::lower_bound(r.entries.begin(), r.entries.end(), name,
                                       [](const auto& e, const std::string& n) { return e.first < n; });
            r.entries.insert(it, {name, iface});
            return true;
        }
    }
    // Reported after the block has released the mutex, which is not recursive, so reporting code
    // may use the registry.
    ZSOFTASSERT(false, "named interface registered twice");
    moLogError("Named interface \"%s\" is already registered", name.c_str());
    return false;
}

bool zcInterfaceRegistry::UnregisterNamedInterface(const std::string& name)
{
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.Find(name);
    if (it == r.entries.end())
        return false;
    r.entries.erase(it);
    return true;
}

void zcInterfaceRegistry::UnregisterInterface(const zcInterface* iface)
{
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // One object may be registered under several names, so the whole list is scanned. remove_if
    // keeps the order of the rest, which leaves the list sorted.
    r.entries.erase(std::remove_if(r.entries.begin(), r.entries.end(),
                                   [iface](const auto& e) { return e.second == iface; }),
                    r.entries.end());
}

// The mutex is released on return and the registry does not own the object, so the caller must
// make sure that it outlives the use of the pointer.
zcInterface* zcInterfaceRegistry::FindNamedInterface(const std::string& name)
{
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.Find(name);
    return it == r.entries.end() ? nullptr : it->second;
}

bool zcInterfaceRegistry::ICallMethodInNamedInterface(const std::string& name, const char* method,
                                                      const std::vector<std::wstring>& args)
{
    zcInterface* iface = FindNamedInterface(name);
    if (!iface || !method)
        return false;
    try
    {
        // Runs without the registry's mutex, so the called method may itself register, unregister
        // or call named interfaces.
        return iface->ICallMethod(method, args);
    }
    catch (const std::exception& e)
    {
        LogCallFailure("Interface call", name, method, e.what());
    }
    catch (...)
    {
        LogCallFailure("Interface call", name, method, "unknown exception");
    }
    return false;
}

bool zcInterfaceRegistry::ICallMethodInNamedInterface0(const std::string& name, const char* method)
{
    return ICallMethodInNamedInterface(name, method, {});
}

zcVariant zcInterfaceRegistry::ICallMethodNewInNamedInterface(const std::string& name, const char* method,
                                                              const std::vector<zcVariant>& args)
{
    zcInterface* iface = FindNamedInterface(name);
    if (!iface || !method)
        return zcVariant();
    try
    {
        return iface->ICallMethodNew(method, args);
    }
    catch (const std::exception& e)
    {
        LogCallFailure("Interface call", name, method, e.what());
    }
    catch (...)
    {
        LogCallFailure("Interface call", name, method, "unknown exception");
    }
    return zcVariant();
}

std::vector<std::string> zcInterfaceRegistry::GetNames()
{
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& e : r.entries)
        names.push_back(e.first);
    return names;
}
