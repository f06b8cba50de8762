#pragma once
// The settings dialogs of the attributes window, the preview and the tree view: each shows one
// group of the user preferences and then makes every section window apply the group anew. This
// header holds what they need of the rest of the editor: the section window's three apply
// operations, the frame's list of section windows, and the walk that applies a group.
#include <string>
#include <vector>

/// The three groups that have a settings dialog.
enum zeSettingsGroup
{
    zSETTINGS_ATTRIBUTES_WINDOW,
    zSETTINGS_PREVIEW,
    zSETTINGS_TREE_VIEW,
};

/// A section window's reactions to changed settings (each rebuilds what the group affects).
class zcSectionSettingsTarget
{
public:
    virtual ~zcSectionSettingsTarget() = default;
    virtual void ApplySettingsChange_AttributesWindow() = 0;
    virtual void ApplySettingsChange_Preview() = 0;
    virtual void ApplySettingsChange_TreeView() = 0;
    /// Rebuilds the whole window: tree, linked view, attributes window and preview (after a
    /// switch that changes what all of them show).
    virtual void RefreshWholeWindow() = 0;
    /// The index of the section the window shows among the document's sections; -1 for none.
    virtual int GetSectionIndex() const = 0;
};

/// The frame's answer to "which section windows are open": those of its window list of the
/// section kind, in list order.
class zcSectionWindowSource
{
public:
    virtual ~zcSectionWindowSource() = default;
    virtual std::vector<zcSectionSettingsTarget*> GetSectionSettingsTargets() = 0;
};

/// The window among the frame's section windows that shows section `index`; null for none (and
/// for a null frame). The list stands in layout order, which swapping two windows makes differ
/// from the sections' order, so a section index is never a place in the list.
zcSectionSettingsTarget* zSectionWindowOfSection(zcSectionWindowSource* frame, int index);

/// What the dialog of a group shows and logs.
struct zsSettingsDialogInfo
{
    const char* sFunction;      ///< the operation's name, logged and recorded in the usage log
    const wchar_t* sGroup;      ///< the group path shown
    const wchar_t* sTitle;
    const wchar_t* sIconFile;   ///< in the data folder's "Images"; empty for none
};
const zsSettingsDialogInfo& zGetSettingsDialogInfo(zeSettingsGroup group);

/// The text above the list of every settings dialog.
extern const wchar_t* const kSettingsDialogDescription;

/// The window icon's path: `dataPath` + "/Images/" + the group's icon file; empty without one.
std::wstring zSettingsDialogIconPath(zeSettingsGroup group, const std::wstring& dataPath);

/// Calls the group's apply operation once on every section window the frame names, in order;
/// returns how many were called. A null frame applies to none.
int zApplySettingsToSections(zcSectionWindowSource* frame, zeSettingsGroup group);
/// RefreshWholeWindow once on every section window the frame names, in order; returns how many.
int zRefreshSectionsFully(zcSectionWindowSource* frame);
