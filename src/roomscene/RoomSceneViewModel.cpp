/*
 * Keeps the values that the room scene shows and passes its calls on as signals. Most methods run
 * their body through guarded, with the log tag and a text naming the method. Calls that need data
 * go to the owned service, whose answers return through the connections made in the constructor
 * and end in setters that store a changed value before signalling it. The button pictures share
 * one array, and two tables in the same order give each its default and its change signal. An exit
 * waits on a single-shot timer, which resetState can stop.
 */
#include "roomscene/RoomSceneViewModel.h"

#include "core/log/Log.h"
#include "roomscene/Guard.h"

#include <QTimer>

#include <array>

namespace lumiaro::roomscene {
namespace {

constexpr char kTag[] = "RoomSceneVM";

// Indexed by ButtonType, so the order must follow that enum: entry 4, icon_room_vip.png, belongs
// to CardBadge. A new button type needs an entry here too, since a short list still compiles and
// leaves a null pointer at its end.
constexpr std::array<const char*, RoomSceneService::kButtonTypeCount> kDefaultIcons = {
    "qrc:/Lumiaro/resources/icon_room_swtch_role.png",
    "qrc:/Lumiaro/resources/icon_room_chat.png",
    "qrc:/Lumiaro/resources/icon_room_cat.png",
    "qrc:/Lumiaro/resources/icon_room_feedback.png",
    "qrc:/Lumiaro/resources/icon_room_vip.png",
    "qrc:/Lumiaro/resources/icon_room_vip_entry.png",
    "qrc:/Lumiaro/resources/bg_room_userinfo.png",
};

using IconSignal = void (RoomSceneViewModel::*)();
// The change signal of each button picture, in the same ButtonType order as the defaults. A
// swapped pair would make the scene re-read the wrong property and leave the changed picture
// stale.
constexpr std::array<IconSignal, RoomSceneService::kButtonTypeCount> kIconSignals = {
    &RoomSceneViewModel::switchRoleIconPathChanged, &RoomSceneViewModel::chatIconPathChanged,
    &RoomSceneViewModel::catIconPathChanged,        &RoomSceneViewModel::feedbackIconPathChanged,
    &RoomSceneViewModel::cardBadgeIconPathChanged,  &RoomSceneViewModel::cardEntryIconPathChanged,
    &RoomSceneViewModel::cardBgIconPathChanged,
};

// The unsigned comparison covers both ends at once: 6 passes, 7 fails, and -1 becomes a huge value
// and fails as well.
bool isButtonType(int type)
{
    return unsigned(type) < unsigned(RoomSceneService::kButtonTypeCount);
}

// The result owns its bytes. Callers keep it in a local variable, because the constData pointer
// they hand to guarded is valid only while that array lives.
QByteArray withNumber(const char* text, int number)
{
    return QByteArray(text) + QByteArray::number(number);
}

}

RoomSceneViewModel::RoomSceneViewModel(QObject* parent)
    : QObject(parent)
    , m_service(nullptr)
    , m_exitTimer(new QTimer(this))
{
    // One timeout per start, so one exit gives one request; a repeating timer would ask again
    // after every interval.
    m_exitTimer->setSingleShot(true);
    m_exitTimer->setInterval(kExitDelayMs);
    connect(m_exitTimer, &QTimer::timeout, this,
            [this] { guarded(kTag, "exit timer handler failed", [this] { emit requestExit(); }); });
    // As a child of the view model the service is destroyed with it. Its three signals are the way
    // back for results: none of the refresh or upload calls below returns the new value itself.
    m_service = new RoomSceneService(this);
    connect(m_service, &RoomSceneService::backgroundResolved, this,
            &RoomSceneViewModel::setBotBgImageUrl, Qt::UniqueConnection);
    connect(m_service, &RoomSceneService::userRightsChanged, this,
            &RoomSceneViewModel::setUserRights, Qt::UniqueConnection);
    connect(m_service, &RoomSceneService::buttonIconChanged, this,
            &RoomSceneViewModel::setButtonIconPath, Qt::UniqueConnection);
}

// The range check comes before the array access, so a number from the scene cannot read past the
// table; 7 or -1 gives an empty string.
QString RoomSceneViewModel::defaultIconPath(int buttonType)
{
    return isButtonType(buttonType) ? QString::fromLatin1(kDefaultIcons[buttonType]) : QString();
}

QString RoomSceneViewModel::defaultSwitchRoleIconPath() const
{
    return defaultIconPath(RoomSceneService::SwitchRole);
}
QString RoomSceneViewModel::defaultChatIconPath() const
{
    return defaultIconPath(RoomSceneService::Chat);
}
QString RoomSceneViewModel::defaultCatIconPath() const
{
    return defaultIconPath(RoomSceneService::Cat);
}
QString RoomSceneViewModel::defaultFeedbackIconPath() const
{
    return defaultIconPath(RoomSceneService::Feedback);
}
QString RoomSceneViewModel::defaultCardBadgeIconPath() const
{
    return defaultIconPath(RoomSceneService::CardBadge);
}
QString RoomSceneViewModel::defaultCardEntryIconPath() const
{
    return defaultIconPath(RoomSceneService::CardEntry);
}
QString RoomSceneViewModel::defaultCardBgIconPath() const
{
    return defaultIconPath(RoomSceneService::CardBg);
}

// No copy is kept here. Each read asks the service, so the scene notices a change only through
// debugToolsVisibleChanged.
bool RoomSceneViewModel::debugToolsVisible() const
{
    return guarded(kTag, "debugToolsVisible failed", false,
                   [this] { return m_service && m_service->debugToolsVisible(); });
}

void RoomSceneViewModel::exitScene()
{
    guarded(kTag, "exitScene failed", [this] {
        // A second call during the delay must end here, because starting a running QTimer again
        // would begin the delay anew and repeated clicks would keep pushing the exit back.
        if (m_sceneState == Returning)
            return;
        m_sceneState = Returning;
        emit sceneStateChanged();
        m_exitTimer->start();
    });
}

void RoomSceneViewModel::openSettings()
{
    guarded(kTag, "openSettings failed", [this] { emit requestOpenSettings(); });
}

void RoomSceneViewModel::switchRole()
{
    guarded(kTag, "switchRole failed", [this] { emit requestSwitchRole(); });
}

// Success is silent: the new path arrives through the service's buttonIconChanged and
// setButtonIconPath. A bad type or an error text from the service becomes a toast, while a missing
// service is only logged.
void RoomSceneViewModel::uploadButtonImage(int buttonType, const QString& localFilePath)
{
    const QByteArray what = withNumber("uploadButtonImage failed, buttonType=", buttonType);
    guarded(kTag, what.constData(), [&] {
        if (!m_service) {
            writeLog(LogWarning, kTag, "uploadButtonImage: service 未注入");
            return;
        }
        // Checked before the cast below, since the scene passes a plain int that may match no
        // enumerator.
        if (!isButtonType(buttonType)) {
            writeLog(LogWarning, kTag, "uploadButtonImage 拒绝非法 buttonType=%d", buttonType);
            emit requestToast(QStringLiteral("按钮类型无效，上传已取消"));
            return;
        }
        const QString error =
            m_service->uploadButtonImage(RoomSceneService::ButtonType(buttonType), localFilePath);
        if (!error.isEmpty())
            emit requestToast(error);
    });
}

void RoomSceneViewModel::openFeedback()
{
    guarded(kTag, "openFeedback failed", [this] { emit requestOpenFeedback(); });
}

void RoomSceneViewModel::openMailbox()
{
    guarded(kTag, "openMailbox failed", [this] { emit requestOpenMailbox(); });
}

void RoomSceneViewModel::openPassport()
{
    guarded(kTag, "openPassport failed", [this] { emit requestOpenPassport(); });
}

void RoomSceneViewModel::openMemberCenter()
{
    guarded(kTag, "openMemberCenter failed", [this] { emit requestOpenMemberCenter(); });
}

// The id is passed on unchecked. It is not tested against ButtonType, so receivers must cope with
// any int.
void RoomSceneViewModel::reportHoverButtonExpose(int buttonId)
{
    const QByteArray what = withNumber("reportHoverButtonExpose failed, buttonId=", buttonId);
    guarded(kTag, what.constData(), [&] { emit hoverButtonExposeRequested(buttonId); });
}

void RoomSceneViewModel::reportHoverButtonClick(int buttonId)
{
    const QByteArray what = withNumber("reportHoverButtonClick failed, buttonId=", buttonId);
    guarded(kTag, what.constData(), [&] { emit hoverButtonClickRequested(buttonId); });
}

void RoomSceneViewModel::reportSettingBtnClick()
{
    guarded(kTag, "reportSettingBtnClick failed", [this] { emit settingBtnClickRequested(); });
}

void RoomSceneViewModel::reportFeedbackBtnClick()
{
    guarded(kTag, "reportFeedbackBtnClick failed", [this] { emit feedbackBtnClickRequested(); });
}

// No drag state is kept: start, move and end are each forwarded as they come, and their order is
// up to the caller.
void RoomSceneViewModel::beginTitleBarDrag(double sceneX, double sceneY)
{
    guarded(kTag, "beginTitleBarDrag failed",
            [&] { emit titleBarDragStarted(QPointF(sceneX, sceneY)); });
}

void RoomSceneViewModel::updateTitleBarDrag(double sceneX, double sceneY)
{
    guarded(kTag, "updateTitleBarDrag failed",
            [&] { emit titleBarDragMoved(QPointF(sceneX, sceneY)); });
}

void RoomSceneViewModel::endTitleBarDrag()
{
    guarded(kTag, "endTitleBarDrag failed", [this] { emit titleBarDragEnded(); });
}

// Without a service the caller gets its own default back, the same answer as for a key with
// nothing stored.
double RoomSceneViewModel::debugParam(const QString& key, double defaultValue)
{
    const QByteArray what = "debugParam failed, key=" + key.toUtf8();
    return guarded(kTag, what.constData(), defaultValue, [&] {
        return m_service ? m_service->debugParam(key, defaultValue) : defaultValue;
    });
}

void RoomSceneViewModel::setDebugParam(const QString& key, double value)
{
    const QByteArray what = "setDebugParam failed, key=" + key.toUtf8();
    guarded(kTag, what.constData(), [&] {
        if (m_service)
            m_service->setDebugParam(key, value);
    });
}

// The address comes back through backgroundResolved. The service stays silent when it has not
// changed, so no signal need follow a call.
void RoomSceneViewModel::refreshBackground(const QString& agentId, AgentInfoManager& agents)
{
    guarded(kTag, "refreshBackground failed", [&] {
        if (!m_service) {
            writeLog(LogWarning, kTag, "refreshBackground: service 未就绪");
            return;
        }
        m_service->refreshBackground(agentId, agents);
    });
}

// The rights may arrive later than this call, when the service first has to ask for the
// privileges; setUserRights takes them in either case.
void RoomSceneViewModel::refreshUserRights()
{
    guarded(kTag, "refreshUserRights failed", [this] {
        if (!m_service) {
            writeLog(LogWarning, kTag, "refreshUserRights: service 未就绪");
            return;
        }
        m_service->refreshUserRights();
    });
}

void RoomSceneViewModel::refreshIconPaths()
{
    if (!m_service) {
        writeLog(LogWarning, kTag, "refreshIconPaths: service 未就绪");
        return;
    }
    // Going through storeIconPath signals only the pictures that differ. The first call fills
    // seven empty paths and emits seven signals; after one upload, the next call emits one.
    for (int type = 0; type < RoomSceneService::kButtonTypeCount; ++type)
        storeIconPath(type, defaultIconPath(type));
}

// The index is not checked here. Callers must pass 0 to 6: the loop above does so by its bounds,
// and setButtonIconPath tests first.
void RoomSceneViewModel::storeIconPath(int buttonType, const QString& path)
{
    if (m_iconPaths[buttonType] == path)
        return;
    // Stored before the signal, because a binding reads the property again while the signal is
    // being delivered.
    m_iconPaths[buttonType] = path;
    emit(this->*kIconSignals[buttonType])();
}

// Asks the timer, not the scene state: once the delay has run out this is false, although the
// state stays Returning until resetState.
bool RoomSceneViewModel::exitPending() const
{
    return m_exitTimer->isActive();
}

// On a running timer QTimer restarts the count, so a pending exit then waits the full new delay
// from this call.
void RoomSceneViewModel::setExitDelayMs(int delayMs)
{
    m_exitTimer->setInterval(delayMs);
}

void RoomSceneViewModel::resetState()
{
    guarded(kTag, "resetState failed", [this] {
        // The timer is stopped before the state is tested, so a pending exit is dropped whatever
        // the state says and cannot fire once the scene is back in the room.
        if (m_exitTimer->isActive())
            m_exitTimer->stop();
        if (m_sceneState == Room)
            return;
        m_sceneState = Room;
        emit sceneStateChanged();
    });
}

void RoomSceneViewModel::setWindowActive(bool active)
{
    guarded(kTag, "setWindowActive failed", [&] {
        // Repeated activations with the same value end here, so bindings are evaluated again only
        // on a real change.
        if (active == m_animationsActive)
            return;
        m_animationsActive = active;
        emit animationsActiveChanged();
    });
}

void RoomSceneViewModel::setDebugToolsVisible(bool visible)
{
    guarded(kTag, "setDebugToolsVisible failed", [&] {
        if (m_service)
            m_service->setDebugToolsVisible(visible);
        // Sent even when the value is the same, since the old one is held by the service and not
        // compared here.
        emit debugToolsVisibleChanged();
    });
}

void RoomSceneViewModel::setMailboxRedDot(bool hasRedDot)
{
    guarded(kTag, "setMailboxRedDot failed", [&] {
        // Keeps repeated reports of the same state out of the log as well as away from the scene.
        if (hasRedDot == m_mailboxRedDot)
            return;
        m_mailboxRedDot = hasRedDot;
        writeLog(LogInfo, kTag, "mailbox red dot: hasRedDot=%d", hasRedDot ? 1 : 0);
        emit mailboxRedDotChanged();
    });
}

void RoomSceneViewModel::setBotBgImageUrl(const QString& url)
{
    guarded(kTag, "setBotBgImageUrl failed", [&] {
        if (url == m_botBgImageUrl)
            return;
        m_botBgImageUrl = url;
        emit botBgImageUrlChanged();
    });
}

void RoomSceneViewModel::setUserRights(const QString& userName, bool hasPrivilege, bool isVip,
                                       const QString& vipExpireText)
{
    guarded(kTag, "setUserRights failed", [&] {
        // The four values count as one: if only vipExpireText differs, all are stored and a single
        // signal follows. Storing them all first keeps a handler from seeing a new name beside an
        // old membership.
        if (userName == m_userName && hasPrivilege == m_hasPrivilege && isVip == m_isVip
            && vipExpireText == m_vipExpireText)
            return;
        m_userName = userName;
        m_hasPrivilege = hasPrivilege;
        m_isVip = isVip;
        m_vipExpireText = vipExpireText;
        emit userRightsChanged();
    });
}

void RoomSceneViewModel::setButtonIconPath(RoomSceneService::ButtonType type, const QString& path)
{
    // An enum variable can hold a number outside its enumerators, and storeIconPath would use it
    // as an index. CardBadge, for example, becomes 4, which sets m_iconPaths[4] and emits
    // cardBadgeIconPathChanged.
    if (!isButtonType(int(type)))
        return;
    storeIconPath(int(type), path);
}

}
