/*
 * Turns bursts of screen signals into at most one announcement. Each geometry, DPI or
 * primary-screen signal restarts a single-shot timer, and only when 500 ms pass without another
 * does onDebounceTimeout compare m_screen with the snapshot in m_geometry, m_dpiX and m_dpiY. The
 * first snapshot is taken in start and each announcement replaces it, so a listener hears of
 * differences from the state last announced.
 */
#include "app/display/ScreenChangeDetector.h"

#include "core/log/Log.h"

#include <QGuiApplication>
#include <QScreen>

namespace lumiaro {
namespace {

constexpr char kTag[] = "ScreenChange";

}

ScreenChangeDetector::ScreenChangeDetector(QObject* parent)
    : QObject(parent)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &ScreenChangeDetector::onDebounceTimeout);
}

ScreenChangeDetector::~ScreenChangeDetector()
{
    stop();
}

// The unique connection matters because start watches every screen and onPrimaryScreenChanged
// watches the new primary one again. It works only with member-function slots, not with lambdas.
void ScreenChangeDetector::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &ScreenChangeDetector::onGeometryChanged,
            Qt::UniqueConnection);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &ScreenChangeDetector::onDpiChanged,
            Qt::UniqueConnection);
}

void ScreenChangeDetector::unwatch(QScreen* screen)
{
    disconnect(screen, &QScreen::geometryChanged, this, &ScreenChangeDetector::onGeometryChanged);
    disconnect(screen, &QScreen::logicalDotsPerInchChanged, this,
               &ScreenChangeDetector::onDpiChanged);
}

void ScreenChangeDetector::start()
{
    if (m_started)
        return;
    m_started = true;
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this,
            &ScreenChangeDetector::onPrimaryScreenChanged);
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens)
        watch(screen);
    m_screen = QGuiApplication::primaryScreen();
    if (m_screen) {
        m_geometry = m_screen->geometry();
        m_dpiX = m_screen->logicalDotsPerInchX();
        m_dpiY = m_screen->logicalDotsPerInchY();
        writeLog(LogDebug, kTag, "snapshot: %dx%d dpi=%.1fx%.1f", m_geometry.width(),
                 m_geometry.height(), m_dpiX, m_dpiY);
    }
    writeLog(LogInfo, kTag, "ScreenChangeDetector 已启动，监听屏幕数=%d", int(screens.size()));
    writeLog(LogInfo, kTag, "ScreenChangeDetector started at app process level");
}

void ScreenChangeDetector::stop()
{
    if (!m_started)
        return;
    m_started = false;
    disconnect(qGuiApp, &QGuiApplication::primaryScreenChanged, this,
               &ScreenChangeDetector::onPrimaryScreenChanged);
    if (m_screen)
        unwatch(std::exchange(m_screen, nullptr));
    // A change still in its quiet period is dropped unannounced.
    m_debounce.stop();
    writeLog(LogInfo, kTag, "ScreenChangeDetector 已停止");
}

void ScreenChangeDetector::onGeometryChanged(QRect /*newGeometry*/)
{
    // Starting a running timer begins the interval anew: signals at 0, 200 and 400 ms lead to one
    // check at 900 ms.
    if (m_started)
        m_debounce.start();
}

void ScreenChangeDetector::onDpiChanged(double /*dpi*/)
{
    if (m_started)
        m_debounce.start();
}

void ScreenChangeDetector::onPrimaryScreenChanged(QScreen* screen)
{
    writeLog(LogInfo, kTag, "primaryScreenChanged: old=%p new=%p", static_cast<void*>(m_screen),
             static_cast<void*>(screen));
    if (m_screen)
        unwatch(m_screen);
    // The snapshot stays that of the old screen, so the check measures the new primary screen
    // against it, and one with the same geometry and DPI causes no announcement.
    m_screen = screen;
    if (m_screen)
        watch(m_screen);
    if (m_started)
        m_debounce.start();
}

void ScreenChangeDetector::onDebounceTimeout()
{
    if (!m_started || !m_screen)
        return;
    const QRect geometry = m_screen->geometry();
    const double dpiX = m_screen->logicalDotsPerInchX();
    const double dpiY = m_screen->logicalDotsPerInchY();
    // A switch from 1920x1080 to 1280x720 and back within the quiet period ends here.
    // qFuzzyCompare tolerates rounding in the DPI values, while a step from 96 to 120 counts as a
    // change.
    if (geometry == m_geometry && qFuzzyCompare(dpiX, m_dpiX) && qFuzzyCompare(dpiY, m_dpiY))
        return;
    writeLog(LogInfo, kTag, "resolutionChanged: %dx%d → %dx%d, dpi %.1fx%.1f → %.1fx%.1f",
             m_geometry.width(), m_geometry.height(), geometry.width(), geometry.height(), m_dpiX,
             m_dpiY, dpiX, dpiY);
    m_geometry = geometry;
    m_dpiX = dpiX;
    m_dpiY = dpiY;
    emit resolutionChanged();
}

}
