#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

namespace lumiaro {

/// The voice-call toggle. A click acts on release, a double click once, as one click;
/// switching on needs a usable microphone, switching off is never refused. GUI thread only.
class CurrentTypeButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 110;
    static constexpr int kDesignHeight = 115;

    explicit CurrentTypeButton(QWidget* parent = nullptr);

    /// Emits `callToggled` when the state changes.
    void setActive(bool active);
    bool isActive() const { return m_active; }

    /// Why a call may not start now (a push-to-talk key held down elsewhere), empty when it
    /// may; asked before every start. Set once by the program.
    static void setCallBlocker(std::function<QString()> blocker);

signals:
    void callToggled(bool active);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_active = false;
    /// The left button is down for a double click's second press.
    bool m_secondPress = false;
    QPixmap m_call;
    QPixmap m_close;
};

}
