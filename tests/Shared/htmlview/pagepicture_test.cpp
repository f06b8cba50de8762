// The PNG "data:" addresses of generated pages (their pixels are read back by Python in the
// field distribution tests).
#include <gtest/gtest.h>

#include "Shared/htmlview/pagepicture.h"

TEST(PagePicture, AddressOfAPictureAndRefusedSizes)
{
    const std::string address = zPNGDataAddress(2, 1, {0xFF0000, 0x00FF00});
    EXPECT_EQ(address.rfind("data:image/png;base64,iVBORw0KGgo", 0), 0u) << address;  // the PNG signature
    struct Case
    {
        int width, height;
        size_t pixels;
    } refused[] = {{0, 1, 0}, {2, 0, 0}, {-1, 1, 1}, {2, 2, 3}, {2, 2, 5}};
    for (const Case& c : refused)
        EXPECT_EQ(zPNGDataAddress(c.width, c.height, std::vector<uint32_t>(c.pixels)), "")
            << c.width << "x" << c.height << " with " << c.pixels;
}
