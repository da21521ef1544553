import QtQuick
import "."

// Turns a pointer position into a smoothed, normalised deflection that the layers follow.
Item {
    id: controller

    property bool parallaxEnabled: true
    property real parallaxStrength: 1.0
    property bool reducedMotion: false
    property bool activeState: false
    property bool externalTracking: false
    property real followVelocity: 4.0
    property bool invertDirection: false

    // The pointer in [-1, 1], 0 at the centre.
    property real normX: 0
    property real normY: 0

    property real smoothX: normX
    property real smoothY: normY
    Behavior on smoothX {
        SmoothedAnimation { velocity: controller.followVelocity; reversingMode: SmoothedAnimation.Eased }
    }
    Behavior on smoothY {
        SmoothedAnimation { velocity: controller.followVelocity; reversingMode: SmoothedAnimation.Eased }
    }

    readonly property bool moving: parallaxEnabled && activeState && !reducedMotion
    readonly property real effectiveX: moving ? smoothX * (invertDirection ? -1 : 1) : 0
    readonly property real effectiveY: moving ? smoothY * (invertDirection ? -1 : 1) : 0

    function track(x, y) {
        const w = Math.max(1, width)
        const h = Math.max(1, height)
        normX = (x - w / 2) / (w / 2)
        normY = (y - h / 2) / (h / 2)
    }

    function recentre() {
        normX = 0
        normY = 0
    }

    onActiveStateChanged: if (!activeState) recentre()
    onReducedMotionChanged: if (reducedMotion) recentre()

    HoverHandler {
        enabled: !controller.externalTracking
        onPointChanged: controller.track(point.position.x, point.position.y)
        onHoveredChanged: if (!hovered) controller.recentre()
    }
}
