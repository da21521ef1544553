/*
 * Runs game recognition on raw frames through the function table of `GrsdkLibrary`. `prepare` must
 * succeed first: it picks the strategy for a game, creates the runtime once and loads the two
 * encrypted bundles into it. `recognize` then sends each frame with a small JSON request built
 * from the stored strategy and version. The runtime handle lives in the object until its
 * destructor, and text the library returns is given back to it through `freeResult`.
 */
#include "vision/recognise/GrsdkRecognizer.h"

#include "core/log/Log.h"
#include "vision/recognise/GrsdkLibrary.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <cstdio>

namespace lumiaro::vision {

namespace {

constexpr char kTag[] = "GameVisionWorker";
constexpr int kSinkLevel = 2;
// The prefix `grsdk.` takes 6 bytes and the terminator one, which leaves 57 for the library's own
// tag; `snprintf` cuts a longer one.
constexpr std::size_t kTagBuffer = 64;

// Shared by all recognisers in the process, since the sink is installed without reference to any
// one of them.
std::atomic<bool> g_sinkInstalled = false;

void librarySink(int level, const char* tag, const char* message, void*)
{
    char fullTag[kTagBuffer];
    std::snprintf(fullTag, sizeof fullTag, "grsdk.%s", tag ? tag : "?");
    // Levels 2 to 4 pass through unchanged; anything else, such as 1 or 5, is logged as debug.
    const int ours = level >= 2 && level <= 4 ? level : LogDebug;
    writeLog(ours, fullTag, "%s", message ? message : "");
}

QString pythonHome()
{
    QString folder = QCoreApplication::applicationDirPath();
    folder.replace(u'\\', u'/');
    // Stopping at one character keeps a bare root: `/opt/app//` becomes `/opt/app`, but `/` stays
    // `/`.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

QByteArray runtimeConfiguration()
{
    QJsonObject config{{"side", "client"},
                       {"py_mode", "embedded"},
                       {"pycode_debug", false},
                       {"local", QJsonObject{{"device", "auto"}}}};
    const QString home = pythonHome();
    if (!home.isEmpty())
        config.insert("python_home", home);
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

// The path is taken by value because `replace` edits in place; the caller's string keeps its
// separators.
QByteArray slashed(QString path)
{
    return path.replace(u'\\', u'/').toUtf8();
}

// Passing a null pointer to `%s` is undefined, and the library may leave its error text unset.
const char* orNull(const char* text)
{
    return text ? text : "(null)";
}

}

GrsdkRecognizer::~GrsdkRecognizer()
{
    m_ready = false;
    // A handle exists only if `createRuntime` got a function table, and that table stays for the
    // life of the process, so `get` is not null here.
    if (m_handle)
        GrsdkLibrary::get()->destroy(m_handle);
}

QByteArray GrsdkRecognizer::strategyFor(int gameId)
{
    switch (gameId) {
    case 1:
        return "korvessa";
    case 3:
        return "cs2";
    case 4:
        return "xdm";
    default:
        return {};
    }
}

bool GrsdkRecognizer::prepare(int gameId, const QString& commonGcm, const QString& gameGcm,
                              const QString& aesKeyHex, const QString& version)
{
    const QByteArray strategy = strategyFor(gameId);
    if (strategy.isEmpty()) {
        writeLog(LogInfo, kTag, "gameId=%d 无对应识别策略包，跳过本地识别", gameId);
        return false;
    }
    if (commonGcm.isEmpty() || gameGcm.isEmpty() || aesKeyHex.isEmpty() || version.isEmpty()) {
        writeLog(LogWarning, kTag, "加密包参数不完整，跳过本地识别 game=%s", strategy.constData());
        return false;
    }
    if (!QFileInfo::exists(commonGcm) || !QFileInfo::exists(gameGcm)) {
        writeLog(LogWarning, kTag, "加密包文件不存在 common=%s game=%s", qUtf8Printable(commonGcm),
                 qUtf8Printable(gameGcm));
        return false;
    }
    const QByteArray versionUtf8 = version.toUtf8();
    // The same game, version and paths as the last successful call need no reload, so repeated
    // calls are cheap.
    if (m_ready && m_handle && strategy == m_strategy && versionUtf8 == m_version
        && commonGcm == m_commonGcm && gameGcm == m_gameGcm)
        return true;
    // Stored before loading because `loadBundles` reads the paths from the members. With `m_ready`
    // cleared, a failed load is tried again on the next call even though these values then match.
    m_strategy = strategy;
    m_version = versionUtf8;
    m_commonGcm = commonGcm;
    m_gameGcm = gameGcm;
    m_ready = false;
    // The runtime outlives a change of game; only the bundles are loaded again.
    if (!m_handle && !createRuntime())
        return false;
    if (!loadBundles(aesKeyHex))
        return false;
    m_ready = true;
    writeLog(LogInfo, kTag, "grsdk 加密包就绪 sdk=%s game=%s version=%s common=%s game_gcm=%s",
             GrsdkLibrary::get()->version(), m_strategy.constData(), m_version.constData(),
             qUtf8Printable(m_commonGcm), qUtf8Printable(m_gameGcm));
    return true;
}

bool GrsdkRecognizer::createRuntime()
{
    const GrsdkLibrary* library = GrsdkLibrary::get();
    if (!library) {
        writeLog(LogWarning, kTag, "grsdk_create 失败 status=%d err=%s", GRSDK_UNAVAILABLE,
                 GrsdkLibrary::failure().c_str());
        return false;
    }
    // `exchange` returns the old value, so one thread alone installs the sink, and it does so
    // before `create` in order to catch the messages of creation.
    if (!g_sinkInstalled.exchange(true))
        library->setLogSink(librarySink, nullptr, kSinkLevel);
    char* error = nullptr;
    GrsdkRuntime* handle = nullptr;
    // The temporary configuration lives until the end of this full expression, so its pointer
    // holds throughout the call.
    const GrsdkStatus status = library->create(runtimeConfiguration().constData(), &handle, &error);
    if (status != GRSDK_OK || !handle) {
        writeLog(LogWarning, kTag, "grsdk_create 失败 status=%d err=%s", status, orNull(error));
        library->freeResult(error);
        // This handle has not reached `m_handle`, so the destructor would not release it.
        if (handle)
            library->destroy(handle);
        return false;
    }
    library->freeResult(error);
    m_handle = handle;
    return true;
}

bool GrsdkRecognizer::loadBundles(const QString& aesKeyHex)
{
    const GrsdkLibrary* library = GrsdkLibrary::get();
    const QByteArray common = slashed(m_commonGcm);
    const QByteArray game = slashed(m_gameGcm);
    char* error = nullptr;
    const GrsdkStatus status = library->loadEncryptedBundle(
        m_handle, common.constData(), game.constData(), aesKeyHex.toUtf8().constData(), &error);
    if (status != GRSDK_OK) {
        writeLog(LogWarning, kTag,
                 "grsdk_load_encrypted_bundle 失败 status=%d common=%s game=%s err=%s", status,
                 common.constData(), game.constData(), orNull(error));
        library->freeResult(error);
        return false;
    }
    library->freeResult(error);
    return true;
}

bool GrsdkRecognizer::recognize(const std::uint8_t* bgra, std::size_t byteSize, int width,
                                int height, QByteArray& result)
{
    result.clear();
    if (!m_handle || m_version.isEmpty()) {
        writeLog(LogWarning, kTag, "recognize: 句柄未初始化");
        return false;
    }
    // Rows must be packed without padding: 1920 × 1080 needs exactly 8,294,400 bytes. Widening
    // before the multiplication keeps the product out of `int` range limits.
    if (!bgra || width <= 0 || height <= 0
        || byteSize != std::size_t(width) * std::size_t(height) * 4) {
        writeLog(LogWarning, kTag, "recognize: 帧数据非法（须 BGRA8、stride=width*4）");
        return false;
    }
    const QByteArray request = QJsonDocument(QJsonObject{{"side", "client"},
                                                         {"game_id", QString::fromUtf8(m_strategy)},
                                                         {"version", QString::fromUtf8(m_version)}})
                                   .toJson(QJsonDocument::Compact);
    const GrsdkLibrary* library = GrsdkLibrary::get();
    char* text = nullptr;
    const GrsdkStatus status =
        library->recognizeBgra(m_handle, request.constData(), bgra, byteSize, width, height, &text);
    // Copied before the library's buffer is released, and before the status is checked, so a
    // failed call can still leave its text in `result`.
    if (text) {
        result = QByteArray(text);
        library->freeResult(text);
    }
    if (status != GRSDK_OK) {
        writeLog(LogWarning, kTag, "grsdk_recognize_bgra 失败 status=%d", status);
        return false;
    }
    return true;
}

}
