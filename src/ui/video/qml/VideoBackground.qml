import QtQuick
import QtQuick.Effects
import QtMultimedia

// A background video covering the view, with rounded corners drawn by a GPU mask when asked.
Item {
    id: root

    property real cornerRadius: 0
    property bool roundedEnabled: false

    VideoOutput {
        id: videoOutput
        objectName: "videoOutput"
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectCrop
        visible: !root.roundedEnabled
    }

    MultiEffect {
        anchors.fill: parent
        source: videoOutput
        visible: root.roundedEnabled
        maskEnabled: true
        maskSource: mask
        maskThresholdMin: 0.5
        maskSpreadAtMin: 1.0
    }

    Item {
        id: mask
        anchors.fill: parent
        visible: false
        layer.enabled: true
        layer.smooth: true

        Rectangle {
            anchors.fill: parent
            radius: root.cornerRadius
            color: colours.sceneCornerMask
            antialiasing: true
        }
    }
}
