#pragma once
// The settings dialogs of the attributes window, the preview and the tree view (the command
// controller's operations of the same names call these).
#include "editor/control/settingsdialogs.h"

/// Runs the group's settings dialog on the options store, then applies the group to every
/// section window `frame` names (also when nothing was changed). Logs the operation's name and
/// records "func,<name>" in the usage log; in no-user-interaction mode does nothing more.
void zRunSettingsDialog(zeSettingsGroup group, zcSectionWindowSource* frame);

#ifndef ZD_READER
void zAttributesWindowSettingsDialog(zcSectionWindowSource* frame);
void zPreview_SettingsDialog(zcSectionWindowSource* frame);
#endif
void zTreeViewSettingsDialog(zcSectionWindowSource* frame);
/// Every section window applies the tree-view settings.
void zApplyTreeViewSettings(zcSectionWindowSource* frame);
