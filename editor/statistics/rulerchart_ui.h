#pragma once
// The ruler tool's chart pictures: a chart of rulerpage.h drawn into a bitmap and saved as PNG.
#include <string>

struct zsRulerChart;

/// Draws the chart and saves it as a new PNG file in the process's private temporary folder
/// (never a predictable name in a shared folder). Returns its path, or "" when the picture could
/// not be drawn or written (no file is left then). The caller removes the file when done with it.
std::wstring zWriteRulerChartPicture(const zsRulerChart& chart);
