/*
 * Checks how the frame answers calls made by method name, and some shell helpers around it: the
 * quiet-mode test, markup key lookup and the ordered list of windows. Fakes take the place of the
 * progress display and the windows and record what reaches them, so the tests open no real window.
 * The interface registry, the quiet-open depth, the application flag and the markup key tables
 * outlive a single test. The tests therefore set up the state they rely on and take their own
 * local objects out again.
 */
#include "editor/shell/frameinterface.h"

#include "editor/shell/currentdoc.h"

#include <gtest/gtest.h>

#include "Shared/controls/markupkeys.h"
#include "editor/shell/windowlist.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/progress.h"

namespace {

class FakeProgress : public zcProgress
{
public:
    void Init(const std::wstring&, const std::wstring&, int, int) override {}
    bool Update(int pos, const std::wstring& text) override
    {
        // Position and text are recorded before the cancel flag decides the answer, so a refused
        // update still leaves its trace.
        lastPos = pos;
        lastText = text;
        return !cancelled;
    }
    bool cancelled = false;
    // Starts at -1 so that the 40 expected later can only come from a call to Update.
    int lastPos = -1;
    std::wstring lastText;
};

struct FakeWindow
{
    int kind = 0;
    int refreshed = 0;
    int GetWindowKind() const { return kind; }
    void RefreshControls() { ++refreshed; }
};

} // namespace

TEST(FrameInterface, SetStatusTextAnswersByNameThroughTheRegistry)
{
    std::wstring field0 = L"unchanged";
    int calls = 0;
    zcInterfaceFrame frame([&](const std::wstring& text) {
        field0 = text;
        ++calls;
    });
    // The registry gets the address of a local object, so the name has to be unregistered before
    // the test returns.
    ASSERT_TRUE(zcInterfaceRegistry::RegisterNamedInterface("frame", &frame));
    EXPECT_TRUE(zcInterfaceRegistry::ICallMethodInNamedInterface("frame", "SetStatusText", {L"Saved"}));
    EXPECT_EQ(field0, L"Saved");
    // Method names are matched with case. This call and the unknown name below both fail without
    // reaching the callback, so the field stays "Saved" and the count stays 1.
    EXPECT_FALSE(zcInterfaceRegistry::ICallMethodInNamedInterface("frame", "setstatustext", {L"x"}));
    EXPECT_FALSE(zcInterfaceRegistry::ICallMethodInNamedInterface("frame", "Other", {L"x"}));
    EXPECT_EQ(field0, L"Saved");
    EXPECT_EQ(calls, 1);
    // Without an argument the field is emptied rather than left stale.
    EXPECT_TRUE(zcInterfaceRegistry::ICallMethodInNamedInterface("frame", "SetStatusText", {}));
    EXPECT_EQ(field0, L"");
    EXPECT_TRUE(zcInterfaceRegistry::UnregisterNamedInterface("frame"));
    EXPECT_FALSE(zcInterfaceRegistry::ICallMethodInNamedInterface("frame", "SetStatusText", {L"gone"}));
}

TEST(FrameInterface, SetStatusTextWithoutStatusBarStillSucceeds)
{
    zcInterfaceFrame frame(nullptr);
    EXPECT_TRUE(frame.ICallMethod("SetStatusText", {L"text"}));
}

TEST(FrameInterface, ProgressStopsTheLoadOnlyWhenTheUserCancelled)
{
    FakeProgress progress;
    zcInterfaceFrameProgressTest iface(&progress);
    EXPECT_TRUE(iface.ICallMethod("UpdateProgress", {L"Loading entries"}));
    // The caller passes text alone; the position 40 is supplied by the interface.
    EXPECT_EQ(progress.lastPos, 40);
    EXPECT_EQ(progress.lastText, L"Loading entries");
    progress.cancelled = true;
    EXPECT_FALSE(iface.ICallMethod("UpdateProgress", {L"more"}));
    // The progress is still cancelled here, yet a call without text and an unknown method both
    // answer true. False is kept for an update that the user refused.
    EXPECT_TRUE(iface.ICallMethod("UpdateProgress", {}));
    EXPECT_TRUE(iface.ICallMethod("SomethingElse", {L"x"}));
    zcInterfaceFrameProgressTest none(nullptr);
    EXPECT_TRUE(none.ICallMethod("UpdateProgress", {L"x"}));
}

