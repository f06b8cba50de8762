#pragma once
// Zoom of the corpus program's tables: the font size of "/UserInterface/TableDefault".

enum class zeTableZoom { Default, In, Out };

constexpr double kTableFontSizeDefault = 9.0;
constexpr double kTableFontSizeSmallest = 3.0;

/// The font size after the step: Default gives 9, In adds 1 (no upper bound), Out takes 1 away
/// and stops at 3.
double zTableZoomStep(zeTableZoom step, double current);
