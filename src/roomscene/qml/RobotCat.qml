import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import "."

// The robot cat beside the monitor; the room keeps it hidden.
Item {
    id: catRoot

    property real parallaxX: 0
    property real parallaxY: 0
    property real designScale: 1.0
    property real designOriginX: 0
    property real designOriginY: 0
    property bool catHovered: false
    property bool catBadgeHovered: false
    property real offsetX: 0
    property real offsetY: 0
    property real zoom: 1.0
    property string catIconUrl: ""
    property string catFallbackUrl: ""
    property bool uploadBadgesVisible: true

    readonly property real kCatX: 1440
    readonly property real kCatTopY: 606
    readonly property real kCatW: 149.67
    readonly property real kCatH: 171.08
    readonly property int kButtonCat: 2
    readonly property string kCatHoverUrl: "qrc:/Lumiaro/resources/icon_room_cat_hover.png"

    signal uploadRequested(int buttonType, string localPath)

    function catBadgeRectIn(item) {
        if (!badge.visible)
            return Qt.rect(0, 0, 0, 0)
        const p = badge.mapToItem(item, 0, 0)
        return Qt.rect(p.x, p.y, badge.width, badge.height)
    }

    x: designOriginX + (kCatX + offsetX) * designScale
    y: designOriginY + (kCatTopY + offsetY) * designScale
    width: kCatW * designScale
    height: kCatH * designScale
    scale: zoom
    transform: Translate { x: catRoot.parallaxX; y: catRoot.parallaxY }

    property bool fallback: false
    onCatIconUrlChanged: fallback = false

    Image {
        id: catImage
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width
        height: parent.height
        source: catRoot.fallback ? catRoot.catFallbackUrl : catRoot.catIconUrl
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        cache: false
        retainWhileLoading: true
        sourceSize: RoomSceneImageMetrics.forSize(width, height)
        onStatusChanged: if (status === Image.Error && !catRoot.fallback) catRoot.fallback = true
    }

    Rectangle {
        id: badge
        width: 16 * catRoot.designScale
        height: width
        radius: width / 2
        x: catImage.x + catImage.width - width / 2
        y: catImage.y - height / 2
        color: catRoot.catBadgeHovered ? colours.roomUploadBadgeHover : colours.roomUploadBadge
        border.width: 1
        border.color: colours.roomUploadBadgeRim
        opacity: catRoot.catHovered && catRoot.uploadBadgesVisible ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        Accessible.role: Accessible.Button
        Accessible.name: "更换机器猫图片（仅本次访问生效）"
        ToolTip.visible: catRoot.catBadgeHovered
        ToolTip.text: "更换机器猫图片（仅本次访问生效，下次进入恢复默认）"
        Text {
            anchors.centerIn: parent
            text: "+"
            color: colours.roomUploadBadgeMark
            font.pixelSize: Math.max(9, Math.round(0.7 * parent.height))
        }
        MouseArea {
            anchors.fill: parent
            onClicked: catDialog.open()
        }
    }

    FileDialog {
        id: catDialog
        title: "选择图片（仅本次访问生效，下次进入恢复默认）"
        nameFilters: ["图片文件 (*.png *.jpg *.jpeg *.gif *.bmp *.ico)"]
        onAccepted: catRoot.uploadRequested(catRoot.kButtonCat, selectedFile.toString())
    }
}
