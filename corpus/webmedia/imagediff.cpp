/*
 * Decodes PNG files into plain RGB bytes with libpng's simplified interface and adds up how far
 * two such images differ. Both images have the same layout, so the sum can walk their bytes in
 * step without regard to rows or channels.
 */
#include "corpus/webmedia/imagediff.h"

#include <png.h>

#include <cstdio>
#include <memory>

#include "quendle/text/utf.h"

bool zReadPNGAsRGB(const std::wstring& path, zsRGBImage& image, std::string& error)
{
    image = zsRGBImage();
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(zToUTF8(path).c_str(), "rb"), std::fclose);
    if (!file) {
        error = "cannot open the file";
        return false;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&png, file.get())) {
        error = png.message;
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE, which computes the buffer size from the format. The
    // caller's image is filled only after decoding succeeds, so a failure leaves it empty.
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    const png_color black = {0, 0, 0};
    if (!png_image_finish_read(&png, &black, pixels.data(), 0, nullptr)) {
        error = png.message;
        png_image_free(&png);
        return false;
    }
    image.nWidth = png.width;
    image.nHeight = png.height;
    image.aPixels = std::move(pixels);
    return true;
}

std::optional<uint64_t> zImageDiffSum(const zsRGBImage& a, const zsRGBImage& b)
{
    if (a.nWidth != b.nWidth || a.nHeight != b.nHeight || a.aPixels.size() != b.aPixels.size())
        return std::nullopt;
    const uint8_t* p = a.aPixels.data();
    const uint8_t* q = b.aPixels.data();
    const size_t n = a.aPixels.size();
    uint64_t sum = 0;
    // Summed in blocks small enough for 32 bits, so the inner loop stays cheap to vectorise.
    constexpr size_t kBlock = 1 << 20;
    for (size_t start = 0; start < n; start += kBlock) {
        const size_t end = start + kBlock < n ? start + kBlock : n;
        uint32_t block = 0;
        // A full block reaches at most 1,048,576 × 255 = 267,386,880, well within 32 bits.
        // Subtracting the smaller byte from the larger keeps each term positive.
        for (size_t i = start; i < end; ++i)
            block += static_cast<uint32_t>(p[i] > q[i] ? p[i] - q[i] : q[i] - p[i]);
        sum += block;
    }
    return sum;
}
