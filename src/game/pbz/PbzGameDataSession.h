#pragma once

#include <QObject>
#include <QString>

namespace lumiaro {

class PbzGameDataReceiver;

/// Runs the game-data receiver only while the game is played with exactly the shipped mod
/// installed; after `stop` it never runs it again.
class PbzGameDataSession : public QObject {
    Q_OBJECT

public:
    /// `receiver` is not owned and outlives the session.
    explicit PbzGameDataSession(PbzGameDataReceiver* receiver);
    ~PbzGameDataSession() override;

    void onPlayStatusChanged(bool playing, const QString& gameId);
    /// Stops the receiver for good; only the first call does anything.
    void stop();

    bool active() const { return m_active; }

private:
    PbzGameDataReceiver* m_receiver;
    bool m_active = false;
    bool m_stopped = false;
};

}
