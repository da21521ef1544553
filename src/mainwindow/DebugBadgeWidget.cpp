/*
 * Draws a triangular badge in a frameless tool window of its own and keeps it at the bottom-right
 * corner of a host window. An event filter on the host drives it: moves and resizes place it
 * again, while show, activation, state and hide events decide whether it is visible. A left
 * release inside the badge ends in onClicked, which fills the clipboard, starts the log upload and
 * shows a toast on the host. The host is held weakly, so placing and showing do nothing once it is
 * gone.
 */
#include "mainwindow/DebugBadgeWidget.h"

#include "core/environment/EnvironmentManager.h"
#include "core/log/Log.h"
#include "core/log/LogMaintenance.h"
#include "net/UserSession.h"
#include "proto/e_common.pb.h"
#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"
#include "ui/toast/ToastWidget.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>

#include <cmath>

namespace lumiaro {
namespace {

constexpr char kTag[] = "DebugBadge";
constexpr int kToastMs = 3000;
constexpr double kCornerRadius = 6;

bool isGray()
{
    return EnvironmentManager::current() == EnvironmentManager::Environment::Gray;
}

}

// A host that is still hidden, as in its own constructor, leaves the badge hidden until the filter
// sees its Show event.
DebugBadgeWidget::DebugBadgeWidget(QWidget* host)
    : QWidget(host, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                        | Qt::WindowDoesNotAcceptFocus)
    , m_host(host)
{
    setObjectName("debugBadge");
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("点击复制 UserId / Tamsel36 并上传日志"));
    // Leaves unpainted pixels clear, such as those beyond the rounded corner, which the triangular
    // mask does not cut off.
    setAttribute(Qt::WA_TranslucentBackground);
    // Together with the no-focus flag, this keeps the badge from taking activation away from the
    // host when it appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (host)
        host->installEventFilter(this);
    reposition();
    updateVisibility();
}

// The badge is a top-level window, so the corner is converted to global coordinates. At scale 1 in
// a 1440 by 810 host the badge is 70 pixels square and its top left lies at (1370, 740) of the
// host.
void DebugBadgeWidget::reposition()
{
    QWidget* host = m_host;
    if (!host)
        return;
    const int size = DesignScale::roundAway(kDesignSize * DesignScale::scale(host));
    setFixedSize(size, size);
    move(host->mapToGlobal(QPoint(host->width() - size, host->height() - size)));
    // Only the lower-right triangle belongs to the window; clicks in the other half go to whatever
    // lies beneath.
    setMask(
        QRegion(QPolygon({QPoint(size, 0), QPoint(0, size), QPoint(size, size)}), Qt::OddEvenFill));
    raise();
}

void DebugBadgeWidget::updateVisibility()
{
    QWidget* host = m_host;
    if (!host)
        return;
    // The badge stays on top of other programs too, so it shows only while the host is the active
    // window.
    setVisible(host->isVisible() && !host->isMinimized() && host->isActiveWindow());
}

bool DebugBadgeWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            reposition();
            break;
        case QEvent::Show:
            reposition();
            updateVisibility();
            break;
        case QEvent::ActivationChange:
            if (m_host->isActiveWindow())
                raise();
            updateVisibility();
            break;
        case QEvent::WindowStateChange:
            if (m_host->isMinimized()) {
                hide();
            } else {
                // Maximizing or restoring moves the corner, so the badge is placed before it is
                // shown again.
                reposition();
                updateVisibility();
            }
            break;
        case QEvent::Hide:
        case QEvent::Close:
            hide();
            break;
        default:
            break;
        }
    }
    // The host's events are only watched: the base returns false, and the host still handles them.
    return QWidget::eventFilter(watched, event);
}

