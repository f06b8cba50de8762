// The per-document controller's links to section windows without windows: the statistics and
// filter signals and the child-parent filter reach the registered receiver with the window that
// holds the node (or section) and the link built from element IDs; without a window, without a
// receiver, or when the window shows another document, nothing is run.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "editor/control/controllerframe.h"
#include "editor/control/doccontroller.h"
#include "editor/control/sectionlinkhook.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/text/utf.h"

namespace {

/// Two section windows (opaque tokens, never used as windows), one per section of the document.
class CTwoWindowFrame : public zcControllerFrame
{
public:
    wxWindow* GetControllerParent() override { return nullptr; }
    void GetControllerFrameSize(int& w, int& h) const override { w = 800, h = 600; }
    void ShowHelp(const std::wstring&) override {}
    // Window 0 belongs to section 0 and window 1 to section 1, the same pairing that SetUp enters
    // in held.
    std::vector<CSectionWindow*> GetSectionWindowList() const override { return {Window(0), Window(1)}; }
    std::vector<zcSectionSettingsTarget*> GetSectionSettingsTargets() override { return {}; }
    unsigned GetWindowListCount() const override { return 2; }
    bool HasTabs() const override { return false; }
    CSectionWindow* GetSelectedSectionWindow() const override { return Window(0); }
    // Looks up exactly the node it is given and does not climb to its parents. A test has to enter
    // each node that should be found; one that is not entered, such as loose, gives null.
    CSectionWindow* FindSectionWindowForNode(zcNode* node) const override
    {
        const auto it = held.find(node);
        return it == held.end() ? nullptr : it->second;
    }
    void PostMenuCommand(int) override {}
    void ApplyToolbarIconSizes(bool) override {}
    void OpenBrowserWindow(const std::wstring&) override {}
    bool IsLowPowerMode() const override { return false; }
    void ToggleLowPowerMode() override {}

    // The pointer is the address of one of the two ints in tokens. The two addresses differ and
    // stay the same as long as the frame lives, which is all a comparison needs, but nothing may
    // be read through them.
    CSectionWindow* Window(int i) const { return reinterpret_cast<CSectionWindow*>(const_cast<int*>(&tokens[i])); }
    std::map<zcNode*, CSectionWindow*> held;

private:
    int tokens[2] = {0, 0};
};

// One link as it reached the receiver, with the window it was meant for.
struct SSent {
    CSectionWindow* window;
    std::wstring link;
};

struct SRecordingReceiver : zcSectionLinkReceiver {
    // Says which document each window shows. A window that is not entered gives null, which the
    // sender treats like a window with a different document.
    std::map<CSectionWindow*, zcDocument*> shows;
    std::vector<SSent> sent;
    zcDocument* GetWindowDocument(CSectionWindow* window) const override
    {
        const auto it = shows.find(window);
        return it == shows.end() ? nullptr : it->second;
    }
    // Records the link instead of running it and reports success, so a refusal seen in these tests
    // comes from the sending side.
    bool RunProgramLink(CSectionWindow* window, const std::wstring& link) override
    {
        sent.push_back({window, link});
        return true;
    }
    // Section commands are kept apart from links, so a test can tell by which of the two ways a
    // signal reached the window.
    std::vector<std::pair<CSectionWindow*, unsigned>> commands;
    bool RunSectionCommand(CSectionWindow* window, unsigned id) override
    {
        commands.push_back({window, id});
        return true;
    }
};

// A document with two sections, a sense inside an entry of the first one, and a second sense that
// belongs to no tree. The controller is joined to the frame above, and the recording receiver is
// registered for as long as a test runs.
class DocControllerLinks : public ::testing::Test
{
protected:
    zcDocument doc;
    zcDocument other;
    zcNode* sense = nullptr;
    zcNode* loose = nullptr;
    CTwoWindowFrame frame;
    CDocController controller;
    SRecordingReceiver receiver;

