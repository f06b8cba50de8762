#include "editor/server/serverstart_ui.h"

#include "Shared/options/options.h"
#include "Shared/plugins/plugins.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "editor/server/serverstart.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"

namespace {

bool g_bRegistered = false;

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
    if (g_bRegistered)
        return;
    g_bRegistered = true;
    zRegisterToolPlugin(&Tool_ServerStart, L"Start zdServer", L"-");
    zRegisterToolPlugin(&Tool_ServerStop, L"Stop zdServer", L"-");
    zRegisterToolPlugin(&Tool_CorpusInterfaceStart, L"Start zdCorpus Linked-Mode server", L"-");
    zRegisterToolPlugin(&Tool_CorpusInterfaceStop, L"Stop zdCorpus Linked-Mode server", L"-");
}
