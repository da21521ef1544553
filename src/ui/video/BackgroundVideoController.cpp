#include "ui/video/BackgroundVideoController.h"

#include "core/log/Log.h"
#include "core/log/LoggableUrl.h"
#include "download/VyrDownloadManager.h"
#include "download/common/DownloadNaming.h"
#include "sdk/trovik/TrovikAgent.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <utility>

namespace lumiaro {

namespace {

bool isRemote(const QString& source)
{
    return source.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || source.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

/// A remote source as the log may show it: its query may hold a token.
QByteArray loggable(const QString& source)
{
    return (isRemote(source) ? loggableUrl(QUrl(source, QUrl::TolerantMode)) : source).toUtf8();
}

/// "main" on the GUI thread, else the thread's name, else its address.
QByteArray reportingThreadName()
{
    QThread* thread = QThread::currentThread();
    if (QCoreApplication* app = QCoreApplication::instance(); app && thread == app->thread())
        return "main";
    if (thread && !thread->objectName().isEmpty())
        return thread->objectName().toUtf8();
    return "thread-0x" + QByteArray::number(reinterpret_cast<quintptr>(thread), 16);
}

/// Tells the crash agent, when it runs, that a background video could not play.
void reportPlaybackFailure(const QString& source, int error, const QString& message,
                           const QString& state)
{
    Trovik::TrovikAgent* agent = Trovik::loadedTrovikAgent();
    if (!agent)
        return;
    const QString text =
        QStringLiteral("video background playback failed: source='%1', error=%2, message=[%3]")
            .arg(QString::fromUtf8(loggable(source)), QString::number(error), message)
        + QStringLiteral(", ") + state;
    agent->reportCustomError("BackgroundVideoController::handlePlaybackError",
                             text.toUtf8().constData(), "BgVideoPlaybackFailed", "",
                             reportingThreadName().constData());
}

constexpr const char* kTag = "BgVideo";
/// Of the address's digest, in a folder's name: short enough for the paths of the download's
/// partial files, long enough that no two addresses meet.
constexpr qsizetype kFolderDigestDigits = 16;

}

BackgroundVideoController::BackgroundVideoController(QObject* parent)
    : QObject(parent)
{
}

BackgroundVideoController::~BackgroundVideoController()
{
    m_videoOutput = nullptr;
    if (m_player)
        m_player->stop();
}

void BackgroundVideoController::ensurePlayer()
{
    if (m_player)
        return;
    m_player = new QMediaPlayer(this);
    m_player->setLoops(QMediaPlayer::Infinite);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            &BackgroundVideoController::onMediaStatusChanged);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            &BackgroundVideoController::onPlaybackStateChanged);
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& message) {
                if (error != QMediaPlayer::NoError)
                    handlePlaybackError(error, message);
            });
}

bool BackgroundVideoController::holdsVideo() const
{
    return !m_source.isEmpty() && !m_fallback && m_player && !m_player->source().isEmpty();
}

bool BackgroundVideoController::canStart() const
{
    return m_active && holdsVideo();
}

void BackgroundVideoController::setSource(const QString& source)
{
    if (source == m_source) {
        // The same video again: only go on playing it. A pending or failed download leaves the
        // player empty, so nothing of an earlier source can start here.
        if (canStart())
            m_player->play();
        return;
    }
    m_source = source;
    m_downloadedFile.clear();
    if (m_fallback) {
        writeLog(LogInfo, kTag, "background video fallback reset (source changed): source='%s'",
                 loggable(source).constData());
        m_fallback = false;
    }
    ensurePlayer();
    m_player->stop();

    if (source.isEmpty()) {
        m_player->setSource(QUrl());
        return;
    }
    if (isRemote(source)) {
        // The previous video must not go on standing in for this one while it downloads.
        m_player->setSource(QUrl());
        startDownload(source);
        return;
    }
    startLocalPlayback(source);
}

