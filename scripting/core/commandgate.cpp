/*
 * Turns verdicts about running scripts into exceptions. The gate object keeps an allowed effect
 * scope open for its own lifetime, while the window check only reads the present runs and holds
 * nothing.
 */
#include "scripting/core/commandgate.h"

#include <stdexcept>

#include "scripting/core/scriptgate.h"

zcCommandGate::zcCommandGate(const char* name, zeLuaEffect effect, zcDocument* doc)
{
    zsLuaEffectCall call;
    call.eEffect = effect;
    call.pName = name;
    call.pObject = doc;
    call.pType = "zcDocument";
    m_Scope.emplace(m_Failure, call);
    if (m_Scope->Allowed())
        return;
    m_Scope.reset();
    std::string text = m_Failure.sText;
    // The wrapper puts the name in front again, so "Save: reason" is cut to "reason" to avoid
    // showing it twice.
    const std::string prefix = std::string(name) + ": ";
    if (text.compare(0, prefix.size(), prefix) == 0)
        text.erase(0, prefix.size());
    throw std::runtime_error(text);
}

void zRefuseClosingWindowsNow()
{
    const std::string window = zScriptWindowRunName();
    if (!window.empty())
        throw std::runtime_error("the section windows cannot be closed or rebuilt while " + window +
                                 " runs from one of them; nothing was changed");
    const std::string readOnly = zScriptReadOnlyOperation();
    if (!readOnly.empty())
        throw std::runtime_error("the section windows cannot be closed or rebuilt while " + readOnly +
                                 " runs; nothing was changed");
}
