/*
 * Connects the server functions to the Tools entries and to a settings dialog. Registration hands
 * the dialog to the server code as a callback and keeps each tool's GUID, so that unregistering
 * can take the same tools out again. Each tool callback writes a log line and passes the call on
 * to the server code.
 */
#include "editor/server/serverstart_ui.h"

#include <vector>

#include "Shared/options/options.h"
#include "Shared/plugins/plugins.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "editor/server/serverstart.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"

namespace {

std::vector<zGUID> g_aServerToolGUIDs;

void ShowServerSettings()
{
    if (zApp()->GetNoUserInteraction())
        return;
    CDlgProperties dlg(nullptr, zGetOptions(), L"Server settings", L"/Server", L"", L"");
    dlg.ShowModal();
}

void Tool_ServerStart()
{
    moLog("zServerStart");
    zStartZedraServer(true);
}

void Tool_ServerStop()
{
    moLog("zServerStop");
    zStopZedraServer();
}

void Tool_CorpusInterfaceStart()
{
    moLog("zTool_ServerStart_zdCorpusInterface");
    zServerStart_zdCorpusInterface();
}

void Tool_CorpusInterfaceStop()
{
    moLog("zTool_ServerStop_zdCorpusInterface");
    zServerStop_zdCorpusInterface();
}

}  // namespace

void zRegisterServerTools()
{
    zSetServerSettingsDialog(&ShowServerSettings);
    // The dialog hook above is set again on every call; only the tools are guarded against double
    // registration.
    if (!g_aServerToolGUIDs.empty())
        return;
    g_aServerToolGUIDs.push_back(zRegisterToolPlugin(&Tool_ServerStart, L"Start zdServer", L"-"));
    g_aServerToolGUIDs.push_back(zRegisterToolPlugin(&Tool_ServerStop, L"Stop zdServer", L"-"));
    g_aServerToolGUIDs.push_back(
        zRegisterToolPlugin(&Tool_CorpusInterfaceStart, L"Start zdCorpus Linked-Mode server", L"-"));
    g_aServerToolGUIDs.push_back(
        zRegisterToolPlugin(&Tool_CorpusInterfaceStop, L"Stop zdCorpus Linked-Mode server", L"-"));
}

void zUnregisterServerTools()
{
    if (g_pPluginRegistry)
        for (auto it = g_aServerToolGUIDs.rbegin(); it != g_aServerToolGUIDs.rend(); ++it)
            g_pPluginRegistry->UnregisterPlugin(*it);
    // The list is emptied even when the registry no longer exists, so a later registration starts
    // afresh.
    g_aServerToolGUIDs.clear();
}
