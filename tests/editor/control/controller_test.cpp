// The command controller's life cycle and its document bookkeeping without windows: documents
// made and deleted through the document manager get and lose their per-document and check-out
// controllers in the events' order; deletion waits for a reader of the document and asks its
// work to stop; the application commands toggle their flags and announce them.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Shared/testdata/fixture.h"
#include "editor/control/controller.h"
#include "editor/control/controllerframe.h"
#include "editor/control/doccontroller.h"
#include "editor/control/documentmanager.h"
#include "editor/control/programevents.h"
#include "editor/server/zedraserver.h"
#include "quendle/base/log.h"
#include "quendle/intl/languagedb.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/documentwork.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/interface.h"
#include "quendle/runtime/properties.h"
#include "quendle/runtime/work.h"
#include "quendle/storage/zedrafile.h"

namespace {

/// A frame with no windows that records help requests.
class CFakeFrame : public zcControllerFrame
{
public:
    // The answers about windows are null or empty throughout, so code under test has to cope with
    // a frame that has nothing to show.
    wxWindow* GetControllerParent() override { return nullptr; }
    void GetControllerFrameSize(int& w, int& h) const override { w = width, h = height; }
    void ShowHelp(const std::wstring& topic) override { help.push_back(topic); }
    std::vector<CSectionWindow*> GetSectionWindowList() const override { return {}; }
    std::vector<zcSectionSettingsTarget*> GetSectionSettingsTargets() override { return targets; }
    unsigned GetWindowListCount() const override { return windows; }
    bool HasTabs() const override { return tabs; }
    CSectionWindow* GetSelectedSectionWindow() const override { return nullptr; }
    CSectionWindow* FindSectionWindowForNode(zcNode*) const override { return nullptr; }
    void PostMenuCommand(int id) override { posted.push_back(id); }
    void ApplyToolbarIconSizes(bool mainToolbar) override { toolbarRebuilds.push_back(mainToolbar); }
    void OpenBrowserWindow(const std::wstring& url) override { browsed.push_back(url); }
    bool IsLowPowerMode() const override { return lowPower; }
    void ToggleLowPowerMode() override { lowPower = !lowPower; }

    // Tests set these fields directly to choose what the controller sees. The window count is
    // independent of GetSectionWindowList, which stays empty whatever the count says.
    int width = 1000, height = 800;
    unsigned windows = 0;
    bool tabs = false;
    std::vector<std::wstring> help;
    std::vector<int> posted;
    std::vector<zcSectionSettingsTarget*> targets;
    std::vector<bool> toolbarRebuilds;
    std::vector<std::wstring> browsed;
    bool lowPower = false;
};

/// A started controller bound to a fake frame, published as the process's controller.
struct SController
{
    // Declared before the controller so that it is destroyed after it; the controller is given a
    // pointer to this frame.
    CFakeFrame frame;
    CController controller;
    SController()
    {
        // Has to come before SetFrame, because initialization is refused once a frame is bound.
        controller.ControllerInit(false);
        controller.SetFrame(&frame);
        zSetController(&controller);
    }
    ~SController()
    {
        // Unpublished first, so that zGetController() no longer hands out the controller while it
        // is being taken down.
        zSetController(nullptr);
        controller.ControllerDone();
    }
    // Valid between ControllerInit and ControllerDone; before initialization there is no manager
    // to dereference.
    CDocumentManager& Manager() { return *controller.GetDocumentManager(); }
};

/// Records the document events and what the controller held when each arrived.
struct SEventLog
{
    std::vector<std::string> lines;
    SEventLog()
    {
        // The object's own address is the key under which both handlers are added and later
        // removed.
        Evt_CreateDoc.AddHandler(this, [this](zcEvent*, void*, void* data) {
            const std::wstring type = static_cast<zcDocument*>(data)->GetDocumentType();
            // Narrows the type character by character, which is enough for the plain ASCII type
            // names used in these tests.
            lines.push_back("create type=" + std::string(type.begin(), type.end()));
        });
        Evt_DeleteDoc.AddHandler(this, [this](zcEvent*, void*, void* data) {
            auto* doc = static_cast<zcDocument*>(data);
            // Read inside the handler, since the document can't be asked about its state once the
            // deletion is over.
            const bool emptied = doc->GetDocumentRoot() == nullptr;
            const bool current = zApp()->GetDoc() == doc;
            lines.push_back(std::string("delete emptied=") + (emptied ? "1" : "0") + " current=" + (current ? "1" : "0"));
        });
    }
    ~SEventLog()
    {
        // The handlers capture this object, so an event after its end would write into a dead
        // vector.
        Evt_CreateDoc.RemoveHandler(this);
        Evt_DeleteDoc.RemoveHandler(this);
    }
};

std::string RecentLog()
{
    return zcLog::GetRecentLines(400);
}

}  // namespace

