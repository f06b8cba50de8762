/*
 * Registers the built-in tool plug-ins and remembers the GUID each one gets, so that they can be
 * taken out again in reverse order. The remembered list also tells a later call that the work is
 * done.
 */
#include "editor/shell/toolplugins_ui.h"

#include <vector>

#include "Shared/options/options.h"
#include "Shared/plugins/plugins.h"
#include "editor/formats/xpressiveimporter_ui.h"
#include "editor/server/serverstart_ui.h"

namespace
{
std::vector<zGUID> g_aBuiltInToolGUIDs;

// Built on first use, so a registrar added while another source file's statics are being set up
// finds the list ready.
std::vector<void (*)()>& Registrars()
{
    static std::vector<void (*)()> registrars;
    return registrars;
}
} // namespace

void zAddBuiltInToolRegistrar(void (*registrar)())
{
    if (registrar)
        Registrars().push_back(registrar);
}

void zRegisterBuiltInTool(void (*proc)(), const std::wstring& name)
{
    // A null GUID means nothing was registered, so there is nothing to remove later.
    if (const zGUID id = zRegisterToolPlugin(proc, name, L"-"); !id.IsNull())
        g_aBuiltInToolGUIDs.push_back(id);
}

void zRegisterToolPlugins()
{
#ifndef ZD_READER
    zRegisterServerTools();
#endif
    if (!g_aBuiltInToolGUIDs.empty())
        return;
#ifndef ZD_READER
    for (void (*registrar)() : Registrars())
        registrar();
#endif
    if (zGetOptions()->GetBool(L"/App", L"Experimental", false))
        zRegisterBuiltInTool(&Init_Xpressive, L"[Experimental] Xpressive importer");
}

void zUnregisterToolPlugins()
{
    if (g_pPluginRegistry)
        for (auto it = g_aBuiltInToolGUIDs.rbegin(); it != g_aBuiltInToolGUIDs.rend(); ++it)
            g_pPluginRegistry->UnregisterPlugin(*it);
    g_aBuiltInToolGUIDs.clear();
}
