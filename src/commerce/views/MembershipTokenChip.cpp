/*
 * Keeps a copy of the latest privilege data and feeds the chip's amount, badge, hover bubble,
 * detail popup and report parameters from it. The data comes from the service, at once if it
 * already has some and later through its signal. A click opens the exchange dialog, while the
 * bubble's detail handler opens the popup inside the popup host. While that popup is up, an event
 * filter on the host closes it on a press outside.
 */
#include "commerce/views/MembershipTokenChip.h"

#include "commerce/CommerceService.h"
#include "commerce/views/EnergyExchangeOpener.h"
#include "commerce/views/MembershipTokenDetailPopupWidget.h"
#include "commerce/views/TokenHoverBubbleWidget.h"
#include "core/log/Log.h"
#include "sdk/pharox/Events.h"
#include "ui/icons/ImagePixmapCache.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>

MembershipTokenChip::MembershipTokenChip(CommerceService& service, QWidget* popupHost, int scene,
                                         int fromId, int pageId, QWidget* parent)
    : MembershipAssetChip(service, popupHost, scene, fromId, pageId, parent)
{
    connect(&service, &CommerceService::privilegeInfosUpdated, this,
            &MembershipTokenChip::onPrivilegeInfosUpdated);
    // Data that arrived before this chip existed is taken over here, since the signal only brings
    // later updates. Until there is data the amount reads "--", which keeps unknown apart from a
    // balance of 0.
    if (service.hasPrivilegeInfos()) {
        m_privilege = service.privilegeInfos();
        m_hasPrivilege = true;
        setAmount(QString::number(m_privilege.tokenBalance));
    } else {
        setAmount(QStringLiteral("--"));
    }
    // Comes last because the report reads the balance stored above.
    reportExposure();
}

void MembershipTokenChip::setReportContext(int scene, int fromId, int pageId)
{
    // The base class goes first, so that the exposure is reported with the new scene and ids.
    MembershipAssetChip::setReportContext(scene, fromId, pageId);
    reportExposure();
}

void MembershipTokenChip::restoreReportContext()
{
    MembershipAssetChip::restoreReportContext();
    reportExposure();
}

// The warning badge needs a known balance of 0 or less. A balance of 0 gives the warning badge, 1
// the plain one, and so does a balance not yet received.
QString MembershipTokenChip::badgeIconPath() const
{
    return m_hasPrivilege && m_privilege.tokenBalance <= 0 ? QString::fromLatin1(kWarnBadgePath)
                                                           : QString::fromLatin1(kBadgePath);
}

QWidget* MembershipTokenChip::createHoverBubble(QWidget* parent)
{
    return new TokenHoverBubbleWidget(parent);
}

void MembershipTokenChip::syncHoverBubble(QWidget* widget)
{
    auto* bubble = qobject_cast<TokenHoverBubbleWidget*>(widget);
    if (!bubble)
        return;
    // The handler captures this chip, so it must not be called once the chip is gone.
    bubble->setDetailHandler([this] { showTokenDetailPopup(); });
    // A visible bubble keeps its content here; new data reaches it through
    // onPrivilegeInfosUpdated().
    if (m_hasPrivilege && !bubble->isVisible())
        bubble->setContent(m_privilege.tokenBatches, m_privilege.tokenDesc);
    bubble->updateLayout(this);
}

void MembershipTokenChip::onPrivilegeInfosUpdated(const commerce::PrivilegeInfos& infos)
{
    // Stored before anything else, because badgeIconPath() below decides by these two members.
    m_privilege = infos;
    m_hasPrivilege = true;
    setAmount(QString::number(infos.tokenBalance));
    // The cast makes the argument match %lld whatever integer type the balance has.
    writeLog(LogInfo, "Commerce", "MembershipTokenChip: 权益信息更新 tokenBalance=%lld",
             static_cast<long long>(infos.tokenBalance));
    const QString path = badgeIconPath();
    const QPixmap badge = path.isEmpty() ? QPixmap() : ImagePixmapCache::loadLocal(path);
    // Set even when loading failed, so a null picture replaces the old badge and the log tells
    // why.
    setBadge(badge);
    if (!path.isEmpty() && badge.isNull())
        writeLog(LogWarning, "Commerce", "MembershipAssetChip: badge 加载失败 path=%s",
                 qUtf8Printable(path));
    if (auto* bubble = qobject_cast<TokenHoverBubbleWidget*>(hoverBubble())) {
        bubble->setContent(infos.tokenBatches, infos.tokenDesc);
        bubble->updateLayout(this);
    }
}

