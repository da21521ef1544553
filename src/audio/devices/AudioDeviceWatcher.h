#pragma once

#include <QAudioDevice>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QMediaDevices;
class QThreadPool;
class WasapiDeviceNotifier;

/// The one cache of the default output and input. Asking the system for devices may block, so
/// every query runs on a small pool of its own and the answers come back here, on the GUI thread.
///
/// Until the first output probe has answered, `isInitialOutputPending` is true: whoever wants to
/// open an output waits for `initialOutputReady` (emitted once per process), then reads
/// `defaultOutputDevice` and follows `defaultOutputChanged`. A null device means there is none.
class AudioDeviceWatcher : public QObject {
    Q_OBJECT

public:
    static constexpr int kDebounceMs = 400;

    /// First call on the GUI thread; the watcher lives as a child of the application.
    static AudioDeviceWatcher* instance();
    /// Runs `work` with the one watcher as soon as there is one: at once, or when `instance` first
    /// makes it, so that following the devices does not make the watcher (and load the media
    /// backend) before anything needs it. Nothing runs when `context` has gone by then.
    static void whenMade(QObject* context, std::function<void(AudioDeviceWatcher*)> work);
    /// Ends the one watcher, so that the next `instance` starts a new one whose first probe is
    /// still pending. For tests that run many cases in one process.
    static void resetForTests();
    /// The pool that runs the device queries; it outlives every watcher.
    static QThreadPool& probePool();

    /// `debounceMs` is how long the reports of one change are gathered before a probe.
    explicit AudioDeviceWatcher(QObject* parent = nullptr, int debounceMs = kDebounceMs);
    ~AudioDeviceWatcher() override;

    QAudioDevice defaultOutputDevice() const { return m_defaultOutput; }
    QByteArray defaultOutputId() const { return m_defaultOutputId; }
    QString defaultOutputDescription() const { return m_defaultOutputDescription; }
    QAudioDevice defaultInputDevice() const { return m_defaultInput; }
    QByteArray defaultInputId() const { return m_defaultInputId; }
    QString defaultInputDescription() const { return m_defaultInputDescription; }
    bool isInitialOutputPending() const { return m_initialOutputPending; }
    /// A probe of the default output is due or running: its answer is still to come.
    bool isOutputProbePending() const
    {
        return m_outputDebounce.isActive() || m_outputProbeInFlight;
    }
    /// The outputs of the last probe or cache refresh, in the system's order.
    QList<QAudioDevice> outputs() const { return m_outputs; }

    /// False without a default input, or when it is a loopback of the speakers rather than a
    /// microphone.
    bool hasUsableInputDevice() const;

signals:
    void initialOutputReady();
    void defaultOutputChanged(const QByteArray& id, const QString& description);
    void defaultInputChanged(const QByteArray& id, const QString& description);

public slots:
    void onAudioOutputsChanged();
    void applyDeviceChange();
    void onAudioInputsChanged();
    void applyInputDeviceChange();
    void onNativeDefaultDeviceChanged(const QString& endpointId);

private:
    struct OutputProbe {
        QAudioDevice device;
        QByteArray id;
        QString description;
        QList<QAudioDevice> outputs;
    };

    void refreshDeviceCacheAsync();
    void applyOutputProbe(const OutputProbe& probe);
    void applyInputProbe(const QAudioDevice& device);
    void replaceOutputCache(const QList<QAudioDevice>& outputs);

    QMediaDevices* m_mediaDevices = nullptr;
    QAudioDevice m_defaultOutput;
    QByteArray m_defaultOutputId;
    QString m_defaultOutputDescription;
    QHash<QByteArray, QAudioDevice> m_outputCache;
    QList<QAudioDevice> m_outputs;
    QAudioDevice m_defaultInput;
    QByteArray m_defaultInputId;
    QString m_defaultInputDescription;
    QTimer m_outputDebounce;
    bool m_outputProbeInFlight = false;
    bool m_outputRerunRequested = false;
    QTimer m_inputDebounce;
    bool m_inputProbeInFlight = false;
    bool m_inputRerunRequested = false;
    bool m_initialOutputPending = false;
    bool m_initialInputPending = false;
    WasapiDeviceNotifier* m_notifier = nullptr;
    bool m_nativeSwitchHandled = false;
};
