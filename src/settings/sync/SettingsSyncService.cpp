/*
 * Downloads the user's settings once in a session and uploads single fields as they change, a
 * field being named by its group `top` and its number `sub`. An upload runs from a push method
 * through `pushSetting`, which stores the change in `UnconfirmedChanges`, to `send`, which lets
 * one change of a field travel at a time. What stays unconfirmed is compared by time with the
 * server's copy in `newerThanServer`, at a download or in `resendUnconfirmed`: newer changes are
 * sent again, older ones give way. Callbacks remember the fetch, request or user they began with,
 * because a logout can come before the answer.
 */
#include "settings/sync/SettingsSyncService.h"

#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "net/NyoPbRequest.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"
#include "settings/sync/SyncedSettings.h"

#include <QDateTime>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

using nexo::qz::common::UserSettingInfo;
using SyncedSettings::kLogTag;
using Reply = nexo::qz::e_connect_server::Reply;
using UnconfirmedChanges::Change;

namespace {

/// What joins the slots of a game's open-mic keys in the synchronised text.
constexpr QChar kSlotSeparator(0xFF1F);

long long id(qint64 requestId)
{
    return static_cast<long long>(requestId);
}

/// The reason a reply is no success: the method's `fun_ret`, or else the gateway's `ret`, since a
/// call that never ran has succeeded at nothing. 0 for a success.
int failureOf(const Reply& reply)
{
    return reply.fun_ret() != 0 ? reply.fun_ret() : reply.ret();
}

/// Names a field of the signed-in user, of which one change at a time is on its way.
QString sendingKey(const Change& change)
{
    // The user id keeps an open upload of a user who has left from holding up the same field of
    // the next one. Field 8.2 of user 42 gives "42/8.2".
    return QStringLiteral("%1/%2.%3").arg(UserConfig::userId()).arg(change.top).arg(change.sub);
}

/// The settings in a reply of `GetUserSettingInfo`, if it is a good one.
std::optional<UserSettingInfo> settingsOf(const Reply& reply)
{
    nexo::qz::e_proxy::GetUserSettingInfoRsp response;
    // Empty bytes would parse as a valid message with nothing set, so they are refused before
    // parsing.
    if (failureOf(reply) != 0 || reply.buffer().empty()
        || !response.ParseFromString(reply.buffer()))
        return std::nullopt;
    return response.setting_info();
}

}

// One download, shared by its timer, the network callbacks and `m_fetch`. Whichever of timeout,
// reply or error comes first ends it; a late reply or error finds `finished` set and is only
// logged.
struct SettingsSyncService::Fetch {
    qint64 requestId = 0;
    Done done;
    QTimer* timer = nullptr;
    bool finished = false;

    /// At most once.
    void finish(bool ok)
    {
        if (std::exchange(finished, true))
            return;
        drop();
        if (done)
            done(ok);
    }

    // Ends the fetch without calling `done`, as a logout needs; a second call changes nothing.
    void drop()
    {
        finished = true;
        if (timer) {
            timer->stop();
            // Deletion waits for the event loop because this may run inside the timer's own
            // `timeout` signal. It also frees the connected lambda, which holds a reference to
            // this fetch.
            timer->deleteLater();
            timer = nullptr;
        }
    }
};

SettingsSyncService::SettingsSyncService(QObject* parent)
    : QObject(parent)
    , m_request(new NyoPbRequest(this))
{
}

