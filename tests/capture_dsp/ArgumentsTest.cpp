/*
 * Feeds the bridge's C functions null handles, null buffers and out-of-range settings, and checks
 * the code that comes back and that no buffer was written. The four processing functions are
 * wrapped as named calls over a common set of buffers, so one loop can run them all with the same
 * fault. Each call gets newly filled buffers, which are then compared with another new set. Later
 * cases use a live bridge to show which configurations are refused and that the processor's own
 * error codes reach the caller.
 */
#include "Bridge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace capture_dsp_test {
namespace {

// Every instance starts with the same contents, and the destinations hold 7 so that clearing them
// would show as well as writing audio. The channel arrays point into this instance's own vectors,
// so pass it by reference: a copy's arrays would still point into the original.
struct Buffers {
    std::vector<int16_t> source = rampFrame(kFrame);
    std::vector<int16_t> destination = std::vector<int16_t>(kFrame, 7);
    std::vector<float> sourceSamples = std::vector<float>(kFrame, 0.25f);
    std::vector<float> destinationSamples = std::vector<float>(kFrame, 7.0f);
    // Members are initialised in declaration order, so the sample vectors must stay above the
    // arrays that take their addresses.
    const float* sourceChannels[1] = {sourceSamples.data()};
    float* destinationChannels[1] = {destinationSamples.data()};
};

using Call = std::function<int32_t(ApmBridge*, Buffers&)>;

struct NamedCall {
    std::string name;
    Call call;
};

// Builds the calls with the source, the destination or neither replaced by null. The lambdas
// capture by value because they are run after this function has returned.
std::vector<NamedCall> processingCalls(bool nullSource, bool nullDestination)
{
    // The choice between null and the buffer is made when the call runs, so one list works with a
    // different Buffers each time.
    auto src16 = [=](Buffers& b) { return nullSource ? nullptr : b.source.data(); };
    auto dst16 = [=](Buffers& b) { return nullDestination ? nullptr : b.destination.data(); };
    auto srcF = [=](Buffers& b) { return nullSource ? nullptr : b.sourceChannels; };
    auto dstF = [=](Buffers& b) { return nullDestination ? nullptr : b.destinationChannels; };
    return {
        {"ProcessStream_Int16",
         [=](ApmBridge* h, Buffers& b) {
             return ApmBridge_ProcessStream_Int16(h, src16(b), kRate, 1, kRate, 1, dst16(b));
         }},
        {"ProcessStream_Float",
         [=](ApmBridge* h, Buffers& b) {
             return ApmBridge_ProcessStream_Float(h, srcF(b), kRate, 1, kRate, 1, dstF(b));
         }},
        {"ProcessReverseStream_Int16",
         [=](ApmBridge* h, Buffers& b) {
             return ApmBridge_ProcessReverseStream_Int16(h, src16(b), kRate, 1, kRate, 1, dst16(b));
         }},
        {"ProcessReverseStream_Float",
         [=](ApmBridge* h, Buffers& b) {
             return ApmBridge_ProcessReverseStream_Float(h, srcF(b), kRate, 1, kRate, 1, dstF(b));
         }},
    };
}

void expectUntouched(const Buffers& buffers, const std::string& name)
{
    // A default-built set serves as the reference. The channel arrays are left out of the
    // comparison because their addresses differ between instances.
    const Buffers fresh;
    EXPECT_EQ(buffers.source, fresh.source) << name;
    EXPECT_EQ(buffers.destination, fresh.destination) << name;
    EXPECT_EQ(buffers.sourceSamples, fresh.sourceSamples) << name;
    EXPECT_EQ(buffers.destinationSamples, fresh.destinationSamples) << name;
}

TEST(BridgeArguments, NullHandleGivesNullPointerCodeAndTouchesNothing)
{
    // The buffers are all valid here, so the null handle is the one thing that can cause the
    // refusal.
    std::vector<NamedCall> calls = processingCalls(false, false);
    calls.push_back({"ApplyConfig", [](ApmBridge* h, Buffers&) {
                         const ApmBridgeConfig config = ApmBridge_GetDefaultConfig();
                         return ApmBridge_ApplyConfig(h, &config);
                     }});
    calls.push_back({"Initialize", [](ApmBridge* h, Buffers&) { return ApmBridge_Initialize(h); }});
    calls.push_back({"SetStreamDelayMs",
                     [](ApmBridge* h, Buffers&) { return ApmBridge_SetStreamDelayMs(h, 100); }});
    for (const auto& [name, call] : calls) {
        // New buffers for each call, so a stray write is reported under the name of the function
        // that made it.
        Buffers buffers;
        EXPECT_EQ(call(nullptr, buffers), APM_BRIDGE_NULL_POINTER) << name;
        expectUntouched(buffers, name);
    }
}

TEST(BridgeArguments, NullHandleQueriesAnswerZeroAndSettersDoNothing)
{
    EXPECT_EQ(ApmBridge_RecommendedStreamAnalogLevel(nullptr), 0);
    const ApmBridgeStats stats = ApmBridge_GetStatistics(nullptr);
    const ApmBridgeStats zero{};
    // Comparing the whole record also covers the validity flags: without a handle no statistic may
    // be marked valid.
    EXPECT_EQ(std::memcmp(&stats, &zero, sizeof stats), 0);
    // Nothing is compared for these calls; the requirement is that they return without touching
    // the null handle.
    ApmBridge_SetStreamAnalogLevel(nullptr, 100);
    ApmBridge_SetStreamKeyPressed(nullptr, 1);
    ApmBridge_SetOutputWillBeMuted(nullptr, 1);
    ApmBridge_SetRuntimeCapturePreGain(nullptr, 2.0f);
    ApmBridge_SetRuntimeCapturePostGain(nullptr, 2.0f);
    ApmBridge_SetRuntimeCaptureFixedPostGain(nullptr, 10.0f);
    ApmBridge_SetRuntimeCompressionGainDb(nullptr, 10);
    ApmBridge_SetRuntimePlayoutVolumeChange(nullptr, 10);
    ApmBridge_SetRuntimeCaptureOutputUsed(nullptr, 0);
    ApmBridge_Destroy(nullptr);
    EXPECT_EQ(ApmBridge_Create(nullptr), nullptr);
}

TEST(BridgeArguments, NullBuffersOnALiveHandleGiveNullPointerCodeAndTouchNothing)
{
    const Bridge bridge = makeBridge(ApmBridge_GetDefaultConfig());
    ASSERT_TRUE(bridge);
    // One side is null at a time, so each of the two checks has to work by itself: two faults over
    // four functions give eight calls.
    for (const auto& [nullSource, nullDestination] : {std::pair{true, false}, {false, true}}) {
        for (const auto& [name, call] : processingCalls(nullSource, nullDestination)) {
            Buffers buffers;
            EXPECT_EQ(call(bridge.get(), buffers), APM_BRIDGE_NULL_POINTER) << name;
            expectUntouched(buffers, name);
        }
    }
}

TEST(BridgeArguments, ConfigurationsTheProcessorMustNotSeeAreRefused)
{
    // Each row departs from the default configuration, which is accepted, in one respect, so a
    // refusal can be traced to that row.
    const struct {
        const char* what;
        std::function<void(ApmBridgeConfig&)> change;
    } cases[] = {
        {"internal rate 44100", [](ApmBridgeConfig& c) { c.max_internal_rate = 44100; }},
        {"internal rate 16000", [](ApmBridgeConfig& c) { c.max_internal_rate = 16000; }},
        {"emulated level 256",
         [](ApmBridgeConfig& c) {
             // The level is checked just while the emulation is on, so the row must enable it; 256
             // and -1 are the first values beyond either end of the range.
             c.analog_mic_gain_emulation_enabled = 1;
             c.analog_mic_gain_emulation_initial_level = 256;
         }},
        {"emulated level -1",
         [](ApmBridgeConfig& c) {
             c.analog_mic_gain_emulation_enabled = 1;
             c.analog_mic_gain_emulation_initial_level = -1;
         }},
        {"gain controller mode 3", [](ApmBridgeConfig& c) { c.agc1_mode = 3; }},
        {"suppression level 4", [](ApmBridgeConfig& c) { c.noise_suppression_level = 4; }},
    };
    const Bridge bridge = makeBridge(ApmBridge_GetDefaultConfig());
    ASSERT_TRUE(bridge);
    for (const auto& [what, change] : cases) {
        // Start from the defaults in each round, or the changes of earlier rows would add up and
        // hide which one was refused.
        ApmBridgeConfig config = ApmBridge_GetDefaultConfig();
        change(config);
        // Creation can report a refusal by a null handle alone, while a live bridge returns a code
        // for the same configuration.
        EXPECT_EQ(ApmBridge_Create(&config), nullptr) << what;
        EXPECT_EQ(ApmBridge_ApplyConfig(bridge.get(), &config), APM_BRIDGE_BAD_PARAMETER) << what;
    }
    // An emulated level outside the range is harmless while the emulation is off.
    ApmBridgeConfig unused = ApmBridge_GetDefaultConfig();
    unused.analog_mic_gain_emulation_initial_level = 1000;
    EXPECT_TRUE(makeBridge(unused));
    // The same bridge has refused six configurations by now, and it must still accept a valid one.
    EXPECT_EQ(ApmBridge_ApplyConfig(bridge.get(), &unused), APM_BRIDGE_OK);
}

TEST(BridgeArguments, ProcessorCodesPassThroughUnchanged)
{
    const Bridge bridge = makeBridge(ApmBridge_GetDefaultConfig());
    ASSERT_TRUE(bridge);
    std::vector<int16_t> frame = rampFrame(kFrame);
    // A rate the processor does not take, a channel count of zero, and a delay beyond its range.
    EXPECT_LT(ApmBridge_ProcessStream_Int16(bridge.get(), frame.data(), -16000, 1, -16000, 1,
                                            frame.data()),
              0);
    EXPECT_LT(
        ApmBridge_ProcessStream_Int16(bridge.get(), frame.data(), kRate, 0, kRate, 0, frame.data()),
        0);
    // A delay of 100 is accepted first, which shows that the refusal of 5000 is due to its size.
    EXPECT_EQ(ApmBridge_SetStreamDelayMs(bridge.get(), 100), APM_BRIDGE_OK);
    EXPECT_LT(ApmBridge_SetStreamDelayMs(bridge.get(), 5000), 0);
    // The earlier errors must not leave the handle unusable.
    EXPECT_EQ(ApmBridge_Initialize(bridge.get()), APM_BRIDGE_OK);
}

}
}