TEST(FrameInterface, NoUserInteractionHoldsWhileAnyQuietOpeningRuns)
{
    // Two sources are combined: the application flag and the depth counter. The flag is cleared
    // first so that the counter alone decides the next answers. The depth goes 0, 1, 2, 1, 0, and
    // one remaining level is enough to keep quiet mode on.
    zApp()->SetNoUserInteraction(false);
    EXPECT_FALSE(zNoUserInteraction());
    ++g_nQuietOpenDepth;
    ++g_nQuietOpenDepth;  // a quiet opening inside another
    EXPECT_TRUE(zNoUserInteraction());
    --g_nQuietOpenDepth;
    EXPECT_TRUE(zNoUserInteraction());
    --g_nQuietOpenDepth;
    EXPECT_FALSE(zNoUserInteraction());
    zApp()->SetNoUserInteraction(true);
    EXPECT_TRUE(zNoUserInteraction());
    zApp()->SetNoUserInteraction(false);
}

TEST(MarkupKeys, DefaultTableGivesMarkupForLettersAndControlCharacters)
{
    zSetMarkupKeyTable(nullptr, zDefaultMarkupKeyTable());
    struct Case
    {
        zsMarkupKey key;
        bool found;
        std::wstring markup;
    } cases[] = {
        {{false, true, false, 'B'}, true, L"%b"}, {{false, true, false, 2}, true, L"%b"},
        {{false, true, false, 'I'}, true, L"%i"}, {{false, true, false, 9}, true, L"%i"},
        {{false, true, false, 'U'}, true, L"%u"}, {{false, true, false, 21}, true, L"%u"},
        {{false, false, false, 'B'}, false, L""}, {{true, true, false, 'B'}, false, L""},
        {{false, true, true, 'B'}, false, L""},
    };
    for (const auto& c : cases) {
        std::wstring first, second;
        EXPECT_EQ(zFindMarkupForKey(c.key, nullptr, first, second), c.found) << c.key.keyCode;
        EXPECT_EQ(first, c.markup);
        EXPECT_EQ(second, c.markup);
    }
}

TEST(MarkupKeys, DocumentTableComesBeforeTheDefault)
{
    zSetMarkupKeyTable(nullptr, zDefaultMarkupKeyTable());
    // Only the address of this variable matters, as the key for the document's own table.
    int document = 0;
    zcMarkupKeyTable own;
    own[{false, true, false, 'B'}] = {L"<b>", L"</b>"};
    zSetMarkupKeyTable(&document, own);
    std::wstring first, second;
    EXPECT_TRUE(zFindMarkupForKey({false, true, false, 'B'}, &document, first, second));
    EXPECT_EQ(first, L"<b>");
    EXPECT_EQ(second, L"</b>");
    // The document table has no entry for I, so the lookup goes on to the default table.
    EXPECT_TRUE(zFindMarkupForKey({false, true, false, 'I'}, &document, first, second));
    EXPECT_EQ(first, L"%i");
    // Removing the table brings the default back for B and leaves no entry under the address of a
    // local variable.
    zRemoveMarkupKeyTable(&document);
    EXPECT_TRUE(zFindMarkupForKey({false, true, false, 'B'}, &document, first, second));
    EXPECT_EQ(first, L"%b");
}

TEST(WindowList, IndexLookupsAndKindsFollowListOrder)
{
    FakeWindow a, b, c{1};
    zcWindowList<FakeWindow> list;
    list.Register(&a);
    list.Register(&c);
    // Inserting at 1 moves c to index 2, which gives the order a, b, c.
    list.Insert(1, &b);
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.Get(1), &b);
    EXPECT_EQ(list.Get(3), nullptr);
    EXPECT_EQ(list.FindIndex(&c), 2);
    EXPECT_EQ(list.CountOfKind(0), 2u);
    // The first argument is the zero-based place among windows of the kind given second: place 1
    // of kind 0 is b.
    EXPECT_EQ(list.GetOfKind(1, 0), &b);
    EXPECT_EQ(list.GetOfKind(0, 1), &c);
    EXPECT_EQ(list.GetOfKind(1, 1), nullptr);
    list.RefreshAll();
    EXPECT_EQ(a.refreshed + b.refreshed + c.refreshed, 3);
    EXPECT_FALSE(list.SwapPair());  // three windows: no swop

    list.Unregister(&b);
    list.Unregister(&b);  // absent: nothing
    EXPECT_EQ(list.FindIndex(&b), -1);
    EXPECT_TRUE(list.SwapPair());
    EXPECT_EQ(list.Get(0), &c);
    // An index past the end appends: after the swap the list is c, a, so b lands at 2.
    list.Insert(99, &b);
    EXPECT_EQ(list.Get(2), &b);
}

TEST(WindowList, SingleSectionWindowHasNoSecondOfItsKind)
{
    FakeWindow only;
    zcWindowList<FakeWindow> list;
    list.Register(&only);
    EXPECT_EQ(list.GetOfKind(1, 0), nullptr);
    EXPECT_EQ(list.GetOfKind(0, 0), &only);
}
