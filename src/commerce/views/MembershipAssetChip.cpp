/*
 * Paints a balance pill and runs the hover bubble that hangs below it. Entering the chip stops the
 * hide timer and shows the bubble; leaving the chip or the bubble starts the timer, and the cursor
 * is looked at only when it fires, so the pointer can cross the gap between the two. The subclass
 * makes and fills the bubble, while this class keeps one at a time, in a QPointer because its
 * parent may delete it first. The pictures load once the event loop runs after construction; until
 * then layout and painting skip the null ones.
 */
#include "commerce/views/MembershipAssetChip.h"

#include "commerce/CommerceService.h"
#include "commerce/views/ShopStyle.h"
#include "ui/icons/ImagePixmapCache.h"
#include "ui/paint/Pixmaps.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QCursor>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

MembershipAssetChip::MembershipAssetChip(CommerceService& service, QWidget* popupHost, int scene,
                                         int fromId, int pageId, QWidget* parent)
    : QWidget(parent)
    , m_service(service)
    , m_popupHost(popupHost)
    , m_scene(scene)
    , m_fromId(fromId)
    , m_pageId(pageId)
    , m_savedScene(scene)
    , m_savedFromId(fromId)
    , m_savedPageId(pageId)
    , m_amountLabel(new QLabel(this))
    , m_addIconLabel(new QLabel(this))
    , m_hideTimer(new QTimer(this))
{
    setCursor(Qt::PointingHandCursor);
    m_amountLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_amountLabel->setStyleSheet(ShopStyle::assetChipAmount());
    // The labels let the mouse through, so a press on the amount or the add icon reaches the
    // chip's own mousePressEvent.
    m_amountLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_addIconLabel->setStyleSheet(ShopStyle::assetChipAddIcon());
    m_addIconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // After the subclass is built, so that its badge is the one asked for.
    QTimer::singleShot(0, this, &MembershipAssetChip::loadImages);
    updateLayout();
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, &MembershipAssetChip::onHideTimeout);
}

void MembershipAssetChip::updateScale()
{
    updateLayout();
    // A hidden bubble is only filled and sized again here; its place is worked out when it is next
    // shown.
    if (m_hoverBubble) {
        syncHoverBubble(m_hoverBubble);
        if (m_hoverBubble->isVisible())
            placeHoverBubble();
    }
}

void MembershipAssetChip::setReportContext(int scene, int fromId, int pageId)
{
    // One level is remembered. After contexts A, B and C are set in turn, a restore brings back B,
    // and a second restore leaves B in place.
    m_savedScene = m_scene;
    m_savedFromId = m_fromId;
    m_savedPageId = m_pageId;
    m_scene = scene;
    m_fromId = fromId;
    m_pageId = pageId;
}

void MembershipAssetChip::restoreReportContext()
{
    m_scene = m_savedScene;
    m_fromId = m_savedFromId;
    m_pageId = m_savedPageId;
}

QString MembershipAssetChip::amountText() const
{
    return m_amountLabel->text();
}

void MembershipAssetChip::syncHoverBubble(QWidget*) {}

QWidget* MembershipAssetChip::popupHost() const
{
    return m_popupHost ? m_popupHost.data() : window();
}

void MembershipAssetChip::setAmount(const QString& text)
{
    m_amountLabel->setText(text);
}

void MembershipAssetChip::setBadge(const QPixmap& badge)
{
    m_badge = badge;
    update();
}

std::string MembershipAssetChip::pageSession() const
{
    return m_service.pageSession(m_pageId);
}

void MembershipAssetChip::loadImages()
{
    // A picture that fails to load leaves the member as it was, so a badge given through setBadge
    // survives an empty path or a failed load.
    if (const QPixmap background = ImagePixmapCache::loadLocal(kBackground); !background.isNull())
        m_background = background;
    if (const QString path = badgeIconPath(); !path.isEmpty())
        if (const QPixmap badge = ImagePixmapCache::loadLocal(path); !badge.isNull())
            m_badge = badge;
    if (const QPixmap add = ImagePixmapCache::loadLocal(kAddIconPath); !add.isNull())
        m_addIcon = add;
    // The add icon reaches its label only in updateLayout, so a repaint alone would not show it.
    updateLayout();
    update();
}

void MembershipAssetChip::updateLayout()
{
    const DesignScale::Scaler px(this);
    // This may raise a resize event, which calls updateLayout again. The inner run asks for the
    // same size, so it goes no deeper.
    setFixedSize(px(kWidth), px(kHeight));
    m_amountLabel->setFont(FontManager::font(0, px(kAmountFont)));
    m_amountLabel->setStyleSheet(StyleSheet::label(Palette::kShopChipText));
    m_amountLabel->setGeometry(px(kAmountX), px(kAmountY), px(kAmountWidth), px(kAmountHeight));
    const int add = px(kAddIcon);
    m_addIconLabel->setFixedSize(add, add);
    if (!m_addIcon.isNull()) {
        const double dpr = devicePixelRatioF();
        // Scaled in device pixels to stay sharp, rounded up: a side of 21 at a ratio of 1.5 gives
        // 32 pixels.
        const int side = static_cast<int>(std::ceil(add * dpr));
        m_addIconLabel->setPixmap(
            smoothlyScaled(m_addIcon, QSize(side, side), Qt::KeepAspectRatio, dpr));
    }
    // Measured from the right edge: at scale 1 the icon stands at x = 173 - 8 - 28 = 137 and y =
    // (40 - 28) / 2 = 6.
    m_addIconLabel->move(width() - px(kAddIconRight) - add, (height() - add) / 2);
}

void MembershipAssetChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const double dpr = devicePixelRatioF();
    if (!m_background.isNull()) {
        painter.drawPixmap(
            0, 0,
            smoothlyScaled(m_background,
                           QSize(static_cast<int>(width() * dpr), static_cast<int>(height() * dpr)),
                           Qt::IgnoreAspectRatio, dpr));
    }
    if (!m_badge.isNull()) {
        const DesignScale::Scaler px(this);
        const int box = px(kBadgeBox);
        const int side = static_cast<int>(std::ceil(box * dpr));
        const QPixmap badge = smoothlyScaled(m_badge, QSize(side, side), Qt::KeepAspectRatio, dpr);
        // The badge keeps its proportions, so it may be smaller than the box. Its pixel size is
        // divided by the ratio to centre it in logical units: at ratio 1, a 36 by 30 badge in a
        // box of 36 lands at x = 0, y = 3 + 2 = 5.
        painter.drawPixmap(QPointF((box - badge.width() / dpr) / 2,
                                   (box - badge.height() / dpr) / 2 + px(kBadgeDrop)),
                           badge);
    }
}

void MembershipAssetChip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateLayout();
}

void MembershipAssetChip::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // Coming back within the delay cancels the pending hide, so the bubble does not flicker.
    m_hideTimer->stop();
    showHoverBubble();
}

void MembershipAssetChip::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hideTimer->start(kHideDelayMs);
}

bool MembershipAssetChip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_hoverBubble) {
        if (event->type() == QEvent::Enter)
            m_hideTimer->stop();
        else if (event->type() == QEvent::Leave)
            m_hideTimer->start(kHideDelayMs);
    }
    // The base class returns false, so the bubble still gets its own enter and leave events.
    return QWidget::eventFilter(watched, event);
}

void MembershipAssetChip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Hidden first, so that the bubble does not hang over whatever the click opens.
    hideHoverBubble();
    onChipClicked();
    event->accept();
}

void MembershipAssetChip::onHideTimeout()
{
    // Both rectangles are taken in global coordinates to match the cursor. If it is inside either
    // one the bubble stays, and the next leave event starts the timer again.
    if (!m_hoverBubble || !m_hoverBubble->isVisible())
        return;
    const QPoint cursor = QCursor::pos();
    const QRect chip(mapToGlobal(QPoint(0, 0)), size());
    const QRect bubble(m_hoverBubble->mapToGlobal(QPoint(0, 0)), m_hoverBubble->size());
    if (!chip.contains(cursor) && !bubble.contains(cursor))
        hideHoverBubble();
}

bool MembershipAssetChip::hoverBubbleHidePending() const
{
    return m_hideTimer->isActive();
}

void MembershipAssetChip::hideHoverBubble()
{
    m_hideTimer->stop();
    if (m_hoverBubble)
        m_hoverBubble->hide();
}

void MembershipAssetChip::showHoverBubble()
{
    QWidget* host = popupHost();
    bool fresh = false;
    // popupHost() can give another widget than last time, for instance once the host has died. A
    // bubble under the old parent is deleted, which empties the QPointer and lets the block below
    // make a new one. The filter goes first, so that events from the hide cannot restart the
    // timer.
    if (m_hoverBubble && m_hoverBubble->parentWidget() != host) {
        m_hoverBubble->removeEventFilter(this);
        m_hoverBubble->hide();
        delete m_hoverBubble.data();
    }
    if (!m_hoverBubble) {
        m_hoverBubble = createHoverBubble(host);
        fresh = true;
        if (m_hoverBubble)
            m_hoverBubble->installEventFilter(this);
    }
    // A subclass may return no bubble; the chip then shows nothing on hover.
    if (!m_hoverBubble)
        return;
    // A bubble already on screen keeps its content when the pointer returns from it to the chip;
    // it is only placed again.
    if (fresh || !m_hoverBubble->isVisible())
        syncHoverBubble(m_hoverBubble);
    placeHoverBubble();
    m_hoverBubble->show();
    m_hoverBubble->raise();
}

void MembershipAssetChip::placeHoverBubble()
{
    if (!m_hoverBubble)
        return;
    // The bubble is centred on the middle of the chip's bottom edge: with that at x = 500 and a
    // bubble 200 wide, its left edge is at 400. The width is read here, so syncHoverBubble has to
    // size the bubble beforehand.
    const QPoint bottom = mapToGlobal(QPoint(width() / 2, height()));
    m_hoverBubble->move(bottom.x() - m_hoverBubble->width() / 2,
                        bottom.y() + DesignScale::scaled(kBubbleGap, this));
}
