/*
 * Checks events: delivery to subscribers, nested suppression and freezing, changes made from
 * inside a handler, the variant that replays its last payload, and the predefined events with
 * their groups. A handler is registered under an owner pointer, which is the key for removing it
 * and is passed back to plain callbacks. Many tests record each delivery in a list and compare the
 * joined text, which checks order and number at once. The Lua caller and the GUI poster are global
 * hooks, so the tests that install them also reset them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "assert_capture.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"

namespace {

// Records deliveries as "<owner tag>:<b as int>" items.
struct Recorder
{
    std::vector<std::string> calls;
};

// Owner object for RecordHandler: it says where to record and under which tag, so one plain
// function serves several subscribers. Its address is the owner key and is dereferenced on
// delivery, so it must outlive the subscription.
struct Subscriber
{
    Recorder* rec;
    std::string tag;
};

// The owner is cast without a check, so this callback may be registered only with a Subscriber as
// owner; tests that use an int as owner bring their own callback.
void RecordHandler(zcEvent*, void* owner, void*, void* b)
{
    auto* s = static_cast<Subscriber*>(owner);
    s->rec->calls.push_back(s->tag + ":" + std::to_string(reinterpret_cast<intptr_t>(b)));
}

// Packs a small number into the pointer-sized argument. It is never a real address, so handlers
// may only convert it back or compare it.
void* Payload(intptr_t n) { return reinterpret_cast<void*>(n); }

std::string Join(const std::vector<std::string>& v)
{
    std::string s;
    for (const auto& x : v)
        s += (s.empty() ? "" : " ") + x;
    return s;
}

TEST(RuntimeEvent, DeliversInSubscriptionOrderAcrossHandlerKinds)
{
    zcEvent evt(L"Test_Order");
    Recorder rec;
    Subscriber a{&rec, "A"}, c{&rec, "C"};
    int ownerB = 0;
    evt.AddHandler(&a, RecordHandler);
    // A lambda with captures cannot become a function pointer, so this goes in as the other kind
    // of handler, which gets no owner argument. Placed between two plain callbacks, it shows that
    // both kinds share one order.
    evt.AddHandler(&ownerB, [&rec](zcEvent* e, void*, void* b) {
        rec.calls.push_back("B:" + std::to_string(reinterpret_cast<intptr_t>(b)));
        EXPECT_EQ(e->GetName(), L"Test_Order");
    });
    evt.AddHandler(&c, RecordHandler);
    evt.Trigger(nullptr, Payload(7));
    EXPECT_EQ(Join(rec.calls), "A:7 B:7 C:7");
    // The event still holds the data of its last trigger after delivery has ended.
    EXPECT_EQ(evt.GetData(), Payload(7));
}

// Each step: T<n> trigger with data n, S suppress, A allow, F freeze, W thaw, D discard.
struct StateCase
{
    const char* steps;
    // Expected record in the form that Join produces; empty when nothing gets through.
    const char* delivered;
};

class EventStateTest : public ::testing::TestWithParam<StateCase>
{
};

TEST_P(EventStateTest, SuppressionAndFreezing)
{
    zcEvent evt(L"Test_State");
    Recorder rec;
    Subscriber s{&rec, "h"};
    evt.AddHandler(&s, RecordHandler);
    std::istringstream in(GetParam().steps);
    std::string step;
    while (in >> step)
    {
        switch (step[0])
        {
        case 'T': evt.Trigger(nullptr, Payload(std::stoi(step.substr(1)))); break;
        case 'S': evt.Suppress(); break;
        case 'A': evt.Allow(); break;
        case 'F': evt.Freeze(); break;
        case 'W': evt.Thaw(); break;
        case 'D': evt.Discard(); break;
        }
    }
    EXPECT_EQ(Join(rec.calls), GetParam().delivered) << GetParam().steps;
    // Each sequence has to end balanced: a new row needs one A for each S, and one W or D for each
    // F.
    EXPECT_FALSE(evt.IsSuppressed());
    EXPECT_FALSE(evt.IsFrozen());
}

// In S S T1 A T2 A T3 the depth goes 2, 1, 0, so only T3 gets through. In F F T1 W T2 W the first
// thaw lowers the depth to 1 and delivers nothing; T2 then replaces T1 and the last thaw delivers
// it. In F T1 F T2 D W both levels share one pending trigger, so the inner discard does not bring
// T1 back. In F T1 S W A T2 the suppression in force at the thaw loses T1 and does not postpone
// it.
INSTANTIATE_TEST_SUITE_P(
    Runtime, EventStateTest,
    ::testing::Values(StateCase{"T1 T2", "h:1 h:2"},
                      StateCase{"S T1 A T2", "h:2"},
                      StateCase{"S S T1 A T2 A T3", "h:3"},            // suppression nests
                      StateCase{"F T1 T2 T3 W", "h:3"},                // coalesced: last one, once
                      StateCase{"F W", ""},                            // nothing pending
                      StateCase{"F F T1 W T2 W", "h:2"},               // only the outermost thaw delivers
                      StateCase{"F T1 D T2", "h:2"},                   // discard drops the pending trigger
                      StateCase{"F T1 F T2 D W", ""},                  // discarded pending is gone for good
                      StateCase{"F T1 S W A T2", "h:2"},               // suppressed at thaw: dropped
                      StateCase{"S F T1 A W", ""},                     // a suppressed trigger is not recorded
                      StateCase{"F T1 W T2", "h:1 h:2"}));

TEST(RuntimeEvent, UnbalancedAllowThawDiscardAreReportedAndIgnored)
{
    AssertCapture asserts;
    zcEvent evt(L"Test_Unbalanced");
    Recorder rec;
    Subscriber s{&rec, "h"};
    evt.AddHandler(&s, RecordHandler);
    // Each of these three calls lacks its partner and finds a count of zero, which gives one
    // report apiece.
    evt.Allow();
    evt.Thaw();
    evt.Discard();
    EXPECT_EQ(asserts.Count(), 3u);
    // The counters did not go below zero: one Suppress still suppresses.
    evt.Suppress();
    // Must be blocked by the single Suppress. From a count of -1 that call would only have reached
    // 0, and payload 1 would be delivered.
    evt.Trigger(nullptr, Payload(1));
    evt.Allow();
    evt.Trigger(nullptr, Payload(2));
    EXPECT_EQ(Join(rec.calls), "h:2");
}

TEST(RuntimeEvent, HandlerRemovingItselfOrOthersDuringDelivery)
{
    zcEvent evt(L"Test_SelfRemove");
    std::vector<std::string> calls;
    // Plain ints are enough as owners here: only their addresses matter, as distinct keys for
    // removal.
    int ownerA = 0, ownerB = 0, ownerC = 0;
    evt.AddHandler(&ownerA, [&](zcEvent* e, void*, void*) {
        calls.push_back("A");
        // Removes the very callable that is running, so the event has to keep it alive until it
        // returns.
        e->RemoveHandler(&ownerA);  // itself
    });
    evt.AddHandler(&ownerB, [&](zcEvent* e, void*, void*) {
        calls.push_back("B");
        e->RemoveHandler(&ownerC);  // a later one: not called in this delivery
    });
    evt.AddHandler(&ownerC, [&](zcEvent*, void*, void*) { calls.push_back("C"); });
    evt.Trigger(nullptr, nullptr);
    evt.Trigger(nullptr, nullptr);
    // In the first trigger A runs and leaves, then B removes C before its turn. In the second only
    // B is left, and removing C again has no effect.
    EXPECT_EQ(Join(calls), "A B B");
    EXPECT_EQ(evt.GetNumHandlers(), 1u);
}

TEST(RuntimeEvent, HandlerAddedDuringDeliveryRunsFromTheNextTrigger)
{
    zcEvent evt(L"Test_AddDuring");
    std::vector<std::string> calls;
    int ownerA = 0, ownerNew = 0;
    bool added = false;
    evt.AddHandler(&ownerA, [&](zcEvent* e, void*, void*) {
        calls.push_back("A");
        // Without this guard each run of A would subscribe one more N handler.
        if (!added)
        {
            added = true;
            e->AddHandler(&ownerNew, [&](zcEvent*, void*, void*) { calls.push_back("N"); });
        }
    });
    evt.Trigger(nullptr, nullptr);
    evt.Trigger(nullptr, nullptr);
    // A delivery under way does not pick up new subscribers: the first trigger gives A, the second
    // A and N.
    EXPECT_EQ(Join(calls), "A A N");
}

TEST(RuntimeEvent, HandlerTriggeringTheSameEventIsDeliveredDepthFirst)
{
    zcEvent evt(L"Test_Reentrant");
    std::vector<std::string> calls;
    int ownerA = 0, ownerB = 0;
    evt.AddHandler(&ownerA, [&](zcEvent* e, void*, void* b) {
        calls.push_back("A:" + std::to_string(reinterpret_cast<intptr_t>(b)));
        // Only payload 1 triggers again; without the condition the event would recurse without
        // end.
        if (b == Payload(1))
            e->Trigger(nullptr, Payload(2));
    });
    evt.AddHandler(&ownerB, [&](zcEvent*, void*, void* b) {
        calls.push_back("B:" + std::to_string(reinterpret_cast<intptr_t>(b)));
    });
    evt.Trigger(nullptr, Payload(1));
    // The nested trigger finishes inside A, so B sees 2 before 1. The outer delivery still passes
    // its own payload 1 to B, although the data stored in the event has become 2 and stays that
    // way.
    EXPECT_EQ(Join(calls), "A:1 A:2 B:2 B:1");
    EXPECT_EQ(evt.GetData(), Payload(2));
}

TEST(RuntimeEvent, RemoveByOwnerAndByOwnerAndCallback)
{
    zcEvent evt(L"Test_Remove");
    Recorder rec;
    Subscriber a{&rec, "A"}, b{&rec, "B"};
    auto other = [](zcEvent*, void* owner, void*, void*) {
        static_cast<Subscriber*>(owner)->rec->calls.push_back("other");
    };
    evt.AddHandler(&a, RecordHandler);
    // The plus turns the lambda into a function pointer. Pointers can be compared, which is what
    // lets the removal below pick out this one callback.
    evt.AddHandler(&a, +other);
    evt.AddHandler(&b, RecordHandler);
    // Counts as a handler of A but records nothing, since no Lua caller is installed at this
    // point.
    evt.AddLuaHandler(&a, L"OnLua");

    evt.RemoveHandler(&a, +other);  // only that callback of A
    evt.Trigger(nullptr, Payload(1));
    EXPECT_EQ(Join(rec.calls), "A:1 B:1");

    evt.RemoveHandler(&a);  // every handler of A, Lua included
    EXPECT_EQ(evt.GetNumHandlers(), 1u);
}

TEST(RuntimeEvent, ThrowingHandlerDoesNotStopTheOthers)
{
    zcEvent evt(L"Test_Throw");
    int owner1 = 0, owner2 = 0;
    int reached = 0;
    evt.AddHandler(&owner1, [](zcEvent*, void*, void*) { throw std::runtime_error("boom"); });
    evt.AddHandler(&owner2, [&](zcEvent*, void*, void*) { ++reached; });
    // The exception ends inside the event: the triggering code does not see it, and the second
    // handler still runs.
    EXPECT_NO_THROW(evt.Trigger(nullptr, nullptr));
    EXPECT_EQ(reached, 1);
}

TEST(RuntimeEvent, LuaHandlersGoThroughTheInstalledCaller)
{
    zcEvent evt(L"Test_Lua");
    std::vector<std::wstring> calls;
    int owner = 0;
    EXPECT_EQ(evt.AddLuaHandler(&owner, L"OnChanged"), L"OnChanged");
    evt.Trigger(nullptr, nullptr);  // no caller installed: skipped
    // The hook is not tied to this event and refers to a local list, so it has to be cleared
    // before the test returns; a later trigger could otherwise write into a destroyed vector.
    zSetEventLuaCaller([&](zcEvent* e, const std::wstring& fn, void* a, void* b) {
        calls.push_back(e->GetName() + L"/" + fn + L"/" + std::to_wstring(reinterpret_cast<intptr_t>(a)) +
                        L"," + std::to_wstring(reinterpret_cast<intptr_t>(b)));
    });
    evt.Trigger(Payload(1), Payload(2));
    evt.RemoveLuaHandler(&owner);
    evt.Trigger(Payload(3), Payload(4));
    zSetEventLuaCaller(nullptr);
    // Of the three triggers only the second is recorded: the first had no caller and the third had
    // no Lua handler.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], L"Test_Lua/OnChanged/1,2");
}

TEST(RuntimeEvent, ReemitReplaysTheLastPayloadToLateSubscribers)
{
    zcEventReemit evt(L"Test_Reemit");
    Recorder rec;
    Subscriber early{&rec, "E"}, late{&rec, "L"}, afterReset{&rec, "R"}, whileSuppressed{&rec, "S"};
    evt.AddHandler(&early, RecordHandler);  // nothing to replay yet
    evt.Trigger(nullptr, Payload(5));
    evt.Trigger(nullptr, Payload(6));
    evt.AddHandler(&late, RecordHandler);  // replayed at once with the last payload
    EXPECT_EQ(Join(rec.calls), "E:5 E:6 L:6");

    evt.Suppress();
    // Suppression blocks the replay too. The handler is subscribed all the same, and Allow does
    // not make up for the missed replay, so S first appears with payload 9.
    evt.AddHandler(&whileSuppressed, RecordHandler);
    evt.Allow();
    // Forgets the stored payload, so R gets no replay. The subscriptions stay, as payload 9
    // reaches all four.
    evt.Reset();
    evt.AddHandler(&afterReset, RecordHandler);
    EXPECT_EQ(Join(rec.calls), "E:5 E:6 L:6");
    EXPECT_FALSE(evt.HasPayload());

    // Through the base class too.
    zcEvent& base = evt;
    // The payload must also be recorded when the caller knows only the base class; otherwise later
    // subscribers would miss it.
    base.Trigger(nullptr, Payload(9));
    EXPECT_TRUE(evt.HasPayload());
    EXPECT_EQ(Join(rec.calls), "E:5 E:6 L:6 E:9 L:9 S:9 R:9");

    zcEventReemit unnamed;
    EXPECT_EQ(unnamed.GetName(), L"");
}

TEST(RuntimeEvent, PlainEventDoesNotReplay)
{
    zcEvent evt(L"Test_NoReplay");
    // Triggered before anyone subscribes. Unlike the replaying variant, the plain class does not
    // serve a later subscriber from its last trigger.
    evt.Trigger(nullptr, Payload(1));
    Recorder rec;
    Subscriber s{&rec, "h"};
    evt.AddHandler(&s, RecordHandler);
    EXPECT_TRUE(rec.calls.empty());
}

TEST(RuntimeEvent, AssignmentCopiesStateAndKeepsIdentity)
{
    zcEvent source(L"Test_AssignSource");
    zcEvent target(L"Test_AssignTarget");
    Recorder rec;
    Subscriber s{&rec, "src"}, t{&rec, "tgt"};
    source.AddHandler(&s, RecordHandler);
    target.AddHandler(&t, RecordHandler);
    source.Suppress();
    // Takes over the handlers and the suppression count of the source, dropping the target's own
    // handler, but leaves the name alone. The counts are separate afterwards, so each event needs
    // its own Allow.
    target = source;
    EXPECT_EQ(target.GetName(), L"Test_AssignTarget");
    EXPECT_TRUE(target.IsSuppressed());
    target.Allow();
    target.Trigger(nullptr, Payload(1));
    EXPECT_EQ(Join(rec.calls), "src:1");
    source.Allow();
}

TEST(RuntimeEvent, DuplicateNameIsReported)
{
    AssertCapture asserts;
    zcEvent first(L"Test_Duplicate");
    {
        // The report comes from constructing this one while first still holds the name.
        zcEvent second(L"Test_Duplicate");
        EXPECT_EQ(asserts.Count(), 1u);
    }
    // A name is free again once its event is gone.
    zcEvent third(L"Test_Unique");
    { zcEvent again(L"Test_Reuse"); }
    // The block above destroyed the earlier holder of this name, so taking it again adds nothing
    // to the one report from before.
    zcEvent reuse(L"Test_Reuse");
    EXPECT_EQ(asserts.Count(), 1u);
}

TEST(RuntimeEvent, ScopedSuppressorAndFreezer)
{
    zcEvent evt(L"Test_Scopes");
    Recorder rec;
    Subscriber s{&rec, "h"};
    evt.AddHandler(&s, RecordHandler);
    {
        zcEventSuppressor quiet(&evt);
        evt.Trigger(nullptr, Payload(1));
    }
    {
        zcEventFreezer frozen(&evt);
        evt.Trigger(nullptr, Payload(2));
        evt.Trigger(nullptr, Payload(3));
        EXPECT_TRUE(rec.calls.empty());
    }
    { zcEventSuppressor nothing(nullptr); }
    // Suppressing loses a trigger while freezing holds it back: 1 is gone, 2 was replaced by 3,
    // and 3 arrived when the freezer left its scope. The suppressor built on null had no effect.
    EXPECT_EQ(Join(rec.calls), "h:3");
}

TEST(RuntimeCoreEvents, GroupsAndLuaBoundList)
{
    // Each test that uses the groups makes this call itself, so it can run alone or in a different
    // order.
    zInitEventGroups();
    zInitEventGroups();  // idempotent
    EXPECT_TRUE(g_EvtGroupDTD.IsInGroup(&Evt_ElementAdded));
    EXPECT_TRUE(g_EvtGroupDTD.IsInGroup(&Evt_DTDStructureHasChanged));
    EXPECT_FALSE(g_EvtGroupDTD.IsInGroup(&Evt_EntryChanged));
    EXPECT_TRUE(g_EvtGroupDocLoad.IsInGroup(&Evt_NodeInserted));
    // This event is in the DTD group but not in the load group; the next test relies on that to
    // tell the two scopes apart.
    EXPECT_FALSE(g_EvtGroupDocLoad.IsInGroup(&Evt_ElementAdded));

    const auto& lua = zGetLuaBoundEvents();
    // Fatal, since front and back need a list that is not empty. The exact size and both ends are
    // fixed here, so adding an event to the list means changing this test.
    ASSERT_EQ(lua.size(), 38u);
    EXPECT_EQ(lua.front(), &Evt_StylesChanged);
    EXPECT_EQ(lua.back(), &Evt_DTDStructureHasChanged);
    EXPECT_EQ(Evt_EntryChanged.GetName(), L"Evt_EntryChanged");
    EXPECT_STREQ(Evt_NodeModified.GetPayloadTypeB(), "zcNode");
}

TEST(RuntimeCoreEvents, GroupSuppressionScopes)
{
    zInitEventGroups();
    int fired = 0;
    int owner = 0;
    // The owner int doubles as the counter: the callback captures nothing and gets at it through
    // the owner pointer.
    g_EvtGroupDTD.AddHandlerAll(&owner, [](zcEvent*, void* o, void*, void*) { ++*static_cast<int*>(o); });
    {
        zcDTDEventsSuppressor quiet;
        Evt_ElementAdded.Trigger(nullptr, nullptr);
        Evt_ListChanged.Trigger(nullptr, nullptr);
    }
    // Keeps the count as it was when the suppressing scope ended, because owner goes on counting
    // afterwards.
    fired = owner;
    Evt_ElementRenamed.Trigger(nullptr, nullptr);
    // The events are global and owner is a local, so the handlers must be gone before the test
    // returns.
    g_EvtGroupDTD.RemoveHandlerAll(&owner);
    Evt_ElementRenamed.Trigger(nullptr, nullptr);
    EXPECT_EQ(fired, 0);
    // Of four triggers only the first rename counts: two fell inside the suppressing scope and the
    // last came after the removal.
    EXPECT_EQ(owner, 1);
    {
        zcDocLoadEventsSuppressor quiet;
        EXPECT_TRUE(Evt_NodeModified.IsSuppressed());
        EXPECT_FALSE(Evt_ElementAdded.IsSuppressed());
    }
    EXPECT_FALSE(Evt_NodeModified.IsSuppressed());
}

TEST(RuntimeEvent, ConcurrentTriggersAndSubscriptionChanges)
{
    zcEvent evt(L"Test_Threads");
    std::atomic<int> counted{0};
    int owner = 0;
    evt.AddHandler(&owner, [&](zcEvent*, void*, void*) { counted.fetch_add(1); });
    std::atomic<bool> stop{false};
    // Keeps changing the subscriptions while other threads trigger. The permanent handler must
    // still run once for each trigger, so 4 threads with 2000 triggers each give 8000.
    std::thread churn([&] {
        int churnOwner = 0;
        while (!stop.load())
        {
            evt.AddHandler(&churnOwner, [](zcEvent*, void*, void*) {});
            evt.RemoveHandler(&churnOwner);
        }
    });
    std::vector<std::thread> triggers;
    for (int t = 0; t < 4; ++t)
        triggers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                evt.Trigger(nullptr, nullptr);
        });
    for (auto& t : triggers)
        t.join();
    // Set only after the triggering threads have finished, so the list keeps changing while they
    // run.
    stop.store(true);
    churn.join();
    EXPECT_EQ(counted.load(), 8000);
}

TEST(RuntimeGUIPoster, PostsOnlyWhenInstalled)
{
    // With no poster installed the call returns false, which tells the caller that its function
    // was not taken.
    EXPECT_FALSE(zPostToGUI([] {}));
    std::vector<std::function<void()>> posted;
    // Acts as the GUI queue: it keeps the function without running it, so the test can tell
    // posting from running.
    zSetGUIPoster([&](std::function<void()> fn) { posted.push_back(std::move(fn)); });
    int ran = 0;
    EXPECT_TRUE(zPostToGUI([&] { ++ran; }));
    // The poster refers to a local vector and must not stay installed. Functions already posted
    // remain in the vector and can still be run.
    zSetGUIPoster(nullptr);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(ran, 0);
    posted[0]();
    EXPECT_EQ(ran, 1);
}

}  // namespace
