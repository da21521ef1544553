/*
 * Follows one screen at a time and passes its geometry and dots-per-inch signals on as `changed`.
 * `bind` swaps the connections from the old screen to the new one, and the removal watch set up at
 * construction calls it for the primary screen.
 */
#include "game/views/StrategyScreen.h"

#include "game/views/StrategyGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace lumiaro {

StrategyScreen::StrategyScreen(QObject* parent)
    : QObject(parent)
{
    connect(qApp, &QGuiApplication::screenRemoved, this, [this](QScreen* removed) {
        // A null `m_screen` goes on as well, since the QPointer may have been cleared by the time
        // the signal arrives.
        if (removed != m_screen && m_screen)
            return;
        QTimer::singleShot(0, this, [this] {
            bind(nullptr);
            emit changed();
        });
    });
}

void StrategyScreen::bind(QScreen* screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen == m_screen)
        return;
    // Left connected, the former screen would go on emitting `changed` for a window no longer on
    // it.
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_screen = screen;
    if (!screen)
        return;
    m_connections
        << connect(screen, &QScreen::geometryChanged, this, &StrategyScreen::changed)
        << connect(screen, &QScreen::availableGeometryChanged, this, &StrategyScreen::changed)
        << connect(screen, &QScreen::logicalDotsPerInchChanged, this, &StrategyScreen::changed)
        << connect(screen, &QScreen::physicalDotsPerInchChanged, this, &StrategyScreen::changed);
}

QScreen* StrategyScreen::screen() const
{
    return m_screen;
}

double StrategyScreen::scale() const
{
    if (!m_screen)
        return 1.0;
    return strategyScreenScale(m_screen->geometry(), m_screen->availableGeometry());
}

std::optional<QRect> StrategyScreen::available() const
{
    if (!m_screen)
        return std::nullopt;
    return m_screen->availableGeometry();
}

}
