#include "settings/profile/NyoPbRequestPreferencesGateway.h"

#include "core/log/Log.h"
#include "net/NyoPbRequest.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"

#include <QStringList>

#include <exception>

namespace lumiaro {

namespace {

constexpr const char* kTag = "profile_settings";

using Reply = nexo::qz::e_connect_server::Reply;

/// "biz_error_ret=…_fun_ret=…" when the server refused, else empty.
QString businessError(const Reply& reply)
{
    if (reply.ret() == 0 && reply.fun_ret() == 0)
        return {};
    return QStringLiteral("biz_error_ret=%1_fun_ret=%2").arg(reply.ret()).arg(reply.fun_ret());
}

template <typename Done, typename... Arguments>
void report(const Done& done, Arguments&&... arguments)
{
    if (done)
        done(std::forward<Arguments>(arguments)...);
}

}

NyoPbRequestPreferencesGateway::NyoPbRequestPreferencesGateway(NyoPbRequest* net)
    : net_(net)
{
}

QString NyoPbRequestPreferencesGateway::transportReason(int code)
{
    if (code == kLocalFailure)
        return QStringLiteral("network_timeout");
    return code != 0 ? QStringLiteral("biz_error") : QString();
}

void NyoPbRequestPreferencesGateway::fetchPreferences(FetchDone done)
{
    if (!net_) {
        writeLog(LogWarning, kTag, "fetchPreferences: net_ is null");
        report(done, false, QList<Preferences>(), QStringLiteral("network_not_ready"));
        return;
    }
    const auto onReply = [done](const Reply& reply) {
        try {
            if (const QString error = businessError(reply); !error.isEmpty()) {
                writeLog(LogWarning, kTag,
                         "fetchPreferences: ret/fun_ret non-zero, treat as failure (%s)",
                         qUtf8Printable(error));
                report(done, false, QList<Preferences>(), error);
                return;
            }
            if (reply.buffer().empty()) {
                writeLog(LogWarning, kTag,
                         "fetchPreferences: empty buffer (server returned 200 but no body)");
                report(done, false, QList<Preferences>(), QStringLiteral("empty_buffer"));
                return;
            }
            nexo::qz::e_proxy::GetPreferencesRsp response;
            if (!response.ParseFromString(reply.buffer())) {
                writeLog(LogWarning, kTag, "fetchPreferences: ParseFromArray failed, bufSize=%zu",
                         reply.buffer().size());
                report(done, false, QList<Preferences>(), QStringLiteral("parse_error"));
                return;
            }
            QList<Preferences> items;
            QStringList keys;
            QStringList pairs;
            for (const Preferences& preference : response.preferences()) {
                items.append(preference);
                keys << QString::fromStdString(preference.key());
                pairs << QString::fromStdString(preference.key() + "=" + preference.value());
            }
            writeLog(LogInfo, kTag, "fetchPreferences: ok count=%d bufSize=%zu keys=[%s]",
                     int(items.size()), reply.buffer().size(), qUtf8Printable(keys.join(u',')));
            writeLog(LogInfo, kTag, "fetchPreferences: kv=[%s]",
                     qUtf8Printable(pairs.join(QStringLiteral(" | "))));
            report(done, true, items, QString());
        } catch (const std::exception&) {
            writeLog(LogWarning, kTag, "fetchPreferences: callback exception");
            report(done, false, QList<Preferences>(), QStringLiteral("callback_exception"));
        }
    };
    const auto onFailure = [done](int code, const QString&) {
        const QString reason = transportReason(code);
        writeLog(LogWarning, kTag, "fetchPreferences: network error errCode=%d reason=%s", code,
                 qUtf8Printable(reason));
        report(done, false, QList<Preferences>(), reason);
    };
    try {
        net_->getPreferences(onReply, onFailure);
    } catch (const std::exception&) {
        writeLog(LogWarning, kTag, "fetchPreferences: exception before sending request");
        report(done, false, QList<Preferences>(), QStringLiteral("exception"));
    }
}

void NyoPbRequestPreferencesGateway::commitPreferences(const QList<Preferences>& items,
                                                       CommitDone done)
{
    if (!net_) {
        writeLog(LogWarning, kTag, "commitPreferences: net_ is null");
        report(done, false, QStringLiteral("network_not_ready"));
        return;
    }
    QStringList keys;
    for (const Preferences& item : items)
        keys << QString::fromStdString(item.key());
    writeLog(LogInfo, kTag, "commitPreferences: count=%d keys=[%s]", int(items.size()),
             qUtf8Printable(keys.join(u',')));
    const auto onReply = [done](const Reply& reply) {
        try {
            // A refusal is a refusal whatever the body: the entries were not stored.
            if (const QString error = businessError(reply); !error.isEmpty()) {
                writeLog(LogWarning, kTag,
                         "commitPreferences: ret/fun_ret non-zero, treat as failure (%s)",
                         qUtf8Printable(error));
                report(done, false, error);
                return;
            }
            nexo::qz::e_proxy::SetPreferencesRsp response;
            if (!response.ParseFromString(reply.buffer())) {
                writeLog(LogWarning, kTag, "commitPreferences: ParseFromArray failed");
                report(done, false, QStringLiteral("parse_error"));
                return;
            }
            writeLog(LogInfo, kTag, "commitPreferences: ok");
            report(done, true, QString());
        } catch (const std::exception&) {
            writeLog(LogWarning, kTag, "commitPreferences: callback exception");
            report(done, false, QStringLiteral("callback_exception"));
        }
    };
    const auto onFailure = [done](int code, const QString&) {
        const QString reason = transportReason(code);
        writeLog(LogWarning, kTag, "commitPreferences: network error errCode=%d reason=%s", code,
                 qUtf8Printable(reason));
        report(done, false, reason);
    };
    try {
        net_->setPreferences(std::vector<Preferences>(items.begin(), items.end()), onReply,
                             onFailure);
    } catch (const std::exception&) {
        writeLog(LogWarning, kTag, "commitPreferences: exception before sending request");
        report(done, false, QStringLiteral("exception"));
    }
}

}
