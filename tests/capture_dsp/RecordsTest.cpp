#include "Bridge.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace capture_dsp_test {
namespace {

static_assert(sizeof(ApmBridgeConfig) == 132);
static_assert(sizeof(ApmBridgeStats) == 112);

uint32_t wordAt(const ApmBridgeConfig& config, std::size_t offset)
{
    uint32_t word;
    std::memcpy(&word, reinterpret_cast<const char*>(&config) + offset, sizeof word);
    return word;
}

uint32_t bitsOf(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

TEST(BridgeRecords, DefaultConfigHoldsEveryDefaultAtItsOffset)
{
    const uint32_t expected[33] = {
        32000,
        0,
        0,
        0,
        0,
        bitsOf(1.0f),
        0,
        0,
        0,
        1,
        0,
        1,
        0,
        0,
        3,
        9,
        1,
        1,
        70,
        1,
        0,
        0,
        bitsOf(5.0f),
        bitsOf(50.0f),
        bitsOf(15.0f),
        bitsOf(6.0f),
        bitsOf(-50.0f),
        bitsOf(0.0f),
        0,
        bitsOf(1.0f),
        bitsOf(1.0f),
        0,
        255,
    };
    const ApmBridgeConfig config = ApmBridge_GetDefaultConfig();
    for (std::size_t field = 0; field < 33; ++field)
        EXPECT_EQ(wordAt(config, field * 4), expected[field]) << "field at offset " << field * 4;
}

TEST(BridgeRecords, StatisticsPutEveryValueAfterItsFlagWithDoublesAligned)
{
    const struct {
        std::size_t flag, value;
    } fields[] = {
        {offsetof(ApmBridgeStats, voice_detected_valid), offsetof(ApmBridgeStats, voice_detected)},
        {offsetof(ApmBridgeStats, echo_return_loss_valid),
         offsetof(ApmBridgeStats, echo_return_loss)},
        {offsetof(ApmBridgeStats, echo_return_loss_enhancement_valid),
         offsetof(ApmBridgeStats, echo_return_loss_enhancement)},
        {offsetof(ApmBridgeStats, divergent_filter_fraction_valid),
         offsetof(ApmBridgeStats, divergent_filter_fraction)},
        {offsetof(ApmBridgeStats, delay_median_ms_valid),
         offsetof(ApmBridgeStats, delay_median_ms)},
        {offsetof(ApmBridgeStats, delay_standard_deviation_ms_valid),
         offsetof(ApmBridgeStats, delay_standard_deviation_ms)},
        {offsetof(ApmBridgeStats, residual_echo_likelihood_valid),
         offsetof(ApmBridgeStats, residual_echo_likelihood)},
        {offsetof(ApmBridgeStats, residual_echo_likelihood_recent_max_valid),
         offsetof(ApmBridgeStats, residual_echo_likelihood_recent_max)},
        {offsetof(ApmBridgeStats, delay_ms_valid), offsetof(ApmBridgeStats, delay_ms)},
    };
    const std::size_t expected[9][2] = {{0, 4},   {8, 16},  {24, 32}, {40, 48},  {56, 60},
                                        {64, 68}, {72, 80}, {88, 96}, {104, 108}};
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(fields[i].flag, expected[i][0]);
        EXPECT_EQ(fields[i].value, expected[i][1]);
    }
}

TEST(BridgeRecords, FreshHandleReportsOnlyWhatTheProcessorHasProduced)
{
    ApmBridgeConfig config = ApmBridge_GetDefaultConfig();
    config.echo_canceller_enabled = 1;
    const Bridge bridge = makeBridge(config);
    ASSERT_TRUE(bridge);
    const ApmBridgeStats stats = ApmBridge_GetStatistics(bridge.get());
    const struct {
        int32_t valid;
        double value;
    } entries[] = {
        {stats.voice_detected_valid, double(stats.voice_detected)},
        {stats.echo_return_loss_valid, stats.echo_return_loss},
        {stats.echo_return_loss_enhancement_valid, stats.echo_return_loss_enhancement},
        {stats.divergent_filter_fraction_valid, stats.divergent_filter_fraction},
        {stats.delay_median_ms_valid, double(stats.delay_median_ms)},
        {stats.delay_standard_deviation_ms_valid, double(stats.delay_standard_deviation_ms)},
        {stats.residual_echo_likelihood_valid, stats.residual_echo_likelihood},
        {stats.residual_echo_likelihood_recent_max_valid,
         stats.residual_echo_likelihood_recent_max},
        {stats.delay_ms_valid, double(stats.delay_ms)},
    };
    for (const auto& entry : entries) {
        EXPECT_TRUE(entry.valid == 0 || entry.valid == 1);
        if (entry.valid == 0) {
            EXPECT_EQ(entry.value, 0.0);
        }
    }
}

TEST(BridgeRecords, FrameSizeIsTenMillisecondsTruncated)
{
    const struct {
        int32_t rate, samples;
    } cases[] = {{48000, 480}, {16000, 160}, {44100, 441}, {8000, 80}, {0, 0}, {99, 0}};
    for (const auto& [rate, samples] : cases)
        EXPECT_EQ(ApmBridge_GetFrameSize(rate), samples) << rate;
}

}
}
