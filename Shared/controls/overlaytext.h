#pragma once
// The overlay editor's rules that need no window: the line-break markup of single-line fields and
// where the overlay may open.
#include <string>

/// A single-line field's text as the overlay shows it: every "%n" becomes a line feed.
std::wstring zOverlayTextFromField(const std::wstring& fieldText);
/// The overlay's text as the field stores it: every line break (line feed, or carriage return
/// with or without one) becomes "%n".
std::wstring zFieldTextFromOverlay(const std::wstring& overlayText);

/// The overlay's stored place and size, made to fit a display of the given client size: a
/// negative x or y becomes 0; when the window would reach or pass the right (bottom) edge it is
/// moved left (up) so that its edge lies inside. The size is kept, so a window wider than the
/// display gets a negative x.
struct zsOverlayPlacement
{
    int x = -1;
    int y = -1;
    int width = 500;
    int height = 200;
};
zsOverlayPlacement zFitOverlayPlacement(zsOverlayPlacement placement, int displayWidth, int displayHeight);
