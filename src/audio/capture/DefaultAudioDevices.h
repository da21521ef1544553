#pragma once

#include <QAudioDevice>
#include <QObject>

/// The default input and output as the capturers see them: the device cache of the program, or
/// a stand-in in tests. Used and signalled on the GUI thread only.
class DefaultAudioDevices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Null when there is no microphone.
    virtual QAudioDevice defaultInputDevice() const = 0;
    /// Null when there is no output.
    virtual QAudioDevice defaultOutputDevice() const = 0;

    /// The devices the capturers use when they are given none: the ones set here, or, while none
    /// are set, the system's defaults asked for on each call.
    static DefaultAudioDevices* process();
    /// `devices` must outlive every capturer made after the call; null returns to the system's.
    static void setProcess(DefaultAudioDevices* devices);

signals:
    void initialOutputReady();
    void defaultOutputChanged(QByteArray id, QString description);
};

/// The system's current defaults, asked for on every call (each query is timed in the log).
class SystemAudioDevices : public DefaultAudioDevices {
    Q_OBJECT
public:
    using DefaultAudioDevices::DefaultAudioDevices;

    QAudioDevice defaultInputDevice() const override;
    QAudioDevice defaultOutputDevice() const override;
};
