/*
 * Drives the sound server through pactl, records what one of its sources carries, and measures the
 * recording. A Recorder's thread appends short chunks to a buffer that the test reads under a
 * lock; audibleUntilQuiet polls copies of that buffer, then stops the recording. The trimmed
 * samples go on to dominantFrequency and withoutDropouts, which both build on one split at runs of
 * zeros, so that a stalled stream's gaps count in neither pitch nor length.
 */
#include "PlaybackSound.h"

#include "audio/devices/AudioDeviceWatcher.h"
#include "support/BetweenTests.h"
#include "support/desktop/SoundServerReset.h"
#include "support/server/Wait.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace {

// The cases add outputs, switch the defaults and unload the microphone; the program's one device
// watcher then starts afresh on the restored devices, its first probe still to come.
const test::BetweenTests freshSoundServer{[] {
    test::restoreSoundServer();
    AudioDeviceWatcher::resetForTests();
}};

}

namespace sound {

QString pactl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    // Blocks for up to ten seconds. The EXPECT below marks the test failed but lets it go on, so
    // the loaders still get a string, and one that is no number becomes module 0.
    const bool finished = process.waitForFinished(10000);
    EXPECT_TRUE(finished && process.exitCode() == 0)
        << "pactl " << arguments.join(' ').toStdString() << ": "
        << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

namespace {

/// A property list that names a device, in the sound server's own quoting.
QString describedAs(const QString& description)
{
    QString escaped = description;
    escaped.replace(QLatin1Char(' '), QStringLiteral("\\ "));
    return QStringLiteral("device.description=\"%1\"").arg(escaped);
}

}

int loadNullSink(const QString& name, const QString& description, int rate)
{
    const int module =
        pactl({"load-module", "module-null-sink", "sink_name=" + name,
               QStringLiteral("rate=%1").arg(rate), "sink_properties=" + describedAs(description)})
            .toInt();
    // The first recording of a new sink's monitor hears almost nothing: let that be this one.
    Recorder priming(name + ".monitor", 16000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    priming.stop();
    return module;
}

int loadRemapSource(const QString& name, const QString& description, const QString& master)
{
    return pactl({"load-module", "module-remap-source", "master=" + master, "source_name=" + name,
                  "source_properties=" + describedAs(description)})
        .toInt();
}

void unload(int module)
{
    pactl({"unload-module", QString::number(module)});
}

void setDefaultSink(const QString& name)
{
    pactl({"set-default-sink", name});
}

void setDefaultSource(const QString& name)
{
    pactl({"set-default-source", name});
}

Recorder::Recorder(const QString& source, int rate)
{
    const pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<uint32_t>(rate), 1};
    // Small fragments, so that stopping loses little.
    const pa_buffer_attr attr{static_cast<uint32_t>(-1), static_cast<uint32_t>(-1),
                              static_cast<uint32_t>(-1), static_cast<uint32_t>(-1),
                              static_cast<uint32_t>(rate / 50 * 2)};
    int error = 0;
    pa_simple* stream =
        pa_simple_new(nullptr, "lumiaro test", PA_STREAM_RECORD, source.toUtf8().constData(),
                      "recording", &spec, nullptr, &attr, &error);
    EXPECT_NE(stream, nullptr) << "recording " << source.toStdString() << ": "
                               << pa_strerror(error);
    // EXPECT_NE does not return, so this does: with no thread started, heard and stop give an
    // empty vector.
    if (!stream) {
        m_running = false;
        return;
    }
    // The thread frees the stream itself after its last read, so stop need only clear the flag and
    // join.
    m_thread = std::thread([this, stream, rate] {
        // A fiftieth of a second: 320 samples, or 640 bytes, at 16000. The read blocks until the
        // chunk is full but holds no lock, so heard need not wait for it; stop waits for the read
        // under way.
        std::vector<std::int16_t> chunk(static_cast<std::size_t>(rate / 50));
        int failure = 0;
        while (m_running && pa_simple_read(stream, chunk.data(), chunk.size() * 2, &failure) == 0) {
            const std::lock_guard hold(m_lock);
            m_samples.insert(m_samples.end(), chunk.begin(), chunk.end());
        }
        if (m_running)
            ADD_FAILURE() << "recording ended: " << pa_strerror(failure);
        pa_simple_free(stream);
    });
}

Recorder::~Recorder()
{
    stop();
}

std::vector<std::int16_t> Recorder::heard() const
{
    // The copy is made before the guard lets go, so the thread cannot grow the vector halfway
    // through.
    const std::lock_guard hold(m_lock);
    return m_samples;
}

std::vector<std::int16_t> Recorder::stop()
{
    m_running = false;
    // Once joined, the thread can no longer append, so the buffer is read without the lock. A
    // second call, such as the destructor's, finds nothing to join.
    if (m_thread.joinable())
        m_thread.join();
    return m_samples;
}

std::vector<float> sine(double hz, int rate, double seconds, double amplitude)
{
    std::vector<float> samples(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / rate));
    return samples;
}

