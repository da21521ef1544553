/*
 * Checks rules around microphone capture that need no sound device: when speech starts and stops,
 * how loudness becomes a meter level, why echo cancellation counts as unavailable, and when an
 * environment variable forces the built-in canceller. The detector and level tests share block(),
 * which makes a signal of known rms, and feed(), which plays it into a detector. The table-driven
 * tests print the failing case's input, so a new case is one more row.
 */
#include "audio/capture/AecEndpointStatus.h"
#include "audio/capture/EnergyVad.h"
#include "audio/capture/RawAudioCapture.h"
#include "audio/capture/VoiceLevel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The amplitude is cut to a whole sample value, so 0.1 becomes 3276 and not 3276.8. Keep rms below
// 1.0, since 32768 does not fit in a 16-bit sample.
std::vector<std::int16_t> block(double rms, int samples = 160)
{
    // A square wave has the rms of its amplitude.
    std::vector<std::int16_t> out(samples);
    const auto amplitude = static_cast<std::int16_t>(rms * 32768.0);
    for (int i = 0; i < samples; ++i)
        out[i] = i % 2 ? amplitude : static_cast<std::int16_t>(-amplitude);
    return out;
}

// Returns the last change reported over all the chunks, or NoChange if none came. A start followed
// by a stop within one call would therefore read as Stopped.
int feed(EnergyVad& vad, double rms, int blocks, int samples = 160)
{
    int last = EnergyVad::NoChange;
    const auto chunk = block(rms, samples);
    for (int i = 0; i < blocks; ++i) {
        const int result = vad.process(chunk.data(), static_cast<int>(chunk.size()));
        if (result != EnergyVad::NoChange)
            last = result;
    }
    return last;
}

}

TEST(EnergyVad, SpeechStartsAfterFifteenLoudBlocksAndStopsAfterThirtyQuietOnes)
{
    EnergyVad vad("test");
    EXPECT_EQ(feed(vad, 0.1, 14), EnergyVad::NoChange);
    // One quiet block resets the loud run.
    EXPECT_EQ(feed(vad, 0.001, 1), EnergyVad::NoChange);
    // Had the quiet block not reset the run, the first of these would be the fifteenth loud one
    // and this call would return Started.
    EXPECT_EQ(feed(vad, 0.1, 14), EnergyVad::NoChange);
    EXPECT_EQ(feed(vad, 0.1, 1), EnergyVad::Started);
    EXPECT_TRUE(vad.active);
    // One block short of the thirty that end speech, so the detector must stay active here.
    EXPECT_EQ(feed(vad, 0.001, 29), EnergyVad::NoChange);
    EXPECT_EQ(feed(vad, 0.001, 1), EnergyVad::Stopped);
    EXPECT_FALSE(vad.active);
}

TEST(EnergyVad, ChunksCountAsWholeBlocksAndAtLeastOne)
{
    // A chunk counts as its size divided by 160, rounded down but at least 1: 479 samples give 2
    // with 159 left over, and 100 samples still give 1.
    const struct {
        int samples;
        int blocksPerChunk;
    } cases[] = {{320, 2}, {100, 1}, {160, 1}, {479, 2}};
    for (const auto& [samples, blocksPerChunk] : cases) {
        EnergyVad vad("test");
        // One loud chunk into a fresh detector, so that onBlocks holds what this chunk alone
        // added.
        feed(vad, 0.1, 1, samples);
        EXPECT_EQ(vad.onBlocks, blocksPerChunk) << samples;
    }
    EnergyVad vad("test");
    // Null data is turned away before it is counted as a call, whatever sample count comes with
    // it.
    EXPECT_EQ(vad.process(nullptr, 160), EnergyVad::NoChange);
    EXPECT_EQ(vad.calls, 0);
}

TEST(VoiceLevel, RunsLogarithmicallyFromTheFloorToHalfScale)
{
    // The scale is logarithmic, so the middle level belongs to the geometric mean of floor and
    // top: sqrt(0.004 * 0.5) is about 0.045 and gives 0.5. Values above half scale, such as 0.9,
    // stay at 1.0.
    const struct {
        double rms;
        double floor;
        double level;
    } cases[] = {
        {0.004, kCallLevelFloor, 0.0}, {0.5, kCallLevelFloor, 1.0},
        {0.9, kCallLevelFloor, 1.0},   {0.001, kTalkLevelFloor, 0.0},
        {0.5, kTalkLevelFloor, 1.0},   {std::sqrt(0.004 * 0.5), kCallLevelFloor, 0.5},
    };
    for (const auto& [rms, floor, level] : cases)
        EXPECT_NEAR(levelOf(rms, floor), level, 1e-9) << rms;
    // Smoothing keeps 70% of the old level and takes 30% of the new one: from 0.2 towards 1.0 it
    // gives 0.44.
    EXPECT_DOUBLE_EQ(smoothLevel(0.2, 1.0), 0.2 * 0.7 + 0.3);
    const auto square = block(0.25);
    EXPECT_NEAR(rmsOf(square), 0.25, 1e-4);
}

