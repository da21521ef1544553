/*
 * Derives new values from the named colours: copies at another opacity, the stops of the spinner's
 * gradient, and a map through which QML reads colours by name.
 */
#include "ui/style/Palette.h"

#include <utility>

namespace Palette {
namespace {

constexpr int kTrailHead = 240;
constexpr int kTrailMiddle = 80;
constexpr int kTrailEnd = 10;

}

// Takes the colour by value, so the shared constants passed in stay unchanged.
QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

QGradientStops spinnerTrail()
{
    // Opacity falls from 240 to 80 in the first half and from 80 to 10 in the second, so the fade
    // is steeper near the head.
    return {{0.0, withAlpha(kWhite, kTrailHead)},
            {0.5, withAlpha(kWhite, kTrailMiddle)},
            {1.0, withAlpha(kWhite, kTrailEnd)}};
}

QVariantMap sceneColours()
{
    // The strings are the names that scenes look up at run time, so renaming one here breaks its
    // uses without a compile error.
    const std::pair<const char*, QColor> named[] = {
        {"roomSceneCover", kRoomSceneCover},
        {"roomDesktopScreen", kRoomDesktopScreen},
        {"roomUploadBadge", kRoomUploadBadge},
        {"roomUploadBadgeHover", kRoomUploadBadgeHover},
        {"roomUploadBadgeRim", kRoomUploadBadgeRim},
        {"roomUploadBadgeMark", kRoomUploadBadgeMark},
        {"roomCardName", kRoomCardName},
        {"roomCardExpiry", kRoomCardExpiry},
        {"roomCardTextOutline", kRoomCardTextOutline},
        {"roomDebugPanel", kRoomDebugPanel},
        {"roomDebugLabel", kRoomDebugLabel},
        {"roomDebugText", kRoomDebugText},
        {"roomDebugChip", kRoomDebugChip},
        {"roomDebugChipRim", kRoomDebugChipRim},
        {"roomDiagnosticsBg", kRoomDiagnosticsBg},
        {"roomDiagnosticsText", kRoomDiagnosticsText},
        {"sceneCornerMask", kSceneCornerMask},
    };
    QVariantMap colours;
    for (const auto& [name, colour] : named)
        colours.insert(QString::fromLatin1(name), QVariant::fromValue(colour));
    return colours;
}

}
