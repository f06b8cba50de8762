// Large blocks: zero and writable over every byte asked for, on the heap and mapped alike, and
// handed over whole by a move.
#include "quendle/base/largeblock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

TEST(LargeBlock, EveryByteAskedForIsZeroAndKeepsWhatIsWritten)
{
    // Below the mapping's threshold, at it, and a mapping ending inside a huge page.
    for (const size_t bytes : {size_t(1), size_t(4096), size_t(1) << 20, (size_t(5) << 20) + 12345}) {
        SCOPED_TRACE(bytes);
        zcLargeBlock block(bytes);
        ASSERT_NE(block.Data(), nullptr);
        EXPECT_EQ(block.Bytes(), bytes);
        auto* p = static_cast<unsigned char*>(block.Data());
        size_t nonZero = 0;
        for (size_t i = 0; i < bytes; ++i)
            nonZero += p[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        for (size_t i = 0; i < bytes; ++i)
            p[i] = static_cast<unsigned char>(i * 31 + 7);
        size_t wrong = 0;
        for (size_t i = 0; i < bytes; ++i)
            wrong += p[i] != static_cast<unsigned char>(i * 31 + 7);
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(LargeBlock, AMoveHandsTheMemoryOver)
{
    zcLargeBlock a(3 << 20);
    static_cast<uint32_t*>(a.Data())[1000] = 42;
    void* data = a.Data();
    zcLargeBlock b(std::move(a));
    EXPECT_EQ(a.Data(), nullptr);
    EXPECT_EQ(a.Bytes(), 0u);
    EXPECT_EQ(b.Data(), data);
    EXPECT_EQ(static_cast<uint32_t*>(b.Data())[1000], 42u);
    zcLargeBlock c(16);
    c = std::move(b);
    EXPECT_EQ(c.Data(), data);
    EXPECT_EQ(c.Bytes(), size_t(3) << 20);
    EXPECT_EQ(static_cast<uint32_t*>(c.Data())[1000], 42u);
}
