#pragma once

#include "game/pbz/PbzLineProcessor.h"

#include <QJsonObject>
#include <QString>
#include <QThread>

#include <atomic>

namespace lumiaro {

/// The name of this user's game-data pipe; the game-side module derives the same one.
QString pbzPipeNameForUser();

/// The companion's end of the game-data pipe: a thread that serves the pipe, reads the lines the
/// game-side module writes and hands every accepted snapshot to the thread that owns the receiver.
/// It never writes to the pipe.
class PbzGameDataReceiver : public QThread {
    Q_OBJECT

public:
    explicit PbzGameDataReceiver(const QString& pipeName = pbzPipeNameForUser(),
                                 PbzReceiverTiming timing = PbzReceiverTiming::system());
    /// Stops the thread first.
    ~PbzGameDataReceiver() override;

    /// Called before every `start`: snapshots of earlier runs are no longer delivered.
    void advanceGeneration();
    /// Ends the thread within one tick and drops snapshots still on their way. Harmless when the
    /// thread does not run.
    void stop();
    /// Snapshots the thread has accepted and handed on so far, whether they were delivered or
    /// dropped since. Any thread.
    quint64 handedOn() const { return m_handedOn.load(); }

signals:
    void pbzJsonReceived(QJsonObject json);

protected:
    void run() override;

private:
    void deliver(const QJsonObject& snapshot, qint64 generation);

    const QString m_pipeName;
    const PbzReceiverTiming m_timing;
    std::atomic<qint64> m_generation = 0;
    std::atomic<quint64> m_handedOn = 0;
};

}