TEST(Controller, LifeCyclePublishesAndTakesDownTheControllerInterface)
{
    {
        // The inner block ends the controller's life before the last three checks, which look at
        // what is left behind.
        SController c;
        EXPECT_EQ(zGetController(), &c.controller);
        zcInterface* iface = zcInterfaceRegistry::FindNamedInterface("controller");
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(zGetApplicationInterface(), iface);
        ASSERT_NE(c.controller.GetDocumentManager(), nullptr);
        // Help requests reach the frame's help window.
        EXPECT_TRUE(iface->ICallMethod("ShowHelp", {L"index.html"}));
        // A call by name must arrive with its argument unchanged and exactly once.
        EXPECT_EQ(c.frame.help, std::vector<std::wstring>{L"index.html"});
        EXPECT_FALSE(iface->ICallMethod("ShowHelp", {}));  // no topic: refused, nothing shown
        EXPECT_EQ(c.frame.help.size(), 1u);
        EXPECT_FALSE(iface->ICallMethod("NoSuchMethod", {}));
    }
    EXPECT_EQ(zGetController(), nullptr);
    // The pointer taken inside the block isn't used again; both lookups have to come back empty by
    // themselves.
    EXPECT_EQ(zGetApplicationInterface(), nullptr);
    EXPECT_EQ(zcInterfaceRegistry::FindNamedInterface("controller"), nullptr);
}

TEST(Controller, InitIsRefusedOnceAFrameIsBound)
{
    CFakeFrame frame;
    CController controller;
    controller.SetFrame(&frame);
    controller.ControllerInit(false);  // reported, nothing made
    EXPECT_EQ(controller.GetDocumentManager(), nullptr);
    EXPECT_EQ(zGetApplicationInterface(), nullptr);
}