// Takes the left press without acting on it. The click counts on release, so letting go outside
// the badge cancels it.
void DebugBadgeWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void DebugBadgeWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        onClicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void DebugBadgeWidget::onClicked()
{
    const UserSession::UserInfo user = UserSession::instance().userInfo();
    const QString userId = QString::fromStdString(user.user_id());
    const QString deviceId = QString::fromStdString(user.tamsel36());
    if (userId.isEmpty())
        writeLog(LogWarning, kTag, "userId 为空（未登录？），仍执行复制与日志上传");
    QGuiApplication::clipboard()->setText(
        QStringLiteral("userId: %1\ntamsel36: %2").arg(userId, deviceId), QClipboard::Clipboard);
    triggerLogUpload(QStringLiteral("Debug 角标点击"));
    ToastWidget::show(m_host, QStringLiteral("UserId、Tamsel36已复制，日志已上传"), kToastMs,
                      false);
}

void DebugBadgeWidget::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    QPainterPath outline;
    outline.moveTo(w, 0);
    outline.lineTo(w, w - kCornerRadius);
    // With w 70 and radius 6 the arc's square starts at 58 and is 12 wide, which leads the outline
    // from (70, 64) to (64, 70).
    outline.arcTo(
        QRectF(w - 2 * kCornerRadius, w - 2 * kCornerRadius, 2 * kCornerRadius, 2 * kCornerRadius),
        0, -90);
    outline.lineTo(0, w);
    outline.closeSubpath();
    const bool gray = isGray();
    painter.setPen(Qt::NoPen);
    painter.setBrush(gray ? Palette::withAlpha(Palette::kBlack, 170) : Palette::kDebugPlate);
    painter.drawPath(outline);

    painter.save();
    // This point is equally far from all three sides of the triangle: for w 70 it is (49.5, 49.5),
    // about 20.5 from each. The turn then points the beetle's head at the slanted edge.
    painter.translate(w / std::sqrt(2.0), w / std::sqrt(2.0));
    painter.rotate(-45);
    drawBeetle(painter, DesignScale::roundAway(kGlyphDesignSize * DesignScale::scale(m_host)),
               gray);
    painter.restore();
}

// Every measure is a multiple of h, half the size, so the body is as wide as the size while the
// feelers reach 1.55 h above the centre. Pen and brush are left changed; paintEvent undoes that
// with its restore.
void DebugBadgeWidget::drawBeetle(QPainter& painter, double size, bool gray)
{
    const double h = size / 2;
    const QColor body = gray ? Palette::kWhite : Palette::kDebugRed;
    const QColor detail = gray ? Palette::kBlack : Palette::kWhite;
    const auto pen = [h](QColor colour, double width, Qt::PenCapStyle cap) {
        return QPen(colour, width * h, Qt::SolidLine, cap, Qt::BevelJoin);
    };

    // The head goes first, since the body drawn later has to cover its lower part.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::kWhite);
    painter.drawEllipse(QPointF(0, -0.9 * h), 0.5 * h, 0.5 * h);

    painter.setPen(pen(Palette::kWhite, 0.1, Qt::RoundCap));
    painter.drawLine(QPointF(-0.55 * h, -1.55 * h), QPointF(-0.2 * h, -1.3 * h));
    painter.drawLine(QPointF(0.55 * h, -1.55 * h), QPointF(0.2 * h, -1.3 * h));

    painter.setPen(pen(Palette::kWhite, 0.06, Qt::SquareCap));
    painter.setBrush(body);
    painter.drawEllipse(QPointF(0, 0), h, h);

    painter.setPen(pen(detail, 0.08, Qt::SquareCap));
    painter.drawLine(QPointF(0, h), QPointF(0, -h));

    painter.setPen(Qt::NoPen);
    painter.setBrush(detail);
    for (const QPointF spot :
         {QPointF(-0.5, -0.25), QPointF(0.5, -0.25), QPointF(-0.42, 0.42), QPointF(0.42, 0.42)})
        painter.drawEllipse(spot * h, 0.17 * h, 0.17 * h);
}

}
