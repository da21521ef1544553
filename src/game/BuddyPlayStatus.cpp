#include "game/BuddyPlayStatus.h"

#include "core/config/ConfigKeys.h"
#include "core/config/QvstConfig.h"
#include "core/log/Log.h"
#include "download/VyrDownloadManager.h"
#include "game/BuddyPlayFileSaveHelper.h"
#include "game/PlayMediaUrlService.h"
#include "game/PlayTimer.h"
#include "game/session/PlayEnergyCheck.h"
#include "game/session/PlayVision.h"
#include "net/Envelope.h"
#include "net/NyoPbRequest.h"
#include "net/UserSession.h"
#include "proto/e_proxy.pb.h"

#include <QDateTime>
#include <QStandardPaths>
#include <QUuid>

namespace lumiaro::buddy {
namespace {

constexpr const char* kLogTag = "PlayFlow";
constexpr const char* kSessionTag = "commerce_limit";
constexpr const char* kCaptureTag = "BuddyPlayStatus";
constexpr const char* kSaveTag = "BuddyPlayFileSaveHelper";
constexpr const char* kUploadTag = "ScreenCaptureUpload";

const char* stateName(bool playing)
{
    return playing ? "陪玩中" : "非陪玩";
}

const char* captureErrorName(int code)
{
    static constexpr const char* names[] = {
        "Ok",           "InvalidWindow", "WgcUnsupported", "D3DDeviceFailed", "CaptureItemFailed",
        "SessionFailed"};
    return code >= 0 && code < int(std::size(names)) ? names[code] : "Unknown";
}

QByteArray text(const QString& value)
{
    return value.toUtf8();
}

/// The bundle files of every game, one line each, as the fetch last made them ready.
QHash<int, QStringList> storedBundleRecords()
{
    const QvstStore& store = QvstConfig::instance().globalStore();
    const QString prefix = QString(ConfigKeys::RecognitionBundles).arg(QString());
    QHash<int, QStringList> records;
    for (const QString& key : store.allKeys()) {
        bool isGame = false;
        const int gameId = key.startsWith(prefix) ? key.mid(prefix.size()).toInt(&isGame) : 0;
        if (isGame)
            records.insert(gameId, store.getString(key).split(u'\n', Qt::SkipEmptyParts));
    }
    return records;
}

void storeBundleRecord(int gameId, const QStringList& paths)
{
    QvstConfig::instance().globalStore().setString(
        QString(ConfigKeys::RecognitionBundles).arg(gameId), paths.join(u'\n'));
}

}

BuddyPlayStatus::BuddyPlayStatus(QObject* parent)
    : QObject(parent)
    , m_request(new NyoPbRequest(this))
    , m_clock(new PlayTimer(this))
{
    PlayModelFetch::Outside outside;
    outside.dataFolder = [] {
        return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    };
    outside.batchDownload = [](const QList<QUrl>& urls, const QString& folder,
                               DownloadProgressCallback onProgress, DownloadBatchCallback onDone) {
        VyrDownloadManager::instance().batchDownload(
            urls, folder, std::move(onProgress), std::move(onDone), VyrDownloadPriority::Normal);
    };
    outside.progress = [this](int gameId, int percent, bool finished) {
        emit resourceDownloadProgress(gameId, percent, finished);
    };
    outside.bundleRecords = storedBundleRecords;
    outside.recordBundles = storeBundleRecord;
    m_fetch = new PlayModelFetch(
        *m_request, std::move(outside),
        {
            [this](int gameId, VersionDone done) { getModelVersion(gameId, std::move(done)); },
            [this](int gameId, const std::string& version, ConfigDone done) {
                pullModelConfig(gameId, version, std::move(done));
            },
            [this](int gameId, const QString& version, KeyDone done) {
                getDecryInfo(gameId, version, std::move(done));
            },
            [this](int gameId, const QString& commonUrl, const QString& gameUrl, BundlesDone done) {
                downloadEncryptedBundles(gameId, commonUrl, gameUrl, std::move(done));
            },
        },
        this);
}

BuddyPlayStatus::~BuddyPlayStatus()
{
    // A session that ends with its owner names no game in what is sent after it.
    if (!session().gameId.isEmpty())
        envelope::setCurrentGameId({});
}

void BuddyPlayStatus::fetchModel(int gameId, Done done)
{
    m_fetch->fetchModel(gameId, std::move(done));
}

void BuddyPlayStatus::getModelVersion(int gameId, VersionDone done)
{
    m_fetch->getModelVersion(gameId, std::move(done));
}

void BuddyPlayStatus::pullModelConfig(int gameId, const std::string& version, ConfigDone done)
{
    m_fetch->pullModelConfig(gameId, version, std::move(done));
}

void BuddyPlayStatus::getDecryInfo(int gameId, const QString& version, KeyDone done)
{
    m_fetch->getDecryInfo(gameId, version, std::move(done));
}

void BuddyPlayStatus::downloadEncryptedBundles(int gameId, const QString& commonUrl,
                                               const QString& gameUrl, BundlesDone done)
{
    m_fetch->downloadEncryptedBundles(gameId, commonUrl, gameUrl, std::move(done));
}

PlayMediaUrlService& BuddyPlayStatus::media() const
{
    if (!m_media)
        m_media = std::make_unique<PlayMediaUrlService>(*this);
    return *m_media;
}

void BuddyPlayStatus::setVision(PlayVision* vision)
{
    m_vision = vision;
}

void BuddyPlayStatus::setGameLookup(GameLookup lookup)
{
    m_games = std::move(lookup);
}

BuddyPlayStatus::Session BuddyPlayStatus::session() const
{
    std::lock_guard lock(m_mutex);
    return m_session;
}

QString BuddyPlayStatus::lastGameSessionId() const
{
    std::lock_guard lock(m_mutex);
    return m_lastGameSessionId;
}

void BuddyPlayStatus::StartPlaying(QWidget*, const QString& requested, Done done)
{
    QString gameId = requested;
    if (gameId.isEmpty()) {
        if (m_playing) {
            done(true);
            return;
        }
        if (m_games.runningGameId)
            gameId = m_games.runningGameId();
        if (gameId.isEmpty() && m_games.firstListedGameId)
            gameId = m_games.firstListedGameId();
    }
    const QByteArray game = text(gameId);
    writeLog(LogInfo, kLogTag, "game=%s phase=start_playing", game.constData());
    if (keepsRunningSession(gameId, done))
        return;
    bool isNumber = false;
    const int numericId = gameId.toInt(&isNumber);
    // The play may end while the model is fetched (its game stopped): the end answers the start
    // then, so that a start of the game launched again is not held up behind the download.
    const quint64 start = holdStart(gameId, false, std::move(done));
    fetchModel(isNumber ? numericId : 0, [this, gameId, start](bool ok) {
        if (!ok)
            writeLog(LogWarning, kLogTag, "game=%s phase=model_fetch_failed continue_playing",
                     text(gameId).constData());
        const Done done = takeStart(start);
        if (!done)
            return;
        // Another start may have begun play while this one fetched: it keeps its game as if
        // this start had come after it, so that no grant switches the game of a running session.
        if (keepsRunningSession(gameId, done))
            return;
        DoStartPlaying(nullptr, gameId, done);
    });
}

quint64 BuddyPlayStatus::holdStart(const QString& gameId, bool asking, Done done)
{
    const quint64 start = ++m_lastStart;
    // Held even without an answer to give, so that taking it back tells it was not given.
    if (!done)
        done = [](bool) {};
    m_heldStarts.emplace(start, HeldStart{gameId, asking, std::move(done)});
    return start;
}

BuddyPlayStatus::Done BuddyPlayStatus::takeStart(quint64 start)
{
    const auto found = m_heldStarts.find(start);
    if (found == m_heldStarts.end())
        return {};
    Done done = std::move(found->second.done);
    m_heldStarts.erase(found);
    return done;
}

void BuddyPlayStatus::answerHeldStarts()
{
    // Answered in the order they began; an answer may start or end play again.
    std::map<quint64, HeldStart> held = std::exchange(m_heldStarts, {});
    for (auto& [start, waiting] : held) {
        const QByteArray game = text(waiting.gameId);
        writeLog(LogInfo, kLogTag, "game=%s phase=skipped reason=%s", game.constData(),
                 waiting.asking ? "stopped_while_asking" : "stopped_while_fetching");
        if (waiting.asking)
            emit playLaunchStateChanged(false);
        if (waiting.done)
            waiting.done(false);
    }
}

bool BuddyPlayStatus::keepsRunningSession(const QString& gameId, const Done& done)
{
    const QString current = currentGameId();
    if (!m_playing || current.isEmpty())
        return false;
    const QByteArray game = text(gameId);
    if (current == gameId)
        writeLog(LogInfo, kLogTag, "game=%s phase=skipped reason=same_game_playing",
                 game.constData());
    else
        writeLog(LogInfo, kLogTag, "game=%s phase=conflict_keep reason=no_switch keep=%s",
                 game.constData(), text(current).constData());
    done(true);
    return true;
}

void BuddyPlayStatus::DoStartPlaying(QWidget*, const QString& gameId, Done done)
{
    const QByteArray game = text(gameId);
    writeLog(LogInfo, kLogTag, "game=%s phase=do_start_playing", game.constData());
    if (m_starting) {
        writeLog(LogInfo, kLogTag, "game=%s phase=skipped reason=starting", game.constData());
        done(true);
        return;
    }
    if (!UserSession::instance().isLoggedIn()) {
        writeLog(LogInfo, kLogTag, "game=%s phase=skipped reason=not_logged_in", game.constData());
        emit playLaunchStateChanged(false);
        done(false);
        return;
    }
    m_starting = true;
    emit playLaunchStateChanged(true);
    // The game may end while the user decides: its end answers the start.
    const quint64 start = holdStart(gameId, true, std::move(done));
    if (!m_vision) {
        onPermission(int(PermissionStatus::Granted), gameId, start);
        return;
    }
    m_vision->requestPermission(gameId, this, [this, gameId, start](PermissionStatus status) {
        onPermission(int(status), gameId, start);
    });
}

void BuddyPlayStatus::onPermission(int status, const QString& gameId, quint64 start)
{
    const Done done = takeStart(start);
    // Play ended while the user was deciding, and its end answered this start already; a later
    // start may be asking now.
    if (!done)
        return;
    m_starting = false;
    const QByteArray game = text(gameId);
    if (status != int(PermissionStatus::Granted)) {
        writeLog(LogInfo, kLogTag, "game=%s phase=perm_result granted=false status=%d",
                 game.constData(), status);
        emit playLaunchStateChanged(false);
        done(false);
        return;
    }
    writeLog(LogInfo, kLogTag, "game=%s phase=perm_result granted=true", game.constData());
    openSession(gameId);
    ensureCapturer(m_vision ? m_vision->findGameWindow(gameId.toInt())
                            : platform::WindowHandle::none);
    if (m_vision) {
        const std::optional<Bundles>& fetched = m_fetch->bundles();
        const bool forThisGame = fetched && fetched->gameId == gameId.toInt();
        const Bundles bundles = forThisGame ? *fetched : Bundles{};
        m_vision->startDetect(gameId.toInt(), bundles.commonPath, bundles.gamePath, bundles.key,
                              bundles.version);
    }
    writeLog(LogInfo, kUploadTag, "截图上传已启动");
    // A session that replaces a running one leaves the playing flag as it was, and so runs no
    // second energy check.
    SetPlaying(true);
    const Session now = session();
    writeLog(LogInfo, kLogTag, "game=%s phase=playing sessionid=%s", game.constData(),
             text(now.id).constData());
    if (m_reports.gameIn)
        m_reports.gameIn(gameId);
    done(true);
}

void BuddyPlayStatus::openSession(const QString& gameId)
{
    beginSession(gameId);
    const Session now = session();
    const QString folder = BuddyPlayFileSaveHelper::sessionDirPath(now.id);
    {
        BuddyPlayFileSaveHelper::SessionState& state = BuddyPlayFileSaveHelper::sessionState();
        std::lock_guard lock(state.mutex);
        state.folder = folder;
        state.beginTimeMs = now.startTimeMs;
    }
    if (BuddyPlayFileSaveHelper::ensureDir(folder))
        writeLog(LogInfo, kSaveTag, "陪玩落盘目录: %s, beginTimeMs=%lld", qUtf8Printable(folder),
                 static_cast<long long>(now.startTimeMs));
}

void BuddyPlayStatus::beginSession(const QString& gameId)
{
    Session fresh{gameId, QUuid::createUuid().toString(QUuid::WithoutBraces),
                  QDateTime::currentMSecsSinceEpoch()};
    {
        std::lock_guard lock(m_mutex);
        m_session = fresh;
    }
    // Every request and chat frame made while the session runs names its game.
    envelope::setCurrentGameId(gameId);
    writeLog(LogInfo, kSessionTag, "game_sessionid 设置: %s, session_start_time=%lld",
             qUtf8Printable(fresh.id), static_cast<long long>(fresh.startTimeMs));
}

void BuddyPlayStatus::SetPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    writeLog(LogInfo, kLogTag, "SetPlaying: %s → %s", stateName(m_playing), stateName(playing));
    m_playing = playing;
    if (playing) {
        writeLog(LogInfo, kLogTag, "当前陪玩游戏Id: %s", qUtf8Printable(currentGameId()));
        checkEnergy(gameSessionId());
    }
    emit playingChanged(playing);
}

