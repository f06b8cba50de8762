// A request's POST body merged into its parameters beside reading the same body, in this process:
// - BM_MergeBody: bodies of 100,000 and 200,000 distinct members (no caps: the merge itself is
//   measured, not the server's refusal), each merged into parameters that already hold a few
//   members from the URI. Counters: "merge_ms" and "parse_ms" at 200,000 members,
//   "merge_over_parse" (the merge's time over the read's), and "growth" (the merge at 200,000
//   members over the merge at 100,000; target within 2.2, as a merge in linear time gives). Times
//   are the best of several runs in CPU time of the measuring thread, so that other work on a
//   shared machine counts less.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include <time.h>

#include "editor/server/rpctree.h"

namespace {

/// CPU milliseconds of the calling thread.
double ThreadMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::string Body(int members)
{
    std::string json = "{";
    for (int i = 0; i < members; ++i)
        json += (i ? ",\"member" : "\"member") + std::to_string(i) + "\":\"value\"";
    return json + "}";
}

/// The parameters a URI brings before the body is merged.
zcRPCTree URIParams()
{
    zcRPCTree params;
    params.Put(L"authsessionid", L"00000000-0000-0000-0000-000000000000");
    params.Put(L"member7", L"from the URI");
    params.Put(L"ID", L"42");
    return params;
}

/// Best of `runs` times of `fn`, in milliseconds.
template <typename Fn>
double BestMs(int runs, Fn fn)
{
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        const double start = ThreadMs();
        fn();
        best = std::min(best, ThreadMs() - start);
    }
    return best;
}

void BM_MergeBody(benchmark::State& state)
{
    const int sizes[2] = {100000, 200000};
    double merge[2] = {0, 0}, parse[2] = {0, 0};
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const std::string text = Body(sizes[k]);
            zcRPCTree body;
            parse[k] = BestMs(5, [&] {
                if (!body.FromJSON(text))
                    state.SkipWithError("the body did not read");
            });
            size_t members = 0;
            merge[k] = 1e300;
            for (int r = 0; r < 15; ++r) {
                zcRPCTree params = URIParams(), copy = body;  // outside the time
                const double start = ThreadMs();
                params.Merge(std::move(copy));
                merge[k] = std::min(merge[k], ThreadMs() - start);
                members = params.Children().size();
            }
            if (members != static_cast<size_t>(sizes[k]) + 2)
                state.SkipWithError("the merge lost or doubled members");
        }
    }
    state.counters["merge_ms"] = merge[1];
    state.counters["parse_ms"] = parse[1];
    state.counters["merge_over_parse"] = merge[1] / parse[1];
    state.counters["growth"] = merge[1] / merge[0];
    state.counters["parse_growth"] = parse[1] / parse[0];
}
BENCHMARK(BM_MergeBody)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
