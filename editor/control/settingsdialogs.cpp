/*
 * Holds the fixed texts of the three settings dialogs and walks the frame's section windows to
 * apply a changed group or refresh them. Each walk asks the frame for its window list anew, passes
 * over null entries and accepts a null frame, so callers need no checks of their own.
 */
#include "editor/control/settingsdialogs.h"


const wchar_t* const kSettingsDialogDescription =
    L"These settings are local to the user on this computer (they are not stored in the document). Some settings "
    L"may require re-opening the document.";

const zsSettingsDialogInfo& zGetSettingsDialogInfo(zeSettingsGroup group)
{
    // The group value is the index: zSETTINGS_PREVIEW is 1 and picks the second row. The rows must
    // therefore keep the order of the enum, and a new group needs its row here.
    static const zsSettingsDialogInfo kInfo[] = {
        {"CController::AttributesWindowSettingsDialog", L"/AttrWindow",
         L"Attribute Editing Window (F1/F2) settings", L"F1Config.png"},
        {"CController::Preview_SettingsDialog", L"/Preview", L"Preview Area settings", L""},
        {"CController::TreeViewSettingsDialog", L"/TreeView", L"Tree View settings", L"TreeConfig.png"},
    };
    return kInfo[group];
}

std::wstring zSettingsDialogIconPath(zeSettingsGroup group, const std::wstring& dataPath)
{
    // With data path "D", the tree view gives "D/Images/TreeConfig.png"; the preview has no icon
    // file and gives an empty path.
    const std::wstring file = zGetSettingsDialogInfo(group).sIconFile;
    return file.empty() ? std::wstring() : dataPath + L"/Images/" + file;
}

zcSectionSettingsTarget* zSectionWindowOfSection(zcSectionWindowSource* frame, int index)
{
    if (!frame || index < 0)
        return nullptr;
    // Compares the section each window reports, not its place in the list; the first match wins.
    for (zcSectionSettingsTarget* window : frame->GetSectionSettingsTargets())
        if (window && window->GetSectionIndex() == index)
            return window;
    return nullptr;
}

int zApplySettingsToSections(zcSectionWindowSource* frame, zeSettingsGroup group)
{
    if (!frame)
        return 0;
    int applied = 0;
    for (zcSectionSettingsTarget* section : frame->GetSectionSettingsTargets()) {
        if (!section)
            continue;
        switch (group) {
        case zSETTINGS_ATTRIBUTES_WINDOW:
            section->ApplySettingsChange_AttributesWindow();
            break;
        case zSETTINGS_PREVIEW:
            section->ApplySettingsChange_Preview();
            break;
        case zSETTINGS_TREE_VIEW:
            section->ApplySettingsChange_TreeView();
            break;
        }
        ++applied;
    }
    return applied;
}

int zRefreshSectionsFully(zcSectionWindowSource* frame)
{
    if (!frame)
        return 0;
    int refreshed = 0;
    for (zcSectionSettingsTarget* section : frame->GetSectionSettingsTargets())
        if (section) {
            section->RefreshWholeWindow();
            ++refreshed;
        }
    return refreshed;
}