    void SetUp() override
    {
        doc.CreateDoc(L"Zedra");
        doc.CreateDefaultZedraDTD();
        doc.SetupDefaultSorting();
        auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
        doc.SetDictionary(dict);
        // The two language names make the two sections that the windows are paired with; the
        // assertion on the section count further down holds the fixture to that.
        dict->Create(L"Test", L"English", 0, L"Afrikaans", 0, L"", L"");
        auto* entry = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
        entry->SetLemmaSign(L"apple");
        sense = doc.AllocateElementByID(ELEMID_SENSE);
        entry->AddChildLast(sense);
        dict->GetLanguage(0)->InsertEntry(entry);
        loose = doc.AllocateElementByID(ELEMID_SENSE);
        ASSERT_EQ(doc.GetNumSections(), 2);
        // The sense and the first section are held by window 0, the second section by window 1.
        // The loose sense is left out and so serves as the node that no window holds.
        frame.held[sense] = frame.Window(0);
        frame.held[doc.GetSection(0)] = frame.Window(0);
        frame.held[doc.GetSection(1)] = frame.Window(1);
        receiver.shows[frame.Window(0)] = &doc;
        receiver.shows[frame.Window(1)] = &doc;
        other.CreateDoc(L"Zedra");
        controller.Init(&frame, &doc);
        zSetSectionLinkReceiver(&receiver);
    }
    void TearDown() override
    {
        // The receiver is registered by its address, so it is taken out before it goes with the
        // fixture. The loose sense was never attached to the document's tree and is deleted
        // separately.
        zSetSectionLinkReceiver(nullptr);
        controller.Cleanup();
        doc.DeleteTreeFromMem(loose);
    }
    // Fills the ID into the expected link: a format ending in "FILTER_ELEMENT:%u/" and an ID of 7
    // give "FILTER_ELEMENT:7/". The formats in use are far shorter than the buffer, and snprintf
    // would cut a longer one rather than write past the end.
    std::wstring Link(const char* format, unsigned id) const
    {
        char buf[128];
        std::snprintf(buf, sizeof buf, format, id);
        return zFromUTF8(buf);
    }
};

TEST_F(DocControllerLinks, EachStatisticsAndFilterSignalSendsItsLinkToTheWindowHoldingTheNode)
{
    // The links carry the ID of the element type and not the ID of the node, so every sense would
    // give the same link.
    const unsigned senseID = sense->GetElement()->GetID();
    const struct {
        int kind;
        const char* link;
    } rows[] = {
        {DOCSIGNAL_STATS_DETAILS, "zedra://SHOW_DETAILS:%u/"},
        {DOCSIGNAL_STATS_SIBLING_PATTERNS, "zedra://SHOW_SIBLING_PATTERNS:%u/"},
        {DOCSIGNAL_STATS_CHILD_VALUES, "zedra://SHOW_CHILD_VALUES:%u/"},
        {DOCSIGNAL_STATS_CHILD_VALUES_L, "zedra://SHOW_CHILD_VALUES_L:%u/"},
        {DOCSIGNAL_STATS_CHILD_VALUES_R, "zedra://SHOW_CHILD_VALUES_R:%u/"},
        {DOCSIGNAL_STATS_CHILD_VALUES_BETWEEN, "zedra://SHOW_CHILD_VALUES_BETWEEN:%u/"},
        {DOCSIGNAL_ELEMENT_FILTER, "zedra://FILTER_ELEMENT:%u/"},
    };
    for (const auto& r : rows) {
        // Cleared for each row, so that a size of one means this signal alone sent exactly one
        // link.
        receiver.sent.clear();
        controller.OnSignal(r.kind, sense);
        ASSERT_EQ(receiver.sent.size(), 1u) << r.kind;
        EXPECT_EQ(receiver.sent[0].window, frame.Window(0)) << r.kind;
        EXPECT_EQ(receiver.sent[0].link, Link(r.link, senseID)) << r.kind;
    }
    // A kind that is no link command sends nothing.
    receiver.sent.clear();
    controller.OnSignal(12345, sense);
    EXPECT_TRUE(receiver.sent.empty());
}

TEST_F(DocControllerLinks, NothingIsRunWithoutNodeWindowReceiverOrMatchingDocument)
{
    struct Row {
        const char* what;
        zcNode* node;
        bool receiverRegistered;
        zcDocument* windowShows;
        zeProgramLinkResult direct;  // zSendProgramLink for the same case (with a window)
    };
    // In the first two rows the controller finds no window and sends nothing, while the direct
    // call is handed window 0 and therefore runs. In the other three rows both ways are refused,
    // and the direct call names the reason.
    const Row rows[] = {
        {"no node", nullptr, true, &doc, PROGRAMLINK_RUN},
        {"a node outside every section window", loose, true, &doc, PROGRAMLINK_RUN},
        {"no receiver (a program without section windows)", sense, false, &doc, PROGRAMLINK_NO_RECEIVER},
        {"the window shows another document", sense, true, &other, PROGRAMLINK_WRONG_DOCUMENT},
        {"the receiver does not know the window", sense, true, nullptr, PROGRAMLINK_WRONG_DOCUMENT},
    };
    for (const Row& r : rows) {
        zSetSectionLinkReceiver(r.receiverRegistered ? &receiver : nullptr);
        receiver.shows[frame.Window(0)] = r.windowShows;
        receiver.sent.clear();
        controller.OnSignal(DOCSIGNAL_ELEMENT_FILTER, r.node);
        // This has to be checked before the direct call in the next statement, because in the
        // first two rows that call does send a link.
        EXPECT_TRUE(receiver.sent.empty()) << r.what;
        EXPECT_EQ(zSendProgramLink("test", frame.Window(0), &doc, L"zedra://FILTER_ELEMENT:5/"), r.direct) << r.what;
    }
    // The last row left the window without a document. The working state is put back, so that each
    // refusal below is due to the one argument that is missing.
    zSetSectionLinkReceiver(&receiver);
    receiver.shows[frame.Window(0)] = &doc;
    receiver.sent.clear();
    // A missing window and an empty link both count as nothing to send, whereas a missing document
    // counts as the wrong one.
    EXPECT_EQ(zSendProgramLink("test", nullptr, &doc, L"zedra://FILTER_ELEMENT:5/"), PROGRAMLINK_NOTHING_TO_SEND);
    EXPECT_EQ(zSendProgramLink("test", frame.Window(0), &doc, L""), PROGRAMLINK_NOTHING_TO_SEND);
    EXPECT_EQ(zSendProgramLink("test", frame.Window(0), nullptr, L"zedra://FILTER_ELEMENT:5/"),
              PROGRAMLINK_WRONG_DOCUMENT);
    EXPECT_EQ(receiver.sent.size(), 0u);
}

TEST_F(DocControllerLinks, ChildParentFilterReachesTheChosenSections)
{
    zcElement* first = doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
    zcElement* second = doc.GetDTD()->GetElementByID(ELEMID_SENSE);
    // The link names both element types by their IDs, separated by a comma, in the order in which
    // they are passed to the call.
    const std::wstring link = L"zedra://FILTER_CHILD:" + std::to_wstring(first->GetID()) + L"," +
                              std::to_wstring(second->GetID()) + L"/";
    // Valid indexes run from 0 up to and including the number of sections, here 2. With 0 or 1 a
    // single window gets the link; 3 and -1 lie outside and send nothing.
    const struct {
        int index;
        std::vector<CSectionWindow*> windows;
    } rows[] = {
        {2, {frame.Window(0), frame.Window(1)}},  // the number of sections: every section
        {1, {frame.Window(1)}},
        {0, {frame.Window(0)}},
        {3, {}},
        {-1, {}},
    };
    for (const auto& r : rows) {
        receiver.sent.clear();
        controller.FilterChildParent(r.index, first, second);
        std::vector<CSectionWindow*> got;
        for (const SSent& s : receiver.sent) {
            got.push_back(s.window);
            EXPECT_EQ(s.link, link) << r.index;
        }
        // Comparing the whole list checks the order as well: with index 2, window 0 is served
        // before window 1.
        EXPECT_EQ(got, r.windows) << r.index;
    }
    receiver.sent.clear();
    // Without the second element type nothing is sent, even with the index that would otherwise
    // reach every section.
    controller.FilterChildParent(2, first, nullptr);
    EXPECT_TRUE(receiver.sent.empty());
}

}  // namespace