void SettingsSyncService::fetchFromServer(Done done, std::chrono::milliseconds timeout)
{
    if (m_fetchAttempted) {
        writeLog(LogInfo, kLogTag, "fetch: result=skipped reason=already_attempted_in_session");
        // True is also the answer when the first attempt failed or is still under way.
        if (done)
            done(true);
        return;
    }
    // Cleared only by `resetSession`, so a download that fails is not tried again in the same
    // session.
    m_fetchAttempted = true;
    auto fetch = std::make_shared<Fetch>();
    fetch->requestId = ++m_lastRequestId;
    fetch->done = std::move(done);
    m_fetch = fetch;
    writeLog(LogInfo, kLogTag, "fetch: request_id=%lld result=started timeout_ms=%d",
             id(fetch->requestId), int(timeout.count()));

    fetch->timer = new QTimer(this);
    fetch->timer->setSingleShot(true);
    connect(fetch->timer, &QTimer::timeout, this, [fetch, timeout] {
        writeLog(LogWarning, kLogTag,
                 "fetch: request_id=%lld result=failed reason=timeout timeout_ms=%d",
                 id(fetch->requestId), int(timeout.count()));
        fetch->finish(false);
    });
    fetch->timer->start(timeout);

    m_request->getUserSettingInfo(
        [this, fetch](const Reply& reply) { onFetchReply(fetch, reply); },
        [fetch](int code, const QString& message) {
            if (fetch->finished) {
                writeLog(LogInfo, kLogTag,
                         "fetch: request_id=%lld result=ignored reason=late_error",
                         id(fetch->requestId));
                return;
            }
            writeLog(LogWarning, kLogTag,
                     "fetch: request_id=%lld result=failed reason=network_error code=%d error=%s",
                     id(fetch->requestId), code, qUtf8Printable(message));
            fetch->finish(false);
        });
}

// The order matters: stored changes are weighed first, the server's values are applied around the
// newer ones, those are sent, and `done` comes last, when `UserConfig` already holds the result.
void SettingsSyncService::onFetchReply(const std::shared_ptr<Fetch>& fetch, const Reply& reply)
{
    if (fetch->finished) {
        writeLog(LogInfo, kLogTag, "fetch: request_id=%lld result=ignored reason=late_reply",
                 id(fetch->requestId));
        return;
    }
    const int failure = failureOf(reply);
    if (failure != 0 || reply.buffer().empty()) {
        writeLog(LogWarning, kLogTag,
                 "fetch: request_id=%lld result=failed reason=server_error fun_ret=%d "
                 "buffer_size=%zu error=%s",
                 id(fetch->requestId), failure, reply.buffer().size(), reply.err_msg().c_str());
        fetch->finish(false);
        return;
    }
    nexo::qz::e_proxy::GetUserSettingInfoRsp response;
    if (!response.ParseFromString(reply.buffer())) {
        writeLog(LogWarning, kLogTag,
                 "fetch: request_id=%lld result=failed reason=parse_error buffer_size=%zu",
                 id(fetch->requestId), reply.buffer().size());
        fetch->finish(false);
        return;
    }
    const UserSettingInfo& info = response.setting_info();
    writeLog(LogInfo, kLogTag,
             "fetch: request_id=%lld 后台下发的SettingInfo数据 has_active_companion=%d "
             "active_companion=%s",
             id(fetch->requestId), int(info.has_active_companion()),
             info.active_companion().ShortDebugString().c_str());
    // This also forgets the changes that lost to the server, so their fields are free to be
    // overwritten below.
    const std::vector<Change> newer = newerThanServer(info, fetch->requestId);
    const auto keepLocal = [&newer](int top, int sub) {
        return std::ranges::any_of(
            newer, [&](const Change& change) { return change.top == top && change.sub == sub; });
    };
    if (SyncedSettings::applySettingInfo(info, fetch->requestId, keepLocal))
        emit botVoiceVolumeDownloaded();
    writeLog(LogInfo, kLogTag, "fetch: request_id=%lld result=success", id(fetch->requestId));
    sendAll(newer);
    fetch->finish(true);
}

std::vector<Change> SettingsSyncService::newerThanServer(const UserSettingInfo& info,
                                                         qint64 requestId)
{
    std::vector<Change> newer;
    for (Change& change : UnconfirmedChanges::all(SyncedSettings::syncedFields())) {
        const qint64 serverMs = SyncedSettings::serverChangedAtMs(info, change.top, change.sub);
        // A tie goes to the local change: one made at 5000 is kept against a server time of 5000
        // and dropped against 5001. A field without a server time counts as 0, so its change is
        // kept.
        if (serverMs > change.changedAtMs) {
            writeLog(LogInfo, kLogTag,
                     "unconfirmed: request_id=%lld top=%d sub=%d result=dropped "
                     "reason=server_newer changed_ms=%lld server_ms=%lld",
                     id(requestId), change.top, change.sub,
                     static_cast<long long>(change.changedAtMs), static_cast<long long>(serverMs));
            UnconfirmedChanges::confirm(change.top, change.sub, change.changedAtMs);
            continue;
        }
        newer.push_back(std::move(change));
    }
    return newer;
}

