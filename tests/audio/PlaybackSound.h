#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/// The private desktop's sound server, seen from a test: its default sink is "speakers" and its
/// default source "microphone".
namespace sound {

/// Runs pactl; its standard output, trimmed. Fails the test when pactl fails.
QString pactl(const QStringList& arguments);
/// Loads a null sink; the module's index, for `unload`.
int loadNullSink(const QString& name, const QString& description, int rate = 48000);
/// Loads a source that hears `master` (a sink's monitor) and calls itself `description`.
int loadRemapSource(const QString& name, const QString& description, const QString& master);
void unload(int module);
void setDefaultSink(const QString& name);
void setDefaultSource(const QString& name);

/// Records signed 16-bit mono samples from a source on a thread of its own.
class Recorder {
public:
    Recorder(const QString& source, int rate);
    ~Recorder();
    /// Everything recorded until now; the recording goes on.
    std::vector<std::int16_t> heard() const;
    /// Everything recorded until now; the recording ends.
    std::vector<std::int16_t> stop();

private:
    std::atomic<bool> m_running{true};
    mutable std::mutex m_lock;
    std::vector<std::int16_t> m_samples;
    std::thread m_thread;
};

/// What `recorder` heard, from the first audible sample to the last, once the sound server has
/// handed it the end of what played, which it does in its own time: after `atLeast`, as soon as
/// a sound has been followed by a fifth of a second of quiet; nothing when nothing was heard by
/// then, as a case that expects no sound has it. The recording ends.
std::vector<std::int16_t> audibleUntilQuiet(Recorder& recorder, int rate,
                                            std::chrono::milliseconds atLeast);

/// `seconds` of a sine of `hz` at `amplitude` (0..1).
std::vector<float> sine(double hz, int rate, double seconds, double amplitude = 0.5);
std::vector<std::int16_t> toPcm16(const std::vector<float>& samples);
/// The frequency with the most energy between 50 Hz and 5 kHz, to 1 Hz.
double dominantFrequency(const std::vector<std::int16_t>& samples, int rate);
/// The samples with the moments of digital silence left out that a sound server plays when a
/// stream runs dry on a busy machine: what was heard of a sound, however often it stalled.
std::vector<std::int16_t> withoutDropouts(const std::vector<std::int16_t>& samples);
/// The samples whose magnitude passes `threshold`, with what precedes and follows them cut off.
std::vector<std::int16_t> audible(const std::vector<std::int16_t>& samples, int threshold = 300);

}
