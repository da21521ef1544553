/*
 * Subscribes to the pushes of one type, decodes the bytes of each as a protobuf message and writes
 * its start time and text to the log.
 */
#include "game/VideoRecognitionPushes.h"

#include "core/log/Log.h"
#include "net/PushRouter.h"
#include "proto/e_common.pb.h"
#include "proto/push_common.pb.h"

#include <QDateTime>
#include <QString>

namespace lumiaro::buddy {

namespace {

namespace common = nexo::qz::common;

void logResult(const common::VideoRecognizeResult& result)
{
    // start_time is read as milliseconds since the epoch and shown in local time, without the
    // date.
    const QString text =
        QStringLiteral("%1 %2").arg(QDateTime::fromMSecsSinceEpoch(result.start_time())
                                        .toLocalTime()
                                        .toString(QStringLiteral("hh:mm:ss.zzz")),
                                    QString::fromStdString(result.result()));
    writeLog(LogInfo, PushRouter::kLogTag, "视频识别结果: %s", qUtf8Printable(text));
}

}

void subscribeVideoRecognitionPushes(PushRouter& router, QObject* context)
{
    router.subscribe(common::ETT_VIDEO_RECOGNIZE_RESULT, context, [](const common::PushMsg& push) {
        common::VideoRecognizeResult result;
        // Bytes that do not parse are logged and dropped, so a half-filled result is never
        // printed.
        if (!result.ParseFromString(push.notification_data().msg_buff())) {
            writeLog(LogWarning, PushRouter::kLogTag, "VideoRecognizeResult 反序列化失败");
            return;
        }
        logResult(result);
    });
}

}