void SettingsSyncService::sendAll(const std::vector<Change>& changes)
{
    for (const Change& change : changes) {
        // A field already on its way is passed over without loss: once it is answered, `send`
        // looks up the newest stored change itself.
        if (!m_sending.contains(sendingKey(change)))
            send(change, {});
    }
}

void SettingsSyncService::resendUnconfirmed()
{
    // One look at a time is enough: its answer is weighed against the changes stored at that
    // moment, including those made after the look began.
    if (m_weighing || UserConfig::userId().isEmpty())
        return;
    // Those on their way now are answered without another look at the server.
    const std::vector<Change> kept = UnconfirmedChanges::all(SyncedSettings::syncedFields());
    // With nothing stored `all_of` is true as well, so no request goes out.
    if (std::ranges::all_of(
            kept, [this](const Change& change) { return m_sending.contains(sendingKey(change)); }))
        return;
    m_weighing = true;
    const qint64 requestId = ++m_lastRequestId;
    m_weighRequestId = requestId;
    writeLog(LogInfo, kLogTag, "unconfirmed: request_id=%lld result=weighing", id(requestId));
    const QString userId = UserConfig::userId();
    // A look begun for a user who has left since holds back nobody's.
    const auto ended = [this, requestId] {
        // Say look 7 is open at a logout and look 9 begins for the next user. The late answer to 7
        // finds 9 here and leaves `m_weighing` set for it.
        if (m_weighRequestId == requestId)
            m_weighing = false;
    };
    m_request->getUserSettingInfo(
        [this, requestId, userId, ended](const Reply& reply) {
            // Needed on both paths: while `m_weighing` stays set, each later `resendUnconfirmed`
            // returns at once.
            ended();
            // Another user's copy says nothing of this one's changes.
            if (UserConfig::userId() == userId)
                onWeighReply(requestId, reply);
        },
        [requestId, ended](int code, const QString& message) {
            ended();
            writeLog(LogWarning, kLogTag,
                     "unconfirmed: request_id=%lld result=failed reason=network_error code=%d "
                     "error=%s",
                     id(requestId), code, qUtf8Printable(message));
        });
}

// Unlike a download, this writes only the fields whose local change lost to the server. After an
// unusable reply the stored changes stay for the next attempt.
void SettingsSyncService::onWeighReply(qint64 requestId, const Reply& reply)
{
    const std::optional<UserSettingInfo> info = settingsOf(reply);
    if (!info) {
        writeLog(LogWarning, kLogTag,
                 "unconfirmed: request_id=%lld result=failed reason=server_error fun_ret=%d",
                 id(requestId), failureOf(reply));
        return;
    }
    // Read before `newerThanServer`, which forgets the losers: the fields in this list but not in
    // `newer` are those to take from the server.
    const auto before = UnconfirmedChanges::all(SyncedSettings::syncedFields());
    const std::vector<Change> newer = newerThanServer(*info, requestId);
    bool volumeStored = false;
    for (const Change& change : before) {
        const bool kept = std::ranges::any_of(newer, [&](const Change& other) {
            return other.top == change.top && other.sub == change.sub;
        });
        if (kept)
            continue;
        volumeStored |= SyncedSettings::applyField(*info, requestId, change.top, change.sub);
        if (change.top == SyncedSettings::kHotkeysTop && info->has_hotkeys()) {
            const auto action = lumiaro::HotkeyId(change.sub);
            emit hotkeyDownloaded(action, UserConfig::getShortcut(action));
        }
    }
    if (volumeStored)
        emit botVoiceVolumeDownloaded();
    sendAll(newer);
}

// Leaves `m_sending` and `m_waiting` alone: their entries carry the user id and go as the open
// uploads are answered. The request counter runs on, so an old id never matches a new look.
void SettingsSyncService::resetSession()
{
    m_fetchAttempted = false;
    // What the server says now is the settings of the user who has left.
    if (m_fetch)
        std::exchange(m_fetch, nullptr)->drop();
    m_weighing = false;
    m_weighRequestId = 0;
    writeLog(LogInfo, kLogTag, "session: result=reset");
}

