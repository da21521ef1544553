/*
 * Measures echo cancellation end to end, with a loopback in the test sound server playing the
 * speakers back into the microphone. Each test makes one simulated call, which records the raw
 * microphone and the processed call audio side by side, and then compares the last three seconds
 * of both. One test demands that the echo becomes much weaker, the other that a tone held by the
 * user remains. Both run in real time and take at least nine seconds.
 */
#include "SoundServer.h"

#include "audio/capture/DefaultAudioDevices.h"
#include "audio/capture/RawAudioCapture.h"
#include "platform/AudioCapture.h"

#include <QMediaDevices>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Asks Qt for the system's defaults on each call, so the capture uses the test server's current
// devices.
class SystemDevices : public DefaultAudioDevices {
public:
    QAudioDevice defaultInputDevice() const override { return QMediaDevices::defaultAudioInput(); }
    QAudioDevice defaultOutputDevice() const override
    {
        return QMediaDevices::defaultAudioOutput();
    }
};

/// Bursts of noise with pauses between them, as speech comes.
QByteArray noiseBursts(double seconds, unsigned seed)
{
    // The generator is seeded, so repeated runs play the same noise.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 0.15);
    const int rate = 16000;
    QByteArray pcm(int(seconds * rate) * 2, '\0');
    auto* out = reinterpret_cast<std::int16_t*>(pcm.data());
    for (int i = 0; i < int(seconds * rate); ++i) {
        // At 16 kHz the pattern repeats twice a second: 4800 samples, or 0.3 s, of noise and then
        // 0.2 s of silence.
        const bool talking = (i % 8000) < 4800;
        // The normal distribution has no bounds, so rare large values are clamped before the cast;
        // without that they would not fit in 16 bits.
        out[i] =
            talking ? static_cast<std::int16_t>(std::clamp(noise(random), -1.0, 1.0) * 32767) : 0;
    }
    return pcm;
}

QByteArray tail(const QByteArray& pcm, double seconds)
{
    // Counts in samples before doubling to bytes, so the cut does not split a sample. Three
    // seconds are 96000 bytes; a shorter recording is returned whole.
    return pcm.right(std::min(pcm.size(), qsizetype(seconds * 16000) * 2));
}

/// A call in a room where the microphone hears the speakers 60 ms late, while the speakers play
/// bursts of noise and, when `nearTone`, the user holds a tone; what the microphone heard and
/// what the call sent, both of the last three seconds.
struct Call {
    QByteArray heard;
    QByteArray sent;
};

// Returns an empty Call when the raw microphone cannot be opened. Other failed expectations are
// recorded but do not end the call.
Call callInAnEchoingRoom(bool nearTone)
{
    sound_server::pactl({QStringLiteral("load-module"), QStringLiteral("module-loopback"),
                         QStringLiteral("source=speakers.monitor"),
                         QStringLiteral("sink=microphone_feed"),
                         QStringLiteral("latency_msec=60")});
    SystemDevices devices;
    RawAudioCapture capture(nullptr, &devices);
    QSignalSpy frames(&capture, &RawAudioCapture::rawDataReceived);
    EXPECT_TRUE(capture.startCapture());
    EXPECT_TRUE(capture.isWebRtcApmActive());

    // What the microphone hears unprocessed, beside the call.
    std::string error;
    auto raw = platform::AudioCapture::open(
        {platform::AudioCapture::Kind::Input, {}, platform::kVoiceFormat, false, 10ms}, &error);
    EXPECT_TRUE(raw) << error;
    if (!raw)
        return {};
    Call call;
    // Shared by both threads, hence atomic. The recorder alone touches call.heard until it has
    // been joined.
    std::atomic<bool> recording{true};
    std::thread recorder([&] {
        platform::AudioCapture::Packet packet;
        while (recording) {
            // The wait is short so that the thread soon notices the end of the recording even if
            // no packet comes.
            raw->wait(50ms);
            while (raw->takePacket(packet))
                call.heard.append(reinterpret_cast<const char*>(packet.data.data()),
                                  qsizetype(packet.data.size()));
        }
    });
    // Lets the call's stream start flowing before anything plays, then drops those first frames.
    sound_server::pumpUntil([&] { return frames.count() >= 5; });
    frames.clear();

    // Both play on past the end of the recording, so that its last seconds all have them.
    const int recordMs = 9000;
    sound_server::Player far(QStringLiteral("speakers"), noiseBursts(20.0, 7));
    std::unique_ptr<sound_server::Player> near;
    // Plays straight into the microphone and not through the speakers, so the canceller has no
    // reference for it and must treat it as the user.
    if (nearTone)
        near = std::make_unique<sound_server::Player>(QStringLiteral("microphone_feed"),
                                                      sound_server::tone(1000, 20.0, 16000, 0.1));
    // The condition is never true, so this pumps events for the full nine seconds and the frames
    // reach the spy. With three seconds measured at the end, the canceller has about six to adapt.
    sound_server::pumpUntil([] { return false; }, recordMs);
    recording = false;
    // Must come before call.heard is read or cut below, as the recorder may still be appending to
    // it.
    recorder.join();
    capture.stopCapture();
    for (const auto& arguments : frames)
        call.sent.append(arguments.at(0).toByteArray());
    call.heard = tail(call.heard, 3.0);
    call.sent = tail(call.sent, 3.0);
    return call;
}

}

TEST(EchoCancellation, WhatTheSpeakersPlayIsCancelledFromTheCallMicrophone)
{
    const Call call = callInAnEchoingRoom(false);
    const double echo = sound_server::rms(sound_server::int16Samples(call.heard));
    const double residual = sound_server::rms(sound_server::int16Samples(call.sent));
    // Without an audible echo, the reduction computed below would say nothing about the canceller.
    ASSERT_GT(echo, 0.05) << "the room carried no echo";
    // Rms is an amplitude, so the factor is 20: an echo of 0.1 and a residual of 0.01 make 20 dB.
    // The lower limit on the residual avoids dividing by zero when the echo is removed completely.
    const double reductionDb = 20.0 * std::log10(echo / std::max(residual, 1e-9));
    std::printf("echo rms %.4f, residual rms %.5f, reduction %.1f dB\n", echo, residual,
                reductionDb);
    EXPECT_GT(reductionDb, 20.0);
}

TEST(EchoCancellation, TheUsersVoiceSurvivesWhileTheSpeakersPlay)
{
    const Call call = callInAnEchoingRoom(true);
    const auto heard = sound_server::int16Samples(call.heard);
    const auto sent = sound_server::int16Samples(call.sent);
    ASSERT_FALSE(sent.empty());
    const double nearHeard = sound_server::powerAt(heard, 1000, 16000);
    const double nearSent = sound_server::powerAt(sent, 1000, 16000);
    // These are powers and not amplitudes, so the factor is 10. The limit of -15 dB accepts a
    // voice that keeps about 3% of its power.
    const double keptDb = 10.0 * std::log10(nearSent / nearHeard);
    std::printf("near voice kept at %.1f dB\n", keptDb);
    EXPECT_GT(keptDb, -15.0);
    // Power alone could come from leftover noise, so the user's tone must also be the strongest of
    // the probed frequencies.
    EXPECT_EQ(sound_server::strongest(sent, 16000, {300, 700, 1000, 1500, 2500}), 1000);
}
