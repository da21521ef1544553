#include "ui/window/WindowCover.h"

#include <QPainter>
#include <QTimer>

#include <utility>

namespace {

/// What the window needs after the first draw of its new surface to put it on the screen.
constexpr int kOneFrameMs = 50;

int longestMs = WindowCover::kLongestMs;

}

void WindowCover::setLongestMs(int milliseconds)
{
    longestMs = milliseconds;
}

QPointer<WindowCover> WindowCover::cover(QWidget* window)
{
    if (!window || !window->isVisible() || window->isMinimized() || window->size().isEmpty())
        return nullptr;
    QPixmap picture = window->grab();
    if (picture.isNull())
        return nullptr;
    auto* cover = new WindowCover(window, std::move(picture));
    cover->show();
    return cover;
}

WindowCover::WindowCover(QWidget* window, QPixmap picture)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput)
    , m_window(window)
    , m_picture(std::move(picture))
{
    setObjectName(QStringLiteral("windowCover"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_DeleteOnClose);
    setGeometry(window->geometry());
    // The window it covers may go meanwhile; the cover never outlives its purpose.
    connect(window, &QObject::destroyed, this, &QWidget::close);
    QTimer::singleShot(longestMs, this, &QWidget::close);
}

void WindowCover::release()
{
    if (std::exchange(m_releasing, true))
        return;
    QTimer::singleShot(kOneFrameMs, this, &QWidget::close);
}

void WindowCover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(rect(), m_picture);
    // The paint reaches the screen when the exposure that asked for it has been handled.
    if (!std::exchange(m_painted, true)) {
        QTimer::singleShot(0, this, [this] {
            m_onScreen = true;
            emit onScreen();
        });
    }
}