TEST(DocumentManager, EachDocumentGetsItsOwnControllersAndLosesThemOnDeletion)
{
    SController c;
    // Created after the controller and therefore destroyed before it, so its handlers are gone
    // when the controller shuts down.
    SEventLog events;
    zcDocument* first = c.Manager().CreateEmptyDocument(L"Zedra");
    zcDocument* second = c.Manager().CreateEmptyDocument(L"Terminology");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    CDocController* firstController = c.controller.GetDocController(first);
    ASSERT_NE(firstController, nullptr);
    EXPECT_EQ(firstController->GetDocument(), first);
    ASSERT_NE(c.controller.GetDocController(second), nullptr);
    // Different pointers prove that the controllers belong to one document each and aren't shared.
    EXPECT_NE(firstController, c.controller.GetDocController(second));
    ASSERT_NE(g_CheckoutControllers.Find(first), nullptr);
    ASSERT_NE(g_CheckoutControllers.Find(second), nullptr);
    EXPECT_NE(g_CheckoutControllers.Find(first), g_CheckoutControllers.Find(second));

    // Makes the first document the current one, so that "current=0" in its deletion event shows a
    // real change. The second is never made current here.
    zApp()->AppSetDoc(first);
    c.Manager().DeleteDocument(first);
    // From here on the pointer serves as a lookup key; the document behind it is gone and must not
    // be read.
    EXPECT_EQ(c.controller.GetDocController(first), nullptr);
    EXPECT_EQ(g_CheckoutControllers.Find(first), nullptr);
    EXPECT_EQ(zApp()->GetDoc(), nullptr);
    // The other document keeps its own.
    EXPECT_NE(c.controller.GetDocController(second), nullptr);
    EXPECT_NE(g_CheckoutControllers.Find(second), nullptr);
    c.Manager().DeleteDocument(second);
    c.Manager().DeleteDocument(nullptr);  // nothing

    // Subscribers see the event after the content is gone and the document is no longer current.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"create type=Zedra", "create type=Terminology",
                                                      "delete emptied=1 current=0", "delete emptied=1 current=0"}));
    const std::string log = RecentLog();
    // Searches from the end because the recent lines may hold deletions from earlier tests. Each
    // later search starts at the hit before it, so finding all four texts also proves their order.
    const size_t del = log.rfind("CDocumentManager::DeleteDocument");
    const size_t trig = log.find("zISSUE_DOCCLOSEASSERT_201905:Evt_DeleteDoc.Trigger", del);
    // The text of the trigger line is the beginning of this one, hence the search from one
    // character further on. If trig was not found, trig + 1 wraps to 0 and this search may still
    // succeed, which is why each position is tested on its own below.
    const size_t ret = log.find("zISSUE_DOCCLOSEASSERT_201905:Evt_DeleteDoc.Trigger returned", trig + 1);
    const size_t gone = log.find("DEL:document", ret);
    EXPECT_TRUE(del != std::string::npos && trig != std::string::npos && ret != std::string::npos &&
                gone != std::string::npos);
}

