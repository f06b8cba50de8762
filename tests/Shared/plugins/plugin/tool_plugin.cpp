// A plug-in module that registers one tool plug-in and removes it again when unloaded.
#include "quendle/io/pluginregistry.h"

extern "C" {
int zdSharedToolPluginCalls = 0;
}

namespace {
zcPluginRegistry* g_pRegistry = nullptr;
zGUID ToolGUID()
{
    zGUID g;
    g.Data1 = 0x5EED;
    g.Data2 = 0x7001;
    return g;
}
void Tool() { ++zdSharedToolPluginCalls; }
}  // namespace

extern "C" int zdPluginInit(zcPluginHost* host, int apiVersion)
{
    if (apiVersion != zPLUGIN_API_VERSION || !host || !host->pPluginRegistry)
        return 1;
    g_pRegistry = host->pPluginRegistry;
    return g_pRegistry->RegisterToolPlugin(ToolGUID(), L"Shared test tool", L"-", Tool) ? 0 : 2;
}

extern "C" void zdPluginDone()
{
    if (g_pRegistry)
        g_pRegistry->UnregisterPlugin(ToolGUID());
    g_pRegistry = nullptr;
}