void SettingsSyncService::pushSetting(int top, int sub, const Fill& fill, Done done)
{
    UserSettingInfo info;
    if (!m_request || !fill || !fill(info)) {
        writeLog(LogWarning, kLogTag, "push: top=%d sub=%d result=failed reason=invalid_state", top,
                 sub);
        if (done)
            done(false);
        return;
    }
    // Each change of a field has a time of its own, also two made within one millisecond: the
    // answer to the one on its way then confirms only that one, and the other is sent after it.
    qint64 changedAtMs = QDateTime::currentMSecsSinceEpoch();
    // This also covers a clock that was set back: with a stored change at 5000 and the clock at
    // 3000, the new one gets 5001 and still counts as newer.
    if (Change kept; UnconfirmedChanges::find(top, sub, &kept) && kept.changedAtMs >= changedAtMs)
        changedAtMs = kept.changedAtMs + 1;
    // The message holds the value itself, so a later resend carries what was chosen then, without
    // reading `UserConfig` again.
    Change change{.top = top,
                  .sub = sub,
                  .changedAtMs = changedAtMs,
                  .settingInfo = info.SerializeAsString()};
    // Kept before it leaves: a program killed on the way still has it at its next sign-in.
    UnconfirmedChanges::keep(change);
    send(change, std::move(done));
}

// Sends a stored change, or lets it follow the open upload of its field. If volumes 10, 20 and 30
// come quickly, 10 leaves at once and the others wait; after the answer to 10 only 30 goes out,
// and the callbacks of 20 and 30 both get its result.
void SettingsSyncService::send(const Change& change, Done done)
{
    const int top = change.top;
    const int sub = change.sub;
    const QString sending = sendingKey(change);
    if (m_sending.contains(sending)) {
        // Two uploads of one field on their way at once may reach the server in either order;
        // this one follows when the other is answered, as the newest kept change of the field.
        writeLog(LogInfo, kLogTag, "push: top=%d sub=%d result=queued reason=in_flight", top, sub);
        Done& waiting = m_waiting[sending];
        if (!waiting)
            waiting = std::move(done);
        else if (done)
            waiting = [earlier = std::move(waiting), done](bool ok) {
                earlier(ok);
                done(ok);
            };
        return;
    }
    UserSettingInfo info;
    info.ParseFromString(change.settingInfo);
    const qint64 changedAtMs = change.changedAtMs;
    // `UnconfirmedChanges` is asked without a user id, so the id taken here decides whether a late
    // answer may still touch the stored changes.
    const QString userId = UserConfig::userId();
    m_sending.insert(sending);
    const qint64 requestId = ++m_lastRequestId;
    writeLog(LogInfo, kLogTag, "push: request_id=%lld top=%d sub=%d result=started", id(requestId),
             top, sub);
    // Whatever the outcome, the change that waited behind this one goes next.
    const auto answered = [this, top, sub, changedAtMs, sending, userId](bool ok, Done done) {
        // Released before `done` and the next `send`: either could otherwise find the field still
        // on its way and queue behind an upload that has ended.
        m_sending.remove(sending);
        if (done)
            done(ok);
        Done waiting = m_waiting.take(sending);
        Change newest;
        // The times must differ: after a network error the failed change is itself still stored,
        // and without this test it would be sent again at once, over and over while the connection
        // is down. When nothing newer is to be sent, the waiting callbacks get this answer's
        // result.
        if (UserConfig::userId() == userId && UnconfirmedChanges::find(top, sub, &newest)
            && newest.changedAtMs != changedAtMs)
            send(newest, std::move(waiting));
        else if (waiting)
            waiting(ok);
    };
    m_request->setUserSettingInfo(
        info, {top},
        [requestId, top, sub, changedAtMs, userId, done, answered](const Reply& reply) {
            // A refusal by the method is the server's answer; one by the gateway means that the
            // call never ran, and the change stays for the next attempt.
            if (reply.ret() == 0 && UserConfig::userId() == userId)
                UnconfirmedChanges::confirm(top, sub, changedAtMs);
            // When the method itself refused, the change was forgotten just above and will not be
            // sent again, yet `done` gets false so that the caller learns of the refusal.
            if (const int failure = failureOf(reply); failure != 0) {
                writeLog(LogWarning, kLogTag,
                         "push: request_id=%lld top=%d sub=%d result=failed reason=server_error "
                         "fun_ret=%d error=%s",
                         id(requestId), top, sub, failure, reply.err_msg().c_str());
                answered(false, done);
                return;
            }
            writeLog(LogInfo, kLogTag, "push: request_id=%lld top=%d sub=%d result=success",
                     id(requestId), top, sub);
            answered(true, done);
        },
        [requestId, top, sub, done, answered](int code, const QString& message) {
            writeLog(LogWarning, kLogTag,
                     "push: request_id=%lld top=%d sub=%d result=failed reason=network_error "
                     "code=%d error=%s",
                     id(requestId), top, sub, code, qUtf8Printable(message));
            answered(false, done);
        });
}

