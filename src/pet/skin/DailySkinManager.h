#pragma once

#include "pet/skin/SkinItem.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class NyoPbRequest;
class QTimer;

namespace lumiaro::botskin {

/// The page that shows an agent's skin as its home background.
class SkinBackgroundHost {
public:
    virtual ~SkinBackgroundHost() = default;
    /// The object whose life bounds the host; the manager forgets the host when it is destroyed.
    virtual QObject* skinHostObject() = 0;
    /// Shows the skin and remembers it as the page agent's current skin.
    virtual void applySkinToMainBackground(const SkinItem& item, bool silent) = 0;
};

/// Owns the skins of the signed-in user's characters: their lists from the server with a cache
/// file per user, the daily random skin of a user without a membership, the skin in effect and the
/// timer that ends it. GUI thread.
class DailySkinManager : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(bool ok)>;
    using WallpaperDone = std::function<void(bool ok, const QString& message)>;
    /// Sets a skin as the desktop wallpaper and reports once.
    using WallpaperApplier = std::function<void(const SkinItem& item, WallpaperDone done)>;
    using Clock = std::function<qint64()>;

    static constexpr qint64 kMaxTimerMs = 86'400'000;
    static constexpr qint64 kMinTimerMs = 1'000;
    static constexpr qint64 kDebugDefaultSeconds = 30;
    static constexpr qint64 kDebugMaxSeconds = 86'400;
    /// A local day lasts 25 h when the clocks go back.
    static constexpr qint64 kLongestLocalDayMs = 25 * 3'600'000LL;

    explicit DailySkinManager(QObject* parent = nullptr);
    ~DailySkinManager() override;

    /// Milliseconds since the epoch; the system clock unless replaced.
    void setClock(Clock clock);
    /// Whether the user holds a membership now; nobody does unless told otherwise.
    void setMembershipSource(std::function<bool()> subscribedNow);
    /// Without one, the desktop sync reports a failure.
    void setWallpaperApplier(WallpaperApplier applier);
    /// Applies through the wallpaper applier.
    void applyDesktopWallpaper(const SkinItem& item, WallpaperDone done);

    void setContext(const QString& userId, const QString& agentId);
    const QString& userId() const { return userId_; }
    const QString& agentId() const { return agentId_; }

    void fetchForAgent(const QString& agentId);
    /// `done` may be empty.
    void applySkin(const QString& agentId, const QString& skinId, Done done);
    void applySelectedSkin(const SkinItem& item);
    /// The user applied a skin by hand and the server accepted it: it lasts until midnight.
    void notifyUserAppliedSkin(const SkinItem& item);
    void scheduleExpireTimer(qint64 expireMs);
    /// The interval the expiry timer was armed with; -1 when it is not running.
    int expireTimerIntervalMs() const;

    void registerMainWindow(SkinBackgroundHost* page);
    void unregisterMainWindow(SkinBackgroundHost* page);

    QList<SkinItem> skinsForAgent(const QString& agentId) const;
    QString appliedSkinIdForAgent(const QString& agentId) const;
    SkinItem inspirationSkinForAgent(const QString& agentId) const;
    const SkinItem& currentSkin() const { return current_; }
    bool subscribedNow() const;

    /// Makes the current skin end in `seconds` (30 when out of 1..86400).
    void debugRefreshDailyRandom(qint64 seconds);

    /// The next local midnight after the clock's now, in milliseconds since the epoch.
    qint64 nextLocalMidnightMs() const;
    QString listCachePath() const;
    QString inspirationCachePath() const;

signals:
    void skinListReady(QList<lumiaro::botskin::SkinItem> items, QString appliedSkinId);
    void skinListFailed(QString msg);
    void inspirationSkinReady(lumiaro::botskin::SkinItem item);
    void inspirationSkinFailed(QString msg);
    void inspirationSkinHidden();

public slots:
    void onExpireTick();
    void onCurrentAgentIdChanged(const QString& agentId);
    void onPrivilegeInfosUpdated(bool subscribed);

private:
    void onSkinListReply(const QString& agentId, const nexo::qz::e_connect_server::Reply& reply);
    void runDailyRandom();
    bool applyTodaySkinIfValid();
    SkinItem chooseDailySkin(const QList<SkinItem>& list, const QList<SkinItem>& unlocked);
    SkinItem randomOf(const QList<SkinItem>& unlocked) const;
    void saveCache();
    void loadCache();
    void logDailySkinState(bool randomizedToday, const QString& agentId, const SkinItem& item);
    qint64 now() const;
    SkinBackgroundHost* page() const;

    QString userId_;
    QString agentId_;
    QHash<QString, QList<SkinItem>> skinLists_;
    QHash<QString, SkinItem> inspirationSkins_;
    int fetchEpoch_ = 0;
    NyoPbRequest* request_ = nullptr;
    QTimer* expireTimer_ = nullptr;
    QPointer<QObject> mainWindowObject_;
    SkinBackgroundHost* mainWindow_ = nullptr;
    SkinItem current_;
    nexo::qz::e_proxy::GetAgentSkinListRsp cachedLists_;
    nexo::qz::e_proxy::GetCurInspirationSkinRsp cachedInspiration_;
    bool cacheLoaded_ = false;
    bool subscribed_ = false;
    Clock clock_;
    std::function<bool()> subscribedNow_;
    WallpaperApplier wallpaper_;
};

}
