/*
 * Builds a borderless window that ignores all input and whose one child, a video widget, fills it
 * without margins. The native window exists once the constructor returns, so a caller can take its
 * handle and place it before the first show.
 */
#include "pet/views/DesktopWallpaperWindow.h"

#include <QVBoxLayout>

namespace lumiaro::botskin {

DesktopWallpaperWindow::DesktopWallpaperWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                           | Qt::WindowTransparentForInput)
{
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QString());
    setObjectName(QStringLiteral("desktopWallpaperHost"));
    m_video = new QVideoWidget(this);
    m_video->setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_video);
    // Asking for the id creates the native window; until then `windowHandle()` would return null.
    winId();
}

QWindow* DesktopWallpaperWindow::nativeWindow() const
{
    return windowHandle();
}

void DesktopWallpaperWindow::placeOn(const QRect& geometry)
{
    setGeometry(geometry);
}

QRect DesktopWallpaperWindow::placement() const
{
    return geometry();
}

void DesktopWallpaperWindow::showOnDesktop()
{
    show();
}

bool DesktopWallpaperWindow::isShowing() const
{
    return isVisible();
}

}
