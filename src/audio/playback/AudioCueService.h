#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <utility>

class QAudioOutput;
class QMediaPlayer;

namespace lumiaro {

/// The short sounds of the companion's moments, played by name. GUI thread.
class IAudioCueService {
public:
    virtual ~IAudioCueService() = default;
    /// Starts the cue from its beginning, also while it still sounds.
    virtual void play(const QString& cue) = 0;
    /// Stops the cue when it sounds; never prepares a player.
    virtual void stop(const QString& cue) = 0;
    virtual bool isPlaying(const QString& cue) const = 0;
};

/// The cues on Qt's media players: one player per cue, prepared on its first play and reused.
class QtAudioCueService : public QObject, public IAudioCueService {
    Q_OBJECT

public:
    explicit QtAudioCueService(QObject* parent = nullptr);
    ~QtAudioCueService() override;

    void play(const QString& cue) override;
    void stop(const QString& cue) override;
    bool isPlaying(const QString& cue) const override;

    /// The cue's player, prepared when missing; null for a name outside the table.
    QMediaPlayer* playerFor(const QString& cue);
    /// The resource of a cue; empty for a name outside the table.
    static QString cueUrl(const QString& cue);

private:
    QHash<QString, std::pair<QMediaPlayer*, QAudioOutput*>> players;
};

}
