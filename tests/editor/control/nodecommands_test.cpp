// The per-document controller's node commands without windows: an edit object's command reaches
// the registered runner with the section window that holds the node, the document and the id;
// without an item, a node, a window holding the node or a runner nothing runs, and a node outside
// every window is logged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/control/controllerframe.h"
#include "editor/control/doccontroller.h"
#include "editor/control/nodecommands.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"

namespace {

/// A frame whose only section window (an opaque token, never used as a window) holds `held`.
class CHoldingFrame : public zcControllerFrame
{
public:
    wxWindow* GetControllerParent() override { return nullptr; }
    void GetControllerFrameSize(int& w, int& h) const override { w = 800, h = 600; }
    void ShowHelp(const std::wstring&) override {}
    std::vector<CSectionWindow*> GetSectionWindowList() const override { return {Window()}; }
    std::vector<zcSectionSettingsTarget*> GetSectionSettingsTargets() override { return {}; }
    unsigned GetWindowListCount() const override { return 1; }
    bool HasTabs() const override { return false; }
    CSectionWindow* GetSelectedSectionWindow() const override { return Window(); }
    // Records each question, a null node included, so a test can tell whether the search for a
    // window was reached at all. A null node finds no window even while held is null too.
    CSectionWindow* FindSectionWindowForNode(zcNode* node) const override
    {
        asked.push_back(node);
        return node && node == held ? Window() : nullptr;
    }
    void PostMenuCommand(int) override {}
    void ApplyToolbarIconSizes(bool) override {}
    void OpenBrowserWindow(const std::wstring&) override {}
    bool IsLowPowerMode() const override { return false; }
    void ToggleLowPowerMode() override {}

    // The address of a private member serves as the window pointer: unique to this frame and good
    // for comparing, but there is no window behind it to call.
    CSectionWindow* Window() const { return reinterpret_cast<CSectionWindow*>(const_cast<int*>(&token)); }
    zcNode* held = nullptr;
    mutable std::vector<zcNode*> asked;

private:
    int token = 0;
};

// An item with its node left null is the "item without a node" case.
struct SItem : zcNodeCommandItem {
    zcNode* node = nullptr;
    zcNode* GetItemNode() const override { return node; }
};

struct SRun {
    CSectionWindow* window;
    zcNodeCommandItem* item;
    int command;
    zcDocument* doc;
};

// Keeps the four arguments of each run and does nothing else, so the tests can compare pointers
// and count the runs.
struct SRecordingRunner : zcNodeCommandRunner {
    std::vector<SRun> runs;
    void RunNodeCommand(CSectionWindow* window, zcNodeCommandItem* item, int command, zcDocument* doc) override
    {
        runs.push_back({window, item, command, doc});
    }
};

class DocControllerNodeCommands : public ::testing::Test
{
protected:
    zcDocument doc;
    zcNode* inWindow = nullptr;
    zcNode* elsewhere = nullptr;
    CHoldingFrame frame;
    CDocController controller;
    SRecordingRunner runner;

    // The nodes are allocated once the document exists and are attached to no tree. Whether one
    // lies in a window is decided by frame.held alone.
    void SetUp() override
    {
        doc.CreateDoc(L"Zedra");
        inWindow = doc.AllocateTextNode();
        elsewhere = doc.AllocateTextNode();
        frame.held = inWindow;
        controller.Init(&frame, &doc);
        zSetNodeCommandRunner(&runner);
    }
    // Undoes the setup backwards. The runner is registered globally and points into this fixture,
    // so it is cleared first; the controller is cleaned up while its frame and document still
    // live; the loose nodes are deleted while their document still exists.
    void TearDown() override
    {
        zSetNodeCommandRunner(nullptr);
        controller.Cleanup();
        doc.DeleteTreeFromMem(elsewhere);
        doc.DeleteTreeFromMem(inWindow);
    }
    /// What was logged after `marker` was written.
    static std::string LoggedSince(const std::string& marker)
    {
        // Searches for the last occurrence of the marker among the newest 20 lines. If it is no
        // longer there, all 20 are returned, so texts from before the marker may then be included.
        const std::string log = zcLog::GetRecentLines(20);
        const size_t at = log.rfind(marker);
        return at == std::string::npos ? log : log.substr(at + marker.size());
    }
};

TEST_F(DocControllerNodeCommands, ACommandRunsInTheWindowThatHoldsItsNode)
{
    ASSERT_NE(inWindow, nullptr);
    SItem item;
    item.node = inWindow;
    // The number is passed through unchanged; the recording runner does not interpret it.
    controller.DoNodeCommand(&item, 10273);
    ASSERT_EQ(runner.runs.size(), 1u);
    EXPECT_EQ(runner.runs[0].window, frame.Window());
    EXPECT_EQ(runner.runs[0].item, &item);
    EXPECT_EQ(runner.runs[0].command, 10273);
    EXPECT_EQ(runner.runs[0].doc, &doc);
    // One question with the right node: the controller neither searches twice nor asks about
    // another node.
    EXPECT_EQ(frame.asked, std::vector<zcNode*>{inWindow});
}

TEST_F(DocControllerNodeCommands, NothingRunsWithoutItemNodeWindowOrRunner)
{
    // Two separate texts, because a node outside the windows and a missing runner are different
    // outcomes that a reader of the log must be able to tell apart.
    const std::string notFound = "Warning:DoNodeCommand:Section not found";
    const std::string noRunner = "Warning:DoNodeCommand:no section window runs node commands";
    SItem empty, outside, inside;
    outside.node = elsewhere;
    inside.node = inWindow;
    struct Row {
        const char* what;
        zcNodeCommandItem* item;
        bool runnerRegistered;
        std::string logged;  // empty: nothing logged
        bool asksFrame;
    };
    // The rows follow the order of the checks. Without an item or a node the call ends quietly
    // before the frame is asked; in the last two rows the frame is asked first and the reason is
    // logged afterwards.
    const Row rows[] = {
        {"no item", nullptr, true, "", false},
        {"an item without a node", &empty, true, "", false},
        {"a node outside every section window", &outside, true, notFound, true},
        {"no runner registered (a program without section windows)", &inside, false, noRunner, true},
    };
    int n = 0;
    for (const Row& r : rows) {
        // Set for each row, since the last one removes the runner that SetUp registered.
        zSetNodeCommandRunner(r.runnerRegistered ? &runner : nullptr);
        frame.asked.clear();
        // A marker with its own number for each row keeps a warning logged by one row from being
        // counted for the next.
        const std::string marker = "node-command-row-" + std::to_string(n++);
        moLog("%s", marker.c_str());
        controller.DoNodeCommand(r.item, 10002);
        EXPECT_TRUE(runner.runs.empty()) << r.what;
        EXPECT_EQ(!frame.asked.empty(), r.asksFrame) << r.what;
        const std::string logged = LoggedSince(marker);
        // Both texts are checked in each row: the expected one must be present and the other
        // absent. An empty expectation equals neither, so both must then be missing.
        for (const std::string& text : {notFound, noRunner})
            EXPECT_EQ(logged.find(text) != std::string::npos, text == r.logged) << r.what << ": " << text;
    }
}

}  // namespace
