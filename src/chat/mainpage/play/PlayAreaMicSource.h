#pragma once

#include <QObject>

namespace lumiaro {

/// What the play area's microphone button shows: whether the companion's microphone is muted
/// and whether the user is speaking. The float mini menu's state answers it. GUI thread.
class PlayAreaMicSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool micMuted() const = 0;
    virtual bool userSpeaking() const = 0;

signals:
    void micMutedChanged(bool muted);
    void userSpeakingChanged(bool speaking);
};

}
