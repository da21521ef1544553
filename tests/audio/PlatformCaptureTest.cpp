/*
 * Tests the platform's capture streams on a test sound server: microphone input, loopback of an
 * output, a device that is missing or removed, and waking a waiting reader. A reader calls wait()
 * and then takes packets until none is left, and the helpers here follow that pattern. The sound
 * tests play a tone of known frequency and look for it in the recording, so a stream from the
 * wrong device would not pass.
 */
#include "SoundServer.h"

#include "platform/AudioCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace std::chrono_literals;
using platform::AudioCapture;

namespace {

/// Waits for the first packet: the sound server takes a moment to start a new stream's source.
bool flowing(AudioCapture& stream)
{
    // Tries for up to ten seconds. The packet that ends the wait is not taken here but left for
    // the next reader.
    for (int i = 0; i < 100; ++i) {
        if (stream.wait(100ms) == AudioCapture::Wait::Data)
            return true;
    }
    return false;
}

/// Everything the stream delivers for `length`, as bytes.
QByteArray record(AudioCapture& stream, std::chrono::milliseconds length)
{
    QByteArray all;
    const auto end = std::chrono::steady_clock::now() + length;
    AudioCapture::Packet packet;
    while (std::chrono::steady_clock::now() < end) {
        // A broken stream ends the recording early and what came so far is returned, which is why
        // callers check the length. The short wait keeps the overrun past the end small.
        if (stream.wait(50ms) == AudioCapture::Wait::Broken)
            break;
        while (stream.takePacket(packet))
            all.append(reinterpret_cast<const char*>(packet.data.data()),
                       static_cast<qsizetype>(packet.data.size()));
    }
    return all;
}

/// The first channel of interleaved float frames.
std::vector<float> firstChannel(const QByteArray& bytes, int channels)
{
    // A frame has four bytes for each channel, so 7680 stereo bytes make 960 frames. The first
    // channel's value stands at every multiple of the channel count.
    std::vector<float> out(static_cast<std::size_t>(bytes.size()) / (4 * channels));
    const auto* in = reinterpret_cast<const float*>(bytes.constData());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = in[i * channels];
    return out;
}

}

TEST(PlatformAudioCapture, InputHearsWhatPlaysIntoTheMicrophone)
{
    std::string error;
    // No endpoint is named, so the default microphone is expected below.
    AudioCapture::Request request;
    request.format = platform::kVoiceFormat;
    request.communications = true;
    auto stream = AudioCapture::open(request, &error);
    ASSERT_TRUE(stream) << error;
    EXPECT_EQ(stream->endpoint().id, "microphone");
    EXPECT_EQ(stream->format(), platform::kVoiceFormat);

    ASSERT_TRUE(flowing(*stream));
    sound_server::Player player(QStringLiteral("microphone_feed"), sound_server::tone(1000, 3.0));
    // Thrown away, so that the silence before the tone starts does not weaken the measurement.
    record(*stream, 300ms);
    const auto samples = sound_server::int16Samples(record(*stream, 1000ms));
    // At 16 kHz this is half of the second recorded, which leaves room for late packets but
    // catches a stalled stream.
    ASSERT_GT(samples.size(), 8000u) << stream->brokenReason();
    EXPECT_GT(sound_server::rms(samples), 0.1);
    EXPECT_EQ(sound_server::strongest(samples, 16000, {440, 700, 1000, 1300, 2000}), 1000);
}

TEST(PlatformAudioCapture, LoopbackRecordsWhatTheDefaultOutputPlaysAsFloat)
{
    std::string error;
    AudioCapture::Request request;
    // No format is requested here: loopback comes as floats at the output's own mix rate, so the
    // analysis below takes rate and channels from the stream.
    request.kind = AudioCapture::Kind::Loopback;
    auto stream = AudioCapture::open(request, &error);
    ASSERT_TRUE(stream) << error;
    EXPECT_EQ(stream->endpoint().id, "speakers");
    const platform::AudioFormat format = stream->format();
    EXPECT_EQ(format.sample, platform::SampleType::Float32);
    EXPECT_EQ(format.sampleRate, stream->endpoint().mixRate);

    ASSERT_TRUE(flowing(*stream));
    sound_server::Player player(QStringLiteral("speakers"), sound_server::tone(700, 3.0));
    record(*stream, 300ms);
    const auto samples = firstChannel(record(*stream, 1000ms), format.channels);
    // Again half a second of sound, this time counted at the device's own rate.
    ASSERT_GT(samples.size(), std::size_t(format.sampleRate / 2)) << stream->brokenReason();
    EXPECT_EQ(sound_server::strongest(samples, format.sampleRate, {440, 700, 1000, 1300}), 700);
}

TEST(PlatformAudioCapture, MissingInputFailsToOpenAndARemovedOneBreaksTheStream)
{
    std::string error;
    AudioCapture::Request missing;
    missing.endpoint = "no_such_microphone";
    EXPECT_FALSE(AudioCapture::open(missing, &error));
    // The error has to name the missing device, so that a message to the user can say which one it
    // was.
    EXPECT_NE(error.find("no_such_microphone"), std::string::npos) << error;
    EXPECT_FALSE(AudioCapture::findEndpoint(AudioCapture::Direction::Input, "no_such_microphone"));
    // The monitor of an output can be recorded from, but it must not be offered as a microphone.
    EXPECT_FALSE(AudioCapture::findEndpoint(AudioCapture::Direction::Input, "speakers.monitor"));

    auto stream = AudioCapture::open({}, &error);
    ASSERT_TRUE(stream) << error;
    EXPECT_TRUE(stream->brokenReason().empty());
    // Removes the device under the open stream, which must then report Broken and give a reason;
    // before that the reason is empty.
    ASSERT_TRUE(sound_server::unloadModule(QStringLiteral("source_name=microphone")));
    AudioCapture::Packet packet;
    AudioCapture::Wait last = AudioCapture::Wait::TimedOut;
    // Gives up after 100 waits. Packets recorded before the removal may still come first, so they
    // are drained in each round until Broken appears.
    for (int i = 0; i < 100 && last != AudioCapture::Wait::Broken; ++i) {
        last = stream->wait(100ms);
        while (stream->takePacket(packet)) {}
    }
    EXPECT_EQ(last, AudioCapture::Wait::Broken);
    EXPECT_FALSE(stream->brokenReason().empty());
    // Only monitors of outputs are left, and they are no microphone.
    EXPECT_FALSE(AudioCapture::findEndpoint(AudioCapture::Direction::Input, {}));
    EXPECT_FALSE(AudioCapture::open({}, &error));
}

TEST(PlatformAudioCapture, WakeEndsAWaitAndIsKeptUntilSeen)
{
    std::string error;
    auto stream = AudioCapture::open({}, &error);
    ASSERT_TRUE(stream) << error;
    AudioCapture::Packet packet;
    // Takes what has already arrived, so that the wait below is less likely to end at once with
    // old data.
    while (stream->takePacket(packet)) {}
    std::thread waker([&] {
        std::this_thread::sleep_for(50ms); // The wake comes while the wait below is under way.
        stream->wake();
    });
    // Packets may come first; the wake is still seen by a later wait.
    bool woken = false;
    // A wait that ends with data instead of the wake is simply repeated. This works only if a wake
    // that comes between two waits is remembered.
    for (int i = 0; i < 200 && !woken; ++i) {
        woken = stream->wait(1s) == AudioCapture::Wait::Woken;
        while (stream->takePacket(packet)) {}
    }
    // Joined before the result is checked, and on failure too, since destroying a thread that was
    // not joined ends the program.
    waker.join();
    EXPECT_TRUE(woken);
}
