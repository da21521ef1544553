#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

/// Where the call microphone's processed PCM is kept for diagnosis while the remote
/// configuration asks for it. Whoever keeps the dumps fills it at start-up; until then nothing
/// is dumped. GUI thread.
struct MicrophoneDump {
    /// Starts a dump named by `prefix` when `on`; `label` names it in the log.
    std::function<void(bool on, const QString& label, const QString& prefix)> start;
    /// Appends a chunk while a dump records; does nothing otherwise.
    std::function<void(const QByteArray& chunk)> append;
    /// Ends the dump that records, as a WAV file of that format.
    std::function<void(int sampleRate, int channels, int bitsPerSample)> finish;

    static void install(MicrophoneDump dump);
    static const MicrophoneDump& installed();
};