void BuddyPlayStatus::checkEnergy(const QString& sessionId)
{
    if (!m_energyCheck) {
        writeLog(LogWarning, kLogTag, "checkConsumeQualify: 未接入能量校验，默认放行继续陪玩");
        return;
    }
    const QPointer<BuddyPlayStatus> self = this;
    m_energyCheck->checkConsumeQualify(
        [this, self, sessionId](bool qualified,
                                const nexo::qz::common::ConsumeQualifyContent& tip) {
            if (!self || gameSessionId() != sessionId || !m_playing) {
                writeLog(LogInfo, kLogTag,
                         "checkConsumeQualify: 回调已过期（轮次变更或已停止），忽略");
                return;
            }
            if (qualified) {
                writeLog(LogInfo, kLogTag, "checkConsumeQualify: 有资格，继续陪玩");
                return;
            }
            writeLog(LogInfo, kLogTag, "checkConsumeQualify: 无资格，立即弹窗并结束陪玩");
            emit energyPopupRequested(tip);
            StopPlaying();
        },
        [](int code, const QString&) {
            writeLog(LogInfo, kLogTag,
                     "checkConsumeQualify: 超时/网络错误 code=%d，默认放行继续陪玩", code);
        });
}

void BuddyPlayStatus::StopPlaying()
{
    const QString game = currentGameId();
    if (!game.isEmpty() && m_reports.gameOut)
        m_reports.gameOut(game);
    if (m_vision) {
        m_vision->stopDetect();
        writeLog(LogInfo, kUploadTag, "截图上传已停止");
    }
    {
        std::lock_guard lock(m_captureMutex);
        stopCaptureLocked();
    }
    clearPendingVideoFrames();
    {
        std::lock_guard lock(m_mutex);
        m_lastGameSessionId = m_session.id;
        m_session = {};
    }
    envelope::setCurrentGameId({});
    writeLog(LogInfo, kSessionTag, "game_sessionid 清空");
    m_starting = false;
    if (m_playing) {
        writeLog(LogInfo, kLogTag, "SetPlaying: %s → %s", stateName(true), stateName(false));
        m_playing = false;
        emit playingChanged(false);
    }
    writeLog(LogInfo, kLogTag, "陪玩已结束");
    answerHeldStarts();
}

