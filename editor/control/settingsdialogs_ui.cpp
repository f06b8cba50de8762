/*
 * Shows the options dialog for one settings group and then has the frame's section windows apply
 * that group. The public functions choose the group, and zRunSettingsDialog does the logging, the
 * dialog and the applying in that order.
 */
#include "editor/control/settingsdialogs_ui.h"

#include "Shared/options/options.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "Shared/usagelog/usagelog.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"

#include <string>

void zRunSettingsDialog(zeSettingsGroup group, zcSectionWindowSource* frame)
{
    const zsSettingsDialogInfo& info = zGetSettingsDialogInfo(group);
    zcDebugInfo scope(info.sFunction);
    moLog("%s", info.sFunction);
    zLogUsage((std::string("func,") + info.sFunction).c_str());
    // The call is logged even when unattended, but no dialog opens and no window is touched.
    if (zApp()->GetNoUserInteraction())
        return;
    CDlgProperties* dlg = new CDlgProperties(nullptr, zGetOptions(), info.sTitle, info.sGroup,
                                             kSettingsDialogDescription,
                                             zSettingsDialogIconPath(group, g_sDataPath));
    dlg->ShowModal();
    // Applying waits until ShowModal has returned, so the windows read the settings as the dialog
    // left them.
    if (group == zSETTINGS_TREE_VIEW)
        zApplyTreeViewSettings(frame);
    else
        zApplySettingsToSections(frame, group);
    dlg->Destroy();
}

#ifndef ZD_READER
void zAttributesWindowSettingsDialog(zcSectionWindowSource* frame)
{
    zRunSettingsDialog(zSETTINGS_ATTRIBUTES_WINDOW, frame);
}

void zPreview_SettingsDialog(zcSectionWindowSource* frame)
{
    zRunSettingsDialog(zSETTINGS_PREVIEW, frame);
}
#endif

void zTreeViewSettingsDialog(zcSectionWindowSource* frame)
{
    zRunSettingsDialog(zSETTINGS_TREE_VIEW, frame);
}

void zApplyTreeViewSettings(zcSectionWindowSource* frame)
{
    zApplySettingsToSections(frame, zSETTINGS_TREE_VIEW);
}
