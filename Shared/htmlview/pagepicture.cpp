/*
 * Encodes a pixel array as a PNG in memory and returns it as base64 text behind a "data:" prefix.
 * zPNGDataAddress checks the size, unpacks the pixels into RGB bytes and builds the row pointers;
 * Encode then drives libpng, which delivers its output piece by piece through AppendBytes.
 */
#include "Shared/htmlview/pagepicture.h"

#include <png.h>

#include "quendle/text/base64.h"

namespace
{
void AppendBytes(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), size);
}
void NoFlush(png_structp) {}

// libpng reports errors by longjmp; nothing with a destructor may live between setjmp and the
// calls, so the rows and the output are owned by the caller.
bool Encode(int width, int height, std::vector<png_bytep>& rows, std::string& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 here at first. An error in a later libpng call jumps back to this line with
    // another value, and the branch frees what was created.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
}  // namespace

std::string zPNGDataAddress(int width, int height, const std::vector<uint32_t>& pixels)
{
    // The product is taken in size_t because 50000 by 50000 would already overflow an int.
    if (width <= 0 || height <= 0 || pixels.size() != (size_t)width * (size_t)height)
        return {};
    std::vector<png_byte> bytes(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // The casts keep the low eight bits: 0x112233 gives the bytes 0x11, 0x22, 0x33, and
        // anything above bit 23 is dropped.
        bytes[i * 3] = png_byte(pixels[i] >> 16);
        bytes[i * 3 + 1] = png_byte(pixels[i] >> 8);
        bytes[i * 3 + 2] = png_byte(pixels[i]);
    }
    std::vector<png_bytep> rows((size_t)height);
    // Rows point into bytes, which must not be resized before Encode returns. At width 4, row 2
    // starts at byte 24.
    for (int y = 0; y < height; ++y)
        rows[(size_t)y] = bytes.data() + (size_t)y * (size_t)width * 3;
    std::string png;
    if (!Encode(width, height, rows, png))
        return {};
    return "data:image/png;base64," + zBase64Encode(png.data(), png.size());
}
