#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

class QWidget;

/// A widget's animation clock. It ticks only while the widget is shown and its window is not
/// minimized, so a hidden animation never wakes the program.
class FrameTicker : public QObject {
    Q_OBJECT
public:
    /// Becomes a child of `widget`.
    FrameTicker(QWidget* widget, std::chrono::milliseconds interval);

signals:
    void tick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer m_timer{this};
};
