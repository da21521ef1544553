#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/// The private desktop's sound server: a default output "speakers" and a default input
/// "microphone" that hears whatever plays into "microphone_feed".
namespace sound_server {

inline constexpr double kPi = 3.14159265358979323846;

/// 16-bit mono PCM of a sine.
inline QByteArray tone(double hertz, double seconds, int rate = 16000, double amplitude = 0.5)
{
    const int count = static_cast<int>(seconds * rate);
    QByteArray pcm(count * 2, Qt::Uninitialized);
    auto* out = reinterpret_cast<std::int16_t*>(pcm.data());
    for (int i = 0; i < count; ++i)
        out[i] =
            static_cast<std::int16_t>(amplitude * 32767.0 * std::sin(2.0 * kPi * hertz * i / rate));
    return pcm;
}

/// Plays 16-bit mono PCM into `sink` until it has played; owns the player until destroyed.
class Player {
public:
    Player(const QString& sink, const QByteArray& pcm, int rate = 16000)
    {
        // From a file, so that the player never waits for this process to feed it.
        m_file.open();
        m_file.write(pcm);
        m_file.flush();
        m_process.start(QStringLiteral("pacat"),
                        {QStringLiteral("--playback"), QStringLiteral("--device=") + sink,
                         QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                         QStringLiteral("--rate=%1").arg(rate), QStringLiteral("--raw"),
                         QStringLiteral("--latency-msec=20"), m_file.fileName()});
        m_process.waitForStarted();
    }
    ~Player()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool waitDone(int ms = 15000) { return m_process.waitForFinished(ms); }

private:
    QTemporaryFile m_file;
    QProcess m_process;
};

/// Runs pactl with `arguments`; its output.
inline QString pactl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

/// Plugs in an output named `name` (a sink that plays into nothing) and makes it the default, as
/// a user choosing a new headset does.
inline void plugInDefaultOutput(const QString& name)
{
    pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
           QStringLiteral("sink_name=") + name});
    pactl({QStringLiteral("set-default-sink"), name});
}

/// Unloads the first module whose arguments contain `needle`; whether one was found.
inline bool unloadModule(const QString& needle)
{
    const QStringList lines =
        pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")})
            .split(u'\n');
    for (const QString& line : lines) {
        if (line.contains(needle)) {
            pactl({QStringLiteral("unload-module"), line.section(u'\t', 0, 0)});
            return true;
        }
    }
    return false;
}

/// Runs the event loop until `done` holds or `ms` pass; whether it holds.
inline bool pumpUntil(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

/// Power of `hertz` in the samples (Goertzel), per sample.
template <typename Sample>
double powerAt(const std::vector<Sample>& samples, double hertz, int rate)
{
    const double w = 2.0 * kPi * hertz / rate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (const Sample sample : samples) {
        const double s0 = double(sample) + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return power / (double(samples.size()) * double(samples.size()));
}

/// The strongest of the `candidates`, by power in the samples.
template <typename Sample>
double strongest(const std::vector<Sample>& samples, int rate,
                 const std::vector<double>& candidates)
{
    double best = 0, bestPower = -1;
    for (const double hertz : candidates) {
        const double power = powerAt(samples, hertz, rate);
        if (power > bestPower) {
            bestPower = power;
            best = hertz;
        }
    }
    return best;
}

inline std::vector<std::int16_t> int16Samples(const QByteArray& pcm)
{
    const auto* begin = reinterpret_cast<const std::int16_t*>(pcm.constData());
    return {begin, begin + pcm.size() / 2};
}

inline double rms(const std::vector<std::int16_t>& samples)
{
    double sum = 0;
    for (const auto s : samples)
        sum += (s / 32768.0) * (s / 32768.0);
    return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

}
