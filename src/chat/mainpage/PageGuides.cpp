/*
 * Decides when each of the chat page's guides may appear and puts it on screen. A page show starts
 * two timers: one looks for the newcomer's tutorial after a delay, the other checks the upgrade
 * spotlight as soon as the event loop runs again. Activating the top-level window repeats the
 * spotlight check, which covers a page that was not active at the time of the show. The add-friend
 * hint comes by a direct call instead. A check that fails returns without marking its guide as
 * shown, so a later trigger can try again.
 */
#include "chat/mainpage/PageGuides.h"

#include "account/AgentInfoManager.h"
#include "chat/mainpage/BotPanels.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/mainpage/ChatSkinRoom.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "download/InstallInfo.h"
#include "ui/guide/FeatureGuideOverlay.h"
#include "ui/guide/NoviceTutorialMask.h"
#include "ui/hint/HoverHintBubble.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/style/DesignScale.h"

#include <QEvent>
#include <QPushButton>
#include <QTimer>

namespace lumiaro::chatpage {

namespace {

constexpr const char* kTag = "ChatMainPage";
constexpr const char* kGuideFromVersion = "0.1.6";
constexpr const char* kGuideMinVersion = "0.1.7";
constexpr const char* kGamePicture = ":/Lumiaro/resources/novice_tutorial_game.png";
constexpr const char* kAbilityPicture = ":/Lumiaro/resources/novice_tutorial_ability.png";
constexpr const char* kFriendPicture = ":/Lumiaro/resources/feature_guide_friend.png";
constexpr int kFriendCardWidth = 353;
constexpr int kFriendCardHeight = 135;

/// The widget's rectangle in its top-level window, which is where the mask expects targets.
QRect inWindow(const QWidget* widget)
{
    return {widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()};
}

QSize logicalSize(const QPixmap& picture)
{
    // The pixel size is divided by the picture's device pixel ratio: 930 pixels at a ratio of 2
    // give a width of 465. A ratio of zero or less counts as 1, which keeps the division defined.
    const double ratio = picture.devicePixelRatio() > 0 ? picture.devicePixelRatio() : 1;
    return {DesignScale::roundAway(picture.width() / ratio),
            DesignScale::roundAway(picture.height() / ratio)};
}

}

PageGuides::PageGuides(ChatMainPage* page, const TutorialTargets& targets)
    : QObject(page)
    , m_page(page)
    , m_targets(targets)
{
}

void PageGuides::onPageShown()
{
    // The page may sit in another top-level window than at the last show, so the filter moves
    // along and the old window is let go. The QPointer reads null if that window was destroyed
    // meanwhile.
    if (QWidget* top = m_page->window(); top && top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        top->installEventFilter(this);
        m_watchedWindow = top;
    }
    // A counter rather than a flag, because each show starts its own timer: two shows within the
    // delay take it to 2, and a check stays pending until the second timer has brought it back to
    // 0.
    ++m_tutorialChecksPending;
    QTimer::singleShot(kTutorialDelayMs, this, [this] {
        --m_tutorialChecksPending;
        showNoviceTutorialIfNeeded();
    });
    QTimer::singleShot(0, this, &PageGuides::maybeShowVersionFeatureGuide);
}

bool PageGuides::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::WindowActivate)
        maybeShowVersionFeatureGuide();
    return QObject::eventFilter(watched, event);
}

void PageGuides::onAddFriendGuideShouldShow(const QString& agentId)
{
    BotPanels* panels = m_page->botPanels();
    QPushButton* friendButton = panels ? panels->friendButton() : nullptr;
    if (!friendButton || !friendButton->isVisible()) {
        writeLog(LogInfo, kTag, "非YQ登录，m_botFriendBtn 不可见，跳过添加好友引导");
        return;
    }
    if (!m_page->isActiveWindow()) {
        writeLog(LogInfo, kTag, "窗口失焦WindowDeactivate状态下不展示好友引导");
        return;
    }
    const QString name = m_page->agents().getDisplayName(m_page->agentId());
    if (name.isEmpty()) {
        writeLog(LogWarning, kTag, "onAddFriendGuideShouldShow 函数内无法获取Bot昵称");
        return;
    }
    panels->updateFriendButtonHint(name);
    if (HoverHintBubble* hint = panels->friendHint())
        hint->showFor(friendButton);
    UserConfig::setAddFriendGuideShown(agentId);
}

