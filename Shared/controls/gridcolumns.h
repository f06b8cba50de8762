#pragma once
// Column widths of a grid shared out by weights.
#include <vector>

/// The narrowest a shared-out column becomes.
inline constexpr int kMinGridColumnWidth = 6;

/// Shares `total` pixels among the columns in proportion to `weights` (negative weights count as
/// 0; all zero shares evenly). Widths are whole pixels that add up to `total` and are never below
/// kMinGridColumnWidth; when `total` cannot give every column that much, each gets exactly the
/// minimum. Rounding remainders go to the columns that lost most to rounding, first ones first.
std::vector<int> zGridColumnShares(int total, const std::vector<double>& weights);
