#include "net/TimingReport.h"

#include "core/log/Log.h"
#include "net/NyoPbRequest.h"
#include "proto/e_common.pb.h"
#include "proto/e_connect.pb.h"

#include <QCoreApplication>

namespace TimingReport {
namespace {

constexpr char kTag[] = "TimingReport";

void logFailure(int code, const QString& message)
{
    writeLog(LogWarning, kTag, "timing report 上报失败, err=%d, msg=%s", code,
             qUtf8Printable(message));
}

}

void report(const QString& agentId, const QString& roomId, nexo::qz::common::ReportScene scene,
            const std::vector<nexo::qz::common::ReportEvent>& events, const QString& gameId)
{
    if (agentId.isEmpty() || roomId.isEmpty()) {
        writeLog(LogWarning, kTag, "skip timing report: agentId=%s, roomId=%s",
                 qUtf8Printable(agentId), qUtf8Printable(roomId));
        return;
    }
    // One request object per report, gone once its answer has been handled, or with the
    // application when no answer comes.
    auto* request = new NyoPbRequest(QCoreApplication::instance());
    request->timingReport(
        agentId, roomId, scene, events,
        [request, scene](const nexo::qz::e_connect_server::Reply& reply) {
            // An answer that refuses the report is no success, whatever carried it.
            if (const int code = reply.fun_ret() != 0 ? reply.fun_ret() : reply.ret(); code != 0)
                logFailure(code, QString::fromStdString(reply.err_msg()));
            else
                writeLog(LogInfo, kTag, "timing report 上报成功, reportScene=%d", int(scene));
            request->deleteLater();
        },
        [request](int code, const QString& message) {
            logFailure(code, message);
            request->deleteLater();
        },
        gameId);
}

}
