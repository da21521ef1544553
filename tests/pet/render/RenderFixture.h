#pragma once

#include "pet/views/Live2DWidget.h"
#include "support/server/Wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace pet_test {

inline QString characterModel()
{
    return QStringLiteral(PET_CHARACTER_DIR "/pet.model3.json");
}

/// Runs the event loop until `condition` holds or `patienceMs` passed.
inline bool waitFor(const std::function<bool()>& condition, int patienceMs = 20000)
{
    return test::waitUntil(condition, std::chrono::milliseconds(patienceMs));
}

/// Pixels of `frame` whose colour is within `tolerance` of `rgb`, premultiplied and opaque enough.
inline int countNear(const QImage& frame, QRgb rgb, int tolerance, QRect area = {})
{
    const QImage image = frame.convertToFormat(QImage::Format_ARGB32);
    const QRect r = area.isNull() ? image.rect() : area.intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) > 200 && std::abs(qRed(p) - qRed(rgb)) <= tolerance
                && std::abs(qGreen(p) - qGreen(rgb)) <= tolerance
                && std::abs(qBlue(p) - qBlue(rgb)) <= tolerance)
                ++n;
        }
    return n;
}

}
