#include "core/ChannelId.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

TEST(ChannelId, TakesOneToSixteenDigitsFromTheRegistry)
{
    const struct {
        const char* stored;
        const char* channel;
    } cases[] = {
        {" 12345 ", "12345"},
        {"0012", "0012"},
        {"1234567890123456", "1234567890123456"},
        {"12345678901234567", "100100100"},
        {"12a3", "100100100"},
        {"", "100100100"},
        {"１２３", "100100100"},
    };
    for (const auto& [stored, channel] : cases) {
        ASSERT_TRUE(platform::registry::write(kProductRegistryKey, "ChannelId", stored));
        EXPECT_EQ(readChannelId(), channel) << stored;
    }
    ASSERT_TRUE(platform::registry::remove(kProductRegistryKey, "ChannelId"));
    EXPECT_EQ(readChannelId(), "100100100");
}
