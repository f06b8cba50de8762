#pragma once
// Schema versions compared with a tolerance, and the duration text of progress displays.
#include <string>

/// |a - b| < 0.04.
bool zVersionEqual(float a, float b);
/// a - b > 0.04.
bool zVersionGreater(float a, float b);
/// b - a > 0.04.
bool zVersionLess(float a, float b);
/// "45s" below a minute, "01:05" below an hour, "1:01:05" from an hour; a negative value gives
/// "<n>s".
std::wstring zFormatDuration(int seconds);
