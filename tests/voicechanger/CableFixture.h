#pragma once

#include "../audio/PlaybackSound.h"
#include "audio/bridge/AudioBridgeManager.h"
#include "support/server/Wait.h"
#include "voicechanger/VoiceChanger.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace voicetest {

inline constexpr int kMicRate = 16000;
inline constexpr int kChunkSamples = 320;

/// 16-bit mono PCM of a sine at `rate`.
inline QByteArray tonePcm(double hz, double seconds, int rate = kMicRate)
{
    const std::vector<std::int16_t> samples = sound::toPcm16(sound::sine(hz, rate, seconds));
    return {reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * 2)};
}

/// A virtual cable on the sound server, whose monitor a case records at 16 kHz.
class WithCable : public testing::Test {
protected:
    void SetUp() override { m_cable = sound::loadNullSink("cable", "CABLE Input"); }

    void unloadCable()
    {
        sound::unload(m_cable);
        m_cable = -1;
    }

    /// Plays `pcm` (at `rate`) through `feed` in 20 ms chunks at the pace of a microphone, while
    /// the cable's monitor is recorded; what was heard, from the first audible sample to the last.
    template <typename Feed>
    std::vector<std::int16_t> heardWhileFeeding(const QByteArray& pcm, Feed feed,
                                                int rate = kMicRate)
    {
        const qsizetype chunkBytes = rate / 50 * 2;
        waitForQuietCable();
        sound::Recorder recorder("cable.monitor", kMicRate);
        QElapsedTimer clock;
        clock.start();
        qsizetype at = 0;
        while (at < pcm.size()) {
            // Every chunk that is due by the clock, so that the cable never runs dry or ahead.
            const qsizetype due = (clock.elapsed() / 20 + 1) * chunkBytes;
            for (; at < pcm.size() && at < due; at += chunkBytes)
                feed(pcm.mid(at, chunkBytes));
            test::runEventsFor(std::chrono::milliseconds(5));
        }
        // The sound server plays what it was given with a latency of its own.
        return sound::audibleUntilQuiet(recorder, kMicRate, std::chrono::milliseconds(1200));
    }

    /// Until the cable's monitor has been quiet for a moment: the sound server's latency grows
    /// under load, and what an earlier feed left in its buffers must not be heard as the next.
    static void waitForQuietCable()
    {
        for (int tries = 0; tries < 25; ++tries) {
            sound::Recorder recorder("cable.monitor", kMicRate);
            test::runEventsFor(std::chrono::milliseconds(200));
            if (sound::audible(recorder.stop()).empty())
                return;
        }
    }

    int m_cable = -1;
    /// The case's own bridge into the cable and voice changer over it, which outlive what the
    /// case builds over them.
    lumiaro::AudioBridgeManager bridges;
    lumiaro::VoiceChanger changer{bridges};
};

}
