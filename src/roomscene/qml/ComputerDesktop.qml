import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import "."

// The monitor in the middle of the room: its screen shows the character's chat background in
// perspective, with the switch-role and continue-chat buttons. The room writes every hover state.
Item {
    id: desktopRoot

    property real parallaxX: 0
    property real parallaxY: 0
    property real designScale: 1.0
    property real designOriginX: 0
    property real designOriginY: 0
    property bool animationsActive: true
    property bool returning: false
    property string bgImageUrl: ""
    property string switchRoleIconUrl: ""
    property string chatIconUrl: ""
    property string switchRoleFallbackUrl: ""
    property string chatFallbackUrl: ""
    property real switchRoleOffsetX: 0
    property real switchRoleOffsetY: 0
    property real chatOffsetX: 0
    property real chatOffsetY: 0
    property real screenTiltX: -0.5
    property real screenTiltY: 15.5
    property real screenTiltZ: -3.5
    property real screenTiltDiag: 0.5
    property real screenZoom: 1.04
    property real screenOffsetX: 21.0
    property real screenOffsetY: 27.0
    property bool uploadBadgesVisible: true
    property bool containerHovered: false
    property bool screenHovered: false
    property bool switchRoleHovered: false
    property bool chatHovered: false
    property bool switchRoleBadgeHovered: false
    property bool chatBadgeHovered: false

    readonly property int kFrameIntervalMs: 33
    readonly property real kDesignX: 432
    readonly property real kDesignY: 186
    readonly property real kDesignW: 781
    readonly property real kDesignH: 580
    readonly property int kButtonSwitchRole: 0
    readonly property int kButtonContinueChat: 1
    readonly property string kFallbackScreenImage: "qrc:/Lumiaro/resources/icon_room_screen_init.png"
    readonly property real kDesignAspect: 16 / 9
    readonly property real kScreenBaseH: 672 / kDesignAspect
    readonly property real kFrameScale: 1.15
    readonly property real kFrameHFactor: 0.9
    readonly property real kScreenWidthFactor: 0.90
    readonly property real kScreenHFactor: 0.94
    readonly property real kFrameZoomOffset: 0.06
    readonly property real kHoverZoomBoost: 1.04
    // The frame picture's own proportions.
    readonly property real kFrameSourceAspect: 2320 / 3120
    readonly property bool buttonsActive: !returning

    readonly property bool dbgSwitchBtnVisible: switchRoleButton.visible
    readonly property real dbgSwitchBtnOpacity: switchRoleButton.opacity
    readonly property bool dbgSwitchBtnActive: switchRoleButton.active
    readonly property bool dbgChatBtnVisible: continueChatButton.visible
    readonly property real dbgChatBtnOpacity: continueChatButton.opacity
    readonly property bool dbgChatBtnActive: continueChatButton.active

    signal switchRoleClicked()
    signal continueChatClicked()
    signal uploadRequested(int buttonType, string localPath)

    function cachedUrl(rawUrl) {
        const text = rawUrl ? rawUrl.toString() : ""
        if (text.startsWith("http://") || text.startsWith("https://"))
            return "image://cached/" + encodeURIComponent(text)
        return text
    }

    function rectOf(child, item) {
        const p = child.mapToItem(item, 0, 0)
        return Qt.rect(p.x, p.y, child.width, child.height)
    }
    function switchRoleRectIn(item) { return rectOf(switchRoleButton, item) }
    function chatRectIn(item) { return rectOf(continueChatButton, item) }
    function switchRoleBadgeRectIn(item) { return switchRoleButton.badgeRectIn(item) }
    function chatBadgeRectIn(item) { return continueChatButton.badgeRectIn(item) }
    function screenVisualCornersIn(item) {
        const w = screenArea.width
        const h = screenArea.height
        return [screenArea.mapToItem(item, 0, 0), screenArea.mapToItem(item, w, 0),
                screenArea.mapToItem(item, w, h), screenArea.mapToItem(item, 0, h)]
    }

    x: designOriginX + kDesignX * designScale
    y: designOriginY + kDesignY * designScale
    width: kDesignW * designScale
    height: kDesignH * designScale
    transform: Translate { x: desktopRoot.parallaxX; y: desktopRoot.parallaxY }

    Rectangle {
        id: screenArea
        z: 0
        color: colours.roomDesktopScreen
        x: (54.5 + desktopRoot.screenOffsetX + (672 - 672 * desktopRoot.kScreenWidthFactor) / 2)
           * desktopRoot.designScale
        y: (53 + desktopRoot.screenOffsetY
            + (desktopRoot.kScreenBaseH - 672 * desktopRoot.kScreenHFactor / desktopRoot.kDesignAspect) / 2)
           * desktopRoot.designScale
        width: 672 * desktopRoot.kScreenWidthFactor * desktopRoot.designScale
        height: 672 * desktopRoot.kScreenHFactor / desktopRoot.kDesignAspect * desktopRoot.designScale
        scale: desktopRoot.screenZoom * (desktopRoot.screenHovered ? desktopRoot.kHoverZoomBoost : 1)
        Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
        // The four tilts, in this order, about the item's own centre.
        transform: [
            Rotation {
                origin.x: screenArea.width / 2; origin.y: screenArea.height / 2
                axis { x: 1; y: -1; z: 0 }
                angle: desktopRoot.screenTiltDiag
            },
            Rotation {
                origin.x: screenArea.width / 2; origin.y: screenArea.height / 2
                axis { x: 0; y: 0; z: 1 }
                angle: desktopRoot.screenTiltZ
            },
            Rotation {
                origin.x: screenArea.width / 2; origin.y: screenArea.height / 2
                axis { x: 1; y: 0; z: 0 }
                angle: desktopRoot.screenTiltX
            },
            Rotation {
                origin.x: screenArea.width / 2; origin.y: screenArea.height / 2
                axis { x: 0; y: 1; z: 0 }
                angle: desktopRoot.screenTiltY
            }
        ]

        Image {
            anchors.fill: parent
            source: "qrc:/Lumiaro/resources/chat_bg.jpg"
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            mipmap: true
            sourceSize: RoomSceneImageMetrics.forSize(width, height)
        }

        Image {
            id: screenImage
            property bool fallback: false
            property bool everReady: false
            anchors.fill: parent
            source: (fallback || desktopRoot.bgImageUrl === "")
                    ? desktopRoot.kFallbackScreenImage : desktopRoot.cachedUrl(desktopRoot.bgImageUrl)
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            retainWhileLoading: true
            cache: false
            mipmap: true
            sourceSize: RoomSceneImageMetrics.forSize(width, height)
            visible: source.toString() !== ""
            opacity: everReady ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 400 } }
            onStatusChanged: {
                if (status === Image.Ready)
                    everReady = true
                else if (status === Image.Error)
                    fallback = true
            }
            Connections {
                target: desktopRoot
                function onBgImageUrlChanged() { screenImage.fallback = false }
            }
        }

        MouseArea {
            anchors.fill: parent
            hoverEnabled: false
            onClicked: {
                vm.reportHoverButtonClick(2)
                desktopRoot.continueChatClicked()
            }
        }
    }

    Image {
        id: screenFrame
        z: 1
        width: 672 * desktopRoot.kFrameScale * desktopRoot.designScale
        height: width * desktopRoot.kFrameSourceAspect * desktopRoot.kFrameHFactor
        x: (54.5 + desktopRoot.screenOffsetX + (672 - 672 * desktopRoot.kFrameScale) / 2)
           * desktopRoot.designScale
        y: (53 + desktopRoot.screenOffsetY
            + (desktopRoot.kScreenBaseH - 672 * desktopRoot.kFrameScale * desktopRoot.kFrameSourceAspect
               * desktopRoot.kFrameHFactor) / 2) * desktopRoot.designScale
        source: "qrc:/Lumiaro/resources/icon_room_screen_hover.png"
        fillMode: Image.Stretch
        asynchronous: true
        retainWhileLoading: true
        cache: false
        smooth: true
        mipmap: true
        antialiasing: true
        sourceSize: RoomSceneImageMetrics.forSize(width, height)
        layer.enabled: true
        layer.samples: 2
        layer.smooth: true
        scale: (desktopRoot.screenZoom + desktopRoot.kFrameZoomOffset)
               * (desktopRoot.screenHovered ? desktopRoot.kHoverZoomBoost : 1)
        Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
        // The four tilts, in this order, about the item's own centre.
        transform: [
            Rotation {
                origin.x: screenFrame.width / 2; origin.y: screenFrame.height / 2
                axis { x: 1; y: -1; z: 0 }
                angle: desktopRoot.screenTiltDiag
            },
            Rotation {
                origin.x: screenFrame.width / 2; origin.y: screenFrame.height / 2
                axis { x: 0; y: 0; z: 1 }
                angle: desktopRoot.screenTiltZ
            },
            Rotation {
                origin.x: screenFrame.width / 2; origin.y: screenFrame.height / 2
                axis { x: 1; y: 0; z: 0 }
                angle: desktopRoot.screenTiltX
            },
            Rotation {
                origin.x: screenFrame.width / 2; origin.y: screenFrame.height / 2
                axis { x: 0; y: 1; z: 0 }
                angle: desktopRoot.screenTiltY
            }
        ]
    }

    component UploadableButton: Item {
        id: buttonRoot

        property string iconUrl: ""
        property string fallbackIconUrl: ""
        property string hoverIconUrl: ""
        property bool hovered: false
        property bool active: false
        property bool badgeHovered: false
        property real badgeSize: 16
        property string accessibleName: ""
        property bool badgeVisible: true
        property bool breathAscending: true

        readonly property real kBreathScaleMax: 1.06
        readonly property int kBreathHalfDuration: 1000
        readonly property int kBreathResetDuration: 200
        readonly property real breathStartScale: breathAscending ? 1.0 : kBreathScaleMax
        readonly property real breathEndScale: breathAscending ? kBreathScaleMax : 1.0
        property int breathElapsed: 0
        property bool fallback: false
        readonly property bool hoverPictureApplies: !fallback && iconUrl === fallbackIconUrl
                                                    && hoverIconUrl !== ""

        signal clicked()
        signal uploadClicked()

        function badgeRectIn(item) {
            if (!badge.visible)
                return Qt.rect(0, 0, 0, 0)
            const p = badge.mapToItem(item, 0, 0)
            return Qt.rect(p.x, p.y, badge.width, badge.height)
        }

        opacity: 0
        visible: active || opacity > 0
        enabled: active
        states: State {
            name: "shown"
            when: buttonRoot.active
            PropertyChanges { buttonRoot.opacity: 1 }
        }
        transitions: Transition {
            from: "shown"
            NumberAnimation { property: "opacity"; duration: 200 }
        }

        onIconUrlChanged: fallback = false

        NumberAnimation {
            id: settle
            target: buttonRoot
            property: "scale"
            to: 1.0
            duration: buttonRoot.kBreathResetDuration
            easing.type: Easing.OutQuad
        }
        onHoveredChanged: {
            if (hovered) {
                settle.restart()
            } else {
                settle.stop()
                breathAscending = true
                scale = 1.0
                breathElapsed = 0
            }
        }
        onActiveChanged: {
            if (!active) {
                breathElapsed = 0
                settle.restart()
            }
        }

        readonly property bool breathing: active && !hovered
        // One step of the breathing; the desktop's ticker calls it every 33 ms while breathing.
        function breathStep(interval) {
            breathElapsed = (breathElapsed + interval) % (2 * kBreathHalfDuration)
            const phase = breathElapsed / kBreathHalfDuration + (breathAscending ? 0 : 1)
            scale = breathStartScale + (breathEndScale - breathStartScale)
                    * Math.abs(Math.sin(Math.PI * phase / 2))
        }

        Image {
            id: normalPicture
            anchors.fill: parent
            source: buttonRoot.fallback ? buttonRoot.fallbackIconUrl : buttonRoot.iconUrl
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            retainWhileLoading: true
            cache: false
            sourceSize: RoomSceneImageMetrics.forSize(width, height)
            opacity: buttonRoot.hoverPictureApplies ? (buttonRoot.hovered ? 0 : 1)
                                                    : (buttonRoot.hovered ? 0.8 : 1)
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
            onStatusChanged: if (status === Image.Error && !buttonRoot.fallback) buttonRoot.fallback = true
            Accessible.role: Accessible.Button
            Accessible.name: buttonRoot.accessibleName
            MouseArea {
                anchors.fill: parent
                onClicked: buttonRoot.clicked()
            }
        }

        Image {
            anchors.fill: parent
            source: buttonRoot.hoverIconUrl
            visible: buttonRoot.hoverPictureApplies
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            retainWhileLoading: true
            cache: false
            sourceSize: RoomSceneImageMetrics.forSize(width, height)
            opacity: buttonRoot.hoverPictureApplies && buttonRoot.hovered ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
        }

        Rectangle {
            id: badge
            width: buttonRoot.badgeSize
            height: width
            radius: width / 2
            x: buttonRoot.width - width
            y: 0
            visible: buttonRoot.badgeVisible
            color: buttonRoot.badgeHovered ? colours.roomUploadBadgeHover : colours.roomUploadBadge
            border.width: 1
            border.color: colours.roomUploadBadgeRim
            Accessible.role: Accessible.Button
            Accessible.name: "更换图片（仅本次访问生效）"
            ToolTip.visible: buttonRoot.badgeHovered
            ToolTip.text: "更换按钮图片（仅本次访问生效，下次进入恢复默认）"
            Text {
                anchors.centerIn: parent
                text: "+"
                color: colours.roomUploadBadgeMark
                font.pixelSize: Math.max(9, Math.round(0.7 * parent.height))
            }
            MouseArea {
                anchors.fill: parent
                onClicked: buttonRoot.uploadClicked()
            }
        }
    }

    UploadableButton {
        id: switchRoleButton
        z: 2
        x: (366 + desktopRoot.switchRoleOffsetX) * desktopRoot.designScale
        y: (535 + desktopRoot.switchRoleOffsetY) * desktopRoot.designScale
        width: 152 * desktopRoot.designScale
        height: 88 * desktopRoot.designScale
        iconUrl: desktopRoot.switchRoleIconUrl
        fallbackIconUrl: desktopRoot.switchRoleFallbackUrl
        hoverIconUrl: "qrc:/Lumiaro/resources/icon_room_swtch_role_hover.png"
        hovered: desktopRoot.switchRoleHovered
        badgeHovered: desktopRoot.switchRoleBadgeHovered
        active: desktopRoot.buttonsActive
        badgeSize: 16 * desktopRoot.designScale
        badgeVisible: desktopRoot.uploadBadgesVisible
        accessibleName: "切换角色"
        onClicked: {
            vm.reportHoverButtonClick(1)
            desktopRoot.switchRoleClicked()
        }
        onUploadClicked: {
            uploadDialog.targetType = desktopRoot.kButtonSwitchRole
            uploadDialog.open()
        }
    }

    UploadableButton {
        id: continueChatButton
        objectName: "continueChatButton"
        z: 2
        x: (465 + desktopRoot.chatOffsetX) * desktopRoot.designScale
        y: (-90 + desktopRoot.chatOffsetY) * desktopRoot.designScale
        width: 251 * desktopRoot.designScale
        height: 100 * desktopRoot.designScale
        iconUrl: desktopRoot.chatIconUrl
        fallbackIconUrl: desktopRoot.chatFallbackUrl
        hoverIconUrl: "qrc:/Lumiaro/resources/icon_room_chat_hover.png"
        hovered: desktopRoot.chatHovered
        badgeHovered: desktopRoot.chatBadgeHovered
        active: desktopRoot.buttonsActive
        breathAscending: false
        badgeSize: 16 * desktopRoot.designScale
        badgeVisible: desktopRoot.uploadBadgesVisible
        accessibleName: "继续聊天"
        onClicked: {
            vm.reportHoverButtonClick(2)
            desktopRoot.continueChatClicked()
        }
        onUploadClicked: {
            uploadDialog.targetType = desktopRoot.kButtonContinueChat
            uploadDialog.open()
        }
    }

    // Both buttons breathe on one ticker, so that the scene renders once per step, not once per
    // button; stopped rather than idle while the room is paused, since a tick would still wake it.
    Timer {
        interval: desktopRoot.kFrameIntervalMs
        repeat: true
        running: desktopRoot.animationsActive
                 && (switchRoleButton.breathing || continueChatButton.breathing)
        onTriggered: {
            for (const button of [switchRoleButton, continueChatButton]) {
                if (button.breathing)
                    button.breathStep(interval)
            }
        }
    }

    FileDialog {
        id: uploadDialog
        property int targetType: 0
        title: "选择按钮图片（仅本次访问生效，下次进入恢复默认）"
        nameFilters: ["图片文件 (*.png *.jpg *.jpeg *.gif *.bmp *.ico)"]
        onAccepted: desktopRoot.uploadRequested(targetType, selectedFile.toString())
    }

    // The buttons' exposures: once after creation, and each time the room is back.
    Timer {
        id: exposeTimer
        interval: 0
        running: !desktopRoot.returning
        onTriggered: {
            vm.reportHoverButtonExpose(1)
            vm.reportHoverButtonExpose(2)
        }
    }
}
