// The walk that makes section windows apply a settings group, and what each dialog shows.
#include "editor/control/settingsdialogs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Notes each call as one letter: A for the attributes window, P for the preview, T for the tree
// view and W for the whole window. One string then shows what was called, how often and in which
// order.
class Section : public zcSectionSettingsTarget
{
public:
    void ApplySettingsChange_AttributesWindow() override { m_sCalls += "A"; }
    void ApplySettingsChange_Preview() override { m_sCalls += "P"; }
    void ApplySettingsChange_TreeView() override { m_sCalls += "T"; }
    void RefreshWholeWindow() override { m_sCalls += "W"; }
    int GetSectionIndex() const override { return 0; }
    std::string m_sCalls;
};

// Hands out the pointers as they were put in, null ones included, and does not own them.
class Frame : public zcSectionWindowSource
{
public:
    std::vector<zcSectionSettingsTarget*> GetSectionSettingsTargets() override { return m_aSections; }
    std::vector<zcSectionSettingsTarget*> m_aSections;
};

TEST(SettingsDialogs, EachSectionWindowAppliesOnlyTheGroupOnce)
{
    Section left, right;
    Frame frame;
    // The null in the middle must be passed over without being counted and without ending the
    // walk: three places give a count of 2, and the window after the gap is still reached.
    frame.m_aSections = {&left, nullptr, &right};
    EXPECT_EQ(zApplySettingsToSections(&frame, zSETTINGS_ATTRIBUTES_WINDOW), 2);
    EXPECT_EQ(zApplySettingsToSections(&frame, zSETTINGS_TREE_VIEW), 2);
    EXPECT_EQ(zApplySettingsToSections(&frame, zSETTINGS_PREVIEW), 2);
    EXPECT_EQ(left.m_sCalls, "ATP");
    EXPECT_EQ(right.m_sCalls, "ATP");
    // A full refresh is a call of its own: it adds one W and does not repeat the calls of the
    // single groups.
    EXPECT_EQ(zRefreshSectionsFully(&frame), 2);
    EXPECT_EQ(left.m_sCalls, "ATPW");
    EXPECT_EQ(right.m_sCalls, "ATPW");
    EXPECT_EQ(zRefreshSectionsFully(nullptr), 0);
}

TEST(SettingsDialogs, WithoutSectionWindowsNothingIsApplied)
{
    Frame empty;
    // No windows and no source at all have the same result, a count of 0.
    EXPECT_EQ(zApplySettingsToSections(&empty, zSETTINGS_PREVIEW), 0);
    EXPECT_EQ(zApplySettingsToSections(nullptr, zSETTINGS_TREE_VIEW), 0);
}

TEST(SettingsDialogs, GroupsTitlesAndIcons)
{
    struct Case
    {
        zeSettingsGroup group;
        const wchar_t* path;
        const wchar_t* title;
        const wchar_t* icon;
    };
    const Case cases[] = {
        {zSETTINGS_ATTRIBUTES_WINDOW, L"/AttrWindow", L"Attribute Editing Window (F1/F2) settings",
         L"/data/Images/F1Config.png"},
        {zSETTINGS_PREVIEW, L"/Preview", L"Preview Area settings", L""},
        {zSETTINGS_TREE_VIEW, L"/TreeView", L"Tree View settings", L"/data/Images/TreeConfig.png"},
    };
    for (const Case& c : cases) {
        const zsSettingsDialogInfo& info = zGetSettingsDialogInfo(c.group);
        EXPECT_EQ(std::wstring(info.sGroup), c.path);
        EXPECT_EQ(std::wstring(info.sTitle), c.title);
        // The path is the given folder followed by the place of the image. A group without an icon
        // gives an empty string and not the bare folder.
        EXPECT_EQ(zSettingsDialogIconPath(c.group, L"/data"), c.icon);
    }
    EXPECT_EQ(std::string(zGetSettingsDialogInfo(zSETTINGS_TREE_VIEW).sFunction), "CController::TreeViewSettingsDialog");
}

}  // namespace
