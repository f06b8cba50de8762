// Event dispatch cost and work-queue throughput.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <vector>

#include "quendle/runtime/event.h"
#include "quendle/runtime/work.h"

namespace {

void CountingHandler(zcEvent*, void* owner, void*, void*)
{
    ++*static_cast<int64_t*>(owner);
}

// One Trigger delivered to N native handlers.
void BM_EventTrigger(benchmark::State& state)
{
    zcEvent evt(L"Bench_Trigger");
    std::vector<int64_t> counters(static_cast<size_t>(state.range(0)));
    for (auto& c : counters)
        evt.AddHandler(&c, CountingHandler);
    for (auto _ : state)
        evt.Trigger(nullptr, nullptr);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EventTrigger)->Arg(1)->Arg(10)->Arg(100);

// A suppressed trigger: the price of a loader keeping events quiet.
void BM_EventTriggerSuppressed(benchmark::State& state)
{
    zcEvent evt(L"Bench_Suppressed");
    int64_t counter = 0;
    evt.AddHandler(&counter, CountingHandler);
    zcEventSuppressor quiet(&evt);
    for (auto _ : state)
        evt.Trigger(nullptr, nullptr);
}
BENCHMARK(BM_EventTriggerSuppressed);

class TinyWork : public zcWork
{
public:
    explicit TinyWork(std::atomic<int64_t>& sum) : m_Sum(sum) {}
    bool DoWork() override
    {
        m_Sum.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

private:
    std::atomic<int64_t>& m_Sum;
};

// Enqueue a batch of small items on a queue of N workers and pop every result.
void BM_WorkQueueThroughput(benchmark::State& state)
{
    const int batch = 10000;
    std::atomic<int64_t> sum{0};
    zcWorkQueue queue;
    queue.Start(static_cast<int>(state.range(0)), 0);
    for (auto _ : state)
    {
        for (int i = 0; i < batch; ++i)
            queue.EnqueueWork(new TinyWork(sum));
        int popped = 0;
        while (popped < batch)
        {
            if (zcWork* w = queue.PopResult())
            {
                delete w;
                ++popped;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_WorkQueueThroughput)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