void PageGuides::showNoviceTutorialIfNeeded()
{
    // With several checks pending, this also keeps a later one from stacking a second mask on the
    // first.
    if (m_noviceMask || !m_page->isVisible())
        return;
    if (UserConfig::isNoviceTutorialShown())
        return;
    const DesignScale::Scaler px(m_page);
    const double ratio = m_page->devicePixelRatioF();
    QList<NoviceTutorialStep> steps;

    NoviceTutorialStep games;
    if (QWidget* card = m_targets.gamesCard)
        games.target = inWindow(card);
    games.picture =
        HiDpiIcon::LoadPixmap(QString::fromLatin1(kGamePicture), px(465), px(176), ratio);
    // The left edge comes from the page and the top from the games card, both in window
    // coordinates. If the picture fails to load, the rectangle keeps its default and the step is
    // still added.
    if (!games.picture.isNull())
        games.pictureRect = QRect(QPoint(m_page->mapTo(m_page->window(), QPoint(px(30), 0)).x(),
                                         games.target.top() - px(180)),
                                  logicalSize(games.picture));
    steps.append(games);

    NoviceTutorialStep abilities;
    if (QWidget* column = m_targets.abilities)
        abilities.target = inWindow(column);
    abilities.cornerRadius = 20;
    abilities.horizontalMargin = 0;
    abilities.verticalMargin = 6;
    abilities.picture =
        HiDpiIcon::LoadPixmap(QString::fromLatin1(kAbilityPicture), px(380), px(128), ratio);
    // QRect::right() is left + width - 1: a target at 100 with a width of 50 gives 149, and the
    // picture starts px(18) further on.
    if (!abilities.picture.isNull())
        abilities.pictureRect =
            QRect(QPoint(abilities.target.right() + px(18), abilities.target.top() + px(48)),
                  logicalSize(abilities.picture));
    steps.append(abilities);

    auto* mask = new NoviceTutorialMask(m_page);
    mask->setGeometry(0, 0, m_page->width(), m_page->height());
    mask->setSteps(steps);
    mask->showStep(0);
    mask->show();
    mask->raise();
    mask->setFocus();
    m_page->installEventFilter(mask);
    m_noviceMask = mask;
    // The tutorial is recorded as seen on dismissal, not when it appears, so a mask that goes
    // without emitting the signal leaves the tutorial due again.
    connect(mask, &NoviceTutorialMask::dismissed, this, [this] {
        UserConfig::setNoviceTutorialShown();
        m_noviceMask = nullptr;
    });
}

// Compares numbers, not text: "0.1.10" is above "0.1.9". Missing parts count as 0, so "0.1" equals
// "0.1.0". A part that is not a plain number also reads as 0, which puts "0.1.7-beta" below
// "0.1.7".
int PageGuides::compareVersions(const QString& version, const QString& floor)
{
    const QStringList left = version.split(u'.');
    const QStringList right = floor.split(u'.');
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const int a = i < left.size() ? left[i].toInt() : 0;
        const int b = i < right.size() ? right[i].toInt() : 0;
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

// Runs on shows and on window activations, so it must be cheap to repeat. Its started flag lives
// in this object only; from one run of the program to the next, the first-launch test is what
// limits the guide.
void PageGuides::maybeShowVersionFeatureGuide()
{
    BotPanels* panels = m_page->botPanels();
    QPushButton* friendButton = panels ? panels->friendButton() : nullptr;
    if (m_featureGuideStarted || !friendButton)
        return;
    const InstallInfo& install = InstallInfo::instance();
    if (install.installType != InstallInfo::Type::Upgrade || !install.firstLaunch) {
        writeLog(LogInfo, kTag, "不是更新上来的用户，或更新后不是首次启动，不展示版本功能指引");
        return;
    }
    const QStringList previous = install.previousVersion.split(u'.');
    const QStringList wanted = QString::fromLatin1(kGuideFromVersion).split(u'.');
    if (previous.size() < 3 || previous.mid(0, 3) != wanted) {
        writeLog(LogInfo, kTag,
                 "版本号不符合要求（上一版本=%s，要求版本 %s.x），不展示版本功能指引",
                 qUtf8Printable(install.previousVersion), kGuideFromVersion);
        return;
    }
    if (compareVersions(install.currentVersion, QString::fromLatin1(kGuideMinVersion)) < 0) {
        writeLog(LogInfo, kTag, "当前版本 %s 低于 %s，不展示版本功能指引",
                 qUtf8Printable(install.currentVersion), kGuideMinVersion);
        return;
    }
    // A page that has no skins object counts as showing its main panel.
    const bool mainPanelShown = !m_page->skins() || !m_page->skins()->isOpen();
    if (!m_page->isVisible() || !m_page->isActiveWindow() || !friendButton->isVisible()
        || !mainPanelShown)
        return;
    // Set before the call is queued, so that another activation arriving in between does not queue
    // a second guide. If the guide could not be shown, the flag is cleared and the next trigger
    // starts over.
    m_featureGuideStarted = true;
    QTimer::singleShot(0, this, [this] {
        if (!showFriendFeatureGuide())
            m_featureGuideStarted = false;
    });
}

bool PageGuides::showFriendFeatureGuide()
{
    // The button is looked up afresh because this runs from a queued call, after the checks that
    // led to it.
    BotPanels* panels = m_page->botPanels();
    QPushButton* friendButton = panels ? panels->friendButton() : nullptr;
    if (!friendButton)
        return false;
    FeatureGuideOptions options;
    options.anchor = friendButton;
    options.text = QStringLiteral("可以加%1的YQ好友啦，手机上也能聊天")
                       .arg(m_page->agents().getDisplayName(m_page->agentId()));
    options.cardImage = QPixmap(QString::fromLatin1(kFriendPicture));
    // A missing picture is only logged here; whether the guide can still appear is left to the
    // overlay's result.
    if (options.cardImage.isNull())
        writeLog(LogWarning, kTag, "好友功能指引说明图加载失败: %s", kFriendPicture);
    options.cardWidth = kFriendCardWidth;
    options.cardHeight = kFriendCardHeight;
    const bool shown = !FeatureGuideOverlay::showGuide(options).isNull();
    // The overlay keeps its own copy of the pictures.
    destroyFeatureGuideSpec(options);
    if (!shown) {
        writeLog(LogWarning, kTag, "好友功能指引展示失败（宿主窗口不可见或焦点图缺失）");
        return false;
    }
    writeLog(LogInfo, kTag, "展示「添加Bot为YQ好友」功能指引（%s → %s 首次启动）",
             kGuideFromVersion, qUtf8Printable(InstallInfo::instance().currentVersion));
    return true;
}

}
