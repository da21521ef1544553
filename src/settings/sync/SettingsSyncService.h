#pragma once

#include "core/config/GameMicKey.h"
#include "core/config/HotkeyId.h"
#include "net/WireFwd.h"
#include "settings/sync/UnconfirmedChanges.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class NyoPbRequest;

/// Keeps some of the user's settings in step with the server. `UserConfig` is the working copy: a
/// download overwrites it, and whoever changes it uploads that one field afterwards. A change that
/// the server has not confirmed is kept until it has; the next download leaves it in place when
/// it is newer than the server's time of that field, and it is sent again. GUI thread.
class SettingsSyncService : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(bool ok)>;

    static constexpr std::chrono::milliseconds kFetchTimeout{1000};

    /// The application makes one and keeps it while its network access lives: its requests
    /// must not outlive that.
    explicit SettingsSyncService(QObject* parent = nullptr);

    /// Downloads and applies the settings, once in a session; later calls get true at once. An
    /// answer that comes after `timeout` is dropped; so is one that comes after a logout, and its
    /// `done` is never called.
    void fetchFromServer(Done done = {}, std::chrono::milliseconds timeout = kFetchTimeout);
    /// For logout: the next `fetchFromServer` downloads again.
    void resetSession();
    /// The connection is back: the changes that the server has not confirmed are weighed against
    /// its copy; a newer one is sent again, an older one gives way to the server's value.
    void resendUnconfirmed();

    void pushAutoPlayTts(bool enabled, Done done = {});
    void pushBotVoiceVolume(int volume, Done done = {});
    void pushFloatingMode(bool visible, Done done = {});
    void pushAutoActiveLaunchGame(bool enabled, Done done = {});
    /// `actionId` is a `HotkeyId`; an empty sequence unbinds it.
    void pushHotkey(int actionId, const QKeySequence& sequence, Done done = {});
    /// Uploads the stored keys of every known game; the arguments are only logged.
    void pushGameMicKeys(const QString& gameId, const QList<lumiaro::GameMicKey>& keys,
                         Done done = {});

signals:
    /// A download has changed the stored volume of the character's voice.
    void botVoiceVolumeDownloaded();
    /// After a reconnection the server's key of `id` has replaced an older local change of it
    /// in the store: the keys of the desktop are to take it now.
    void hotkeyDownloaded(lumiaro::HotkeyId id, const QKeySequence& sequence);

private:
    struct Fetch;
    /// Writes one field; false when it cannot.
    using Fill = std::function<bool(nexo::qz::common::UserSettingInfo&)>;

    void onFetchReply(const std::shared_ptr<Fetch>& fetch,
                      const nexo::qz::e_connect_server::Reply& reply);
    void pushSetting(int top, int sub, const Fill& fill, Done done);
    void send(const UnconfirmedChanges::Change& change, Done done);
    /// The kept changes at least as new as the server's fields in `info`; the older ones are
    /// forgotten.
    std::vector<UnconfirmedChanges::Change>
    newerThanServer(const nexo::qz::common::UserSettingInfo& info, qint64 requestId);
    void sendAll(const std::vector<UnconfirmedChanges::Change>& changes);
    void onWeighReply(qint64 requestId, const nexo::qz::e_connect_server::Reply& reply);

    NyoPbRequest* m_request;
    qint64 m_lastRequestId = 0;
    bool m_fetchAttempted = false;
    /// The fetch in flight, dropped at logout.
    std::shared_ptr<Fetch> m_fetch;
    /// The fields with a change on their way to the server: one at a time, so that the server
    /// takes them in the order they were made.
    QSet<QString> m_sending;
    /// The callbacks of the changes that wait for their field's upload to be answered.
    QHash<QString, Done> m_waiting;
    /// A look at the server's copy before the kept changes are sent again is on its way.
    bool m_weighing = false;
    /// The request of that look; 0 when none counts.
    qint64 m_weighRequestId = 0;
};