TEST_F(DocControllerLinks, TreeViewSignalRunsTheTreeCommandInTheWindowHoldingTheNode)
{
    // The two nodes are held by different windows, so each command has to go to the window of its
    // own node and not simply to the selected one.
    controller.OnSignal(DOCSIGNAL_VIEW_TREEVIEW, sense);
    controller.OnSignal(DOCSIGNAL_VIEW_TREEVIEW, doc.GetSection(1));
    // No window holds it, no node, or the window shows another document: nothing runs.
    controller.OnSignal(DOCSIGNAL_VIEW_TREEVIEW, loose);
    controller.OnSignal(DOCSIGNAL_VIEW_TREEVIEW, nullptr);
    // The sense is still held by window 0, so only the document shown there can be the reason for
    // the next refusal.
    receiver.shows[frame.Window(0)] = &other;
    controller.OnSignal(DOCSIGNAL_VIEW_TREEVIEW, sense);
    // The list of commands is not cleared between the signals. It must hold just the first two, in
    // order; a refused signal that ran after all would show up as an extra item.
    const std::vector<std::pair<CSectionWindow*, unsigned>> expected = {{frame.Window(0), 26072u},
                                                                         {frame.Window(1), 26072u}};
    EXPECT_EQ(receiver.commands, expected);
    EXPECT_TRUE(receiver.sent.empty());
}
