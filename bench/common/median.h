#pragma once
// The middle of a benchmark's repeated runs: one slow or fast run on a shared machine does not
// decide a figure.
#include <algorithm>
#include <vector>

namespace zdbench {

/// The middle value of `v` (the upper one of an even count); `v` is not empty.
inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace zdbench
