#pragma once
// Pixel differences between two images, read from PNG files without any window library: the
// measurement of how much an encoding lost against its source.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// An image as 8-bit red, green and blue, row after row.
struct zsRGBImage
{
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
    std::vector<uint8_t> aPixels;  ///< 3 × width × height bytes
};

/// Reads a PNG file of any colour type and depth as 8-bit RGB; transparent parts are composed on
/// black, so two files of the same pixels read the same. False, with `error`, when the file cannot
/// be read or is no PNG.
bool zReadPNGAsRGB(const std::wstring& path, zsRGBImage& image, std::string& error);

/// The sum over every pixel of the absolute red, green and blue differences. nullopt when the
/// two images differ in width or height.
std::optional<uint64_t> zImageDiffSum(const zsRGBImage& a, const zsRGBImage& b);
