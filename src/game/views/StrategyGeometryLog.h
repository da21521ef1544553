#pragma once

#include <QSize>

class QWidget;

namespace lumiaro {

/// Tells the log how a video lies in the strategy window, to find where a picture is cut or
/// scaled: the window and the video's frame, the video surface and every widget from it up to the
/// window and below it, and the native windows inside the window. GUI thread.
void logStrategyGeometry(const QWidget& window, const QWidget* surface, QSize frame);

}
