/*
 * Turns weights into whole pixel widths in three steps: clean the weights, hold columns that would
 * be too narrow at the minimum, then round down and hand out the lost pixels.
 */
#include "Shared/controls/gridcolumns.h"

#include <algorithm>
#include <cmath>
#include <numeric>

std::vector<int> zGridColumnShares(int total, const std::vector<double>& weights)
{
    const size_t n = weights.size();
    std::vector<int> widths(n, kMinGridColumnWidth);
    // For 3 columns a total up to 18 gives 6, 6, 6, so past this point there are pixels to share
    // beyond the minimums.
    if (n == 0 || total <= int(n) * kMinGridColumnWidth)
        return widths;

    std::vector<double> w(n);
    // NaN and infinite weights count as 0 too; either would spoil the sum.
    for (size_t i = 0; i < n; ++i)
        w[i] = std::isfinite(weights[i]) && weights[i] > 0 ? weights[i] : 0.0;
    double sum = std::accumulate(w.begin(), w.end(), 0.0);
    if (sum <= 0) {
        std::fill(w.begin(), w.end(), 1.0);
        sum = double(n);
    }

    // Columns whose share falls below the minimum are held there; the rest share what is left,
    // repeated until no further column drops below.
    std::vector<bool> held(n, false);
    std::vector<double> exact(n, 0.0);
    // Each repeat holds at least one more column, so the loop ends. Total 100 with weights 1, 1,
    // 98: the first pass holds two columns, the second gives the third 100 - 12 = 88.
    for (;;) {
        int left = total;
        double free = 0;
        for (size_t i = 0; i < n; ++i) {
            if (held[i])
                left -= kMinGridColumnWidth;
            else
                free += w[i];
        }
        bool changed = false;
        for (size_t i = 0; i < n; ++i) {
            if (held[i])
                continue;
            exact[i] = free > 0 ? left * w[i] / free : 0.0;
            if (exact[i] < kMinGridColumnWidth) {
                held[i] = true;
                changed = true;
            }
        }
        if (!changed)
            break;
    }

    int used = 0;
    std::vector<std::pair<double, size_t>> lost;
    for (size_t i = 0; i < n; ++i) {
        if (!held[i]) {
            widths[i] = int(std::floor(exact[i]));
            lost.emplace_back(exact[i] - widths[i], i);
        }
        used += widths[i];
    }
    // A stable sort keeps equal losses in column order: 100 over three equal weights rounds to 33
    // each, and the first column gets the missing pixel, giving 34, 33, 33.
    std::stable_sort(lost.begin(), lost.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t k = 0; used < total && !lost.empty(); k = (k + 1) % lost.size(), ++used)
        ++widths[lost[k].second];
    return widths;
}
