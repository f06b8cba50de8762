// A plug-in module for the loader tests. ZD_PLUGIN_VARIANT: 1 registers a tool plug-in, 2 fails
// its initialisation, 3 has no initialisation function.
#include "quendle/io/pluginregistry.h"

extern "C" int zdTestPluginCalls = 0;

#if ZD_PLUGIN_VARIANT != 3
namespace {
zcPluginRegistry* g_pRegistry = nullptr;
zGUID ToolGUID()
{
    zGUID g;
    g.Data1 = 0x7E57;
    return g;
}
void Tool()
{
    ++zdTestPluginCalls;
}
}  // namespace

extern "C" int zdPluginInit(zcPluginHost* host, int apiVersion)
{
    if (ZD_PLUGIN_VARIANT == 2)
        return 3;
    if (apiVersion != zPLUGIN_API_VERSION || !host || !host->pPluginRegistry)
        return 1;
    g_pRegistry = host->pPluginRegistry;
    return g_pRegistry->RegisterToolPlugin(ToolGUID(), L"Test tool", L"-", Tool) ? 0 : 2;
}

extern "C" void zdPluginDone()
{
    if (g_pRegistry)
        g_pRegistry->UnregisterPlugin(ToolGUID());
}
#endif