TEST(AecEndpointStatus, AdaptersComeFromTheNameWhenTheSystemGivesNone)
{
    // The text from the first opening bracket to the last closing one is the adapter, so nested
    // brackets stay whole. An adapter given by the system wins over the name, and both are
    // trimmed.
    const struct {
        const char* name;
        const char* adapter;
        const char* expected;
    } cases[] = {
        {"Speakers (USB Audio)", "", "USB Audio"},
        {"Mic (Array (Realtek))", "", "Array (Realtek)"},
        {"  Speakers (USB Audio)  ", "", "USB Audio"},
        {"Microphone", "", ""},
        {"Speakers (USB Audio)", " Built-in ", "Built-in"},
    };
    for (const auto& [name, adapter, expected] : cases)
        EXPECT_EQ(endpointAdapter(QString::fromUtf8(name), QString::fromUtf8(adapter)),
                  QString::fromUtf8(expected))
            << name;

    // The two adapters differ in case alone and still match. An empty adapter matches nothing, so
    // the speakers are not even the same device as themselves.
    const AudioEndpointInfo headset{"in", "Headset Microphone (USB Audio)",
                                    endpointAdapter("Headset Microphone (USB Audio)", {})};
    const AudioEndpointInfo headphones{"out", "Headphones (usb audio)",
                                       endpointAdapter("Headphones (usb audio)", {})};
    const AudioEndpointInfo speakers{"out2", "Speakers", {}};
    EXPECT_TRUE(isSameAudioDevice(headset, headphones));
    EXPECT_FALSE(isSameAudioDevice(headset, speakers));
    EXPECT_FALSE(isSameAudioDevice(speakers, speakers));
}

TEST(AecEndpointStatus, TheFirstMissingConditionIsTheReason)
{
    // The conditions are met one by one, in the order in which they are checked, and each step
    // uncovers the next reason. Reordering the checks changes which message the user sees.
    AecEndpointStatus status;
    EXPECT_TRUE(status.unavailableReason().startsWith(u"系统不支持查询音频效果"));
    status.effectsQueried = true;
    EXPECT_TRUE(status.unavailableReason().startsWith(u"系统/驱动没有为该麦克风开启 AEC"));
    status.aecEffectOn = true;
    EXPECT_TRUE(status.unavailableReason().startsWith(u"无法指定 AEC 参考端点"));
    status.aecControlAvailable = true;
    EXPECT_EQ(status.unavailableReason(), QStringLiteral("绑定 AEC 参考端点失败"));
    status.referenceBound = true;
    // The id and the name fill in the message; they are no condition for being usable.
    status.captureId = "mic-id";
    status.referenceName = "Speakers";
    EXPECT_EQ(status.unavailableReason(),
              QStringLiteral(
                  "采集端点[mic-id]与参考端点[Speakers]不属于同一设备，默认不信任跨设备系统 AEC"));
    EXPECT_FALSE(status.usable());
    status.sameDevice = true;
    EXPECT_TRUE(status.usable());
    EXPECT_TRUE(status.unavailableReason().isEmpty());
}

TEST(RawAudioCapture, TheEnvironmentForcesOurCancellerUnlessItSaysNo)
{
    // The value is trimmed and compared without regard to case. Empty, "0" and "false" mean no and
    // other text means yes, so "00" forces the canceller because it is not read as a number.
    const struct {
        const char* value;
        bool forced;
    } cases[] = {{"", false}, {"  ", false}, {"0", false},   {"FALSE", false}, {"false", false},
                 {"1", true}, {"yes", true}, {" 0 ", false}, {"00", true}};
    for (const auto& [value, forced] : cases) {
        qputenv("LUMIARO_WEBRTC_APM", value);
        EXPECT_EQ(isWebRtcApmForced(), forced) << value;
    }
    // Clears the variable for later tests in this process, and shows that an unset one does not
    // force anything.
    qunsetenv("LUMIARO_WEBRTC_APM");
    EXPECT_FALSE(isWebRtcApmForced());
}