TEST(DocumentManager, DeletionWaitsForAReaderAndAsksTheDocumentsWorkToStop)
{
    SController c;
    zcDocument* doc = c.Manager().CreateEmptyDocument(L"Zedra");

    struct SReaderWork : zcWork
    {
        bool DoWork() override { return true; }
    } work;
    // Registers the work with the document, so that the deletion has something to ask to stop; the
    // request is checked at the end through IsCancelRequested().
    ASSERT_TRUE(zAddDocumentWork(doc, &work));

    std::mutex mx;
    std::condition_variable cv;
    // The threads pass these flags in a fixed order: reading lets the deletion begin, waiting lets
    // the reader go on, and released tells the event handler which of the two came first. All are
    // read and written under mx.
    bool reading = false, waiting = false, released = false;
    std::vector<std::string> order;
    std::thread reader([&] {
        // Declared first in the thread function and so released last, after the work has been
        // removed. The document therefore can't be deleted while zRemoveDocumentWork still uses
        // it.
        zcDocumentReadLock lock(doc);
        {
            std::unique_lock<std::mutex> l(mx);
            reading = true;
            cv.notify_all();
            // Holds the document until the deletion says that it waits for readers.
            cv.wait(l, [&] { return waiting; });
            // Noted while the read lock is still held. The deletion can't pass before that lock is
            // gone, so this entry surely comes before the one from the delete event.
            order.push_back("reader releases");
            released = true;
        }
        zRemoveDocumentWork(doc, &work);
    });
    {
        std::unique_lock<std::mutex> l(mx);
        // Without this wait the deletion could start before the reader holds the document and
        // would have nobody to wait for. The condition also covers a notification sent before the
        // wait began.
        cv.wait(l, [&] { return reading; });
    }
    std::vector<bool> busyCalls;
    // The deletion calls this with true when it begins to wait for readers and with false when the
    // wait is over. The true call is what sets the reader free, so the order depends on no timing.
    zSetDocumentBusyIndicator([&](bool busy) {
        busyCalls.push_back(busy);
        if (busy) {
            std::lock_guard<std::mutex> l(mx);
            waiting = true;
            order.push_back("deletion waits");
            cv.notify_all();
        }
    });
    // The address of order is just a key for adding and removing the handler.
    Evt_DeleteDoc.AddHandler(&order, [&](zcEvent*, void*, void*) {
        std::lock_guard<std::mutex> l(mx);
        order.push_back(released ? "deleted after release" : "deleted while read");
    });
    c.Manager().DeleteDocument(doc);
    reader.join();
    Evt_DeleteDoc.RemoveHandler(&order);
    // The indicator captures local variables of this test, so it has to be cleared before they go
    // out of scope.
    zSetDocumentBusyIndicator({});

    EXPECT_TRUE(work.IsCancelRequested());
    // One pair of calls: the wait is announced once, however long it lasts, and is ended again.
    EXPECT_EQ(busyCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(order, (std::vector<std::string>{"deletion waits", "reader releases", "deleted after release"}));
    EXPECT_NE(RecentLog().find("CDocumentManager::DeleteDocument: waiting for 1 reader(s) of the document"),
              std::string::npos);
}

TEST(DocumentManager, AServerRequestArrivingDuringTheCloseNeverReachesTheClosedDocument)
{
    SController c;
    zcDocument* doc = c.Manager().CreateEmptyDocument(L"Zedra");
    zApp()->AppSetDoc(doc);
    zcZedraServer server(zsServerSettings{});
    // The starting point: the server counts the current document as one database, which gives the
    // "0" at the end its meaning.
    ASSERT_EQ(server.ServerStatus()[L"databases"], L"1");

    // A reader holds the document, so the close has to wait for it; meanwhile a request comes in.
    std::mutex mx;
    std::condition_variable cv;
    bool reading = false, release = false;
    std::thread reader([&] {
        zcDocumentReadLock lock(doc);
        std::unique_lock<std::mutex> l(mx);
        reading = true;
        cv.notify_all();
        cv.wait(l, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> l(mx);
        // The close must not start before the reader holds the document, or the busy indicator
        // would have no wait to report.
        cv.wait(l, [&] { return reading; });
    }
    std::thread request;
    zStringMap status;
    zSetDocumentBusyIndicator([&](bool busy) {
        if (!busy)
            return;
        // The request starts from inside the indicator, at a moment when the close has begun but
        // is held up by the reader. It runs on its own thread because it is expected to block
        // until the close is done.
        request = std::thread([&] { status = server.ServerStatus(); });
        // Gives the request time to reach the document before the reader lets the close go on;
        // the request must then wait for the close and find no document.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::lock_guard<std::mutex> l(mx);
        // Set after the pause; the reader then drops its lock and the close goes on.
        release = true;
        cv.notify_all();
    });
    c.Manager().DeleteDocument(doc);
    zSetDocumentBusyIndicator({});
    reader.join();
    // The thread exists if the indicator reported a wait. Without one request is still empty, and
    // joining an empty std::thread throws.
    ASSERT_TRUE(request.joinable());
    // The join also makes status readable here without a lock, since the request thread wrote it.
    request.join();
    EXPECT_EQ(status[L"databases"], L"0");
    EXPECT_EQ(zApp()->GetCurrentDoc(), nullptr);
}

TEST(Controller, DoCommandTogglesTheViewFlagsAndAnnouncesThem)
{
    SController c;
    // Each counter has two uses: it counts the events, and its address is the key of its handler.
    int linked = 0, preview = 0;
    Evt_LinkedViewModeChanged.AddHandler(&linked, [&](zcEvent*, void* sender, void*) {
        EXPECT_EQ(sender, &c.controller);
        ++linked;
    });
    Evt_PreviewOptionChanged.AddHandler(&preview, [&](zcEvent*, void*, void*) { ++preview; });
    // The flags are global and may have either value at the start, so the checks compare with the
    // value found here and not with a fixed one.
    const bool linkedBefore = g_bLinkedViewTE;
    const bool xmlBefore = g_bPreviewXML;
    // Command 2 flips the linked view and command 4 the XML preview; 3 is refused and must raise
    // neither event, as the counts of 1 show.
    EXPECT_TRUE(c.controller.DoCommand(2));
    EXPECT_EQ(g_bLinkedViewTE, !linkedBefore);
    EXPECT_TRUE(c.controller.DoCommand(4));
    EXPECT_EQ(g_bPreviewXML, !xmlBefore);
    EXPECT_FALSE(c.controller.DoCommand(3));
    EXPECT_EQ(linked, 1);
    EXPECT_EQ(preview, 1);
    // A second run flips the flag back, which shows a toggle and also restores the global value
    // for later tests.
    EXPECT_TRUE(c.controller.DoCommand(2));
    EXPECT_EQ(g_bLinkedViewTE, linkedBefore);
    Evt_LinkedViewModeChanged.RemoveHandler(&linked);
    Evt_PreviewOptionChanged.RemoveHandler(&preview);
}

TEST(Controller, TwoSectionViewNeedsExactlyTwoWindowsWithoutTabs)
{
    SController c;
    struct SCase
    {
        unsigned windows;
        bool tabs;
        bool expected;
    };
    // The first case meets both conditions; the others break the window count, the tabs or both.
    // Two windows with tabs still don't count as the two-section view.
    for (const SCase& k : {SCase{2, false, true}, SCase{1, false, false}, SCase{3, true, false},
                           SCase{2, true, false}, SCase{3, false, false}}) {
        c.frame.windows = k.windows;
        c.frame.tabs = k.tabs;
        EXPECT_EQ(zIsTwoSectionWindowView(), k.expected) << k.windows << " " << k.tabs;
    }
    // With no published controller the answer must be false, even though the frame is then set to
    // values that gave true above.
    zSetController(nullptr);
    c.frame.windows = 2;
    c.frame.tabs = false;
    EXPECT_FALSE(zIsTwoSectionWindowView());
    zSetController(&c.controller);
}

// The controller's walks over the section windows reach each window once, with the group's
// reaction, and reach none without a frame.
TEST(Controller, TreeViewAndPreviewRefreshesReachEverySectionWindow)
{
    struct Target : zcSectionSettingsTarget
    {
        // One letter per reaction, added in call order, so a single comparison shows which
        // reactions came, how often and in what order.
        std::string calls;
        void ApplySettingsChange_AttributesWindow() override { calls += "A"; }
        void ApplySettingsChange_Preview() override { calls += "P"; }
        void ApplySettingsChange_TreeView() override { calls += "T"; }
        void RefreshWholeWindow() override { calls += "W"; }
        int GetSectionIndex() const override { return 0; }
    };
    Target first, second;
    SController c;
    // The null entry in the middle has to be skipped without ending the walk, or second would miss
    // its calls.
    c.frame.targets = {&first, nullptr, &second};
    c.controller.ApplyTreeViewSettings();
    c.controller.RefreshAllPreviewWindows();
    // One call for the tree view, then one for the preview. An "A" or "W" would mean that a window
    // got the wrong kind of refresh.
    EXPECT_EQ(first.calls, "TP");
    EXPECT_EQ(second.calls, "TP");

    // Neither initialized nor given a frame, so both calls have no windows to reach and must
    // simply return. The targets of the other controller stay as they were.
    CController alone;
    alone.ApplyTreeViewSettings();
    alone.RefreshAllPreviewWindows();
    EXPECT_EQ(first.calls, "TP");
}

TEST(DocController, StyleSetCommandIsRangeChecked)
{
    SController c;
    zcDocument* doc = c.Manager().CreateEmptyDocument(L"Zedra");
    CDocController* dc = c.controller.GetDocController(doc);
    ASSERT_NE(dc, nullptr);
    // Valid indexes run from 0 to sets - 1, so sets itself is the first one too high and -1 the
    // first one too low.
    const unsigned sets = doc->GetNumStyleSets();
    int changed = 0;
    Evt_StylesChanged.AddHandler(&changed, [&](zcEvent*, void*, void*) { ++changed; });
    EXPECT_FALSE(dc->DoDocCommand(6, {zcVariant(-1)}));
    EXPECT_FALSE(dc->DoDocCommand(6, {zcVariant(static_cast<int>(sets))}));
    // Text that begins with a digit but isn't a number as a whole is refused and not read as 1.
    EXPECT_FALSE(dc->DoDocCommand(6, {zcVariant(L"1; drop")}));
    EXPECT_FALSE(dc->DoDocCommand(5, {}));
    EXPECT_EQ(changed, 0);
    // Without a style set there is no index 0 to select, so this part applies to documents that
    // have one.
    if (sets > 0) {
        EXPECT_TRUE(dc->DoDocCommand(6, {}));  // index 0, already current: no event
        EXPECT_EQ(changed, 0);
    }
    Evt_StylesChanged.RemoveHandler(&changed);
    c.Manager().DeleteDocument(doc);
}

TEST(DocController, StyleSetSwitchAnnouncesTheNewCurrentSet)
{
    // Evt_StylesChanged carries the current style set (a zcStyles*), as the core announces it;
    // receivers read it as such.
    SController c;
    zcDocument* doc = c.Manager().CreateEmptyDocument(L"Zedra");
    CDocController* dc = c.controller.GetDocController(doc);
    ASSERT_NE(dc, nullptr);
    doc->AddStyleSet(new zcStyles(L"Default"));
    doc->AddStyleSet(new zcStyles(L"Print"));
    std::vector<void*> sent;
    Evt_StylesChanged.AddHandler(&sent, [&](zcEvent*, void*, void* data) { sent.push_back(data); });
    // "Print" was added last, so its index is the count minus one whatever sets the document
    // already had.
    const int last = static_cast<int>(doc->GetNumStyleSets()) - 1;
    EXPECT_TRUE(dc->DoDocCommand(6, {zcVariant(last)}));
    // Removed before the assertion on the number of events: a failing ASSERT leaves the function
    // at once, and the handler would stay behind with a reference to the dead vector.
    Evt_StylesChanged.RemoveHandler(&sent);
    EXPECT_EQ(doc->GetCurrentStyleSet(), last);
    ASSERT_EQ(sent.size(), 1u);
    // Compares addresses, so the event must carry the document's own current set, neither a copy
    // nor its index. The cast in the next check relies on that.
    EXPECT_EQ(sent[0], static_cast<void*>(doc->GetCurrentStyles()));
    EXPECT_EQ(std::wstring(static_cast<zcStyles*>(sent[0])->GetName()), L"Print");
    c.Manager().DeleteDocument(doc);
}

TEST(DocController, LoadedDocumentsRegisterTheirOwnPropertiesWithoutTitleRules)
{
    SController c;
    zcDocument* doc = c.Manager().CreateEmptyDocument(L"Zedra");
    // Stored before the load step, to show that registering a property keeps a value that is
    // already there.
    doc->GetProperties()->SetBool(L"References", L"AllowRefsToAllSections", false);
    c.controller.GetDocController(doc)->OnDocumentLoaded();
    zcProperties* props = doc->GetProperties();
    // The fallback is the opposite of the expected value in these checks. AllowRefsToAllNodeTypes
    // was never set here, so reading false in spite of the fallback true shows that
    // OnDocumentLoaded registered it. The "x" for AutoNewEditControls works the same way.
    EXPECT_FALSE(props->GetBool(L"References", L"AllowRefsToAllSections", true));
    EXPECT_FALSE(props->GetBool(L"References", L"AllowRefsToAllNodeTypes", true));
    EXPECT_EQ(props->GetString(L"UserInterface", L"AutoNewEditControls", L"x"), L"");
    props->SetBool(L"References", L"AllowRefsToAllSections", true);
    c.controller.GetDocController(doc)->OnDocumentLoaded();  // a second load keeps the stored value
    EXPECT_TRUE(props->GetBool(L"References", L"AllowRefsToAllSections", false));
    c.Manager().DeleteDocument(doc);
}

TEST(DocController, StylesDialogSizeFollowsTheFrameWithAMinimum)
{
    int w = 0, h = 0;
    // Both sides are eight ninths of the frame: 8 * 900 / 9 = 800.
    CDocController::GetStylesDialogSize(900, 900, w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 800);
    // Just below the step to the next size: 9 * 621 = 5589 and 9 * 441 = 3969.
    CDocController::GetStylesDialogSize(698, 496, w, h);  // 8 * 698 = 5584 < 5589
    EXPECT_EQ(w, 620);
    EXPECT_EQ(h, 440);  // 8 * 496 = 3968 < 3969
    // One pixel more on each side passes the step: 8 * 699 = 5592 and 8 * 497 = 3976, which
    // divided by 9 without remainder give 621 and 441.
    CDocController::GetStylesDialogSize(699, 497, w, h);
    EXPECT_EQ(w, 621);
    EXPECT_EQ(h, 441);
}

TEST(DocController, XmlLangUpgradeTakesTheSectionCodesFromTheLanguageDatabase)
{
    zcLanguageDatabase& db = zGetLanguageDatabase();
    // The database is shared by the whole process. This full copy is assigned back at the end, or
    // later tests would find the two languages added here and no others.
    const zcLanguageDatabase saved = db;
    db.Clear();
    db.AddLanguage({L"German", L"de", L"", L"", {}});
    db.AddLanguage({L"English", L"en", L"", L"", {}});
    SController c;
    zcDocument* doc = c.Manager().CreateEmptyDocument(L"Zedra");
    doc->CreateDefaultZedraDTD();
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    // The lower-case "english" must still find the entry "English", so names are matched without
    // regard to case.
    dict->Create(L"Upgrade", L"German", 0, L"english", 0, L"", L"tests");
    // One name the database doesn't know and one empty name: neither may be given a code, and
    // neither may disturb the languages before it.
    for (const wchar_t* name : {L"Lorvan", L""})
        dict->AddLanguage(name, 0);
    c.controller.GetDocController(doc)->OnDocumentLoaded();
    std::vector<std::wstring> codes;
    for (int i = 0; i < dict->GetNumLanguages(); ++i) {
        const wchar_t* code = dict->GetLanguage(i)->GetAttributeSByName(L"xml:lang");
        // A missing attribute arrives as null and is written as an empty string, so the comparison
        // treats "no attribute" and "empty code" alike.
        codes.push_back(code ? code : L"");
    }
    EXPECT_EQ(codes, (std::vector<std::wstring>{L"de", L"en", L"", L""}));
    c.Manager().DeleteDocument(doc);
    db = saved;
}

TEST(DocController, OldDictionariesGetXmlLangOnceMarkedDirtyAndTheUserIsTold)
{
    SController c;
    std::vector<std::wstring> warnings;
    zSetVisibleWarningHandler([&](const std::wstring& text) { warnings.push_back(text); });
    zcDocument* doc = c.Manager().CreateEmptyDocument(L"Zedra");
    doc->CreateDefaultZedraDTD();
    // This is the element's declaration in the DTD, not a section of the dictionary; the upgrade
    // adds the attribute there.
    zcElement* language = doc->GetDTD()->GetElementByID(ELEMID_SECTION);
    ASSERT_NE(language, nullptr);
    // The precondition of the test: if the default DTD had the attribute already, the upgrade
    // would have nothing to do.
    ASSERT_EQ(language->FindAttributeByName(L"xml:lang"), nullptr);
    // Building the document may have marked it as changed. Cleared here, the flag seen after the
    // load comes from the upgrade.
    doc->ClearDirty();
    CDocController* dc = c.controller.GetDocController(doc);
    dc->OnDocumentLoaded();
    EXPECT_NE(language->FindAttributeByName(L"xml:lang"), nullptr);
    EXPECT_TRUE(doc->IsDirty());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(L"xml:lang"), std::wstring::npos);
    // Loaded again (the attribute is there now): no second attribute, no second message.
    const unsigned attributes = language->GetNumAttributes();
    dc->OnDocumentLoaded();
    EXPECT_EQ(language->GetNumAttributes(), attributes);
    EXPECT_EQ(warnings.size(), 1u);
    // A termbase never gets the upgrade.
    zcDocument* term = c.Manager().CreateEmptyDocument(L"Terminology");
    // Built with the same default DTD as the dictionary above, so the document type is what keeps
    // the upgrade away.
    term->CreateDefaultZedraDTD();
    c.controller.GetDocController(term)->OnDocumentLoaded();
    EXPECT_EQ(term->GetDTD()->GetElementByID(ELEMID_SECTION)->FindAttributeByName(L"xml:lang"), nullptr);
    // The handler writes into the local list of warnings, so it is taken off before that list
    // goes.
    zSetVisibleWarningHandler({});
    c.Manager().DeleteDocument(term);
    c.Manager().DeleteDocument(doc);
}

// The section windows leave the reference cache to its users: after an open whose upgrade changed
// the structure, the first use (RebuildRefCache(false), as the consistency check and the edit
// paths call it) must give the references of the tree.
TEST(DocController, AfterTheOpenTheReferenceCacheIsRightAtItsFirstUse)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zd_refcache_first_use";
    // Clears what an interrupted earlier run may have left, so the files read below come from this
    // run.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(zWriteFixtureFiles(300, (dir / "rich").string()));
    SController c;
    zcDocument* doc = c.Manager().CreateEmptyDocument(L"");
    {
        // The block ends the file object, already detached, before the document is upgraded and
        // examined.
        zcZedraFile io;
        io.AttachDoc(doc);
        ASSERT_GE(io.OpenDatasource((dir / "rich.zddict").wstring()), 0);
        int progress = 0;
        std::wstring status;
        int result = 0;
        // Loads in steps: a positive result means there is more to do, 0 that the load is
        // complete. A negative one also ends the loop and is caught by the assertion below.
        while ((result = io.LoadDictionary(progress, status)) > 0) {
        }
        ASSERT_EQ(result, 0);
        io.DetachDoc();
    }
    zcElement* section = doc->GetDTD()->GetElementByID(ELEMID_SECTION);
    ASSERT_EQ(section->FindAttributeByName(L"xml:lang"), nullptr) << "the fixture predates the attribute";
    // The upgrade changes the DTD after the content has been loaded, which is the situation the
    // cache has to survive.
    c.controller.GetDocController(doc)->OnDocumentLoaded();
    ASSERT_NE(section->FindAttributeByName(L"xml:lang"), nullptr);
    size_t references = 0;
    for (int s = 0; s < doc->GetNumSections(); ++s) {
        zcLanguage* language = doc->GetSection(static_cast<unsigned>(s));
        std::vector<zcNode*> tree;
        // Collects the reference nodes straight from the tree, without the cache, as the yardstick
        // for it.
        language->FindDescendantsOfClassKind(NODE_REFERENCES, tree);
        references += tree.size();
        // The first use after the open; nothing in this test has rebuilt the cache of this section
        // before. Both lists must then agree in content and in order.
        language->RebuildRefCache(false);
        EXPECT_EQ(std::vector<zcNode*>(language->m_apRefCache.begin(), language->m_apRefCache.end()), tree)
            << "section " << s;
    }
    // Without any references the comparisons above would match empty lists with empty lists and
    // prove nothing.
    EXPECT_GT(references, 0u);
    c.Manager().DeleteDocument(doc);
    std::filesystem::remove_all(dir);
}
