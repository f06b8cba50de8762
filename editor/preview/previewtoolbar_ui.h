#pragma once
// The small toolbar above a section window's preview: print, the style-set column view, selected
// entry only, notes, user names, time stamps, spell checking, document information and the
// configuration menu. Each button calls the method of the same name of the preview command
// interface; the toggle buttons show the state the preview reports.
#include <map>
#include <string>

class wxToolBar;
class wxWindow;
class zcInterface;
class zcMenuHelper;

/// The toolbar's tools: command name ("preview_area/<method>") to tool id.
using zPreviewToolMap = std::map<std::string, int>;

/// The icon folder: "<data>/Common/Icons/16" or "/32" by "/UserInterface" "PreviewToolbarIconSize"
/// (16, 32; anything else follows the process's toolbar icon level: 1 gives 32).
std::wstring zPreviewToolbarIconFolder(const std::wstring& dataFolder, int iconSizeSetting, int toolbarIconLevel);

/// Makes the toolbar on `parent` (added to its sizer when it has one), binds every button to the
/// interface's method through `handler`, which is pushed onto the toolbar, and fills `tools`.
wxToolBar* zCreatePreviewToolbar(wxWindow* parent, zcInterface* target, zcMenuHelper& handler, zPreviewToolMap& tools);

/// Sets the toggle buttons to `states` (command name to on/off); unknown names are left alone.
void zUpdatePreviewToolbarStatus(wxToolBar* toolbar, const zPreviewToolMap& tools,
                                 const std::map<std::string, bool>& states);

/// Pops the handler and deletes the toolbar; nothing for a null toolbar.
void zDeletePreviewToolbar(wxToolBar*& toolbar, zcMenuHelper& handler);