// Before the first data energy_num is "0", so a reported 0 can mean an empty balance or an unknown
// one.
std::map<std::string, std::string> MembershipTokenChip::reportParams() const
{
    auto params = service().buildCommerceReportParams(scene(), fromId(), {});
    params["energy_num"] = m_hasPrivilege ? std::to_string(m_privilege.tokenBalance) : "0";
    return params;
}

void MembershipTokenChip::reportExposure()
{
    reportExpose(ElementId::EnergyNumBtn, static_cast<PageId>(pageId()), pageSession(),
                 reportParams());
}

// Without a live popup host the click is neither reported nor acted on. The report carries the
// chip's own fromId(), whereas the dialog is given kClickFromId.
void MembershipTokenChip::onChipClicked()
{
    if (!hasLivePopupHost())
        return;
    reportClick(ElementId::EnergyNumBtn, static_cast<PageId>(pageId()), pageSession(),
                reportParams());
    showEnergyExchangeDialog(service(), popupHost(), scene(), kClickFromId);
}

// Reuses the popup between calls. The order matters: rows are filled first, then scaled, and only
// then is the size known that centres the popup.
void MembershipTokenChip::showTokenDetailPopup()
{
    hideHoverBubble();
    QWidget* host = popupHost();
    // The popup is placed and hit-tested in its parent's coordinates, so it can't stay with a
    // former host. Deleting it clears the QPointer, which makes the next check create a new one.
    if (m_detailPopup && m_detailPopup->parentWidget() != host) {
        m_detailPopup->hide();
        delete m_detailPopup.data();
    }
    if (!m_detailPopup)
        m_detailPopup = new MembershipTokenDetailPopupWidget(host);
    if (m_hasPrivilege)
        m_detailPopup->setTokenBatches(m_privilege.tokenBatches);
    m_detailPopup->updateScale(this);

    const QPoint hostTopLeft = host->mapToGlobal(QPoint(0, 0));
    // Centred in global coordinates: a host of 1000 by 600 at (100, 50) puts a popup of 550 by 322
    // at (325, 189).
    QPoint position = hostTopLeft
                      + QPoint((host->width() - m_detailPopup->width()) / 2,
                               (host->height() - m_detailPopup->height()) / 2);
    const QPoint reference = hostTopLeft + QPoint(host->width() / 2, host->height() / 2);
    // The screen is the one under the host's centre. If that point lies on no screen, the centred
    // position stays as it is.
    if (const QScreen* screen = QGuiApplication::screenAt(reference)) {
        const QRect area = screen->availableGeometry();
        // std::clamp needs an upper bound that is not below the lower one. std::max ensures this
        // when the popup is wider or taller than the screen, and the popup then starts at the left
        // or top edge.
        position.setX(std::clamp(position.x(), area.left(),
                                 std::max(area.left(), area.right() - m_detailPopup->width())));
        position.setY(std::clamp(position.y(), area.top(),
                                 std::max(area.top(), area.bottom() - m_detailPopup->height())));
    }
    // The popup is a child of the host, so the position goes back to the host's coordinates.
    m_detailPopup->move(host->mapFromGlobal(position));
    m_detailPopup->show();
    m_detailPopup->raise();
    // The filter sits on one host at a time. After the close button it stays installed, and
    // reopening on the same host needs no second one.
    if (m_watchedHost != host) {
        if (m_watchedHost)
            m_watchedHost->removeEventFilter(this);
        m_watchedHost = host;
        host->installEventFilter(this);
    }
}

bool MembershipTokenChip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedHost && event->type() == QEvent::MouseButtonPress && m_detailPopup
        && m_detailPopup->isVisible()) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // Both sides are in the host's coordinates. The test is needed because Qt passes a press
        // that the popup ignores on to its parent, the host, and such a press must not close it.
        if (!m_detailPopup->geometry().contains(press->position().toPoint())) {
            m_detailPopup->hide();
            m_watchedHost->removeEventFilter(this);
            m_watchedHost = nullptr;
        }
    }
    // The press is not swallowed, so the base class still sees it after the popup has closed.
    return MembershipAssetChip::eventFilter(watched, event);
}
