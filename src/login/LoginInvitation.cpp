// The invitation-code page of the login page.
#include "core/log/Log.h"
#include "login/HiDpiInputBackground.h"
#include "login/InvitationPageBackground.h"
#include "login/LoginWebDialog.h"
#include "login/LoginWindow.h"
#include "sdk/services/ServiceSettings.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/text/ComposingKeyGuard.h"
#include "ui/toast/ToastWidget.h"
#include "ui/web/WebView2Widget.h"

#include <QClipboard>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedLayout>

#include <cmath>

namespace lumiaro {
namespace {

constexpr char kTag[] = "Login";
// Prefix that picture() joins directly to a bare file name, so the trailing slash has to stay.
constexpr char kRes[] = ":/Lumiaro/resources/login_invitation/";
constexpr int kToastMs = 3000;
// The slide lasts 100 ms longer than the fade, so the leaving page is already transparent when it
// stops moving.
constexpr int kSlideMs = 300;
constexpr int kFadeMs = 200;
// Opacities of the white captions over the backdrop.
constexpr int kCaptionAlpha = 153;
constexpr int kGuideHintAlpha = 102;
constexpr int kGroupAlpha = 178;

/// Where a widget goes, in design pixels.
struct DesignRect {
    double x, y, w, h;
};

// Sizes written as divisions keep their fraction because the dividend is a double: 403.0 / 3 is
// about 134.33, while 403 / 3 in integers would drop to 134.
constexpr DesignRect kTitle{543.02, 321.94, 403.0 / 3, 113.0 / 3};
constexpr DesignRect kGuideTitle{1250.14, 321.94, 547.0 / 3, 113.0 / 3};
constexpr DesignRect kConfirm{381.52, 546.52, 457, 68};
constexpr DesignRect kBack{21.5, 21.45, 46, 46};
constexpr DesignRect kStep1Title{1147.9, 434.85, 373.0 / 3, 148.0 / 3};
constexpr DesignRect kStep2Title{1415.3, 434.85, 425.0 / 3, 148.0 / 3};
constexpr DesignRect kSurveyCaption{1120, 513, 180, 24};
constexpr DesignRect kSurveyButton{1120, 549.55, 180, 47};
constexpr DesignRect kGuideHint{1151.87, 684.96, 378.88, 46};
// The area of the text field itself. The border of kInputBorder is added outside it in
// layoutInvitationPage, so the background widget is larger than this box.
constexpr DesignRect kInputBox{382, 440.52, 457, 61};
constexpr int kInputBorder = 3;
constexpr double kGroupTop = 508.96;
constexpr double kGroupStep = 31.2;
constexpr double kGroupSide = 24;
constexpr double kQrButtonX = 1390.03;
constexpr double kGroupLabelX = 1417.53;
constexpr double kGroupLabelWidth = 104.4;
constexpr double kCopyButtonX = 1537.23;
// Smaller than kGroupSide, so the clickable square of a row's button reaches beyond its icon.
constexpr int kGroupIconSide = 17;
constexpr QSizeF kQrPopupSize{202, 218};
constexpr QPointF kQrImageOffset{27.44, 27.84};
constexpr double kQrImageSide = 139.34;
constexpr double kQrCornerRadius = 3.6;
// Distance from the popup's right edge back to the button's right edge, not a space between the
// two; see showGroupQrPopup.
constexpr int kQrPopupGap = 8;

constexpr char kSurveyPath[] = "/survey/recruit/";

QString picture(const QString& name)
{
    return QString::fromLatin1(kRes) + name;
}

// Makes a centred label without colours or font; layoutInvitationPage supplies those, or a
// picture. A label that only gets a picture has no text of its own, so the caller must give it an
// accessible name.
QLabel* transparentLabel(QWidget* parent, const char* objectName, const QString& text = {})
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(StyleSheet::clear());
    return label;
}

// The button carries no text, only a picture set during layout, so `name` is what assistive tools
// have to announce it.
QPushButton* pictureButton(QWidget* parent, const QString& objectName, const QString& name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setAccessibleName(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}

// The group numbers in row order. The index is shared by the labels, the QR buttons and the copy
// buttons, and the number is also part of the QR picture's file name, so changing an entry needs a
// matching qr_<number>.png in the resources. The array is a function static, so the returned
// reference stays valid.
const std::array<QString, LoginWindow::kInvitationGroupCount>& LoginWindow::invitationGroups()
{
    static const std::array<QString, kInvitationGroupCount> groups{
        QStringLiteral("836201457"), QStringLiteral("9120475863"), QStringLiteral("705318264")};
    return groups;
}

// Creates the widgets of the page and wires them up, but gives them neither geometry nor pictures.
// Those depend on the window's size and pixel ratio and come from layoutInvitationPage, which has
// to run before the page is shown.
void LoginWindow::buildInvitationPage()
{
    m_invitationPage = new InvitationPageBackground(m_loginWidget);
    m_invitationPage->setObjectName("loginInvitationWidget");
    QWidget* page = m_invitationPage;
    m_inviteTitle = transparentLabel(page, "labelInviteTitle");
    m_inviteTitle->setAccessibleName(QStringLiteral("填写邀请码"));
    m_inviteGuideTitle = transparentLabel(page, "labelInviteGuideTitle");
    m_inviteGuideTitle->setAccessibleName(QStringLiteral("如何获取邀请码"));
    m_inviteStep1Title = transparentLabel(page, "labelInviteStep1Title");
    m_inviteStep1Title->setAccessibleName(QStringLiteral("STEP 1 参与测试招募"));
    m_inviteStep2Title = transparentLabel(page, "labelInviteStep2Title");
    m_inviteStep2Title->setAccessibleName(QStringLiteral("STEP 2 加群获取邀请码"));
    m_inviteSurveyCaption =
        transparentLabel(page, "labelInviteSurveyCaption", QStringLiteral("填写招募问卷"));
    m_inviteSurveyCaption->setAccessibleName(QStringLiteral("填写招募问卷"));
    m_inviteGuideHint = transparentLabel(
        page, "labelInviteGuideHint",
        QStringLiteral("填写招募问卷后，加入官方\n招募YQ群向群管核实资格并获取邀请码"));
    m_inviteGuideHint->setAccessibleName(QStringLiteral("获取邀请码说明"));

    // The text field is a child of its background, so it moves with it and is positioned in the
    // background's coordinates.
    m_inviteInputBackground = new HiDpiInputBackground(page);
    m_inviteInputBackground->setObjectName("inviteInputBackground");
    m_inviteCode = new QLineEdit(m_inviteInputBackground);
    m_inviteCode->setObjectName("lineEditInviteCode");
    m_inviteCode->setAccessibleName(QStringLiteral("邀请码"));
    m_inviteCode->setPlaceholderText(QStringLiteral("请输入邀请码"));
    m_inviteCode->setAlignment(Qt::AlignCenter);
    m_inviteCode->setStyleSheet(StyleSheet::frameless("QLineEdit"));
    QPalette palette = m_inviteCode->palette();
    palette.setColor(QPalette::Text, Palette::withAlpha(Palette::kWhite, 242));
    palette.setColor(QPalette::PlaceholderText, Palette::withAlpha(Palette::kWhite, 230));
    m_inviteCode->setPalette(palette);
    ComposingKeyGuard::install(m_inviteCode);

    m_inviteConfirm = pictureButton(page, "buttonInviteConfirm", QStringLiteral("确认进入"));
    m_inviteBack = pictureButton(page, "buttonInviteCancel", QStringLiteral("返回登录"));
    m_inviteSurvey = pictureButton(page, "buttonInviteSurvey", QStringLiteral("立即填写招募问卷"));
    // Builds one row per group: QR button, number, copy button. Object names count from 1 while
    // the arrays count from 0, so index 0 becomes labelInviteGroup1.
    for (int i = 0; i < kInvitationGroupCount; ++i) {
        const QString number = invitationGroups()[std::size_t(i)];
        const QString row = QString::number(i + 1);
        QLabel* label = transparentLabel(page, "", number);
        label->setObjectName(QStringLiteral("labelInviteGroup") + row);
        label->setAccessibleName(number);
        m_inviteGroups[std::size_t(i)] = label;
        m_inviteQrButtons[std::size_t(i)] =
            pictureButton(page, QStringLiteral("buttonInviteQr") + row,
                          QStringLiteral("YQ群 %1 的二维码").arg(number));
        m_inviteCopyButtons[std::size_t(i)] =
            pictureButton(page, QStringLiteral("buttonInviteCopy") + row,
                          QStringLiteral("复制YQ群号 %1").arg(number));
        // Hovering and keyboard focus have no signals on QPushButton, so eventFilter watches for
        // them; a click goes through the connection below and opens the same popup.
        m_inviteQrButtons[std::size_t(i)]->installEventFilter(this);
        connect(m_inviteQrButtons[std::size_t(i)], &QPushButton::clicked, this,
                [this, i] { showGroupQrPopup(i); });
        connect(m_inviteCopyButtons[std::size_t(i)], &QPushButton::clicked, this,
                [this, i] { copyGroupNumber(i); });
    }
    m_inviteQrPopup = new QLabel(page);
    m_inviteQrPopup->setObjectName("inviteQrPopup");
    m_inviteQrPopup->setStyleSheet(StyleSheet::clear());
    // The popup overlaps the button that opens it. If it took mouse events, it would steal the
    // pointer, the button would get Leave and hide it, and the popup would flicker; the attribute
    // covers the QR image inside it as well.
    m_inviteQrPopup->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_inviteQrPopup->hide();
    m_inviteQrImage = new QLabel(m_inviteQrPopup);
    m_inviteQrImage->setObjectName("inviteQrImage");
    m_inviteQrImage->setStyleSheet(StyleSheet::clear());

    // Gives the keyboard the order back, code, confirm, survey instead of the order of creation.
    setTabOrder(m_inviteBack, m_inviteCode);
    setTabOrder(m_inviteCode, m_inviteConfirm);
    setTabOrder(m_inviteConfirm, m_inviteSurvey);
    // eventFilter uses the popup without a null check when the page hides, so the popup is created
    // before the page is watched.
    m_invitationPage->installEventFilter(this);
    m_stack->addWidget(m_invitationPage);

    connect(m_inviteConfirm, &QPushButton::clicked, this, &LoginWindow::submitInvitationCode);
    connect(m_inviteCode, &QLineEdit::returnPressed, this, &LoginWindow::submitInvitationCode);
    connect(m_inviteBack, &QPushButton::clicked, this, &LoginWindow::cancelInvitationCode);
    connect(m_inviteSurvey, &QPushButton::clicked, this, &LoginWindow::openRecruitmentSurvey);
}

// Recomputes every position, font and picture from the current window width and pixel ratio.
// Geometry comes first, because the pictures are loaded at the size their widgets have just been
// given. Before buildInvitationPage has run there is nothing to lay out and it returns.
void LoginWindow::layoutInvitationPage()
{
    if (!m_invitationPage)
        return;
    // The popup is sized and placed only when it opens, so one left open would keep its old size
    // and position after the change.
    m_inviteQrPopup->hide();
    auto place = [this](QWidget* widget, const DesignRect& r) {
        widget->setGeometry(P(r.x), P(r.y), P(r.w), P(r.h));
    };
    place(m_inviteTitle, kTitle);
    place(m_inviteGuideTitle, kGuideTitle);
    place(m_inviteConfirm, kConfirm);
    place(m_inviteBack, kBack);
    place(m_inviteStep1Title, kStep1Title);
    place(m_inviteStep2Title, kStep2Title);
    place(m_inviteSurveyCaption, kSurveyCaption);
    place(m_inviteSurvey, kSurveyButton);
    place(m_inviteGuideHint, kGuideHint);

    const QRect box(P(kInputBox.x), P(kInputBox.y), P(kInputBox.w), P(kInputBox.h));
    // At least one pixel, so that the border does not vanish in a small window.
    const int border = std::max(1, R(kInputBorder));
    // The background grows by the border on each side and the field sits inside it at the same
    // offset, so the field lands exactly on the box. With a border of 3, the background starts 3
    // pixels left of and above the box and is 6 wider and higher.
    m_inviteInputBackground->setGeometry(box.adjusted(-border, -border, border, border));
    m_inviteCode->setGeometry(border, border, box.width(), box.height());

    const int side = P(kGroupSide);
    for (int i = 0; i < kInvitationGroupCount; ++i) {
        const int y = P(kGroupTop + kGroupStep * i);
        m_inviteQrButtons[std::size_t(i)]->setGeometry(P(kQrButtonX), y, side, side);
        m_inviteGroups[std::size_t(i)]->setGeometry(P(kGroupLabelX), y, P(kGroupLabelWidth), side);
        m_inviteCopyButtons[std::size_t(i)]->setGeometry(P(kCopyButtonX), y, side, side);
    }

    const double ratio = devicePixelRatioF();
    // Scale against the 1920-pixel design width, kept fractional for letter spacing: at a width of
    // 960 it is 0.5, so the code's spacing of 2 becomes 1 pixel.
    const double a = width() / 1920.0;
    auto show = [ratio](QLabel* label, const char* name) {
        label->setPixmap(
            HiDpiIcon::LoadPixmap(picture(name), label->width(), label->height(), ratio));
    };
    show(m_inviteTitle, "title.png");
    show(m_inviteGuideTitle, "guide_title.png");
    show(m_inviteStep1Title, "step1_title.png");
    show(m_inviteStep2Title, "step2_title.png");
    auto apply = [ratio](QPushButton* button, const char* normal, const char* hover) {
        HiDpiIcon::Apply(button, picture(normal), hover ? picture(hover) : QString(),
                         button->width(), button->height(), ratio);
    };
    apply(m_inviteConfirm, "confirm_normal.png", "confirm_hover.png");
    apply(m_inviteBack, "back_normal.png", "back_hover.png");
    apply(m_inviteSurvey, "survey_normal.png", "survey_hover.png");

    QFont codeFont = FontManager::font(FontManager::Medium, R(20));
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 2 * a);
    m_inviteCode->setFont(codeFont);
    m_inviteCode->setTextMargins(R(16), 0, R(16), 0);
    // The picture is requested at the size of the text field, not of the background widget, which
    // is larger by the border.
    m_inviteInputBackground->setPixmap(HiDpiIcon::LoadPixmap(
        picture("input_bg.png"), m_inviteCode->width(), m_inviteCode->height(), ratio));

    QFont captionFont = FontManager::font(FontManager::Medium, R(16));
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.6 * a);
    m_inviteSurveyCaption->setFont(captionFont);
    m_inviteSurveyCaption->setStyleSheet(
        StyleSheet::label(Palette::withAlpha(Palette::kWhite, kCaptionAlpha)));
    m_inviteGuideHint->setFont(FontManager::font(FontManager::Regular, R(15)));
    m_inviteGuideHint->setStyleSheet(
        StyleSheet::label(Palette::withAlpha(Palette::kWhite, kGuideHintAlpha)));
    QFont groupFont = FontManager::font(FontManager::Regular, R(16));
    groupFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.12 * a);
    for (int i = 0; i < kInvitationGroupCount; ++i) {
        QLabel* label = m_inviteGroups[std::size_t(i)];
        label->setFont(groupFont);
        label->setStyleSheet(StyleSheet::label(Palette::withAlpha(Palette::kWhite, kGroupAlpha)));
        // The icon size is passed explicitly, since the button's own width and height would fill
        // the whole clickable square.
        HiDpiIcon::Apply(m_inviteQrButtons[std::size_t(i)], picture("qr.png"), {},
                         R(kGroupIconSide), R(kGroupIconSide), ratio);
        HiDpiIcon::Apply(m_inviteCopyButtons[std::size_t(i)], picture("copy_normal.png"),
                         picture("copy_hover.png"), R(kGroupIconSide), R(kGroupIconSide), ratio);
    }
    m_invitationPage->update();
}

