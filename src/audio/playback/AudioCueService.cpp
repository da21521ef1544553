/*
 * Plays short bundled sounds by cue name and keeps each cue's player and output together in one
 * hash. `play` goes through `playerFor`, which builds the pair on first use and returns the cached
 * player afterwards. `stop` and `isPlaying` only look into the hash, so for a cue that was never
 * played they do nothing and answer false.
 */
#include "audio/playback/AudioCueService.h"

#include "audio/playback/FollowDefaultOutput.h"
#include "core/log/Log.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace lumiaro {

namespace {

constexpr const char* kTag = "QtAudioCueService";

const QHash<QString, QString>& cueTable()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("game_begin"), QStringLiteral("qrc:/audio/game_begin.mp3")},
        {QStringLiteral("game_end"), QStringLiteral("qrc:/audio/game_end.mp3")},
        {QStringLiteral("voice_begin"), QStringLiteral("qrc:/audio/voice_begin.mp3")},
        {QStringLiteral("voice_end"), QStringLiteral("qrc:/audio/voice_end.mp3")},
        {QStringLiteral("voice_open"), QStringLiteral("qrc:/audio/voice_open.mp3")},
        {QStringLiteral("voice_close"), QStringLiteral("qrc:/audio/voice_close.mp3")},
        {QStringLiteral("message_notify"), QStringLiteral("qrc:/audio/push_tips.mp3")},
    };
    return table;
}

}

QtAudioCueService::QtAudioCueService(QObject* parent)
    : QObject(parent)
{
}

QtAudioCueService::~QtAudioCueService()
{
    // The players and outputs are children of this object and are deleted by QObject later;
    // clearing the hash only forgets the pointers.
    for (const auto& [player, output] : std::as_const(players))
        player->stop();
    players.clear();
}

QString QtAudioCueService::cueUrl(const QString& cue)
{
    return cueTable().value(cue);
}

QMediaPlayer* QtAudioCueService::playerFor(const QString& cue)
{
    if (const auto found = players.constFind(cue); found != players.cend())
        return found->first;
    const QString url = cueUrl(cue);
    // Nothing is cached for an unknown name, so each attempt logs again.
    if (url.isEmpty()) {
        writeLog(LogWarning, kTag, "Unknown cue: %s", qUtf8Printable(cue));
        return nullptr;
    }
    auto* output = new QAudioOutput(this);
    output->setVolume(1.0f);
    // The pair stays cached as long as the service lives, so its output has to move along with the
    // default device.
    followDefaultOutput(output);
    auto* player = new QMediaPlayer(this);
    player->setAudioOutput(output);
    player->setSource(QUrl(url));
    players.insert(cue, {player, output});
    writeLog(LogDebug, kTag, "Audio cue ready: %s -> %s", qUtf8Printable(cue), qUtf8Printable(url));
    return player;
}

void QtAudioCueService::play(const QString& cue)
{
    QMediaPlayer* player = playerFor(cue);
    if (!player)
        return;
    // With the rewind below, a cue that still sounds starts over in its own player and never
    // overlaps itself; different cues have separate players and may sound together.
    if (player->playbackState() == QMediaPlayer::PlayingState)
        player->stop();
    player->setPosition(0);
    player->play();
    writeLog(LogInfo, kTag, "Playing cue: %s", qUtf8Printable(cue));
}

void QtAudioCueService::stop(const QString& cue)
{
    const auto found = players.constFind(cue);
    if (found == players.cend() || found->first->playbackState() != QMediaPlayer::PlayingState)
        return;
    found->first->stop();
    writeLog(LogInfo, kTag, "Stopped cue: %s", qUtf8Printable(cue));
}

bool QtAudioCueService::isPlaying(const QString& cue) const
{
    const auto found = players.constFind(cue);
    return found != players.cend() && found->first->playbackState() == QMediaPlayer::PlayingState;
}

}