std::vector<std::int16_t> toPcm16(const std::vector<float>& samples)
{
    std::vector<std::int16_t> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), [](float sample) {
        // Clamping keeps the product within 16 bits: 0.5 gives 16383.5, rounded to 16384, and
        // anything below -1 gives -32767.
        return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767));
    });
    return pcm;
}

namespace {

/// The energy at `hz` (Goertzel).
double energyAt(const std::vector<std::int16_t>& samples, int rate, double hz)
{
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / rate);
    double previous = 0, beforePrevious = 0;
    for (const std::int16_t sample : samples) {
        const double current = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    return previous * previous + beforePrevious * beforePrevious
           - coefficient * previous * beforePrevious;
}

/// The stretches of `samples` between runs of digital silence: what a sound server plays when
/// its stream runs dry for a moment. A gap shifts the phase of what follows, so a tone measured
/// across it smears; measured stretch by stretch, it does not.
std::vector<std::vector<std::int16_t>>
stretchesBetweenDropouts(const std::vector<std::int16_t>& samples)
{
    // Fewer than eight zeros in a row belong to a wave passing through zero and are put back. So 5
    // 0 0 7, then eight zeros, then 9 become two stretches: 5 0 0 7 and 9.
    constexpr std::size_t kDropout = 8;
    std::vector<std::vector<std::int16_t>> stretches(1);
    std::size_t zeros = 0;
    for (const std::int16_t sample : samples) {
        if (sample == 0) {
            ++zeros;
            continue;
        }
        // Zeros are settled when the next sound arrives, so those at the end are left out, and a
        // long run at the start opens no second stretch.
        if (zeros < kDropout)
            stretches.back().insert(stretches.back().end(), zeros, 0);
        else if (!stretches.back().empty())
            stretches.emplace_back();
        zeros = 0;
        stretches.back().push_back(sample);
    }
    return stretches;
}

}

double dominantFrequency(const std::vector<std::int16_t>& samples, int rate)
{
    // At most half a second of sound is plenty for 1 Hz steps near the peak.
    std::vector<std::vector<std::int16_t>> parts;
    std::size_t taken = 0;
    for (auto& stretch : stretchesBetweenDropouts(samples)) {
        if (taken >= std::size_t(rate / 2))
            break;
        stretch.resize(std::min(stretch.size(), std::size_t(rate / 2) - taken));
        taken += stretch.size();
        parts.push_back(std::move(stretch));
    }
    auto energy = [&](double hz) {
        double sum = 0;
        for (const auto& part : parts)
            sum += energyAt(part, rate, hz);
        return sum;
    };
    auto search = [&](double from, double to, double step) {
        double best = from, bestEnergy = -1;
        for (double hz = from; hz <= to; hz += step) {
            const double atHz = energy(hz);
            if (atHz > bestEnergy) {
                bestEnergy = atHz;
                best = hz;
            }
        }
        return best;
    };
    // Steps of 10 Hz find the neighbourhood, then 1 Hz steps look 10 Hz to either side: for a 1000
    // Hz tone, 990 to 1010. On a tie the lower frequency wins, so silence gives 50, then 40.
    const double coarse = search(50, 5000, 10);
    return search(coarse - 10, coarse + 10, 1);
}

std::vector<std::int16_t> withoutDropouts(const std::vector<std::int16_t>& samples)
{
    std::vector<std::int16_t> heard;
    for (const auto& stretch : stretchesBetweenDropouts(samples))
        heard.insert(heard.end(), stretch.begin(), stretch.end());
    return heard;
}

std::vector<std::int16_t> audible(const std::vector<std::int16_t>& samples, int threshold)
{
    auto loud = [threshold](std::int16_t sample) { return std::abs(int(sample)) > threshold; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    // The base of the reverse iterator is just past the last loud sample, so quiet ones in between
    // stay: at threshold 300, 0 400 10 -500 0 gives 400 10 -500. With none loud, first is the end
    // and last the beginning.
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    if (first >= last)
        return {};
    return {first, last};
}

}

std::vector<std::int16_t> sound::audibleUntilQuiet(Recorder& recorder, int rate,
                                                   std::chrono::milliseconds atLeast)
{
    const std::size_t quiet = std::size_t(rate / 5);
    QElapsedTimer clock;
    clock.start();
    const bool ended = test::waitUntil([&] {
        if (clock.elapsed() < atLeast.count())
            return false;
        const std::vector<std::int16_t> sofar = recorder.heard();
        if (audible(sofar).empty())
            return true;
        // The size comes first, as stepping back a fifth of a second, 3200 samples at 16000, needs
        // that many to be there.
        return sofar.size() >= quiet && audible({sofar.end() - quiet, sofar.end()}).empty();
    });
    EXPECT_TRUE(ended) << "the sound never ended";
    return audible(recorder.stop());
}
