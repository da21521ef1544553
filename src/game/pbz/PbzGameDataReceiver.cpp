#include "game/pbz/PbzGameDataReceiver.h"

#include "core/log/Log.h"
#include "game/pbz/PbzPipeConnection.h"
#include "platform/LocalPipe.h"

#include <memory>

namespace lumiaro {

namespace {

constexpr char kTag[] = "PBZGameDataReceiver";

}

QString pbzPipeNameForUser()
{
    return QString::fromStdString(platform::gameDataPipeName());
}

PbzGameDataReceiver::PbzGameDataReceiver(const QString& pipeName, PbzReceiverTiming timing)
    : m_pipeName(pipeName)
    , m_timing(std::move(timing))
{
    setObjectName(QStringLiteral("PbzGameDataReceiver"));
}

PbzGameDataReceiver::~PbzGameDataReceiver()
{
    stop();
}

void PbzGameDataReceiver::advanceGeneration()
{
    ++m_generation;
}

void PbzGameDataReceiver::stop()
{
    ++m_generation;
    requestInterruption();
    wait();
}

void PbzGameDataReceiver::run()
{
    const qint64 generation = m_generation.load();
    const std::string name = m_pipeName.toStdString();
    if (!platform::isValidPipeName(name)) {
        writeLog(LogError, kTag, "invalid pipe name");
        return;
    }

    const auto deliverHere = [this, generation](const QJsonObject& snapshot) {
        deliver(snapshot, generation);
    };
    std::unique_ptr<PbzPipeConnection> connection;
    qint64 retryAt = 0;
    qint64 nextListenLogAt = 0;
    const qint64 startedAt = m_timing.steadyMs();
    const auto elapsed = [&] { return m_timing.steadyMs() - startedAt; };

    while (!isInterruptionRequested()) {
        if (!connection && elapsed() >= retryAt) {
            platform::PipeError error = platform::PipeError::None;
            if (auto pipe = platform::PipeServer::create(
                    name, error, std::chrono::milliseconds(m_timing.clientIdleLimitMs))) {
                connection =
                    std::make_unique<PbzPipeConnection>(std::move(*pipe), deliverHere, m_timing);
                writeLog(LogInfo, kTag, "listening: %s (current user only)", name.c_str());
            } else {
                if (elapsed() >= nextListenLogAt) {
                    writeLog(LogWarning, kTag,
                             "listen failed: %u; retrying (another receiver may own the pipe)",
                             static_cast<std::uint32_t>(error));
                    nextListenLogAt = elapsed() + m_timing.listenLogEveryMs;
                }
                retryAt = elapsed() + m_timing.retryAfterMs;
            }
        }
        if (connection && !connection->poll()) {
            connection.reset();
            retryAt = elapsed() + m_timing.retryAfterMs;
        }
        msleep(m_timing.tickMs);
    }
    connection.reset();
    writeLog(LogInfo, kTag, "receiver stopped");
}

void PbzGameDataReceiver::deliver(const QJsonObject& snapshot, qint64 generation)
{
    ++m_handedOn;
    QMetaObject::invokeMethod(
        this,
        [this, snapshot, generation] {
            if (m_generation.load() == generation)
                emit pbzJsonReceived(snapshot);
        },
        Qt::QueuedConnection);
}

}
