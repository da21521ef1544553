#pragma once

#include <QMetaObject>

#include <functional>

class QObject;

/// What a start needs to know of the system's sound output before it plays: the process's device
/// watcher (`ProcessAudioOutput`), or a stand-in that a test drives. GUI thread.
class AudioOutputProbe {
public:
    virtual ~AudioOutputProbe() = default;

    /// The first probe of the default output has not answered yet.
    virtual bool probing() const = 0;
    /// The system has no default output.
    virtual bool missing() const = 0;
    /// Runs `answered` in `context` each time the output is told ready after the first probe,
    /// until the connection is broken or `context` is gone.
    virtual QMetaObject::Connection whenAnswered(const QObject* context,
                                                 std::function<void()> answered) = 0;
};
