import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Effects
import "."

// The room: a large background, the computer desktop, the user's rights card and a hidden robot
// cat, laid out on a 1920 × 1080 design canvas that covers the page. Its one link to the program
// is "vm"; the page sets roundedEnabled, cornerRadius and nativeTopBar and calls forceResetHover.
Item {
    id: root

    property bool roundedEnabled: false
    property real cornerRadius: 8
    property bool nativeTopBar: false
    readonly property bool showDebugTools: vm.debugToolsVisible

    readonly property real designScale: Math.max(width / 1920, height / 1080)
    readonly property real designOriginX: (width - 1920 * designScale) / 2
    readonly property real designOriginY: (height - 1080 * designScale) / 2

    readonly property real kTopIconDesignSize: 47
    readonly property real kTopIconDesignLeft: 27
    readonly property real kTopIconDesignTop: 27
    readonly property real kTopIconDesignGap: 16
    readonly property real kComputer: 1.0
    readonly property real kUserRightsCard: 1.0
    readonly property real kNearFieldParallaxX: parallax.effectiveX * debugParallaxAmplitude * parallax.parallaxStrength
    readonly property real kNearFieldParallaxY: parallax.effectiveY * debugParallaxAmplitude * parallax.parallaxStrength
    readonly property string kDefaultBgSource: "qrc:/Lumiaro/resources/bg_room.png"

    property url debugBgSource: kDefaultBgSource
    property bool settingHovered: false
    property bool feedbackHovered: false
    property bool mailboxHovered: false
    property bool dbgInScreen: false
    property bool dbgInSr: false
    property bool dbgInCr: false

    // Tuning values, stored through the view model as they move.
    property real debugBgOverscan: vm.debugParam("bgOverscan", 1.16)
    property real debugParallaxAmplitude: vm.debugParam("parallaxAmplitude", 0.0)
    property real debugParallaxStrength: vm.debugParam("parallaxStrength", 0.5)
    property real debugFollowVelocity: vm.debugParam("followVelocity", 1.0)
    property real debugScreenTiltX: vm.debugParam("screenTiltX", -20.0)
    property real debugScreenTiltY: vm.debugParam("screenTiltY", 21.0)
    property real debugScreenTiltZ: vm.debugParam("screenTiltZ", -1.0)
    property real debugScreenTiltDiag: vm.debugParam("screenTiltDiag", 20.5)
    property real debugScreenZoom: vm.debugParam("screenZoom", 1.35)
    property real debugScreenOffsetX: vm.debugParam("screenOffsetX", -31.0)
    property real debugScreenOffsetY: vm.debugParam("screenOffsetY", 24.0)
    property real debugSwitchRoleOffsetX: vm.debugParam("switchRoleOffsetX", -74.0)
    property real debugSwitchRoleOffsetY: vm.debugParam("switchRoleOffsetY", -48.0)
    property real debugChatOffsetX: vm.debugParam("chatOffsetX", 42.0)
    property real debugChatOffsetY: vm.debugParam("chatOffsetY", 21.0)
    property real debugCardTilt: vm.debugParam("cardTilt", 0.0)
    property real debugCardOffsetX: vm.debugParam("cardOffsetX", -29.0)
    property real debugCardOffsetY: vm.debugParam("cardOffsetY", -47.0)
    property real debugCardZoom: vm.debugParam("cardZoom", 0.87)
    property real debugCardTiltX: vm.debugParam("cardTiltX", -1.0)
    property real debugCardTiltY: vm.debugParam("cardTiltY", 1.0)
    property real debugCardTiltDiag: vm.debugParam("cardTiltDiag", 0.0)
    property real debugCatOffsetX: vm.debugParam("catOffsetX", -8.0)
    property real debugCatOffsetY: vm.debugParam("catOffsetY", -42.0)
    property real debugCatZoom: vm.debugParam("catZoom", 1.29)

    onDebugBgOverscanChanged: vm.setDebugParam("bgOverscan", debugBgOverscan)
    onDebugParallaxAmplitudeChanged: vm.setDebugParam("parallaxAmplitude", debugParallaxAmplitude)
    onDebugParallaxStrengthChanged: vm.setDebugParam("parallaxStrength", debugParallaxStrength)
    onDebugFollowVelocityChanged: vm.setDebugParam("followVelocity", debugFollowVelocity)
    onDebugScreenTiltXChanged: vm.setDebugParam("screenTiltX", debugScreenTiltX)
    onDebugScreenTiltYChanged: vm.setDebugParam("screenTiltY", debugScreenTiltY)
    onDebugScreenTiltZChanged: vm.setDebugParam("screenTiltZ", debugScreenTiltZ)
    onDebugScreenTiltDiagChanged: vm.setDebugParam("screenTiltDiag", debugScreenTiltDiag)
    onDebugScreenZoomChanged: vm.setDebugParam("screenZoom", debugScreenZoom)
    onDebugScreenOffsetXChanged: vm.setDebugParam("screenOffsetX", debugScreenOffsetX)
    onDebugScreenOffsetYChanged: vm.setDebugParam("screenOffsetY", debugScreenOffsetY)
    onDebugSwitchRoleOffsetXChanged: vm.setDebugParam("switchRoleOffsetX", debugSwitchRoleOffsetX)
    onDebugSwitchRoleOffsetYChanged: vm.setDebugParam("switchRoleOffsetY", debugSwitchRoleOffsetY)
    onDebugChatOffsetXChanged: vm.setDebugParam("chatOffsetX", debugChatOffsetX)
    onDebugChatOffsetYChanged: vm.setDebugParam("chatOffsetY", debugChatOffsetY)
    onDebugCardTiltChanged: vm.setDebugParam("cardTilt", debugCardTilt)
    onDebugCardOffsetXChanged: vm.setDebugParam("cardOffsetX", debugCardOffsetX)
    onDebugCardOffsetYChanged: vm.setDebugParam("cardOffsetY", debugCardOffsetY)
    onDebugCardZoomChanged: vm.setDebugParam("cardZoom", debugCardZoom)
    onDebugCardTiltXChanged: vm.setDebugParam("cardTiltX", debugCardTiltX)
    onDebugCardTiltYChanged: vm.setDebugParam("cardTiltY", debugCardTiltY)
    onDebugCardTiltDiagChanged: vm.setDebugParam("cardTiltDiag", debugCardTiltDiag)
    onDebugCatOffsetXChanged: vm.setDebugParam("catOffsetX", debugCatOffsetX)
    onDebugCatOffsetYChanged: vm.setDebugParam("catOffsetY", debugCatOffsetY)
    onDebugCatZoomChanged: vm.setDebugParam("catZoom", debugCatZoom)

    // Groups of tuning values that a newer layout puts back to their defaults once.
    function resetOnce(marker, reset) {
        if (vm.debugParam(marker, 0) !== 0)
            return
        reset()
        vm.setDebugParam(marker, 1)
    }
    Component.onCompleted: {
        resetOnce("screenTiltResetV8", function() {
            debugScreenTiltX = -20.0; debugScreenTiltY = 21.0; debugScreenTiltZ = -1.0
            debugScreenTiltDiag = 20.5; debugScreenZoom = 1.35
            debugScreenOffsetX = -31.0; debugScreenOffsetY = 24.0
        })
        resetOnce("cardTiltResetV5", function() {
            debugCardTilt = 0.0; debugCardOffsetX = -29.0; debugCardOffsetY = -47.0
            debugCardZoom = 0.87; debugCardTiltX = -1.0; debugCardTiltY = 1.0
        })
        resetOnce("buttonOffsetResetV1", function() {
            debugSwitchRoleOffsetX = -74.0; debugSwitchRoleOffsetY = -48.0
            debugChatOffsetX = 42.0; debugChatOffsetY = 21.0
        })
        resetOnce("catResetV1", function() {
            debugCatOffsetX = -8.0; debugCatOffsetY = -42.0; debugCatZoom = 1.29
        })
        resetOnce("parallaxResetV1", function() {
            debugParallaxAmplitude = 0.0; debugParallaxStrength = 0.5; debugFollowVelocity = 1.0
        })
    }

    // Whether (px, py) lies in the convex quadrilateral of `corners` (clockwise from top-left).
    function pointInQuad(px, py, corners) {
        let sign = 0
        for (let i = 0; i < 4; ++i) {
            const a = corners[i]
            const b = corners[(i + 1) % 4]
            const cross = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x)
            if (Math.abs(cross) < 0.0001)
                continue
            const s = cross > 0 ? 1 : -1
            if (sign === 0)
                sign = s
            else if (s !== sign)
                return false
        }
        return true
    }

    function inRect(p, r) {
        return r.width > 0 && r.height > 0 && p.x >= r.x && p.x <= r.x + r.width
                && p.y >= r.y && p.y <= r.y + r.height
    }

    function itemRect(item) {
        const p = item.mapToItem(hoverShield, 0, 0)
        return Qt.rect(p.x, p.y, item.width, item.height)
    }

    function trackHover(p) {
        parallax.track(p.x, p.y)
        const inSr = inRect(p, computerDesktop.switchRoleRectIn(hoverShield))
        const inCr = inRect(p, computerDesktop.chatRectIn(hoverShield))
        const inScreen = pointInQuad(p.x, p.y, computerDesktop.screenVisualCornersIn(hoverShield))
        const active = computerDesktop.buttonsActive
        computerDesktop.containerHovered = inScreen || inSr || inCr
        computerDesktop.screenHovered = inScreen
        computerDesktop.switchRoleHovered = active && inSr
        computerDesktop.chatHovered = active && inCr
        dbgInScreen = inScreen
        dbgInSr = inSr
        dbgInCr = inCr
        computerDesktop.switchRoleBadgeHovered = active && inRect(p, computerDesktop.switchRoleBadgeRectIn(hoverShield))
        computerDesktop.chatBadgeHovered = active && inRect(p, computerDesktop.chatBadgeRectIn(hoverShield))

        const card = userRightsCard
        const shown = card.visible
        card.badgeHovered = shown && inRect(p, card.hotRectIn(hoverShield))
        card.entryHovered = shown && inRect(p, card.entryRectIn(hoverShield))
        card.badgeIconHovered = shown && inRect(p, card.badgeRectIn(hoverShield))
        card.cardBgUploadBadgeHovered = shown && inRect(p, card.cardBgUploadBadgeRectIn(hoverShield))
        card.badgeUploadBadgeHovered = shown && inRect(p, card.badgeUploadBadgeRectIn(hoverShield))
        card.entryUploadBadgeHovered = shown && inRect(p, card.entryUploadBadgeRectIn(hoverShield))

        settingHovered = !nativeTopBar && inRect(p, itemRect(settingBtn))
        feedbackHovered = !nativeTopBar && inRect(p, itemRect(feedbackEntryBtn))
        mailboxHovered = !nativeTopBar && inRect(p, itemRect(mailboxBtn))

        const hand = computerDesktop.switchRoleHovered || computerDesktop.chatHovered
                || computerDesktop.screenHovered || computerDesktop.switchRoleBadgeHovered
                || computerDesktop.chatBadgeHovered || card.badgeHovered
                || card.cardBgUploadBadgeHovered || card.badgeUploadBadgeHovered
                || card.entryUploadBadgeHovered || settingHovered || feedbackHovered
                || mailboxHovered
        hoverTracker.cursorShape = hand ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    function forceResetHover() {
        computerDesktop.containerHovered = false
        computerDesktop.screenHovered = false
        computerDesktop.switchRoleHovered = false
        computerDesktop.chatHovered = false
        computerDesktop.switchRoleBadgeHovered = false
        computerDesktop.chatBadgeHovered = false
        userRightsCard.badgeHovered = false
        userRightsCard.entryHovered = false
        userRightsCard.badgeIconHovered = false
        userRightsCard.cardBgUploadBadgeHovered = false
        userRightsCard.badgeUploadBadgeHovered = false
        userRightsCard.entryUploadBadgeHovered = false
        settingHovered = false
        feedbackHovered = false
        mailboxHovered = false
        dbgInScreen = false
        dbgInSr = false
        dbgInCr = false
        hoverTracker.cursorShape = Qt.ArrowCursor
        parallax.recentre()
    }

    layer.enabled: roundedEnabled
    layer.effect: MultiEffect {
        maskEnabled: true
        maskSource: rootCornerMask
        maskThresholdMin: 0.5
        maskSpreadAtMin: 1.0
    }

    Item {
        id: rootCornerMask
        anchors.fill: parent
        visible: false
        layer.enabled: true
        layer.smooth: true
        Rectangle {
            anchors.fill: parent
            antialiasing: true
            color: colours.sceneCornerMask
            radius: root.cornerRadius
        }
    }

    Image {
        id: background
        z: 0
        anchors.centerIn: parent
        width: root.width * root.debugBgOverscan
        height: root.height * root.debugBgOverscan
        source: root.debugBgSource
        fillMode: Image.PreserveAspectCrop
        sourceSize: RoomSceneImageMetrics.forSize(width, height)
        Accessible.ignored: true
        transform: Translate { x: root.kNearFieldParallaxX; y: root.kNearFieldParallaxY }
    }

    ParallaxController {
        id: parallax
        anchors.fill: parent
        activeState: vm.sceneState === 0
        externalTracking: true
        parallaxEnabled: true
        reducedMotion: false
        invertDirection: true
        parallaxStrength: root.debugParallaxStrength
        followVelocity: root.debugFollowVelocity
    }

    MouseArea {
        z: 1
        x: 0
        y: 0
        width: root.width
        height: 75 * root.designScale
        acceptedButtons: Qt.LeftButton
        hoverEnabled: false
        onPressed: (mouse) => vm.beginTitleBarDrag(mouse.x, mouse.y)
        onPositionChanged: (mouse) => vm.updateTitleBarDrag(mouse.x, mouse.y)
        onReleased: vm.endTitleBarDrag()
        onCanceled: vm.endTitleBarDrag()
    }

    ComputerDesktop {
        id: computerDesktop
        objectName: "computerDesktop"
        z: 3
        designScale: root.designScale
        designOriginX: root.designOriginX
        designOriginY: root.designOriginY
        parallaxX: root.kNearFieldParallaxX * root.kComputer
        parallaxY: root.kNearFieldParallaxY * root.kComputer
        animationsActive: vm.animationsActive
        returning: vm.sceneState === 1
        screenTiltX: root.debugScreenTiltX
        screenTiltY: root.debugScreenTiltY
        screenTiltZ: root.debugScreenTiltZ
        screenTiltDiag: root.debugScreenTiltDiag
        screenZoom: root.debugScreenZoom
        screenOffsetX: root.debugScreenOffsetX
        screenOffsetY: root.debugScreenOffsetY
        switchRoleOffsetX: root.debugSwitchRoleOffsetX
        switchRoleOffsetY: root.debugSwitchRoleOffsetY
        chatOffsetX: root.debugChatOffsetX
        chatOffsetY: root.debugChatOffsetY
        bgImageUrl: vm.botBgImageUrl
        switchRoleIconUrl: vm.switchRoleIconPath
        chatIconUrl: vm.chatIconPath
        switchRoleFallbackUrl: vm.defaultSwitchRoleIconPath
        chatFallbackUrl: vm.defaultChatIconPath
        uploadBadgesVisible: root.showDebugTools
        onSwitchRoleClicked: vm.switchRole()
        onContinueChatClicked: vm.exitScene()
        onUploadRequested: (buttonType, localPath) => vm.uploadButtonImage(buttonType, localPath)
    }

    RobotCat {
        id: robotCat
        z: 3
        visible: false
        designScale: root.designScale
        designOriginX: root.designOriginX
        designOriginY: root.designOriginY
        parallaxX: root.kNearFieldParallaxX * root.kComputer
        parallaxY: root.kNearFieldParallaxY * root.kComputer
        offsetX: root.debugCatOffsetX
        offsetY: root.debugCatOffsetY
        zoom: root.debugCatZoom
        catIconUrl: vm.catIconPath
        catFallbackUrl: vm.defaultCatIconPath
        uploadBadgesVisible: root.showDebugTools
        onUploadRequested: (buttonType, localPath) => vm.uploadButtonImage(buttonType, localPath)
    }

    Item {
        id: hoverShield
        z: 4
        anchors.fill: parent
        HoverHandler {
            id: hoverTracker
            onPointChanged: root.trackHover(point.position)
            onHoveredChanged: if (!hovered) root.forceResetHover()
        }
    }

    UserRightsCard {
        id: userRightsCard
        objectName: "userRightsCard"
        z: 5
        designScale: root.designScale
        designOriginX: root.designOriginX
        designOriginY: root.designOriginY
        parallaxX: root.kNearFieldParallaxX * root.kUserRightsCard
        parallaxY: root.kNearFieldParallaxY * root.kUserRightsCard
        animationsActive: vm.animationsActive
        cardTilt: root.debugCardTilt
        offsetX: root.debugCardOffsetX
        offsetY: root.debugCardOffsetY
        zoom: root.debugCardZoom
        cardTiltX: root.debugCardTiltX
        cardTiltY: root.debugCardTiltY
        cardTiltDiag: root.debugCardTiltDiag
        userName: vm.userName
        isVip: vm.isVip
        hasPrivilege: vm.hasPrivilege
        vipExpireText: vm.vipExpireText
        cardBgIconUrl: vm.cardBgIconPath
        badgeIconUrl: vm.cardBadgeIconPath
        entryIconUrl: vm.cardEntryIconPath
        cardBgFallbackUrl: vm.defaultCardBgIconPath
        badgeFallbackUrl: vm.defaultCardBadgeIconPath
        entryFallbackUrl: vm.defaultCardEntryIconPath
        uploadBadgesVisible: root.showDebugTools
        onUploadRequested: (buttonType, localPath) => vm.uploadButtonImage(buttonType, localPath)
    }

    component TopIcon: Image {
        property string accessibleName
        signal activated()
        z: 5
        width: root.kTopIconDesignSize * root.designScale
        height: width
        visible: !root.nativeTopBar
        smooth: true
        mipmap: true
        sourceSize: RoomSceneImageMetrics.forSize(width, height)
        Accessible.role: Accessible.Button
        Accessible.name: accessibleName
        MouseArea {
            anchors.fill: parent
            hoverEnabled: false
            onClicked: parent.activated()
        }
    }

    TopIcon {
        id: settingBtn
        x: root.kTopIconDesignLeft * root.designScale
        y: root.kTopIconDesignTop * root.designScale
        accessibleName: "设置"
        source: root.settingHovered ? "qrc:/Lumiaro/resources/icon_room_setting_hover.png"
                                    : "qrc:/Lumiaro/resources/icon_room_setting.png"
        onActivated: {
            vm.reportSettingBtnClick()
            vm.openSettings()
        }
    }
    TopIcon {
        id: feedbackEntryBtn
        x: settingBtn.x + settingBtn.width + root.kTopIconDesignGap * root.designScale
        y: settingBtn.y
        accessibleName: "反馈"
        source: root.feedbackHovered ? "qrc:/Lumiaro/resources/icon_room_feedback_entry_hover.png"
                                     : "qrc:/Lumiaro/resources/icon_room_feedback_entry.png"
        onActivated: {
            vm.reportFeedbackBtnClick()
            vm.openFeedback()
        }
    }
    TopIcon {
        id: mailboxBtn
        x: feedbackEntryBtn.x + feedbackEntryBtn.width + root.kTopIconDesignGap * root.designScale
        y: settingBtn.y
        accessibleName: "邮箱"
        source: root.mailboxHovered
                ? (vm.mailboxRedDot ? "qrc:/Lumiaro/resources/icon_room_mail_dot_hover.png"
                                    : "qrc:/Lumiaro/resources/icon_room_mail_hover.png")
                : (vm.mailboxRedDot ? "qrc:/Lumiaro/resources/icon_room_mail_dot.png"
                                    : "qrc:/Lumiaro/resources/icon_room_mail.png")
        onActivated: vm.openMailbox()
    }

    // One slider row of a debug panel.
    component TuningRow: Item {
        id: row
        property string label
        property real from
        property real to
        property real step
        property int decimals
        property real value
        signal moved(real value)
        width: parent ? parent.width : 280
        height: 22
        Text {
            width: 64
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            color: colours.roomDebugLabel
            font.pixelSize: 12
        }
        Slider {
            x: 70
            width: row.width - 70 - 46
            anchors.verticalCenter: parent.verticalCenter
            from: row.from
            to: row.to
            stepSize: row.step
            value: row.value
            onMoved: row.moved(value)
        }
        Text {
            width: 42
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: row.value.toFixed(row.decimals)
            color: colours.roomDebugText
            font.pixelSize: 12
        }
    }

    component TuningPanel: Rectangle {
        id: panel
        property string title
        property bool expanded: true
        default property alias rows: column.data
        width: 300
        height: column.implicitHeight + 20
        radius: 8
        color: colours.roomDebugPanel
        Column {
            id: column
            x: 10
            y: 10
            width: panel.width - 20
            spacing: 6
            Item {
                width: parent.width
                height: 22
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: panel.title
                    color: colours.roomDebugText
                    font.bold: true
                    font.pixelSize: 13
                }
                Text {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: panel.expanded ? "—" : "▼"
                    color: colours.roomDebugText
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: panel.expanded = !panel.expanded
                }
            }
        }
    }

    Loader {
        z: 10
        anchors.fill: parent
        active: root.showDebugTools
        sourceComponent: Item {
            TuningPanel {
                id: screenPanel
                title: "屏幕倾斜调试"
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.margins: 16
                TuningRow { visible: screenPanel.expanded; label: "X轴倾斜"; from: -30; to: 30; step: 0.5; decimals: 1; value: root.debugScreenTiltX; onMoved: (v) => root.debugScreenTiltX = v }
                TuningRow { visible: screenPanel.expanded; label: "Y轴倾斜"; from: -30; to: 30; step: 0.5; decimals: 1; value: root.debugScreenTiltY; onMoved: (v) => root.debugScreenTiltY = v }
                TuningRow { visible: screenPanel.expanded; label: "屏幕旋转"; from: -30; to: 30; step: 0.5; decimals: 1; value: root.debugScreenTiltZ; onMoved: (v) => root.debugScreenTiltZ = v }
                TuningRow { visible: screenPanel.expanded; label: "Z轴倾斜"; from: -30; to: 30; step: 0.5; decimals: 1; value: root.debugScreenTiltDiag; onMoved: (v) => root.debugScreenTiltDiag = v }
                TuningRow { visible: screenPanel.expanded; label: "Z轴缩放"; from: 0.5; to: 1.5; step: 0.01; decimals: 2; value: root.debugScreenZoom; onMoved: (v) => root.debugScreenZoom = v }
                TuningRow { visible: screenPanel.expanded; label: "X偏移"; from: -150; to: 150; step: 1; decimals: 0; value: root.debugScreenOffsetX; onMoved: (v) => root.debugScreenOffsetX = v }
                TuningRow { visible: screenPanel.expanded; label: "Y偏移"; from: -150; to: 150; step: 1; decimals: 0; value: root.debugScreenOffsetY; onMoved: (v) => root.debugScreenOffsetY = v }
            }
            TuningPanel {
                id: bgPanel
                title: "房间背景调试"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 16
                TuningRow { visible: bgPanel.expanded; label: "预放大"; from: 1.0; to: 1.5; step: 0.01; decimals: 2; value: root.debugBgOverscan; onMoved: (v) => root.debugBgOverscan = v }
                TuningRow { visible: bgPanel.expanded; label: "位移幅度"; from: 0; to: 40; step: 1; decimals: 0; value: root.debugParallaxAmplitude; onMoved: (v) => root.debugParallaxAmplitude = v }
                TuningRow { visible: bgPanel.expanded; label: "强度倍数"; from: 0.5; to: 5.0; step: 0.1; decimals: 1; value: root.debugParallaxStrength; onMoved: (v) => root.debugParallaxStrength = v }
                TuningRow { visible: bgPanel.expanded; label: "跟随速度"; from: 1.0; to: 12.0; step: 0.5; decimals: 1; value: root.debugFollowVelocity; onMoved: (v) => root.debugFollowVelocity = v }
                Row {
                    visible: bgPanel.expanded
                    height: 26
                    spacing: 8
                    Text {
                        width: 140
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.debugBgSource.toString().split("/").pop()
                        elide: Text.ElideMiddle
                        color: colours.roomDebugLabel
                        font.pixelSize: 11
                    }
                    Repeater {
                        model: ["恢复默认", "上传图片"]
                        Rectangle {
                            required property string modelData
                            required property int index
                            width: 56
                            height: 22
                            radius: 4
                            color: colours.roomDebugChip
                            border.color: colours.roomDebugChipRim
                            Text { anchors.centerIn: parent; text: parent.modelData; color: colours.roomDebugText; font.pixelSize: 11 }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: {
                                    if (parent.index === 0)
                                        root.debugBgSource = root.kDefaultBgSource
                                    else
                                        bgDialog.open()
                                }
                            }
                        }
                    }
                }
                FileDialog {
                    id: bgDialog
                    title: "选择背景图片"
                    nameFilters: ["图片文件 (*.png *.jpg *.jpeg *.webp *.bmp)"]
                    onAccepted: root.debugBgSource = selectedFile
                }
            }
            TuningPanel {
                id: cardPanel
                title: "权益卡片调试"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.bottom: screenPanel.top
                anchors.bottomMargin: 10
                TuningRow { visible: cardPanel.expanded; label: "卡片倾斜"; from: -45; to: 45; step: 0.1; decimals: 1; value: root.debugCardTilt; onMoved: (v) => root.debugCardTilt = v }
                TuningRow { visible: cardPanel.expanded; label: "卡片X偏移"; from: -150; to: 150; step: 1; decimals: 0; value: root.debugCardOffsetX; onMoved: (v) => root.debugCardOffsetX = v }
                TuningRow { visible: cardPanel.expanded; label: "卡片Y偏移"; from: -150; to: 150; step: 1; decimals: 0; value: root.debugCardOffsetY; onMoved: (v) => root.debugCardOffsetY = v }
                TuningRow { visible: cardPanel.expanded; label: "卡片Z轴缩放"; from: 0.5; to: 1.5; step: 0.01; decimals: 2; value: root.debugCardZoom; onMoved: (v) => root.debugCardZoom = v }
                TuningRow { visible: cardPanel.expanded; label: "卡片倾斜X"; from: -30; to: 30; step: 0.5; decimals: 1; value: root.debugCardTiltX; onMoved: (v) => root.debugCardTiltX = v }
                TuningRow { visible: cardPanel.expanded; label: "卡片倾斜Y"; from: -30; to: 30; step: 0.5; decimals: 1; value: root.debugCardTiltY; onMoved: (v) => root.debugCardTiltY = v }
                TuningRow { visible: cardPanel.expanded; label: "卡片对角线倾斜"; from: -30; to: 30; step: 0.5; decimals: 1; value: root.debugCardTiltDiag; onMoved: (v) => root.debugCardTiltDiag = v }
            }
            TuningPanel {
                id: buttonPanel
                title: "按钮调试"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.top: parent.top
                anchors.topMargin: 90
                TuningRow { visible: buttonPanel.expanded; label: "切换X偏移"; from: -150; to: 150; step: 1; decimals: 0; value: root.debugSwitchRoleOffsetX; onMoved: (v) => root.debugSwitchRoleOffsetX = v }
                TuningRow { visible: buttonPanel.expanded; label: "切换Y偏移"; from: -150; to: 150; step: 1; decimals: 0; value: root.debugSwitchRoleOffsetY; onMoved: (v) => root.debugSwitchRoleOffsetY = v }
                TuningRow { visible: buttonPanel.expanded; label: "聊天X偏移"; from: -150; to: 150; step: 1; decimals: 0; value: root.debugChatOffsetX; onMoved: (v) => root.debugChatOffsetX = v }
                TuningRow { visible: buttonPanel.expanded; label: "聊天Y偏移"; from: -150; to: 150; step: 1; decimals: 0; value: root.debugChatOffsetY; onMoved: (v) => root.debugChatOffsetY = v }
            }
            TuningPanel {
                id: catPanel
                title: "机器猫调试"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.top: buttonPanel.bottom
                anchors.topMargin: 10
                TuningRow { visible: catPanel.expanded; label: "猫X偏移"; from: -150; to: 150; step: 1; decimals: 0; value: root.debugCatOffsetX; onMoved: (v) => root.debugCatOffsetX = v }
                TuningRow { visible: catPanel.expanded; label: "猫Y偏移"; from: -150; to: 150; step: 1; decimals: 0; value: root.debugCatOffsetY; onMoved: (v) => root.debugCatOffsetY = v }
                TuningRow { visible: catPanel.expanded; label: "猫Z轴位移"; from: 0.5; to: 1.5; step: 0.01; decimals: 2; value: root.debugCatZoom; onMoved: (v) => root.debugCatZoom = v }
            }
        }
    }

    Loader {
        z: 100
        active: root.showDebugTools
        sourceComponent: Rectangle {
            x: 20
            y: 80
            width: diagnostics.implicitWidth + 16
            height: diagnostics.implicitHeight + 12
            color: colours.roomDiagnosticsBg
            Text {
                id: diagnostics
                x: 8
                y: 6
                color: colours.roomDiagnosticsText
                font.family: "Consolas"
                font.pixelSize: 13
                text: "point " + hoverTracker.point.position.x.toFixed(0) + ", "
                      + hoverTracker.point.position.y.toFixed(0)
                      + "  hovered " + hoverTracker.hovered + "  active " + hoverTracker.active
                      + "\ninScreen " + root.dbgInScreen + "  inSr " + root.dbgInSr + "  inCr " + root.dbgInCr
                      + "\ncontainerHovered " + computerDesktop.containerHovered
                      + "  buttonsActive " + computerDesktop.buttonsActive
                      + "\nswitchRoleHovered " + computerDesktop.switchRoleHovered
                      + "  chatHovered " + computerDesktop.chatHovered
                      + "\nswitch visible " + computerDesktop.dbgSwitchBtnVisible
                      + " opacity " + computerDesktop.dbgSwitchBtnOpacity.toFixed(2)
                      + " active " + computerDesktop.dbgSwitchBtnActive
                      + "\nchat visible " + computerDesktop.dbgChatBtnVisible
                      + " opacity " + computerDesktop.dbgChatBtnOpacity.toFixed(2)
                      + " active " + computerDesktop.dbgChatBtnActive
            }
        }
    }

    Item {
        id: exitCover
        objectName: "exitCover"
        z: 100
        anchors.fill: parent
        opacity: 0
        visible: opacity > 0
        Rectangle {
            anchors.fill: parent
            color: colours.roomSceneCover
        }
        Image {
            anchors.fill: parent
            source: vm.botBgImageUrl === "" ? "" : computerDesktop.cachedUrl(vm.botBgImageUrl)
            fillMode: Image.PreserveAspectCrop
            sourceSize: RoomSceneImageMetrics.forSize(width, height)
            asynchronous: true
            cache: false
        }
    }

    states: State {
        name: "Returning"
        when: vm.sceneState === 1
        PropertyChanges { exitCover.opacity: 1.0 }
    }
    transitions: Transition {
        to: "Returning"
        NumberAnimation { target: exitCover; property: "opacity"; duration: 300; easing.type: Easing.Linear }
    }
}