// The pattern of the simple push methods: `mutable_` creates the group, the setter writes the
// value, and `field_ids` repeats the `sub` number, so the field is named even when its value is
// false or 0.
void SettingsSyncService::pushAutoPlayTts(bool enabled, Done done)
{
    pushSetting(
        1, 1,
        [enabled](UserSettingInfo& info) {
            info.mutable_chat_setting()->set_auto_play_tts(enabled);
            info.mutable_chat_setting()->add_field_ids(1);
            return true;
        },
        std::move(done));
}

void SettingsSyncService::pushBotVoiceVolume(int volume, Done done)
{
    pushSetting(
        4, 1,
        [volume](UserSettingInfo& info) {
            info.mutable_voice_setting()->set_bot_voice_vol(volume);
            info.mutable_voice_setting()->add_field_ids(1);
            return true;
        },
        std::move(done));
}

void SettingsSyncService::pushFloatingMode(bool visible, Done done)
{
    pushSetting(
        5, 1,
        [visible](UserSettingInfo& info) {
            info.mutable_floating_setting()->set_floating_mode(visible);
            info.mutable_floating_setting()->add_field_ids(1);
            return true;
        },
        std::move(done));
}

void SettingsSyncService::pushAutoActiveLaunchGame(bool enabled, Done done)
{
    pushSetting(
        8, 1,
        [enabled](UserSettingInfo& info) {
            info.mutable_active_companion()->set_auto_active_launch_game(enabled);
            info.mutable_active_companion()->add_field_ids(1);
            return true;
        },
        std::move(done));
}

void SettingsSyncService::pushHotkey(int actionId, const QKeySequence& sequence, Done done)
{
    // `setHotkey` writes nothing for an unknown action, yet the lambda below returns true. Without
    // this check an empty message would be stored as a change and sent.
    if (!SyncedSettings::isSyncedHotkey(actionId)) {
        writeLog(LogWarning, kLogTag, "push: top=%d sub=%d result=failed reason=invalid_action_id",
                 SyncedSettings::kHotkeysTop, actionId);
        if (done)
            done(false);
        return;
    }
    pushSetting(
        SyncedSettings::kHotkeysTop, actionId,
        [actionId, sequence](UserSettingInfo& info) {
            SyncedSettings::setHotkey(info, actionId, sequence);
            return true;
        },
        std::move(done));
}

void SettingsSyncService::pushGameMicKeys(const QString& gameId,
                                          const QList<lumiaro::GameMicKey>& keys, Done done)
{
    QString requested;
    for (const lumiaro::GameMicKey& key : keys) {
        if (!requested.isEmpty())
            requested += kSlotSeparator;
        requested += key.toString();
    }
    writeLog(LogInfo, kLogTag, "push: top=%d sub=%d game_id=%s requested_value=%s result=requested",
             8, 2, qUtf8Printable(gameId), qUtf8Printable(requested));
    // `buildMicKeyFromLocal` reads `UserConfig`, so the caller must store the new keys before this
    // call. While no source of game ids is set it returns false, and `done` gets false with
    // nothing sent.
    pushSetting(8, 2, &SyncedSettings::buildMicKeyFromLocal, std::move(done));
}
