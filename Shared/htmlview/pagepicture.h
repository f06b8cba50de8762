#pragma once
// Pictures a generated page carries inside itself: a PNG image as a "data:" address, for an
// <img src="..."> that needs no file beside the page. Thread-safe, never throws.
#include <cstdint>
#include <string>
#include <vector>

/// The "data:image/png;base64,..." address of an 8-bit RGB picture `width` by `height` pixels;
/// `pixels` holds one 0xRRGGBB value per pixel, row by row from the top. Empty when the size is
/// not positive or does not match the pixels, or the encoder fails.
std::string zPNGDataAddress(int width, int height, const std::vector<uint32_t>& pixels);
