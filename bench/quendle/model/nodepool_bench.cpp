// Node memory taken on worker threads after another thread freed a large tree, as a load's
// decoding threads do after the last document was closed: 2,000,000 blocks of node sizes freed on
// the main thread in the order they were made, then as many taken and filled on 2 and 4 threads.
// Beside it the same with the C library's malloc and free (counter ratio_to_malloc, pool over
// malloc), both measured in this run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "quendle/model/nodepool.h"

namespace {

constexpr size_t kBlocks = 2000000;

struct Heap {
  void* (*alloc)(size_t);
  void (*release)(void*, size_t);
};

const Heap kPool{zdmodel::PoolAlloc, zdmodel::PoolFree};
const Heap kMalloc{[](size_t n) { return std::malloc(n); }, [](void* p, size_t) { std::free(p); }};

// Sizes as a tree's nodes, child arrays, values and short texts come.
std::vector<size_t> Sizes(size_t n) {
  static const size_t mix[] = {24, 32, 40, 48, 16, 64, 8, 32, 40, 24, 96, 48};
  std::mt19937 random(11);
  std::vector<size_t> sizes(n);
  for (size_t& s : sizes) s = mix[random() % std::size(mix)];
  return sizes;
}

void Fill(void* p, size_t size) { std::memset(p, 0x5a, size); }

// Seconds for `threads` threads to take and fill the blocks of `sizes`, each its share in turn.
double TakeOnThreads(const Heap& heap, const std::vector<size_t>& sizes, std::vector<void*>& blocks, int threads) {
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (size_t i = size_t(t); i < sizes.size(); i += size_t(threads)) {
        blocks[i] = heap.alloc(sizes[i]);
        Fill(blocks[i], sizes[i]);
      }
    });
  for (std::thread& w : workers) w.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One round: the tree made and freed on this thread, then the blocks taken on the workers; they
// are given back on this thread afterwards, as a document is closed.
double Round(const Heap& heap, const std::vector<size_t>& sizes, int threads) {
  std::vector<void*> blocks(sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    blocks[i] = heap.alloc(sizes[i]);
    Fill(blocks[i], sizes[i]);
  }
  for (size_t i = 0; i < sizes.size(); ++i) heap.release(blocks[i], sizes[i]);
  const double t = TakeOnThreads(heap, sizes, blocks, threads);
  for (size_t i = 0; i < sizes.size(); ++i) heap.release(blocks[i], sizes[i]);
  return t;
}

void BM_NodeMemoryTakenOnWorkers(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const std::vector<size_t> sizes = Sizes(kBlocks);
  double pool = 0, malloc = 0;
  for (auto _ : state) {
    const double ours = Round(kPool, sizes, threads);
    pool += ours;
    malloc += Round(kMalloc, sizes, threads);
    state.SetIterationTime(ours);
  }
  state.counters["pool_ms"] = pool * 1e3 / double(state.iterations());
  state.counters["malloc_ms"] = malloc * 1e3 / double(state.iterations());
  state.counters["ratio_to_malloc"] = malloc > 0 ? pool / malloc : 0;
}
BENCHMARK(BM_NodeMemoryTakenOnWorkers)
    ->ArgName("threads")
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

}  // namespace
