#pragma once

#include <QPoint>
#include <QString>

#include <chrono>

class WebView2Widget;

namespace test {

/// Where the element with `id` of the page in `view` lies on the screen, once the page shows
/// it; a null point when it never does within `patience`.
QPoint webElementCentre(WebView2Widget* view, const QString& id,
                        std::chrono::milliseconds patience = std::chrono::seconds(60));

}
