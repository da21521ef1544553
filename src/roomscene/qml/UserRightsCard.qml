import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import "."

// The user's name plate: nickname, VIP tag, divider and expiry line, with the membership badge
// and, while the badge is hovered, the member-center entry below it. A click on the card opens the
// passport card. The room writes every hover state.
Item {
    id: cardRoot

    property real designScale: 1.0
    property real designOriginX: 0
    property real designOriginY: 0
    property bool animationsActive: true
    property real parallaxX: 0
    property real parallaxY: 0
    property real offsetX: 0
    property real offsetY: 0
    property real zoom: 1.0
    property real cardTilt: -5
    property real cardTiltX: 0.0
    property real cardTiltY: 0.0
    property real cardTiltDiag: 0.0
    property string userName: ""
    property bool isVip: false
    property bool hasPrivilege: false
    property string vipExpireText: ""
    property bool badgeHovered: false
    property bool entryHovered: false
    property bool badgeIconHovered: false
    property bool cardBgUploadBadgeHovered: false
    property bool badgeUploadBadgeHovered: false
    property bool entryUploadBadgeHovered: false
    property string cardBgIconUrl: ""
    property string badgeIconUrl: ""
    property string entryIconUrl: ""
    property string cardBgFallbackUrl: ""
    property string badgeFallbackUrl: ""
    property string entryFallbackUrl: ""
    property bool uploadBadgesVisible: true

    readonly property bool cardBgCustomized: cardBgIconUrl !== "" && cardBgIconUrl !== cardBgFallbackUrl
    readonly property bool badgeCustomized: badgeIconUrl !== "" && badgeIconUrl !== badgeFallbackUrl
    readonly property bool entryCustomized: entryIconUrl !== "" && entryIconUrl !== entryFallbackUrl
    readonly property string expireDisplayText: {
        const noTime = vipExpireText.replace(/\s*\d{1,2}:\d{2}(:\d{2})?\s*$/, "")
        return noTime.replace(/(\d{4})[-\/](\d{1,2})[-\/](\d{1,2})/, "$1.$2.$3")
    }

    readonly property real kDesignX: 1561
    readonly property real kDesignY: 512
    readonly property real kDesignW: 320
    readonly property real kDesignH: 192
    readonly property int kButtonCardBadge: 4
    readonly property int kButtonCardEntry: 5
    readonly property int kButtonCardBg: 6
    readonly property real kFloatOffsetY: -6
    readonly property int kFloatHalfDuration: 1250
    readonly property int kFrameIntervalMs: 33
    readonly property real kTextTiltExtra: 5
    readonly property real kNameX: 66
    readonly property real kNameY: 56
    readonly property real kNameTextYAdjust: -9
    readonly property real kNameMaxWidth: 320 - 66 - 59.95
    readonly property real kNameVipBaseX: 60.32
    readonly property real kNameVipAdjustX: 0
    readonly property real kNameVipAdjustY: -1
    readonly property real kNameVipW: 60
    readonly property real kNameVipH: 26
    readonly property real kNameVipGap: 2
    readonly property real kNameVipY: 56 + 22 + 2
    readonly property real kBadgeSize: 100
    readonly property real kBadgeContentRight: 0.8106
    readonly property real kBadgeContentBottom: 0.8113
    readonly property real kBadgeMarginRight: 44
    readonly property real kBadgeMarginBottom: 31
    readonly property real kBadgeX: 320 - 44 - 100 * 0.8106
    readonly property real kBadgeY: 192 - 31 - 100 * 0.8113
    readonly property real kDividerX: 59.95
    readonly property real kDividerW: 75.23
    readonly property real kDividerH: 7.25
    readonly property real kDividerY: 80 + 26 + 5.4
    readonly property real kExpireX: 58.81
    readonly property real kExpireW: 160
    readonly property real kExpireY: 111.4 + 7.25 + 6
    readonly property real kEntryW: 185
    readonly property real kEntryH: 103
    readonly property real kEntryGapBelowBadge: 8
    readonly property real kEntryAdjustX: -5
    readonly property real kEntryAdjustY: -10
    readonly property real kEntryX: kBadgeX + (kBadgeSize - kEntryW) / 2 + kEntryAdjustX
    readonly property real kEntryY: kBadgeY + kBadgeSize + kEntryGapBelowBadge + kEntryAdjustY
    readonly property string kNameFamily: "Source Han Serif CN"
    readonly property int kNameWeight: Font.Black
    readonly property real kNameFontSize: 16
    readonly property real kNameLineHeight: 22
    readonly property color kNameColor: colours.roomCardName
    readonly property string kExpireFamily: "Source Han Sans CN"
    readonly property string kExpireStyleName: "Medium"
    readonly property real kExpireFontSize: 14
    readonly property real kExpireLineHeight: 15
    readonly property color kExpireColor: colours.roomCardExpiry
    readonly property color kTextOutlineColor: colours.roomCardTextOutline
    readonly property real kTextOutlinePad: 2
    readonly property real kHoverZoomBoost: 1.04

    readonly property string kCardBg: "qrc:/Lumiaro/resources/bg_room_userinfo.png"
    readonly property string kCardBgHover: "qrc:/Lumiaro/resources/bg_room_userinfo_hover.png"
    readonly property string kBadge: "qrc:/Lumiaro/resources/icon_room_vip.png"
    readonly property string kBadgeHover: "qrc:/Lumiaro/resources/icon_room_vip_hover.png"
    readonly property string kVipTag: "qrc:/Lumiaro/resources/icon_romm_useinfo_vip.png"
    readonly property string kNormalTag: "qrc:/Lumiaro/resources/icon_romm_useinfo_normal.png"
    readonly property string kDivider: "qrc:/Lumiaro/resources/icon_room_userinfo_diver.png"
    readonly property string kEntry: "qrc:/Lumiaro/resources/icon_room_vip_entry.png"
    readonly property string kEntryHover: "qrc:/Lumiaro/resources/icon_room_vip_entry_hover.png"

    signal uploadRequested(int buttonType, string localPath)

    readonly property real s: designScale
    property real floatOffset: 0
    property int floatElapsed: 0
    property bool cardBgFallback: false
    property bool badgeFallback: false
    property bool entryFallback: false
    readonly property bool cardHoverLook: badgeHovered && !badgeIconHovered

    function rectOf(item, target) {
        const p = item.mapToItem(target, 0, 0)
        return Qt.rect(p.x, p.y, item.width, item.height)
    }
    function hotRectIn(target) { return rectOf(cardRoot, target) }
    function entryRectIn(target) {
        return entryBtn.visible ? rectOf(entryBtn, target) : Qt.rect(0, 0, 0, 0)
    }
    function badgeRectIn(target) {
        return badge.visible ? rectOf(badge, target) : Qt.rect(0, 0, 0, 0)
    }
    function cardBgUploadBadgeRectIn(target) {
        return cardBgUpload.visible ? rectOf(cardBgUpload, target) : Qt.rect(0, 0, 0, 0)
    }
    function badgeUploadBadgeRectIn(target) {
        return badgeUpload.visible && badge.visible ? rectOf(badgeUpload, target) : Qt.rect(0, 0, 0, 0)
    }
    function entryUploadBadgeRectIn(target) {
        return entryUpload.visible && entryBtn.visible ? rectOf(entryUpload, target) : Qt.rect(0, 0, 0, 0)
    }
    function openUpload(type) {
        uploadDialog.targetType = type
        uploadDialog.open()
    }

    visible: userName !== ""
    x: designOriginX + (kDesignX + offsetX) * s
    y: designOriginY + (kDesignY + offsetY) * s
    width: kDesignW * s
    height: kDesignH * s
    rotation: cardTilt
    scale: zoom * (cardHoverLook ? kHoverZoomBoost : 1)
    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
    transform: [
        Translate { x: cardRoot.parallaxX; y: cardRoot.parallaxY + cardRoot.floatOffset },
        Rotation {
            origin.x: cardRoot.width / 2; origin.y: cardRoot.height / 2
            axis { x: 1; y: -1; z: 0 }
            angle: cardRoot.cardTiltDiag
        },
        Rotation {
            origin.x: cardRoot.width / 2; origin.y: cardRoot.height / 2
            axis { x: 1; y: 0; z: 0 }
            angle: cardRoot.cardTiltX
        },
        Rotation {
            origin.x: cardRoot.width / 2; origin.y: cardRoot.height / 2
            axis { x: 0; y: 1; z: 0 }
            angle: cardRoot.cardTiltY
        }
    ]

    onBadgeHoveredChanged: if (badgeHovered) vm.reportHoverButtonExpose(5)

    // The gentle float; it holds still, where it is, while hovered or paused.
    Timer {
        interval: cardRoot.kFrameIntervalMs
        repeat: true
        running: cardRoot.visible && !cardRoot.badgeHovered && cardRoot.animationsActive
        onTriggered: {
            cardRoot.floatElapsed = (cardRoot.floatElapsed + interval) % (2 * cardRoot.kFloatHalfDuration)
            const phase = cardRoot.floatElapsed / cardRoot.kFloatHalfDuration
            cardRoot.floatOffset = cardRoot.kFloatOffsetY * cardRoot.s * (1 - Math.cos(Math.PI * phase)) / 2
        }
    }

    Image {
        id: cardBackground
        anchors.fill: parent
        source: cardRoot.cardBgFallback ? cardRoot.cardBgFallbackUrl
                : (cardRoot.cardBgCustomized ? cardRoot.cardBgIconUrl : cardRoot.kCardBg)
        fillMode: Image.Stretch
        mipmap: true; smooth: true; antialiasing: true
        asynchronous: true; cache: false; retainWhileLoading: true
        sourceSize: RoomSceneImageMetrics.forSize(width, height)
        opacity: hoverBackground.visible && cardRoot.cardHoverLook ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
        onStatusChanged: if (status === Image.Error) cardRoot.cardBgFallback = true
    }
    Image {
        id: hoverBackground
        anchors.fill: parent
        visible: !cardRoot.cardBgCustomized && !cardRoot.cardBgFallback
        source: cardRoot.kCardBgHover
        fillMode: Image.Stretch
        mipmap: true; smooth: true; antialiasing: true
        asynchronous: true; cache: false; retainWhileLoading: true
        sourceSize: RoomSceneImageMetrics.forSize(width, height)
        opacity: cardRoot.cardHoverLook ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
    }

    component UploadBadge: Rectangle {
        id: uploadBadge
        property bool hovered: false
        property string name: ""
        property string tip: ""
        signal activated()
        width: 16 * cardRoot.s
        height: width
        radius: width / 2
        color: hovered ? colours.roomUploadBadgeHover : colours.roomUploadBadge
        border.width: 1
        border.color: colours.roomUploadBadgeRim
        Accessible.role: Accessible.Button
        Accessible.name: name
        ToolTip.visible: hovered
        ToolTip.text: tip
        Text {
            anchors.centerIn: parent
            text: "+"
            color: colours.roomUploadBadgeMark
            font.pixelSize: Math.max(9, Math.round(0.7 * parent.height))
        }
        MouseArea {
            anchors.fill: parent
            onClicked: uploadBadge.activated()
        }
    }

    UploadBadge {
        id: cardBgUpload
        // Above the whole-card click area, which would take its press.
        z: 2
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 4 * cardRoot.s
        opacity: cardRoot.badgeHovered && cardRoot.uploadBadgesVisible ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        hovered: cardRoot.cardBgUploadBadgeHovered
        name: "更换卡片背景图（仅本次访问生效）"
        tip: "更换卡片背景图（仅本次访问生效，下次进入恢复默认）"
        onActivated: cardRoot.openUpload(cardRoot.kButtonCardBg)
    }

    MouseArea {
        z: 1
        anchors.fill: parent
        onClicked: {
            vm.reportHoverButtonClick(5)
            vm.openPassport()
        }
    }

    Item {
        id: badge
        z: 2
        readonly property bool active: cardRoot.visible && cardRoot.hasPrivilege
        x: cardRoot.kBadgeX * cardRoot.s
        y: cardRoot.kBadgeY * cardRoot.s
        width: cardRoot.kBadgeSize * cardRoot.s
        height: width
        opacity: active ? 1 : 0
        visible: active || opacity > 0
        enabled: active
        Behavior on opacity { NumberAnimation { duration: 200 } }

        Image {
            id: glow
            readonly property bool used: !cardRoot.badgeCustomized && !cardRoot.badgeFallback
            visible: used
            anchors.centerIn: parent
            width: parent.width * 485 / 322
            height: width * 480 / 485
            source: cardRoot.kBadgeHover
            fillMode: Image.PreserveAspectFit
            asynchronous: true; cache: false
            sourceSize: RoomSceneImageMetrics.forSize(width, height)
            opacity: cardRoot.badgeIconHovered ? 1 : 0
            scale: cardRoot.badgeIconHovered ? 1.0 : 0.5807 / ((485 / 322) * 0.6474)
            Behavior on opacity { NumberAnimation { duration: 200 } }
            Behavior on scale { NumberAnimation { duration: 200 } }
        }
        Image {
            anchors.fill: parent
            source: cardRoot.badgeFallback ? cardRoot.badgeFallbackUrl
                    : (cardRoot.badgeCustomized ? cardRoot.badgeIconUrl : cardRoot.kBadge)
            fillMode: Image.PreserveAspectFit
            asynchronous: true; cache: false; retainWhileLoading: true; mipmap: true
            sourceSize: RoomSceneImageMetrics.forSize(width, height)
            Accessible.role: Accessible.Graphic
            Accessible.name: "会员勋章"
            onStatusChanged: if (status === Image.Error) cardRoot.badgeFallback = true
        }
        MouseArea {
            anchors.fill: parent
            onClicked: {
                vm.reportHoverButtonClick(4)
                vm.openMemberCenter()
            }
        }
        UploadBadge {
            id: badgeUpload
            x: parent.width - width
            y: 0
            visible: cardRoot.uploadBadgesVisible
            hovered: cardRoot.badgeUploadBadgeHovered
            name: "更换会员勋章图片（仅本次访问生效）"
            tip: "更换会员勋章图片（仅本次访问生效，下次进入恢复默认）"
            onActivated: cardRoot.openUpload(cardRoot.kButtonCardBadge)
        }
    }

    Text {
        z: 2
        x: cardRoot.kNameX * cardRoot.s
        y: (cardRoot.kNameY + cardRoot.kNameTextYAdjust) * cardRoot.s
        width: Math.min(implicitWidth + cardRoot.kTextOutlinePad * cardRoot.s, cardRoot.kNameMaxWidth * cardRoot.s)
        height: (cardRoot.kNameLineHeight + cardRoot.kTextOutlinePad) * cardRoot.s
        rotation: cardRoot.kTextTiltExtra
        text: cardRoot.userName
        textFormat: Text.PlainText
        font.family: cardRoot.kNameFamily
        font.weight: cardRoot.kNameWeight
        font.pixelSize: cardRoot.kNameFontSize * cardRoot.s
        lineHeightMode: Text.ProportionalHeight
        lineHeight: cardRoot.kNameLineHeight / cardRoot.kNameFontSize
        color: cardRoot.kNameColor
        elide: Text.ElideRight
        maximumLineCount: 1
        clip: true
        style: Text.Outline
        styleColor: cardRoot.kTextOutlineColor
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Image {
        z: 2
        x: (cardRoot.kNameVipBaseX + cardRoot.kNameVipAdjustX) * cardRoot.s
        y: (cardRoot.kNameVipY + cardRoot.kNameVipAdjustY) * cardRoot.s
        width: cardRoot.kNameVipW * cardRoot.s
        height: cardRoot.kNameVipH * cardRoot.s
        rotation: cardRoot.kTextTiltExtra
        source: cardRoot.isVip ? cardRoot.kVipTag : cardRoot.kNormalTag
        fillMode: Image.PreserveAspectFit
        sourceSize: RoomSceneImageMetrics.forSize(width, height)
        visible: cardRoot.visible && cardRoot.hasPrivilege
        Accessible.role: Accessible.Graphic
        Accessible.name: "VIP 标识"
    }

    Image {
        z: 2
        x: cardRoot.kDividerX * cardRoot.s
        y: cardRoot.kDividerY * cardRoot.s
        width: cardRoot.kDividerW * cardRoot.s
        height: cardRoot.kDividerH * cardRoot.s
        // The picture's own stroke leans 4.57°, so the line runs parallel to the texts.
        rotation: cardRoot.kTextTiltExtra - 4.57
        source: cardRoot.kDivider
        sourceSize: RoomSceneImageMetrics.forSize(width, height)
        visible: cardRoot.visible && cardRoot.hasPrivilege && cardRoot.isVip
    }

    Text {
        z: 2
        x: cardRoot.kExpireX * cardRoot.s
        y: cardRoot.kExpireY * cardRoot.s
        width: cardRoot.kExpireW * cardRoot.s
        rotation: cardRoot.kTextTiltExtra
        text: cardRoot.expireDisplayText
        textFormat: Text.PlainText
        font.family: cardRoot.kExpireFamily
        font.styleName: cardRoot.kExpireStyleName
        font.pixelSize: cardRoot.kExpireFontSize * cardRoot.s
        lineHeightMode: Text.ProportionalHeight
        lineHeight: cardRoot.kExpireLineHeight / cardRoot.kExpireFontSize
        color: cardRoot.kExpireColor
        elide: Text.ElideRight
        maximumLineCount: 1
        style: Text.Outline
        styleColor: cardRoot.kTextOutlineColor
        visible: cardRoot.visible && cardRoot.hasPrivilege && text !== ""
    }

    Item {
        id: entryBtn
        z: 3
        readonly property bool active: cardRoot.badgeIconHovered || cardRoot.entryHovered
        x: cardRoot.kEntryX * cardRoot.s
        y: cardRoot.kEntryY * cardRoot.s
        width: cardRoot.kEntryW * cardRoot.s
        height: cardRoot.kEntryH * cardRoot.s
        opacity: active ? 1 : 0
        visible: active || opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        onActiveChanged: if (active) vm.reportHoverButtonExpose(4)

        Image {
            anchors.fill: parent
            source: cardRoot.entryFallback ? cardRoot.entryFallbackUrl
                    : (cardRoot.entryCustomized ? cardRoot.entryIconUrl : cardRoot.kEntry)
            fillMode: Image.PreserveAspectFit
            asynchronous: true; cache: false; retainWhileLoading: true; mipmap: true
            sourceSize: RoomSceneImageMetrics.forSize(width, height)
            onStatusChanged: if (status === Image.Error) cardRoot.entryFallback = true
        }
        Image {
            anchors.fill: parent
            visible: !cardRoot.entryCustomized && !cardRoot.entryFallback
            source: cardRoot.kEntryHover
            fillMode: Image.PreserveAspectFit
            asynchronous: true; cache: false
            sourceSize: RoomSceneImageMetrics.forSize(width, height)
            opacity: cardRoot.entryHovered ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: {
                if (!entryBtn.active)
                    return
                vm.reportHoverButtonClick(4)
                vm.openMemberCenter()
            }
        }
        UploadBadge {
            id: entryUpload
            x: parent.width - width
            y: 0
            visible: cardRoot.uploadBadgesVisible
            hovered: cardRoot.entryUploadBadgeHovered
            name: "更换会员中心入口图片（仅本次访问生效）"
            tip: "更换会员中心入口图片（仅本次访问生效，下次进入恢复默认）"
            onActivated: cardRoot.openUpload(cardRoot.kButtonCardEntry)
        }
    }

    FileDialog {
        id: uploadDialog
        property int targetType: 4
        title: "选择图片（仅本次访问生效，下次进入恢复默认）"
        nameFilters: ["图片文件 (*.png *.jpg *.jpeg *.gif *.bmp *.ico)"]
        onAccepted: cardRoot.uploadRequested(targetType, selectedFile.toString())
    }
}
