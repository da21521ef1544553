#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

/// A still picture of a window, held over it while the window renews its native surface: the
/// first scene drawn on the graphics card makes the system replace the window, which would show
/// the desktop through it until the new surface has drawn. The cover stands on its own, outside
/// the window, and goes when its owner releases it, or after `kLongestMs` at the latest.
class WindowCover : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLongestMs = 3000;
    /// Sets how long covers made from now on stay at the longest; a test that watches the first
    /// frame of a slow machine lengthens it, and sets `kLongestMs` back when it ends.
    static void setLongestMs(int milliseconds);

    /// Covers `window` with what it shows now; null when the window is not on the screen.
    static QPointer<WindowCover> cover(QWidget* window);

    /// Goes once the window has had a frame to show what replaced the picture.
    void release();

    /// True once the cover has drawn: from then on the window beneath may go blank unseen.
    bool isOnScreen() const { return m_onScreen; }
    /// The window as it was when covered, in its own coordinates.
    const QPixmap& picture() const { return m_picture; }

signals:
    void onScreen();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WindowCover(QWidget* window, QPixmap picture);

    QPointer<QWidget> m_window;
    QPixmap m_picture;
    bool m_releasing = false;
    bool m_painted = false;
    bool m_onScreen = false;
};
