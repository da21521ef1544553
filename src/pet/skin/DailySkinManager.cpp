/*
 * Fetches a character's skin list, picks one skin a day for a user without a membership, and ends
 * it at local midnight. setContext is the usual entry: it loads the user's cache files, then
 * fetches; the reply refreshes memory and disk, may run the daily pick, and is then announced by
 * signal. The chosen skin and its expiry live in the per-agent store and UserConfig, which is how
 * a pick outlives a restart. When the timer fires it only fetches again, so the reply path decides
 * anew whether the stored skin still holds. userId_ and agentId_ must be set before the cache is
 * read, since both the paths and the entries depend on them.
 */
#include "pet/skin/DailySkinManager.h"

#include "account/UserFolders.h"
#include "core/config/UserConfig.h"
#include "core/config/UserConfigNotifier.h"
#include "core/log/Log.h"
#include "net/NyoPbRequest.h"
#include "pet/skin/CurrentSkin.h"
#include "proto/e_connect.pb.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <string>
#include <utility>

namespace lumiaro::botskin {

namespace {

constexpr const char* kTag = "DailySkinManager";
constexpr const char* kInspirationSkipped =
    "一期不开放灵感皮肤与前往订阅卡片, fetchInspirationForAgent 函数直接跳过";
constexpr const char* kListFile = "daily_skin_list.pb";
constexpr const char* kInspirationFile = "daily_inspiration_skin.pb";

// The callers keep the returned array in a local, so that constData() stays valid across several
// log calls.
QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// Used for log text only. It takes an int, so a state the enum does not name falls through to the
// default text.
const char* stateText(int state)
{
    switch (state) {
    case nexo::qz::common::SKIN_STATE_LOCKED:
        return "未解锁";
    case nexo::qz::common::SKIN_STATE_UNLOCKED:
        return "解锁";
    case nexo::qz::common::SKIN_STATE_TIMED_UNLOCKED:
        return "限时解锁";
    default:
        return "其他";
    }
}

// Wraps each material in a SkinItem, keeping the server's order, which matters to chooseDailySkin
// because it takes the first default it meets. Only `material` is filled in here.
QList<SkinItem> itemsOf(const nexo::qz::common::AgentSkinMaterialList& list)
{
    QList<SkinItem> items;
    items.reserve(list.material_list_size());
    for (const auto& material : list.material_list()) {
        SkinItem item;
        item.material = material;
        items.append(item);
    }
    return items;
}

/// Replaces `path` whole, so that a crash midway leaves the previous file.
bool writeWhole(const QString& path, const std::string& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result of write() needs no check of its own: QSaveFile remembers a failed write, and
    // commit() then returns false and leaves the old file in place.
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return file.commit();
}

}

DailySkinManager::DailySkinManager(QObject* parent)
    : QObject(parent)
    , request_(new NyoPbRequest(this))
    , expireTimer_(new QTimer(this))
{
    // skinListReady carries SkinItem values, and Qt must know these types before it can queue such
    // a signal.
    registerSkinItemMetaTypes();
    // Single shot, because the next expiry is worked out afresh each time by whoever applies a
    // skin; a repeating timer would fire again at the old interval.
    expireTimer_->setSingleShot(true);
    connect(expireTimer_, &QTimer::timeout, this, &DailySkinManager::onExpireTick);
    connect(&UserConfigNotifier::instance(), &UserConfigNotifier::currentAgentIdChanged, this,
            &DailySkinManager::onCurrentAgentIdChanged);
}

// Moving the epoch on makes a list reply that is still pending fail its comparison, in addition to
// the QPointer check in the callbacks.
DailySkinManager::~DailySkinManager()
{
    expireTimer_->stop();
    ++fetchEpoch_;
}

void DailySkinManager::setClock(Clock clock)
{
    clock_ = std::move(clock);
}

void DailySkinManager::setMembershipSource(std::function<bool()> subscribedNow)
{
    subscribedNow_ = std::move(subscribedNow);
}

void DailySkinManager::setWallpaperApplier(WallpaperApplier applier)
{
    wallpaper_ = std::move(applier);
}

// `done` is moved only on the branch that has an applier. Without one it is called at once, before
// this method returns, so a caller must be ready for a synchronous answer.
void DailySkinManager::applyDesktopWallpaper(const SkinItem& item, WallpaperDone done)
{
    if (wallpaper_) {
        wallpaper_(item, std::move(done));
    } else if (done) {
        done(false, QStringLiteral("桌面壁纸服务不可用"));
    }
}

// Time is read through here for the expiry, the midnight and the timer alike, so replacing the
// clock shifts them together.
qint64 DailySkinManager::now() const
{
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

// With no source set the answer is false, which puts the user on the daily random path.
bool DailySkinManager::subscribedNow() const
{
    return subscribedNow_ && subscribedNow_();
}

// The raw host pointer is not cleared when the page dies, but the QPointer beside it is. Going
// through page() keeps a dangling mainWindow_ from being called.
SkinBackgroundHost* DailySkinManager::page() const
{
    return mainWindowObject_ ? mainWindow_ : nullptr;
}

// Steps one calendar day ahead and drops the time: 15:30 on a Monday gives Tuesday 00:00. Exactly
// Monday 00:00 also gives Tuesday 00:00, so the result is a full day away and not zero. The gap is
// not always 24 h, since it follows the local calendar.
qint64 DailySkinManager::nextLocalMidnightMs() const
{
    const QDateTime tomorrow = QDateTime::fromMSecsSinceEpoch(now()).addDays(1);
    return QDateTime(tomorrow.date(), QTime(0, 0)).toMSecsSinceEpoch();
}

// Empty when userDbFolder gives no folder for the user; saveCache and loadCache take that as a
// sign to leave the disk alone.
QString DailySkinManager::listCachePath() const
{
    const QString folder = userDbFolder(userId_);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QLatin1String(kListFile);
}

QString DailySkinManager::inspirationCachePath() const
{
    const QString folder = userDbFolder(userId_);
    return folder.isEmpty() ? QString()
                            : folder + QLatin1Char('/') + QLatin1String(kInspirationFile);
}

// Called with the same user and agent again, it only refreshes the membership flag, and loads the
// cache if that has not succeeded yet. A changed pair reloads the cache and fetches.
void DailySkinManager::setContext(const QString& userId, const QString& agentId)
{
    // The separator keeps pairs apart that would join to the same text: "a" with "bc" and "ab"
    // with "c" give "a|bc" and "ab|c".
    const bool keyChanged =
        userId + QLatin1Char('|') + agentId != userId_ + QLatin1Char('|') + agentId_;
    const bool userChanged = userId != userId_;
    const bool subscribed = subscribedNow();
    writeLog(LogInfo, kTag, "setContext: userId=%s, agentId=%s, subscribed=%d, keyChanged=%d",
             qUtf8Printable(userId), qUtf8Printable(agentId), subscribed, keyChanged);
    // These must be assigned before loadCache, which builds its paths from userId_ and files the
    // inspiration skin under agentId_.
    userId_ = userId;
    agentId_ = agentId;
    subscribed_ = subscribed;
    if (userChanged) {
        // Another user's lists must not show before this user's arrive.
        skinLists_.clear();
        inspirationSkins_.clear();
        // The running timer belongs to the previous user's skin; left alone, it would trigger a
        // fetch on that skin's schedule.
        expireTimer_->stop();
    }
    // cacheLoaded_ stays false when there was no folder to read from, so a later call with the
    // same pair tries again.
    if (keyChanged || !cacheLoaded_)
        loadCache();
    if (!keyChanged)
        return;
    // The skin in effect was the previous agent's. Were it kept, a page registering before the
    // reply arrives would be given it by registerMainWindow.
    current_ = {};
    fetchForAgent(agentId);
    if (subscribed)
        writeLog(LogWarning, kTag, "%s", kInspirationSkipped);
}

// A switch of character keeps the user, so only the agent half of the context changes.
void DailySkinManager::onCurrentAgentIdChanged(const QString& agentId)
{
    setContext(userId_, agentId);
}

// Fetches only on a real change of membership. The reply then asks subscribedNow() again, so the
// flag passed in here decides whether to fetch, not whether to pick at random.
void DailySkinManager::onPrivilegeInfosUpdated(bool subscribed)
{
    writeLog(LogInfo, kTag,
             "监听到商业化信息更新信号： onPrivilegeInfosUpdated: subscribed=%d, agentId=%s",
             subscribed, qUtf8Printable(agentId_));
    if (agentId_.isEmpty())
        return;
    // std::exchange stores the new flag and returns the old one. setContext has already seeded
    // subscribed_, so a first signal that merely repeats that value ends here.
    if (std::exchange(subscribed_, subscribed) == subscribed) {
        writeLog(LogInfo, kTag,
                 "[DailySkin] 订阅状态未发生改变（subscribed=%d, agentId=%s），跳过拉取",
                 subscribed, qUtf8Printable(agentId_));
        return;
    }
    writeLog(LogInfo, kTag, "订阅状态发生改变：subscribed=%d, agentId=%s，执行拉取", subscribed,
             qUtf8Printable(agentId_));
    if (subscribed)
        writeLog(LogWarning, kTag, "%s", kInspirationSkipped);
    fetchForAgent(agentId_);
}

// Starting a fetch makes any earlier one obsolete, whichever agent it was for. If agent A's fetch
// has epoch 1 and a switch to B starts epoch 2, A's late reply finds 2 instead of 1 and is
// dropped, with neither skinListReady nor skinListFailed emitted for it.
void DailySkinManager::fetchForAgent(const QString& agentId)
{
    writeLog(LogInfo, kTag, "fetchForAgent: agentId=%s", qUtf8Printable(agentId));
    const int epoch = ++fetchEpoch_;
    // The reply may arrive after the manager is gone, so the callbacks test this pointer before
    // touching a member.
    QPointer<DailySkinManager> self(this);
    request_->getAgentSkinList(
        agentId,
        [self, epoch, agentId](const nexo::qz::e_connect_server::Reply& reply) {
            if (self && self->fetchEpoch_ == epoch)
                self->onSkinListReply(agentId, reply);
        },
        [self, epoch, agentId](int, const QString& msg) {
            if (!self || self->fetchEpoch_ != epoch)
                return;
            writeLog(LogWarning, kTag, "fetchForAgent failed: agentId=%s, msg=%s",
                     qUtf8Printable(agentId), qUtf8Printable(msg));
            emit self->skinListFailed(msg);
        });
}

// Unwraps the reply in stages: the outer return code, the serialized response in its buffer, then
// this agent's entry in the response's map. A stage that fails emits skinListFailed and leaves the
// cached lists as they were.
void DailySkinManager::onSkinListReply(const QString& agentId,
                                       const nexo::qz::e_connect_server::Reply& reply)
{
    const QByteArray agent = utf8(agentId);
    if (reply.fun_ret() != 0 || reply.buffer().empty()) {
        writeLog(LogWarning, kTag, "onSkinListReply 普通皮肤列表: reply为空 agentId=%s",
                 agent.constData());
        emit skinListFailed(QStringLiteral("empty_or_error"));
        return;
    }
    nexo::qz::e_proxy::GetAgentSkinListRsp response;
    if (!response.ParseFromString(reply.buffer())) {
        writeLog(LogWarning, kTag, "onSkinListReply 普通皮肤列表: 解析失败 agentId=%s",
                 agent.constData());
        emit skinListFailed(QStringLiteral("parse_failed"));
        return;
    }
    if (response.agent_skin_materials().empty()) {
        writeLog(LogWarning, kTag, "onSkinListReply 普通皮肤列表: 当前Bot皮肤列表为空 agentId=%s",
                 agent.constData());
        // Told like any other list without this character: the wardrobe waits for an answer.
        emit skinListFailed(QStringLiteral("empty_or_error"));
        return;
    }
    const auto entry = response.agent_skin_materials().find(agent.toStdString());
    if (entry == response.agent_skin_materials().end()) {
        writeLog(LogWarning, kTag, "onSkinListReply 普通皮肤列表: 没有找到bot_id=%s",
                 agent.constData());
        emit skinListFailed(QStringLiteral("not_found_agent_id"));
        return;
    }
    // operator[] adds the entry for an agent seen for the first time. Other agents' entries stay,
    // so the saved file gathers the lists of the characters fetched so far.
    auto& cached = (*cachedLists_.mutable_agent_skin_materials())[agent.toStdString()];
    // MergeFrom appends to repeated fields, so without this Clear a cached list of 3 skins and a
    // reply of 5 would become 8.
    cached.Clear();
    cached.MergeFrom(entry->second);
    const QList<SkinItem> items = itemsOf(entry->second);
    skinLists_.insert(agentId, items);

    const QString selected = QString::fromStdString(entry->second.selected());
    // Looked up only for the log below; a selected id that is not in the list gives an empty item
    // there.
    const auto shown = std::find_if(items.begin(), items.end(),
                                    [&](const SkinItem& item) { return item.id() == selected; });
    const SkinItem selectedItem = shown == items.end() ? SkinItem() : *shown;
    writeLog(LogInfo, kTag,
             "[DailySkin] 普通皮肤列表拉取成功，订阅状态=%s, 普通皮肤个数=%d, 当前皮肤id=%s, "
             "当前皮肤名称=%s, 当前皮肤视频URL=%s, 当前皮肤图片URL=%s",
             subscribedNow() ? "订阅" : "普通", static_cast<int>(items.size()),
             qUtf8Printable(selected), selectedItem.material.name().c_str(),
             qUtf8Printable(skinVideoOf(selectedItem)), qUtf8Printable(skinImageOf(selectedItem)));
    saveCache();

    // fetchForAgent is public and can be asked about another agent, whereas the daily pick works
    // on agentId_, so it runs only when the two match. The caches above must already be updated,
    // because the pick reads skinLists_ and the selected id from them.
    if (agentId == agentId_ && !subscribedNow()) {
        if (!UserConfig::isRandomSkinEnabled())
            writeLog(LogInfo, kTag, "随机皮肤总开关未开启");
        else if (items.isEmpty())
            writeLog(LogInfo, kTag, "普通皮肤集合为空: agentId=%s", agent.constData());
        else
            runDailyRandom();
    }
    // Reached whether or not a pick was made, so listeners get the list for members and for users
    // with random skins switched off too.
    emit skinListReady(items, selected);
}

// Picks at most once a day: a stored skin that still holds is applied again instead. A new pick is
// stored with its expiry before it is applied, so the next call on the same day finds it in
// applyTodaySkinIfValid.
void DailySkinManager::runDailyRandom()
{
    if (applyTodaySkinIfValid())
        return;
    const QList<SkinItem> list = skinLists_.value(agentId_);
    if (list.isEmpty()) {
        writeLog(LogInfo, kTag, "普通用户随机皮肤: 皮肤集合为空 agentId=%s",
                 qUtf8Printable(agentId_));
        return;
    }
    QList<SkinItem> unlocked;
    for (const SkinItem& item : list) {
        // Only the plain unlocked state qualifies; a skin unlocked for a limited time is left out
        // of the draw.
        if (item.material.state() == nexo::qz::common::SKIN_STATE_UNLOCKED)
            unlocked.append(item);
    }
    if (unlocked.isEmpty()) {
        writeLog(LogInfo, kTag, "普通用户随机皮肤: 没有已解锁皮肤");
        return;
    }
    const SkinItem item = chooseDailySkin(list, unlocked);
    const qint64 expireMs = nextLocalMidnightMs();
    if (!agentId_.isEmpty()) {
        if (expireMs > 0) {
            // The expiry and its source are written together, because applyTodaySkinIfValid
            // interprets the time according to the source.
            UserConfig::setSkinExpireMs(agentId_, expireMs);
            UserConfig::setSkinExpireSource(agentId_, static_cast<int>(SkinExpireSource::LocalDay));
        }
        saveCurrentSkinMaterial(agentId_, item);
    } else {
        writeLog(LogWarning, "SkinCurrentStore", "saveCurrentSkin: agentId 为空, 跳过写入");
    }
    scheduleExpireTimer(expireMs);
    writeLog(LogInfo, kTag, "[DailySkin] 非订阅随机: 当天首次随机, 皮肤个数=%d, 结束时间(ms)=%lld",
             static_cast<int>(unlocked.size()), static_cast<long long>(expireMs));
    logDailySkinState(false, agentId_, item);
    applySelectedSkin(item);
}

// Returns true only when a stored skin was really applied; false tells runDailyRandom to pick one.
// The tests before the load change nothing, so a refused skin stays stored and still counts for
// hasCurrentSkinMedia.
bool DailySkinManager::applyTodaySkinIfValid()
{
    const qint64 expireMs = UserConfig::getSkinExpireMs(agentId_);
    // An expiry of 0 or less means none is stored. The end is exclusive: at the very millisecond
    // of expiry the skin is already over.
    if (expireMs < 1 || now() >= expireMs)
        return false;
    // A day's skin ends by the next midnight at the latest: one that ends later was chosen while
    // the clock ran ahead, and today has had no pick of its own yet.
    if (UserConfig::getSkinExpireSource(agentId_) == static_cast<int>(SkinExpireSource::LocalDay)
        && expireMs - now() > kLongestLocalDayMs)
        return false;
    bool found = false;
    const SkinItem item = loadCurrentSkin(agentId_, &found);
    // A stored item with neither video nor picture has nothing to show, so it is treated like no
    // item and a new pick follows.
    if (!found || (skinVideoOf(item).isEmpty() && skinImageOf(item).isEmpty()))
        return false;
    writeLog(LogInfo, kTag,
             "[DailySkin] 非订阅随机: 当天已随机过(缓存未过期), 直接应用当前生效皮肤");
    logDailySkinState(true, agentId_, item);
    // After a restart nothing else arms the timer, and the skin must still end at its expiry.
    scheduleExpireTimer(expireMs);
    applySelectedSkin(item);
    return true;
}

// `unlocked` must not be empty; runDailyRandom returns before choosing if it is. bounded(count)
// yields 0 to count - 1, so 3 skins give index 0, 1 or 2.
SkinItem DailySkinManager::randomOf(const QList<SkinItem>& unlocked) const
{
    const auto count = static_cast<quint32>(unlocked.size());
    return unlocked.at(static_cast<qsizetype>(QRandomGenerator::global()->bounded(count)));
}

// Draws at random once the agent has had a skin on this machine, even one that has expired. The
// first time, it prefers a fixed skin: the list's first default, or without one the id the server
// has as selected. The draw is the fallback when neither leads to an item in the list.
SkinItem DailySkinManager::chooseDailySkin(const QList<SkinItem>& list,
                                           const QList<SkinItem>& unlocked)
{
    const bool hasLocal = hasCurrentSkinMedia(agentId_);
    writeLog(LogInfo, kTag, "[DailySkin] 非订阅随机: 进入随机分支 noLocalSkin=%d, 当前皮肤个数=%d",
             !hasLocal, static_cast<int>(list.size()));
    if (hasLocal)
        return randomOf(unlocked);
    // Searches the full list, not `unlocked`, so the default is found whatever its state.
    const auto firstDefault = std::find_if(
        list.begin(), list.end(), [](const SkinItem& item) { return item.material.is_default(); });
    const QString wanted =
        firstDefault != list.end() ? firstDefault->id() : appliedSkinIdForAgent(agentId_);
    if (!wanted.isEmpty()) {
        const auto found = std::find_if(list.begin(), list.end(),
                                        [&](const SkinItem& item) { return item.id() == wanted; });
        if (found != list.end()) {
            writeLog(LogInfo, kTag,
                     "[DailySkin] 首次设置皮肤(本地无记录): 固定应用默认皮肤 id=%s, name=%s",
                     qUtf8Printable(found->id()), found->material.name().c_str());
            return *found;
        }
    }
    const SkinItem picked = randomOf(unlocked);
    writeLog(LogInfo, kTag,
             "[DailySkin] 首次设置皮肤(本地无记录): 未找到默认/selected 皮肤, 回退随机 id=%s",
             qUtf8Printable(picked.id()));
    return picked;
}

// Puts a skin into effect: remembers it, shows it on the page if there is one, tells the server,
// and updates the desktop when that sync is on. It does not store the skin or arm the timer; the
// callers see to that.
void DailySkinManager::applySelectedSkin(const SkinItem& item)
{
    writeLog(LogInfo, kTag, "[DailySkin] 设置皮肤: 名称=%s, id=%s, 视频URL=%s, 图片URL=%s",
             item.material.name().c_str(), item.material.id().c_str(),
             qUtf8Printable(skinVideoOf(item)), qUtf8Printable(skinImageOf(item)));
    // registerMainWindow passes current_ itself, so `item` may refer to this member. Resetting
    // current_ before the last use of `item` would lose the skin.
    current_ = item;
    if (SkinBackgroundHost* host = page()) {
        host->applySkinToMainBackground(item, true);
    } else {
        writeLog(LogInfo, kTag,
                 "applySelectedSkin: mainWindow_ 未注册，检查随机皮肤是否存在；若不存在将提前随机"
                 "皮肤并缓存（仅随机，不应用背景）");
    }
    // No callback: the local effect stands whatever the server answers, and a failure is only
    // logged.
    applySkin(agentId_, item.id(), {});
    if (UserConfig::isSkinDesktopSyncEnabled())
        applyDesktopWallpaper(item, [](bool, const QString&) {});
}

// An empty id is refused at once with done(false), before the method returns. Otherwise `done` is
// called from the reply, unless the manager has been destroyed by then, in which case it is not
// called.
void DailySkinManager::applySkin(const QString& agentId, const QString& skinId, Done done)
{
    if (agentId.isEmpty() || skinId.isEmpty()) {
        writeLog(LogWarning, kTag, "applySkin ignored设置皮肤请求: invalid agentId=%s skinId=%s",
                 qUtf8Printable(agentId), qUtf8Printable(skinId));
        if (done)
            done(false);
        return;
    }
    QPointer<DailySkinManager> self(this);
    // Copied now, to be compared with userId_ when the reply comes.
    const QString userId = userId_;
    request_->setAgentSkin(
        agentId, skinId,
        [self, userId, agentId, skinId, done](const nexo::qz::e_connect_server::Reply& reply) {
            if (!self)
                return;
            if (reply.fun_ret() != 0) {
                writeLog(LogWarning, kTag,
                         "applySkin 设置皮肤请求错误: agentId=%s, skinId=%s, fun_ret=%d, errmsg=%s",
                         qUtf8Printable(agentId), qUtf8Printable(skinId), reply.fun_ret(),
                         reply.err_msg().c_str());
            } else {
                writeLog(LogInfo, kTag, "applySkin 设置皮肤请求成功: agentId=%s, skinId=%s",
                         qUtf8Printable(agentId), qUtf8Printable(skinId));
                // The lists in memory are another user's once the user changed meanwhile.
                if (self->userId_ == userId) {
                    (*self->cachedLists_.mutable_agent_skin_materials())[agentId.toStdString()]
                        .set_selected(skinId.toStdString());
                }
            }
            if (done)
                done(reply.fun_ret() == 0);
        },
        [self, agentId, skinId, done](int, const QString& msg) {
            if (!self)
                return;
            writeLog(LogWarning, kTag, "applySkin 设置皮肤请求失败: agentId=%s, skinId=%s, msg=%s",
                     qUtf8Printable(agentId), qUtf8Printable(skinId), qUtf8Printable(msg));
            if (done)
                done(false);
        });
}

// Starting the timer replaces a run in progress, so one expiry is pending at a time. An expiry of
// 0 or less leaves a running timer as it is.
void DailySkinManager::scheduleExpireTimer(qint64 expireMs)
{
    if (expireMs <= 0)
        return;
    const qint64 remaining = expireMs - now();
    // An expiry already past gives 1,000 ms rather than a negative interval. On a 25 h day,
    // 90,000,000 ms left becomes 86,400,000; the tick comes an hour early, and if the reply leads
    // to applyTodaySkinIfValid, that finds the skin still valid and arms the last 3,600,000. The
    // upper bound also keeps the cast to int in range.
    const qint64 clamped = std::max(std::min(remaining, kMaxTimerMs), kMinTimerMs);
    expireTimer_->start(static_cast<int>(clamped));
    writeLog(LogInfo, kTag, "scheduleExpireTimer: msecToExpire=%lld (clamped=%lld), agentId=%s",
             static_cast<long long>(remaining), static_cast<long long>(clamped),
             qUtf8Printable(agentId_));
}

int DailySkinManager::expireTimerIntervalMs() const
{
    return expireTimer_->isActive() ? expireTimer_->interval() : -1;
}

// Does not pick a skin itself. It forgets the one in effect and fetches, and onSkinListReply then
// judges the stored expiry against the clock.
void DailySkinManager::onExpireTick()
{
    const bool subscribed = subscribedNow();
    writeLog(LogInfo, kTag, "onExpireTick: userId=%s, agentId=%s, subscribed=%d",
             qUtf8Printable(userId_), qUtf8Printable(agentId_), subscribed);
    current_ = {};
    if (agentId_.isEmpty())
        return;
    fetchForAgent(agentId_);
    if (subscribed)
        writeLog(LogWarning, kTag, "%s", kInspirationSkipped);
}

// Stores the user's choice in the form of a daily pick, with the next midnight as its end, so that
// applyTodaySkinIfValid finds it for the rest of the day and no random skin replaces it.
void DailySkinManager::notifyUserAppliedSkin(const SkinItem& item)
{
    writeLog(LogInfo, kTag, "notifyUserAppliedSkin: skinId=%s, name=%s", item.material.id().c_str(),
             item.material.name().c_str());
    current_ = item;
    const qint64 expireMs = nextLocalMidnightMs();
    saveCurrentSkin(agentId_, item, expireMs, static_cast<int>(SkinExpireSource::LocalDay));
    scheduleExpireTimer(expireMs);
}

// Also accepts null, which clears the host. A skin chosen before the page existed is applied again
// in full, so the request to the server and the desktop sync are repeated as well.
void DailySkinManager::registerMainWindow(SkinBackgroundHost* page)
{
    mainWindow_ = page;
    mainWindowObject_ = page ? page->skinHostObject() : nullptr;
    writeLog(LogInfo, kTag, "registerMainWindow: %p", static_cast<void*>(page));
    if (!page || current_.id().isEmpty())
        return;
    writeLog(LogInfo, kTag, "registerMainWindow: 注册成功，检查随机皮肤状态（内存缓存）");
    logDailySkinState(true, agentId_, current_);
    writeLog(LogInfo, kTag, "registerMainWindow: re-apply today's skin %s",
             current_.material.id().c_str());
    applySelectedSkin(current_);
}

// Ignores a page that is not the registered one, so an old page leaving late does not remove its
// successor.
void DailySkinManager::unregisterMainWindow(SkinBackgroundHost* page)
{
    if (mainWindow_ != page)
        return;
    mainWindow_ = nullptr;
    mainWindowObject_ = nullptr;
    writeLog(LogInfo, kTag, "unregisterMainWindow: %p", static_cast<void*>(page));
}

QList<SkinItem> DailySkinManager::skinsForAgent(const QString& agentId) const
{
    return skinLists_.value(agentId);
}

// Uses find, since a lookup must not add an empty entry to the map that saveCache writes out.
QString DailySkinManager::appliedSkinIdForAgent(const QString& agentId) const
{
    const auto& lists = cachedLists_.agent_skin_materials();
    const auto found = lists.find(agentId.toStdString());
    return found == lists.end() ? QString() : QString::fromStdString(found->second.selected());
}

SkinItem DailySkinManager::inspirationSkinForAgent(const QString& agentId) const
{
    const auto found = inspirationSkins_.constFind(agentId);
    // An item without an id counts as absent, so callers need only test the returned id.
    if (found == inspirationSkins_.constEnd() || found->id().isEmpty())
        return {};
    return *found;
}

// Shortens the stored expiry and arms the timer to match, so the usual path of tick, fetch and
// pick can be watched without waiting for midnight. An inspiration skin keeps its own end time.
void DailySkinManager::debugRefreshDailyRandom(qint64 seconds)
{
    if (agentId_.isEmpty())
        return;
    if (UserConfig::getSkinExpireSource(agentId_)
        == static_cast<int>(SkinExpireSource::InspirationValidEnd)) {
        writeLog(LogInfo, kTag,
                 "debugRefreshDailyRandom: 当前为灵感皮肤(服务器valid_end_time基准), 跳过, "
                 "agentId=%s",
                 qUtf8Printable(agentId_));
        return;
    }
    // Out-of-range values are replaced, not clamped: 0 and 86,401 both become 30, which ends the
    // skin 30,000 ms from now, while 86,400 is kept.
    if (seconds < 1 || seconds > kDebugMaxSeconds)
        seconds = kDebugDefaultSeconds;
    const qint64 expireMs = now() + seconds * 1000;
    UserConfig::setSkinExpireMs(agentId_, expireMs);
    UserConfig::setSkinExpireSource(agentId_, static_cast<int>(SkinExpireSource::LocalDay));
    scheduleExpireTimer(expireMs);
    current_ = {};
    writeLog(LogInfo, kTag, "debugRefreshDailyRandom: sec=%lld, agentId=%s",
             static_cast<long long>(seconds), qUtf8Printable(agentId_));
}

// Writes two files in order, the lists and then the inspiration skin; a failure with the first
// returns before the second is tried. Both lie in the same folder, so one mkpath serves them.
void DailySkinManager::saveCache()
{
    const QString path = listCachePath();
    // No user, or an id that cannot name a folder: the lists live in memory only.
    if (path.isEmpty())
        return;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        writeLog(LogError, kTag, "saveCache: mkpath failed: %s", qUtf8Printable(path));
        return;
    }
    std::string bytes;
    if (!cachedLists_.SerializeToString(&bytes)) {
        writeLog(LogWarning, kTag, "saveCache: serialize failed");
        return;
    }
    if (!writeWhole(path, bytes)) {
        writeLog(LogError, kTag, "saveCache: open failed: %s", qUtf8Printable(path));
        return;
    }
    writeLog(LogInfo, kTag, "saveCache: saved %llu bytes to %s",
             static_cast<unsigned long long>(bytes.size()), qUtf8Printable(path));
    const QString inspiration = inspirationCachePath();
    std::string inspirationBytes;
    if (!cachedInspiration_.SerializeToString(&inspirationBytes)) {
        writeLog(LogWarning, kTag, "saveCache: inspiration serialize failed");
        return;
    }
    if (!writeWhole(inspiration, inspirationBytes)) {
        writeLog(LogError, kTag, "saveCache: inspiration open failed: %s",
                 qUtf8Printable(inspiration));
        return;
    }
    writeLog(LogInfo, kTag, "saveCache: inspiration saved %llu bytes to %s",
             static_cast<unsigned long long>(inspirationBytes.size()), qUtf8Printable(inspiration));
}

// Replaces both cached messages, even when there is no file to read. An absent or unreadable file
// is logged and otherwise treated as an empty cache, since the fetch that follows can fill it.
void DailySkinManager::loadCache()
{
    cachedLists_.Clear();
    cachedInspiration_.Clear();
    const QString path = listCachePath();
    if (path.isEmpty())
        return;
    QFile list(path);
    if (!list.exists()) {
        writeLog(LogInfo, kTag, "loadCache: no cache file: %s", qUtf8Printable(path));
    } else if (!list.open(QIODevice::ReadOnly)) {
        writeLog(LogError, kTag, "loadCache: open failed: %s", qUtf8Printable(path));
    } else if (const QByteArray bytes = list.readAll();
               !cachedLists_.ParseFromArray(bytes.constData(), static_cast<int>(bytes.size()))) {
        writeLog(LogWarning, kTag, "loadCache: parse failed: %s", qUtf8Printable(path));
        // A failed parse can leave the message partly filled, and the loop below would take those
        // remains for real lists.
        cachedLists_.Clear();
    }
    // Adds to skinLists_ or overwrites entries there without emptying it; setContext has cleared
    // it beforehand if the user changed.
    for (const auto& [agent, entry] : cachedLists_.agent_skin_materials())
        skinLists_.insert(QString::fromStdString(agent), itemsOf(entry));

    const QString inspirationPath = inspirationCachePath();
    QFile inspiration(inspirationPath);
    if (!inspiration.exists()) {
        writeLog(LogInfo, kTag, "loadCache: no inspiration cache file: %s",
                 qUtf8Printable(inspirationPath));
    } else if (!inspiration.open(QIODevice::ReadOnly)) {
        writeLog(LogError, kTag, "loadCache: inspiration open failed: %s",
                 qUtf8Printable(inspirationPath));
    } else if (const QByteArray bytes = inspiration.readAll(); !cachedInspiration_.ParseFromArray(
                   bytes.constData(), static_cast<int>(bytes.size()))) {
        writeLog(LogWarning, kTag, "loadCache: inspiration parse failed: %s",
                 qUtf8Printable(inspirationPath));
        cachedInspiration_.Clear();
    } else if (cachedInspiration_.skin_materials().material_list_size() > 0) {
        SkinItem item;
        item.material = cachedInspiration_.skin_materials().material_list(0);
        // Filed under agentId_, the character current at the time of loading, and only the first
        // material is used.
        inspirationSkins_.insert(agentId_, item);
        writeLog(LogInfo, kTag, "loadCache: restored inspiration skinId=%s agentId=%s",
                 item.material.id().c_str(), qUtf8Printable(agentId_));
    }
    // Set even if a file was absent or unreadable: the attempt was made, and repeating setContext
    // with the same pair need not read the disk again.
    cacheLoaded_ = true;
    writeLog(LogInfo, kTag, "loadCache: loaded %d agents, inspiration cached=%d from %s",
             static_cast<int>(skinLists_.size()), inspirationSkins_.contains(agentId_),
             qUtf8Printable(path));
}

// Only writes to the log. `randomizedToday` is true for a skin that was already in effect and
// false for one just drawn.
void DailySkinManager::logDailySkinState(bool randomizedToday, const QString& agentId,
                                         const SkinItem& item)
{
    writeLog(LogInfo, kTag,
             "[DailySkin] 当天随机状态=%s, BotId=%s, 皮肤id=%s, 皮肤名称=%s, 皮肤状态=%s, "
             "皮肤视频URL=%s, 皮肤图片URL=%s",
             randomizedToday ? "已随机" : "未随机", qUtf8Printable(agentId),
             item.material.id().c_str(), item.material.name().c_str(),
             stateText(item.material.state()), qUtf8Printable(skinVideoOf(item)),
             qUtf8Printable(skinImageOf(item)));
}

}
