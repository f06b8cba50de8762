#include "quendle/base/signal.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

TEST(BaseSignal, CallsSlotsInConnectionOrderWithTheArguments)
{
    zcSignal<int, std::string> sig;
    std::vector<std::string> calls;
    sig.Connect([&](int n, std::string s) { calls.push_back("a" + std::to_string(n) + s); });
    sig.Connect([&](int n, std::string s) {
        s += "!";  // by value: the next slot sees the original
        calls.push_back("b" + std::to_string(n) + s);
    });
    sig.Connect([&](int n, std::string s) { calls.push_back("c" + std::to_string(n) + s); });
    sig.Emit(1, "x");
    EXPECT_EQ(calls, (std::vector<std::string>{"a1x", "b1x!", "c1x"}));
}

TEST(BaseSignal, SlotMayDisconnectItselfDuringEmit)
{
    zcSignal<> sig;
    std::vector<std::string> calls;
    zcSignalHandle self = 0;
    sig.Connect([&] { calls.push_back("first"); });
    self = sig.Connect([&] {
        calls.push_back("once");
        EXPECT_TRUE(sig.Disconnect(self));
    });
    sig.Connect([&] { calls.push_back("last"); });
    sig.Emit();
    sig.Emit();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "once", "last", "first", "last"}));
    EXPECT_EQ(sig.GetNumSlots(), 2u);
}

TEST(BaseSignal, SlotDisconnectedByAnEarlierSlotIsNotCalled)
{
    zcSignal<> sig;
    std::vector<std::string> calls;
    zcSignalHandle later = 0;
    sig.Connect([&] {
        calls.push_back("remover");
        sig.Disconnect(later);
    });
    later = sig.Connect([&] { calls.push_back("removed"); });
    sig.Emit();
    EXPECT_EQ(calls, (std::vector<std::string>{"remover"}));
}

TEST(BaseSignal, SlotConnectedDuringEmitRunsFromTheNextEmit)
{
    zcSignal<> sig;
    int added = 0;
    bool connected = false;
    sig.Connect([&] {
        if (!connected) {
            connected = true;
            sig.Connect([&] { ++added; });
        }
    });
    sig.Emit();
    EXPECT_EQ(added, 0);
    sig.Emit();
    EXPECT_EQ(added, 1);
}

TEST(BaseSignal, HandlesAreUniqueAcrossSignalsAndDisconnectIsChecked)
{
    zcSignal<int> one;
    zcSignal<> two;
    std::set<zcSignalHandle> handles;
    for (int i = 0; i < 5; ++i) {
        handles.insert(one.Connect([](int) {}));
        handles.insert(two.Connect([] {}));
    }
    EXPECT_EQ(handles.size(), 10u);
    EXPECT_EQ(handles.count(0), 0u);

    const zcSignalHandle ofTwo = *handles.rbegin();
    EXPECT_FALSE(one.Disconnect(ofTwo));  // another signal's handle changes nothing
    EXPECT_TRUE(two.Disconnect(ofTwo));
    EXPECT_FALSE(two.Disconnect(ofTwo));  // already gone
    EXPECT_FALSE(two.Disconnect(0));
    EXPECT_EQ(one.GetNumSlots(), 5u);
    EXPECT_EQ(two.GetNumSlots(), 4u);
}

TEST(BaseSignal, SlotMayDestroyTheSignalDuringEmit)
{
    auto* sig = new zcSignal<int>;
    std::vector<int> calls;
    sig->Connect([&](int n) { calls.push_back(n); });
    sig->Connect([&](int n) {
        calls.push_back(n * 10);
        delete sig;  // the owner goes away in the middle of its own signal
    });
    sig->Connect([&](int n) { calls.push_back(n * 100); });
    sig->Emit(2);
    EXPECT_EQ(calls, (std::vector<int>{2, 20}));
}

TEST(BaseSignal, EmptyCallableIsRefused)
{
    zcSignal<int> sig;
    std::function<void(int)> empty;
    EXPECT_EQ(sig.Connect(empty), 0u);
    EXPECT_EQ(sig.GetNumSlots(), 0u);
    EXPECT_NO_THROW(sig.Emit(3));
}

TEST(BaseSignal, SlotsOwnTheirCallablesUntilDisconnected)
{
    auto token = std::make_shared<int>(7);
    zcSignal<> sig;
    const zcSignalHandle h = sig.Connect([token] {});
    EXPECT_EQ(token.use_count(), 2);
    sig.Disconnect(h);
    EXPECT_EQ(token.use_count(), 1);
    {
        zcSignal<> scoped;
        scoped.Connect([token] {});
        EXPECT_EQ(token.use_count(), 2);
    }
    EXPECT_EQ(token.use_count(), 1);
}

} // namespace
