#include "editor/shell/toolplugins_ui.h"

#include <vector>

#include "Shared/options/options.h"
#include "Shared/plugins/plugins.h"
#include "editor/formats/xpressiveimporter_ui.h"
#include "editor/server/serverstart_ui.h"
#include "editor/tools/xrefresolver_ui.h"

namespace
{
std::vector<zGUID> g_aBuiltInToolGUIDs;
}

void zRegisterToolPlugins()
{
#ifndef ZD_READER
    zRegisterServerTools();
#endif
    if (!g_aBuiltInToolGUIDs.empty())
        return;
    if (zGetOptions()->GetBool(L"/App", L"Experimental", false))
        if (const zGUID id = zRegisterToolPlugin(&Init_Xpressive, L"[Experimental] Xpressive importer", L"-"); !id.IsNull())
            g_aBuiltInToolGUIDs.push_back(id);
#ifndef ZD_READER
    if (const zGUID id = zRegisterToolPlugin(&Tools_CrossReferenceResolver, L"[Experimental] Cross-reference resolver", L"-");
        !id.IsNull())
        g_aBuiltInToolGUIDs.push_back(id);
#endif
}

void zUnregisterToolPlugins()
{
    if (g_pPluginRegistry)
        for (auto it = g_aBuiltInToolGUIDs.rbegin(); it != g_aBuiltInToolGUIDs.rend(); ++it)
            g_pPluginRegistry->UnregisterPlugin(*it);
    g_aBuiltInToolGUIDs.clear();
}
