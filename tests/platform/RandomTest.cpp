#include "platform/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

/// Zero in a block this long by chance has odds far below one in a billion billion.
constexpr std::size_t kBlock = 16;

bool hasZeroBlock(const std::vector<std::byte>& bytes)
{
    for (std::size_t at = 0; at + kBlock <= bytes.size(); at += kBlock) {
        if (std::all_of(bytes.begin() + at, bytes.begin() + at + kBlock,
                        [](std::byte b) { return b == std::byte{0}; }))
            return true;
    }
    return false;
}

}

TEST(Random, FillsEveryByteOfALargeBufferAndNeverRepeats)
{
    // Larger than the system hands out in one call.
    std::vector<std::byte> large(40 << 20);
    ASSERT_TRUE(platform::fillRandomBytes(large));
    EXPECT_FALSE(hasZeroBlock(large));

    std::vector<std::byte> first(32);
    std::vector<std::byte> second(32);
    ASSERT_TRUE(platform::fillRandomBytes(first));
    ASSERT_TRUE(platform::fillRandomBytes(second));
    EXPECT_NE(first, second);
    EXPECT_TRUE(platform::fillRandomBytes({}));
}
