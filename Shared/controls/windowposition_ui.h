#pragma once
// Keeping a window's top-left corner on the screen.
class wxWindow;

/// When the window's x or y position is 0 or less, moves it so that each such coordinate becomes
/// 1; otherwise leaves it where it is. Nothing for null.
void zEnsureWindowPositionPositive(wxWindow* window);