void BackgroundVideoController::startDownload(const QString& source)
{
    const QString dir = cacheDirFor(QUrl(source, QUrl::TolerantMode));
    if (dir.isEmpty()) {
        writeLog(LogWarning, kTag,
                 "BackgroundVideoController::setSource: cannot resolve cache directory for "
                 "source='%s'",
                 loggable(source).constData());
        emit playbackFailed();
        return;
    }
    writeLog(LogInfo, kTag,
             "BackgroundVideoController::setSource: remote download begin source='%s' "
             "targetDir='%s'",
             loggable(source).constData(), qUtf8Printable(dir));
    const QPointer<BackgroundVideoController> self(this);
    VyrDownloadManager::instance().submit(
        QUrl(source, QUrl::TolerantMode), dir, {},
        [self, source](const VyrDownloadResult& result) {
            if (self)
                self->onDownloadFinished(source, result);
        },
        VyrDownloadPriority::UserInteractive);
}

void BackgroundVideoController::onDownloadFinished(const QString& requested,
                                                   const VyrDownloadResult& result)
{
    if (requested != m_source) {
        writeLog(LogInfo, kTag,
                 "BackgroundVideoController download stale: downloaded='%s' current='%s' — "
                 "discarded",
                 loggable(requested).constData(), loggable(m_source).constData());
        return;
    }
    if (!result.ok()) {
        writeLog(LogWarning, kTag,
                 "BackgroundVideoController download failed: source='%s' error=%d status=%d",
                 loggable(requested).constData(), int(result.error), result.status);
        emit playbackFailed();
        return;
    }
    writeLog(LogInfo, kTag,
             "BackgroundVideoController download done: source='%s' local='%s' — start playback",
             loggable(requested).constData(), qUtf8Printable(result.path));
    m_downloadedFile = result.path;
    startLocalPlayback(result.path);
}

QString BackgroundVideoController::cacheDir()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        return {};
    return QDir(QDir(base).filePath("cache")).filePath("bg_videos");
}

QString BackgroundVideoController::cacheDirFor(const QUrl& address)
{
    const QString root = cacheDir();
    if (root.isEmpty())
        return {};
    const QString key = normalizedUrlKey(address);
    // Not by the query: one that carries a token changes while the video stays the same.
    const QString folderKey = normalizedUrlKey(address.adjusted(QUrl::RemoveQuery));
    const QString dir = QDir(root).filePath(fallbackFileName(folderKey).left(kFolderDigestDigits));
    // The name the download gives the file unless its answer names it otherwise.
    QString name = sanitizeFileName(address.fileName(QUrl::FullyDecoded));
    if (name.isEmpty())
        name = fallbackFileName(key);
    const QString bare = QDir(root).filePath(name);
    const QString own = QDir(dir).filePath(name);
    if (QFileInfo(bare).isFile() && !QFileInfo::exists(own) && QDir().mkpath(dir)
        && QFile::rename(bare, own))
        writeLog(LogInfo, kTag, "background video cache: '%s' moved into '%s'",
                 qUtf8Printable(bare), qUtf8Printable(dir));
    return dir;
}

QUrl BackgroundVideoController::toMediaUrl(const QString& path)
{
    if (path.startsWith(QLatin1String(":/")))
        return QUrl(QLatin1String("qrc") + path, QUrl::TolerantMode);
    const QUrl url(path, QUrl::TolerantMode);
    if (url.isValid() && !url.scheme().isEmpty())
        return url;
    return QUrl::fromLocalFile(path);
}

void BackgroundVideoController::startLocalPlayback(const QString& path)
{
    ensurePlayer();
    const QUrl url = toMediaUrl(path);
    writeLog(LogInfo, kTag,
             "BackgroundVideoController::startLocalPlayback: source='%s' url='%s' gpuOut=%p",
             loggable(path).constData(), qUtf8Printable(loggableUrl(url)),
             static_cast<void*>(m_videoOutput.data()));
    m_player->setSource(url);
    if (m_active) {
        m_player->play();
        writeLog(LogInfo, kTag,
                 "BackgroundVideoController::startLocalPlayback: play() called, playbackState=%d "
                 "mediaStatus=%d",
                 int(m_player->playbackState()), int(m_player->mediaStatus()));
    }
}

void BackgroundVideoController::setVideoOutput(QObject* output)
{
    ensurePlayer();
    if (output == m_videoOutput)
        return;
    m_player->setVideoOutput(output);
    m_videoOutput = output;
}

