/*
 * Hosts the pet in a top-level window and keeps size, place and click region in step with the
 * character shown. showAgent restores the stored layout when the id changes, then hands the model
 * on. While the window is shown, a timer turns the renderer's last frame into the input region.
 * Mouse events come in through an event filter on the renderer, which makes a drag of a held left
 * button and stores the new place on release.
 */
#include "pet/widget/PetWindow.h"

#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "pet/render/Live2DWidget.h"
#include "pet/widget/PetInputShape.h"
#include "pet/widget/VyrLive2DPet.h"
#include "platform/desktop/DesktopLayer.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace lumiaro {

namespace {

constexpr char kTag[] = "PetWindow";
/// The input region follows the model's outline at this pace, not every frame.
constexpr int kShapeRefreshMs = 200;
constexpr int kShapeTile = 8;
constexpr int kShapeAlpha = 24;
/// A press that moves less than this is a click, not a drag.
constexpr int kDragSlop = 4;
/// From the right and bottom of the primary screen's work area, the first time.
constexpr int kFirstMargin = 80;

}

PetWindow::PetWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                          | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("petWindow"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_pet = new VyrLive2DPet(this);
    resize(VyrLive2DPet::kDesignWidth, VyrLive2DPet::kDesignHeight);
    m_pet->setGeometry(m_pet->fittedPetRect());
    m_pet->renderer()->installEventFilter(this);
    m_shapeTimer = new QTimer(this);
    m_shapeTimer->setInterval(kShapeRefreshMs);
    connect(m_shapeTimer, &QTimer::timeout, this, &PetWindow::refreshInputRegion);
}

void PetWindow::showAgent(const QString& agentId, const QString& modelUrl)
{
    // Showing the same character again leaves the window where it is and only hands the model on.
    if (agentId != m_agentId) {
        m_agentId = agentId;
        placeFor(agentId);
    }
    m_pet->handleMaterialsChange(modelUrl);
}

// The window's centre decides whether a place still counts as on a screen; if not, the window goes
// to the top left corner of the primary work area.
void PetWindow::placeFor(const QString& agentId)
{
    const UserConfig::AvatarLayout layout = UserConfig::getAvatarLayout(agentId);
    // The zoom must be set before the resize, which computes the window's size from it.
    m_pet->zoom = layout.zoom;
    resize(qRound(VyrLive2DPet::kDesignWidth * m_pet->scale * m_pet->zoom),
           qRound(VyrLive2DPet::kDesignHeight * m_pet->scale * m_pet->zoom));
    m_pet->setGeometry(m_pet->fittedPetRect());
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(), size());
    // right() is the last column inside the area: in an area 1920 wide that starts at 0, a window
    // 300 wide lands at 1919 - 300 - 80 = 1539.
    QPoint at = layout.hasPosition ? layout.position
                                   : QPoint(area.right() - width() - kFirstMargin,
                                            area.bottom() - height() - kFirstMargin);
    // A place left on a screen that is gone comes back onto the primary one.
    if (!QGuiApplication::screenAt(at + rect().center()))
        at = area.topLeft();
    move(at);
}

void PetWindow::savePosition()
{
    if (m_agentId.isEmpty())
        return;
    // Starts from the stored layout, so that writing the position back keeps the zoom.
    UserConfig::AvatarLayout layout = UserConfig::getAvatarLayout(m_agentId);
    layout.position = pos();
    layout.hasPosition = true;
    if (!UserConfig::setAvatarLayout(m_agentId, layout))
        writeLog(LogWarning, kTag, "pet position not stored for agent=%s",
                 m_agentId.toUtf8().constData());
}

void PetWindow::refreshInputRegion()
{
    if (!windowHandle())
        return;
    const QImage& frame = m_pet->renderer()->frame();
    QRegion region = opaqueTiles(frame, kShapeTile, kShapeAlpha);
    region.translate(m_pet->geometry().topLeft());
    // An unchanged region is not sent to the platform again. m_shapeSet lets the first one through
    // even when it is empty and so equals the initial m_inputRegion.
    if (m_shapeSet && region == m_inputRegion)
        return;
    m_inputRegion = region;
    m_shapeSet = true;
    // Without a frame yet the region is empty: every click goes through to the desktop.
    platform::setInputRegion(*windowHandle(), region);
}

void PetWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (windowHandle())
        platform::keepAboveWithoutFocus(*windowHandle());
    // Sets the region at once; the timer's first tick comes only 200 ms later.
    refreshInputRegion();
    m_shapeTimer->start();
}

void PetWindow::hideEvent(QHideEvent* event)
{
    m_shapeTimer->stop();
    QWidget::hideEvent(event);
}

bool PetWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_pet->renderer())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            m_pressed = true;
            m_dragging = false;
            m_pressAt = press->globalPosition().toPoint();
            // The pointer's distance from the window's corner, kept through the drag. A press at
            // (500, 400) on a window at (450, 380) gives (50, 20); with the pointer at (510, 400)
            // the window moves to (460, 380).
            m_pressOffset = m_pressAt - pos();
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        if (!m_pressed)
            break;
        const QPoint global = move->globalPosition().toPoint();
        // The distance is the sum of both axes, so 2 across and 2 down already reach the 4 of a
        // drag. Once begun, a drag lasts until the release, even if the pointer comes back to its
        // start.
        if (!m_dragging && (global - m_pressAt).manhattanLength() >= kDragSlop)
            m_dragging = true;
        if (m_dragging)
            this->move(global - m_pressOffset);
        break;
    }
    case QEvent::MouseButtonRelease:
        // A plain click stores nothing, and a drag is stored once at its end rather than on each
        // move.
        if (m_pressed && m_dragging)
            savePosition();
        m_pressed = false;
        m_dragging = false;
        break;
    default:
        break;
    }
    // The renderer sees the press too: the model follows the pointer while it is held.
    return false;
}

}
