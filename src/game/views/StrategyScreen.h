#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <optional>

class QScreen;

namespace lumiaro {

/// The screen the strategy window sizes and keeps itself on: the primary one when none is
/// named, and the primary one again once the bound screen goes away. GUI thread.
class StrategyScreen : public QObject {
    Q_OBJECT

public:
    /// Binds nothing yet; the screens' removals are watched from now on.
    explicit StrategyScreen(QObject* parent = nullptr);

    /// Binds `screen`, or the primary screen for none; binding the bound one changes nothing.
    void bind(QScreen* screen);
    QScreen* screen() const;
    /// The window's scale on the bound screen; 1 without one.
    double scale() const;
    /// The bound screen's available area; none without a screen.
    std::optional<QRect> available() const;

signals:
    /// The bound screen's geometry, available area or dots per inch changed, or it went away and
    /// the primary screen is bound in its place (a turn of the event loop later).
    void changed();

private:
    QPointer<QScreen> m_screen;
    QList<QMetaObject::Connection> m_connections;
};

}