void BuddyPlayStatus::stopCaptureLocked()
{
    if (m_vision)
        m_vision->stopCapture();
    m_captureWindow = platform::WindowHandle::none;
}

bool BuddyPlayStatus::ensureCapturer(platform::WindowHandle window)
{
    if (currentGameId().isEmpty())
        return false;
    std::lock_guard lock(m_captureMutex);
    const bool running = m_vision && m_vision->captureRunning();
    if (window == platform::WindowHandle::none) {
        if (running) {
            writeLog(LogInfo, kCaptureTag, "游戏窗口未找到，关闭 WGC 采集器");
            m_vision->stopCapture();
        }
        m_captureWindow = platform::WindowHandle::none;
        return false;
    }
    if (running && window == m_captureWindow)
        return true;
    if (m_captureWindow != platform::WindowHandle::none && m_captureWindow != window) {
        writeLog(LogInfo, kCaptureTag, "游戏窗口句柄变化，重新启动采集器");
        if (m_vision)
            m_vision->stopCapture();
    }
    const int code = m_vision ? m_vision->startCapture(window) : 1;
    if (code == 0) {
        m_captureWindow = window;
        writeLog(LogInfo, kCaptureTag, "WGC 采集器已启动");
        return true;
    }
    writeLog(LogWarning, kCaptureTag, "WGC 采集器启动失败: %s", captureErrorName(code));
    m_captureWindow = platform::WindowHandle::none;
    return false;
}

void BuddyPlayStatus::emitPlayLaunchFinished()
{
    emit playLaunchStateChanged(false);
}

void BuddyPlayStatus::clearPendingVideoFrames()
{
    if (m_vision)
        m_vision->resetSpeechVideo();
    writeLog(LogInfo, kCaptureTag, "待发送视频帧已清空");
}

std::vector<SpeechVideoChunk> BuddyPlayStatus::takePendingVideoFrames()
{
    return m_vision ? m_vision->takeSpeechVideo() : std::vector<SpeechVideoChunk>();
}

void BuddyPlayStatus::onMsgEventStartSpeaking()
{
    const QString game = currentGameId();
    if (!m_playing || game.isEmpty()) {
        writeLog(LogInfo, kCaptureTag, "未陪玩，忽略说话开始视频编码");
        return;
    }
    if (!m_vision) {
        writeLog(LogWarning, kCaptureTag, "视频编码器不可用，忽略说话开始");
        return;
    }
    m_vision->onSpeechStart(game);
}

}