// Does nothing when the page is already showing, so repeated calls do not restart the slide.
void LoginWindow::showInvitationPage()
{
    if (m_invitationShowing)
        return;
    m_invitationShowing = true;
    slidePages(m_loginFormWidget, m_formOpacity, m_invitationPage, m_invitationOpacity, true);
}

void LoginWindow::hideInvitationPage()
{
    if (!m_invitationShowing)
        return;
    m_inviteQrPopup->hide();
    // Cleared before the slide starts, because showGroupQrPopup checks it: a hover or focus event
    // on the departing page then cannot reopen the popup.
    m_invitationShowing = false;
    slidePages(m_invitationPage, m_invitationOpacity, m_loginFormWidget, m_formOpacity, false);
}

// Moves one page out and the other in at the same time. Forward sends the old page left and brings
// the new one from the right; backward mirrors this. Both travel a third of the width: at 1920,
// forward moves the new page from 640 to 0 and the old one from 0 to -640.
void LoginWindow::slidePages(QWidget* leaving, QGraphicsOpacityEffect* leavingOpacity,
                             QWidget* coming, QGraphicsOpacityEffect* comingOpacity, bool forward)
{
    const int third = m_loginWidget->width() / 3;
    const QPoint comingFrom(forward ? third : -third, 0);
    const QPoint leavingTo(forward ? -third : third, 0);
    // Moved to its starting point before it is shown, and made transparent before control returns
    // to the event loop, so the page is not painted at its final place first. The stacked layout
    // keeps only its current page visible, hence the explicit show and raise.
    coming->move(comingFrom);
    coming->show();
    coming->raise();
    comingOpacity->setOpacity(0);

    auto* group = new QParallelAnimationGroup(this);
    auto add = [group](QObject* target, const char* property, const QVariant& from,
                       const QVariant& to, int ms, QEasingCurve::Type curve) {
        auto* animation = new QPropertyAnimation(target, property, group);
        animation->setStartValue(from);
        animation->setEndValue(to);
        animation->setDuration(ms);
        animation->setEasingCurve(curve);
        group->addAnimation(animation);
    };
    add(leaving, "pos", QPoint(0, 0), leavingTo, kSlideMs, QEasingCurve::InCubic);
    add(leavingOpacity, "opacity", 1.0, 0.0, kFadeMs, QEasingCurve::InQuad);
    add(coming, "pos", comingFrom, QPoint(0, 0), kSlideMs, QEasingCurve::OutCubic);
    add(comingOpacity, "opacity", 0.0, 1.0, kFadeMs, QEasingCurve::OutQuad);
    // The layout switches pages only now, since switching earlier would hide the leaving page in
    // mid-slide. That page is put back at the origin once hidden; its opacity stays at 0 until a
    // later slide brings it in and animates it back to 1.
    connect(group, &QAbstractAnimation::finished, this, [this, leaving, coming] {
        leaving->hide();
        m_stack->setCurrentWidget(coming);
        leaving->move(0, 0);
    });
    // The group deletes itself and the four animations it owns when it stops.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// Reached from the confirm button and from Return in the field. Surrounding blanks are removed, so
// " AB12 " is sent as "AB12", and input of blanks alone brings a toast and no request.
void LoginWindow::submitInvitationCode()
{
    const QString code = m_inviteCode->text().trimmed();
    if (code.isEmpty()) {
        ToastWidget::show(this, QStringLiteral("请输入邀请码"), kToastMs);
        return;
    }
    // `code` is a copy, so the field can be emptied before the request; the user types the code
    // again if it is refused.
    m_inviteCode->clear();
    doAuth(kAuthTypeInviteCode, code);
}

void LoginWindow::cancelInvitationCode()
{
    writeLog(LogInfo, kTag, "用户取消邀请码填写");
    m_inviteCode->clear();
    hideInvitationPage();
}

// `index` is a row from 0 to kInvitationGroupCount - 1 and is not checked here.
void LoginWindow::copyGroupNumber(int index)
{
    QGuiApplication::clipboard()->setText(invitationGroups()[std::size_t(index)]);
    ToastWidget::show(this, QStringLiteral("已复制"), kToastMs);
}

void LoginWindow::openRecruitmentSurvey()
{
    // A second click replaces the open survey instead of stacking another dialog on it.
    delete m_surveyDialog.data();
    auto* dialog = new LoginWebDialog(QStringLiteral("填写招募问卷"), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_surveyDialog = dialog;
    QUrl address(QString::fromStdString(ServiceSettings::current()->text("sites/survey")));
    // Replaces whatever path the configured address has, so only the rest of the setting matters.
    address.setPath(QString::fromLatin1(kSurveyPath));
    dialog->webView()->navigate(address);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// Opens and closes the QR popup for the pointer and the keyboard alike. It only observes: each
// event still goes on to BaseWidget, so the buttons keep their normal behaviour.
bool LoginWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The popup is a child of the page and would reappear with it if it were not hidden on its own
    // account.
    if (watched == m_invitationPage && event->type() == QEvent::Hide)
        m_inviteQrPopup->hide();
    for (int i = 0; i < kInvitationGroupCount; ++i) {
        if (watched != m_inviteQrButtons[std::size_t(i)])
            continue;
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::Enter:
            showGroupQrPopup(i);
            break;
        case QEvent::FocusOut:
        case QEvent::Leave:
        case QEvent::Hide:
            m_inviteQrPopup->hide();
            break;
        default:
            break;
        }
    }
    return BaseWidget::eventFilter(watched, event);
}

// Fills the one shared popup with the group's picture and places it at that group's button. It
// refuses while the page is leaving or the button is disabled.
void LoginWindow::showGroupQrPopup(int index)
{
    QPushButton* button = m_inviteQrButtons[std::size_t(index)];
    if (!m_invitationShowing || !button->isEnabled())
        return;
    const double ratio = devicePixelRatioF();
    const QString number = invitationGroups()[std::size_t(index)];
    const QSize popupSize(P(kQrPopupSize.width()), P(kQrPopupSize.height()));
    m_inviteQrPopup->setFixedSize(popupSize);
    m_inviteQrPopup->setPixmap(HiDpiIcon::LoadPixmap(picture("qr_popup_bg.png"), popupSize.width(),
                                                     popupSize.height(), ratio));
    const int c = P(kQrImageSide);
    m_inviteQrImage->setGeometry(P(kQrImageOffset.x()), P(kQrImageOffset.y()), c, c);

    const QPixmap code =
        HiDpiIcon::LoadPixmap(picture(QStringLiteral("qr_%1.png").arg(number)), c, c, ratio);
    // Falls back to an empty pixmap of the same pixel size when the picture cannot be loaded, so
    // the popup still opens, with a blank where the code belongs. For c = 139 and a ratio of 1.5
    // that is 208 pixels.
    QPixmap rounded(code.isNull() ? QSize(int(c * ratio), int(c * ratio)) : code.size());
    // Set before painting starts, so that the painter below works in logical units from 0 to c.
    rounded.setDevicePixelRatio(ratio);
    rounded.fill(Qt::transparent);
    if (!code.isNull()) {
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        const double radius = kQrCornerRadius * width() / 1920.0;
        clip.addRoundedRect(QRectF(0, 0, c, c), radius, radius);
        painter.setClipPath(clip);
        // The target is in logical units and the source in the picture's own pixels, so the whole
        // picture is drawn whatever the ratio.
        painter.drawPixmap(QRectF(0, 0, c, c), code, QRectF(code.rect()));
    }
    m_inviteQrImage->setPixmap(rounded);
    m_inviteQrImage->setAccessibleName(QStringLiteral("YQ群 %1 的入群二维码").arg(number));
    m_inviteQrPopup->setAccessibleName(QStringLiteral("YQ 扫码加入群聊 %1").arg(number));

    // Right edge of the popup at the button's right edge minus the gap, and centred vertically on
    // the button. In design pixels, a button at 1390 with width 24 gives x = 1390 + 24 - 202 - 8 =
    // 1204, so the popup ends at 1406, over the button.
    const int x = button->x() + button->width() - popupSize.width() - R(kQrPopupGap);
    const int y = int(std::lround(button->y() + (button->height() - popupSize.height()) * 0.5));
    m_inviteQrPopup->move(x, y);
    m_inviteQrPopup->show();
    m_inviteQrPopup->raise();
}

}
