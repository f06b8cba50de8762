/*
 * Keeps one callback in a file-wide pointer that must be set before it is run; while it is null,
 * running does nothing.
 */
#include "Shared/app/scriptbindinghook.h"

namespace {
zScriptBindingRegistrar s_pfnRegistrar = nullptr;
}

void zSetScriptBindingRegistrar(zScriptBindingRegistrar registrar)
{
    s_pfnRegistrar = registrar;
}

void zRunScriptBindingRegistrar()
{
    if (s_pfnRegistrar)
        s_pfnRegistrar();
}
