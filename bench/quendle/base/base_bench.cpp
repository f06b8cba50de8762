// Throughput of the runtime base's hot paths: log lines from several threads, the readers-writer
// lock without contention, and function-scope tracing.
#include "quendle/base/debug.h"
#include "quendle/base/lock.h"
#include "quendle/base/log.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

namespace {

// Opens a scratch log file for the whole run and removes it at the end.
struct ScratchLog
{
    std::string path = "/tmp/zd-bench-log-" + std::to_string(::getpid()) + ".txt";
    // The path is widened one char at a time, which keeps it intact only because it is plain
    // ASCII.
    ScratchLog() { moLogInit(std::wstring(path.begin(), path.end())); }
    ~ScratchLog()
    {
        // The log is ended before its file is unlinked.
        moLogDone();
        ::unlink(path.c_str());
    }
};
// As a namespace-scope object it is built during static initialisation, so the log is opened
// before main starts.
ScratchLog g_scratch;

void BM_LogLines(benchmark::State& state)
{
    // Each thread runs this function with its own counter, so numbers repeat between threads and
    // the thread index tells the lines apart.
    int i = 0;
    for (auto _ : state)
        moLog("bench line %d from thread %d with some ordinary text", ++i, state.thread_index());
    state.SetItemsProcessed(state.iterations());
}
// Runs with 1, 2, 4 and 8 threads; rates use wall time, so time spent waiting counts too.
BENCHMARK(BM_LogLines)->ThreadRange(1, 8)->UseRealTime();

void BM_LogLineInThreeParts(benchmark::State& state)
{
    for (auto _ : state) {
        zcLog::LogStr("UEIP:", true);
        moLogN("%d", state.thread_index());
        zcLog::LogStr(":end");
    }
    // One item is the whole three-call sequence, not one call.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLineInThreeParts)->ThreadRange(1, 8)->UseRealTime();

void BM_SuppressedLog(benchmark::State& state)
{
    // Lives across the whole loop, so making and ending it is not timed.
    zcLogSuppressor quiet;
    for (auto _ : state)
        moLog("dropped %d", 1);
}
BENCHMARK(BM_SuppressedLog);

zcReadersWriterLock g_lock;

void BM_ReadLockUncontended(benchmark::State& state)
{
    for (auto _ : state) {
        // The guard ends with the iteration, so each one times an acquire and its release.
        zcReadersWriterReadLock read(g_lock);
        benchmark::DoNotOptimize(&read);
    }
}
BENCHMARK(BM_ReadLockUncontended);

void BM_ReadLockManyReaders(benchmark::State& state)
{
    for (auto _ : state) {
        zcReadersWriterReadLock read(g_lock);
        benchmark::DoNotOptimize(&read);
    }
}
BENCHMARK(BM_ReadLockManyReaders)->ThreadRange(2, 8)->UseRealTime();

void BM_WriteLockUncontended(benchmark::State& state)
{
    for (auto _ : state) {
        zcReadersWriterWriteLock write(g_lock);
        benchmark::DoNotOptimize(&write);
    }
}
BENCHMARK(BM_WriteLockUncontended);

void BM_DebugInfoScope(benchmark::State& state)
{
    for (auto _ : state) {
        zcDebugInfo scope("BM_DebugInfoScope");
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DebugInfoScope);

} // namespace