void BackgroundVideoController::clearVideoOutput()
{
    ensurePlayer();
    if (!m_videoOutput)
        return;
    m_player->setVideoOutput(nullptr);
    m_videoOutput = nullptr;
}

void BackgroundVideoController::setActive(bool active)
{
    const bool resumed = active && !m_active;
    m_active = active;
    if (resumed && canStart())
        m_player->play();
    else if (!active && m_player && !m_player->source().isEmpty()
             && m_player->playbackState() != QMediaPlayer::PausedState)
        // Also while the video still loads: the player is stopped then, but starts once loaded.
        m_player->pause();
}

void BackgroundVideoController::play()
{
    if (m_source.isEmpty() || m_fallback)
        return;
    ensurePlayer();
    m_active = true;
    if (!m_player->source().isEmpty())
        m_player->play();
}

void BackgroundVideoController::onMediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    writeLog(LogInfo, kTag, "QMediaPlayer mediaStatusChanged: status=%d", int(status));
    // A file that loads is a video: a later error (its output, the device) does not make it one
    // to fetch again.
    if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
        m_downloadedFile.clear();
    // A safety net beside the infinite loop count.
    if (status == QMediaPlayer::EndOfMedia && m_active && !m_source.isEmpty()) {
        m_player->setPosition(0);
        m_player->play();
    }
}

void BackgroundVideoController::onPlaybackStateChanged(QMediaPlayer::PlaybackState state)
{
    writeLog(LogInfo, kTag, "QMediaPlayer playbackStateChanged: state=%d hasVideo=%d", int(state),
             m_player->hasVideo());
    if (state == QMediaPlayer::PlayingState)
        emit playbackStarted();
}

void BackgroundVideoController::handlePlaybackError(int error, const QString& message)
{
    if (m_fallback)
        return;
    const QString state = describePlayerState(m_player);
    writeLog(LogWarning, kTag,
             "video background playback failed: source='%s', error=%d, message='%s', %s, "
             "controller=%p active=%d",
             loggable(m_source).constData(), error, qUtf8Printable(message), qUtf8Printable(state),
             static_cast<void*>(this), m_active);
    reportPlaybackFailure(m_source, error, message, state);
    // Taken before the signal, whose receivers may already have moved on to another source.
    const QString unplayable = std::exchange(m_downloadedFile, {});
    emit playbackFailed();

    const QString reason = QString("error=%1, message=[%2]").arg(error).arg(message);
    m_fallback = true;
    writeLog(LogWarning, kTag,
             "background video fallback to static image: source='%s', reason='%s' (no retry in "
             "this session; recovers on source change or app restart)",
             loggable(m_source).constData(), qUtf8Printable(reason));
    if (m_player) {
        m_player->stop();
        m_player->setSource(QUrl());
    }
    // A file in the cache counts as downloaded: kept, what cannot play (an error page in its
    // place) would stand for this video at every later start too.
    if (!unplayable.isEmpty())
        QFile::remove(unplayable);
    ensurePlayer();
    if (m_videoOutput) {
        m_player->setVideoOutput(nullptr);
        m_videoOutput = nullptr;
    }
    emit playbackUnavailable(reason);
}

QString BackgroundVideoController::describePlayerState(const QMediaPlayer* player)
{
    if (!player)
        return QStringLiteral("player=null");
    const QUrl url = player->source();
    QString text = QString("actualSource='%1'").arg(loggableUrl(url));
    text += QString(" mediaStatus=%1").arg(int(player->mediaStatus()));
    text += QString(" playbackState=%1").arg(int(player->playbackState()));
    text += QString(" position=%1").arg(player->position());
    // A path with a drive letter parses as an address whose scheme is that letter.
    const QString local = url.isLocalFile()          ? url.toLocalFile()
                          : url.scheme().size() == 1 ? url.toString()
                                                     : QString();
    if (!local.isEmpty()) {
        const QFileInfo file(local);
        text += QString(" localFile='%1'").arg(local);
        text += QString(" exists=%1 bytes=%2").arg(file.exists() ? 1 : 0).arg(file.size());
    }
    return text;
}

}
