/*
 * Reads the stored decision for the signed-in user and, while there is none, gathers the
 * requesters' callbacks behind a single card until an answer settles them together. A request for
 * a decided status is answered at once, and a denied one also leads to the guide card. Both kinds
 * of card share m_cardState and m_cardGeneration, and a new card first answers whoever still
 * waits, through resolvePending. An answer that is to be kept passes through
 * setScreenRecordStatus, which stores it and emits statusChanged before the callbacks run.
 */
#include "vision/consent/ScreenRecordPermissionManager.h"

#include "core/config/QvstConfig.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "sdk/pharox/Events.h"
#include "vision/consent/ConsentCards.h"

namespace lumiaro::vision {

namespace {

constexpr char kTag[] = "ScreenRecordPermission";
constexpr char kConfigTag[] = "UserConfig";
constexpr char kKey[] = "permission_screen_record";

enum CardState { NoCard = 0, RequestCard = 1, GuideCard = 2 };

const QString kTitle = QStringLiteral("画面共享授权");
const QString kText = QStringLiteral(
    "想看你打游戏啦！\n开启屏幕共享权限，可以使用陪玩功能~\n系统只会识别游戏画面，请放心授权");

void reportButton(ElementId element)
{
    reportClick(element, PageId::ScreenAuthorizationPage, {});
}

}

ScreenRecordPermissionManager::ScreenRecordPermissionManager() = default;

ScreenRecordPermissionManager::~ScreenRecordPermissionManager() = default;

void ScreenRecordPermissionManager::setCards(std::unique_ptr<ConsentCards> cards)
{
    m_cards = std::move(cards);
    m_cardState = NoCard;
    // A close that arrives later from one of the previous notifier's cards now carries an old
    // generation and is ignored.
    ++m_cardGeneration;
}

void ScreenRecordPermissionManager::setPageSessionSource(PageSessionSource source)
{
    m_pageSession = std::move(source);
}

void ScreenRecordPermissionManager::reportExposed() const
{
    const PageId page = PageId::ScreenAuthorizationPage;
    reportExpose(ElementId{}, page, m_pageSession ? m_pageSession(int(page)) : std::string());
}

void ScreenRecordPermissionManager::requestPermission(const QString& gameId, Callback callback)
{
    const PermissionStatus status = screenRecordStatus();
    writeLog(LogInfo, "PlayFlow", "game=%s phase=perm_request status=%d", qUtf8Printable(gameId),
             int(status));
    switch (status) {
    case PermissionStatus::Granted:
        writeLog(LogInfo, kTag, "录屏权限已授权 (gameId=\"%s\")，直接返回 Granted",
                 qUtf8Printable(gameId));
        if (callback)
            callback(PermissionStatus::Granted);
        return;
    case PermissionStatus::Denied:
        writeLog(LogInfo, kTag, "录屏权限已拒绝 (gameId=\"%s\")，弹出设置指引卡片",
                 qUtf8Printable(gameId));
        // The requester hears the refusal before the guide appears, since nothing the user does on
        // the guide answers a callback.
        if (callback)
            callback(PermissionStatus::Denied);
        showSettingsGuideDialog();
        return;
    case PermissionStatus::NotDetermined:
        writeLog(LogInfo, kTag, "录屏权限未授权 (NotDetermined)，弹出授权卡片");
        showGrantRequestDialog(std::move(callback));
        return;
    }
}

void ScreenRecordPermissionManager::showGrantRequestDialog(Callback callback)
{
    // A card shown to the user before the one signed in now would not store their answer.
    if (m_cardState == RequestCard && m_askedUser == UserConfig::userId()) {
        writeLog(LogInfo, kTag, "showGrantRequestDialog: 授权卡片已在展示，追加回调（复用）");
        m_pendingCallbacks.push_back(std::move(callback));
        return;
    }
    // Has to run before m_askedUser changes: requesters left over from another user's card hear
    // Denied, and the mismatch of users keeps that Denied out of the present user's store.
    resolvePending(PermissionStatus::Denied);
    // Raised before show(), which may close the card it replaces: with 4 captured by the old card
    // and 5 here, the old card's onClose returns without settling the new request.
    const qint64 generation = ++m_cardGeneration;
    m_askedUser = UserConfig::userId();
    ConsentCardData card{kTitle, kText, QStringLiteral("阻止"), {}, QStringLiteral("允许"), {}, {}};
    card.onFirst = [this] {
        reportButton(ElementId::RefuseBtn);
        resolvePending(PermissionStatus::Denied);
    };
    card.onSecond = [this] {
        reportButton(ElementId::AgreeBtn);
        resolvePending(PermissionStatus::Granted);
    };
    // After a button this finds no callbacks left, so a click followed by a close gives one
    // answer.
    card.onClose = [this, generation](bool byUser) {
        if (m_cardGeneration != generation)
            return;
        // A card that another notification pushed away is no refusal by the user: the waiting
        // requesters hear no, but nothing is stored.
        resolvePending(PermissionStatus::Denied, byUser);
    };
    if (m_cards)
        m_cards->show(std::move(card));
    // Set even when no cards were given, so further requests by the same user join the waiting
    // list.
    m_cardState = RequestCard;
    m_pendingCallbacks.push_back(std::move(callback));
    reportExposed();
}

void ScreenRecordPermissionManager::showSettingsGuideDialog()
{
    if (m_cardState == GuideCard) {
        writeLog(LogInfo, kTag, "showSettingsGuideDialog: 指引卡片已在展示，跳过");
        return;
    }
    resolvePending(PermissionStatus::Denied);
    const qint64 generation = ++m_cardGeneration;
    ConsentCardData card{kTitle, kText, QStringLiteral("阻止"), {}, QStringLiteral("去设置"),
                         {},     {}};
    card.onFirst = [] { reportButton(ElementId::RefuseBtn); };
    // Opening the settings leaves the stored status as it is, and m_cardState stays GuideCard
    // until onClose.
    card.onSecond = [this] {
        reportButton(ElementId::AgreeBtn);
        emit openSettingsRequested();
    };
    card.onClose = [this, generation](bool) {
        if (m_cardGeneration == generation)
            m_cardState = NoCard;
    };
    if (m_cards)
        m_cards->show(std::move(card));
    m_cardState = GuideCard;
    reportExposed();
}

void ScreenRecordPermissionManager::resolvePending(PermissionStatus status, bool store)
{
    if (m_pendingCallbacks.empty())
        return;
    // An answer given after the user changed belongs to nobody signed in now.
    if (store && m_askedUser == UserConfig::userId())
        setScreenRecordStatus(status);
    writeLog(LogInfo, kTag, "用户对录屏权限的授权结果: %d", int(status));
    m_cardState = NoCard;
    // The list is emptied and the card state reset before the loop, so a callback that calls
    // requestPermission again works on a fresh list rather than the one being walked.
    const std::vector<Callback> callbacks = std::exchange(m_pendingCallbacks, {});
    for (const Callback& callback : callbacks)
        if (callback)
            callback(status);
}

void ScreenRecordPermissionManager::setScreenRecordStatus(PermissionStatus status)
{
    writeLog(LogInfo, kTag, "设置录屏权限状态: %d", int(status));
    const QString key = UserConfig::scopedKey(kKey);
    // Without a key nothing is written and statusChanged is not emitted.
    if (key.isEmpty()) {
        writeLog(LogWarning, kConfigTag, "setScreenRecordStatus: 用户未登录，无法保存权限状态");
        return;
    }
    QvstConfig::instance().userStore().setInt(key, int(status));
    writeLog(LogInfo, kConfigTag, "录屏权限状态已保存: %d", int(status));
    emit statusChanged(status);
}

buddy::PermissionStatus ScreenRecordPermissionManager::screenRecordStatus() const
{
    const QString key = UserConfig::scopedKey(kKey);
    QvstStore& store = QvstConfig::instance().userStore();
    if (key.isEmpty() || !store.isAvailable())
        return PermissionStatus::NotDetermined;
    // Must mirror the int(status) written by setScreenRecordStatus. A missing entry gives 0 and,
    // like any number but 1 and 2, counts as undecided, so the next request asks with a card.
    switch (store.getInt(key, 0)) {
    case 1:
        return PermissionStatus::Granted;
    case 2:
        return PermissionStatus::Denied;
    default:
        return PermissionStatus::NotDetermined;
    }
}

}
