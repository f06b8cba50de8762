/*
 * Flips the global spell-checking switch, and passes the extension commands on to the tools
 * functions with the folder or checker summary they need.
 */
#include "editor/shell/extensioncommands_ui.h"

#include "Shared/extensions/extensions_ui.h"
#include "Shared/options/appoptions.h"
#include "Shared/spelling/checkermanager.h"
#include "editor/control/doccontroller.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"

void zToggleSpellchecking()
{
    g_bSpellcheckOn = !g_bSpellcheckOn;
    moLog("Spellcheck: %s", g_bSpellcheckOn ? "on" : "off");
    // Comes before the refresh loop, so the previews are rebuilt with the checkers already set up.
    if (g_bSpellcheckOn && g_pDoc)
        zSetupCheckersForDocHelper(g_pDoc);
    // The cast gives null for windows of other kinds, which are passed over.
    for (unsigned i = 0; i < zGetNumWindows(); ++i)
        if (auto* window = dynamic_cast<CSectionWindow*>(zGetWindow(i)); window && window->GetDocument())
            window->RefreshPreview();
}

void zInstallExtensionsCommand(wxWindow* parent)
{
    Tools_InstallExtensions(zGetExtensionsFolder(zGetUserDocumentsFolder(), zApp()->GetAppName()), parent);
}

void zShowExtensionsCommand(wxWindow* parent)
{
    const zsSpellCheckerSummary summary = zGetSpellCheckerSummary(g_CheckerManager);
    Tools_ShowExtensions(&summary, parent);
}
