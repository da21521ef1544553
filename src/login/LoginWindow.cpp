#include "login/LoginWindow.h"

#include "core/config/GlobalConfig.h"
#include "core/log/Log.h"
#include "login/HiDpiCheckBox.h"
#include "login/InvitationPageBackground.h"
#include "login/LoginStyle.h"
#include "login/LoginWebDialog.h"
#include "net/ResultCodes.h"
#include "net/UserSession.h"
#include "sdk/pharox/Events.h"
#include "sdk/services/ServiceSettings.h"
#include "ui/dialogs/BaseDialog.h"
#include "ui/dialogs/LoadingWidget.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/toast/ToastWidget.h"
#include "ui/window/IHostWindow.h"
#include "ui/window/WindowBase.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QStackedLayout>

#include <cmath>

namespace lumiaro {
namespace {

constexpr char kTag[] = "Login";
constexpr char kRes[] = ":/Lumiaro/resources/";
constexpr int kDesignWidth = 1920;
constexpr QSize kLockedHostSize{1280, 720};
constexpr int kToastMs = 3000;

// The form, in design pixels of the 1920-wide design.
constexpr int kAppIconSide = 140;
constexpr int kAppIconTop = 265;
constexpr QSize kSloganSize{168, 36};
constexpr int kSloganTop = 418;
constexpr QSize kSignInButtonSize{320, 68};
constexpr int kParlexTop = 560;
constexpr int kYQTop = 628;
constexpr int kCheckSide = 24;
constexpr int kCheckPictureSide = 15;
constexpr int kRowGap = 8;
constexpr int kRememberTop = 730;
constexpr int kAgreementTop = 784;
constexpr int kCheckDrop = 2;
constexpr QSize kSupportGamesSize{147, 20};
constexpr int kSupportGamesTop = 860;
constexpr int kGameLogoSide = 40;
constexpr int kGameLogoTop = 900;
constexpr int kGameLogoGap = 16;
constexpr int kTextPixels = 16;
constexpr int kSmallTextPixels = 14;

// The page's own window buttons, in plain pixels from the right edge.
constexpr int kCaptionButtonSide = 40;
constexpr int kCaptionIconSide = 20;
constexpr QPoint kCloseOffset{46, 6};
constexpr QPoint kMinimizeOffset{86, 6};
constexpr double kBackgroundInset = 0.5;
constexpr double kCornerRadius = 8;

constexpr const char* kGameLogos[] = {"login_game_logo_korvessa.png", "login_game_logo_cs2.png",
                                      "login_game_logo_xdm.png", "login_game_logo_blade.png"};
constexpr const char* kGameLogoNames[] = {"labelGameIcon1", "labelGameIcon2", "labelGameIcon4",
                                          "labelGameIcon5"};

constexpr char kServiceAgreementPath[] = "/rule/202609260001";
constexpr char kPrivacyPolicyPath[] = "/rule/202609220001";

constexpr int kSupportGamesAlpha = 178;

QString resource(const char* name)
{
    return QString::fromLatin1(kRes) + QString::fromLatin1(name);
}

QString ruleAddress(const char* path)
{
    QUrl url(QString::fromStdString(ServiceSettings::current()->text("sites/rules")));
    url.setPath(QString::fromLatin1(path));
    return url.toString();
}

/// `name` scaled to a square of `side` logical pixels at `ratio`, or null.
QPixmap squarePicture(const char* name, int side, double ratio)
{
    const QPixmap source(resource(name));
    if (source.isNull())
        return {};
    const int pixels = int(side * ratio);
    QPixmap scaled = source.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

}

LoginWindow::LoginWindow(const QString& initialMessage, QWidget* parent)
    : BaseWidget(parent)
    , m_initialMessage(initialMessage)
{
    buildUi();
    resize(kLockedHostSize);
    lockHostWindow();
    m_checkRemember->setChecked(GlobalConfig::rememberMe());
    connect(m_checkRemember, &QCheckBox::toggled, this, &LoginWindow::onRememberToggled);
    applyFormPictures();
    layoutLoginForm();
    layoutInvitationPage();
    m_stack->setCurrentWidget(m_loginFormWidget);
    m_invitationPage->setGeometry(m_loginFormWidget->geometry());
    m_invitationPage->show();
    layoutInvitationPage();
    m_invitationPage->hide();
    m_formOpacity = new QGraphicsOpacityEffect(m_loginFormWidget);
    m_formOpacity->setOpacity(1.0);
    m_loginFormWidget->setGraphicsEffect(m_formOpacity);
    m_invitationOpacity = new QGraphicsOpacityEffect(m_invitationPage);
    m_invitationOpacity->setOpacity(1.0);
    m_invitationPage->setGraphicsEffect(m_invitationOpacity);

    if (isWindow()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect available = screen->availableGeometry();
            move((available.width() - width()) / 2, (available.height() - height()) / 2);
        }
    }
    // The host window opens the page's session once it holds the page and shows it, which is
    // after the page is made.
    QMetaObject::invokeMethod(
        this,
        [this] {
            reportExpose(ElementId{}, PageId::LoginPage,
                         IHostWindow::pageSessionIn(this, int(PageId::LoginPage)), {});
        },
        Qt::QueuedConnection);
    if (!m_initialMessage.isEmpty())
        showInitialMessage();
}

LoginWindow::~LoginWindow()
{
    // The dialogs have no Qt parent; what the page opened, it closes.
    for (OAuthState* flow : {&m_yq, &m_parlex})
        delete flow->dialog.data();
    delete m_surveyDialog.data();
}

void LoginWindow::buildUi()
{
    setObjectName("LoginWindow");
    setStyleSheet(LoginStyle::page());
    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins({});
    m_loginWidget = new QWidget(this);
    m_loginWidget->setObjectName("loginWidget");
    m_loginWidget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_loginWidget->setAttribute(Qt::WA_StyledBackground);
    row->addWidget(m_loginWidget);
    m_stack = new QStackedLayout(m_loginWidget);
    m_stack->setStackingMode(QStackedLayout::StackOne);
    buildForm();
    buildInvitationPage();
    setupCaptionButtons();
    connect(m_buttonParlexLogin, &QPushButton::clicked, this, &LoginWindow::onParlexLogin);
    connect(m_buttonRefreshYQ, &QPushButton::clicked, this, &LoginWindow::onYQLogin);
}

void LoginWindow::buildForm()
{
    m_loginFormWidget = new QWidget(m_loginWidget);
    m_loginFormWidget->setObjectName("loginFormWidget");
    m_stack->addWidget(m_loginFormWidget);

    m_labelAppIcon = new QLabel(m_loginFormWidget);
    m_labelAppIcon->setObjectName("labelAppIcon");
    m_labelAppIcon->setAlignment(Qt::AlignCenter);
    m_labelAppIcon->setStyleSheet(StyleSheet::clear());
    m_titleLabel = new QLabel(m_loginFormWidget);
    m_titleLabel->setObjectName("titleLabel");
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setStyleSheet(StyleSheet::clear());

    m_buttonParlexLogin = new QPushButton(m_loginFormWidget);
    m_buttonParlexLogin->setObjectName("buttonParlexLogin");
    m_buttonParlexLogin->setAccessibleName(QStringLiteral("语链登录"));
    m_buttonRefreshYQ = new QPushButton(m_loginFormWidget);
    m_buttonRefreshYQ->setObjectName("buttonRefreshYQ");
    m_buttonRefreshYQ->setAccessibleName(QStringLiteral("YQ登录"));
    for (QPushButton* button : {m_buttonParlexLogin, m_buttonRefreshYQ})
        button->setCursor(Qt::PointingHandCursor);

    m_checkAgreement = new HiDpiCheckBox(m_loginFormWidget);
    m_checkAgreement->setObjectName("checkAgreement");
    m_checkAgreement->setAccessibleName(QStringLiteral("同意服务协议和隐私政策"));
    m_labelAgreement = new QLabel(m_loginFormWidget);
    m_labelAgreement->setObjectName("labelAgreement");
    m_labelAgreement->setText(
        QStringLiteral("阅读并已同意 <a href=\"%1\" style=\"color:%3; "
                       "text-decoration:none;\">《服务协议》</a> 和 <a href=\"%2\" "
                       "style=\"color:%3; text-decoration:none;\">《隐私政策》</a>")
            .arg(ruleAddress(kServiceAgreementPath), ruleAddress(kPrivacyPolicyPath),
                 StyleSheet::colour(Palette::kLinkGold)));
    m_labelAgreement->setOpenExternalLinks(false);
    connect(m_labelAgreement, &QLabel::linkActivated, this, &LoginWindow::openAgreementLink);

    m_checkRemember = new HiDpiCheckBox(m_loginFormWidget);
    m_checkRemember->setObjectName("checkRemember");
    m_checkRemember->setAccessibleName(QStringLiteral("记住账号"));
    m_labelRemember = new QLabel(QStringLiteral("记住账号"), m_loginFormWidget);
    m_labelRemember->setObjectName("labelRemember");
    for (QLabel* label : {m_labelAgreement, m_labelRemember}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setCursor(Qt::PointingHandCursor);
    }

    m_labelSupportGames = new QLabel(QStringLiteral("支持游戏"), m_loginWidget);
    m_labelSupportGames->setObjectName("labelSupportGames");
    m_labelSupportGames->setAlignment(Qt::AlignCenter);
    for (std::size_t i = 0; i < m_gameIcons.size(); ++i) {
        m_gameIcons[i] = new QLabel(m_loginWidget);
        m_gameIcons[i]->setObjectName(QString::fromLatin1(kGameLogoNames[i]));
        m_gameIcons[i]->setStyleSheet(StyleSheet::clear());
    }
}

void LoginWindow::setupCaptionButtons()
{
    m_btnMinimize = new QPushButton(this);
    m_btnMinimize->setObjectName("btnMinimize");
    m_btnMinimize->setAccessibleName(QStringLiteral("最小化"));
    m_btnMinimize->setStyleSheet(LoginStyle::minimizeButton());
    m_btnMinimize->setIcon(QIcon(resource("titlebar_minimize_dark.png")));
    m_btnClose = new QPushButton(this);
    m_btnClose->setObjectName("btnClose");
    m_btnClose->setAccessibleName(QStringLiteral("关闭"));
    m_btnClose->setStyleSheet(LoginStyle::closeButton());
    m_btnClose->setIcon(QIcon(resource("titlebar_close_dark.png")));
    for (QPushButton* button : {m_btnMinimize, m_btnClose}) {
        button->setFixedSize(R(kCaptionButtonSide), R(kCaptionButtonSide));
        button->setIconSize({R(kCaptionIconSide), R(kCaptionIconSide)});
        button->raise();
    }
    connect(m_btnMinimize, &QPushButton::clicked, this, [this] { window()->showMinimized(); });
    connect(m_btnClose, &QPushButton::clicked, this, &LoginWindow::loginCancel);
}

void LoginWindow::applyFormPictures()
{
    const double ratio = devicePixelRatioF();
    const int checkSide = R(kCheckSide);
    for (HiDpiCheckBox* box : {m_checkAgreement, m_checkRemember}) {
        box->setFixedSize(checkSide, checkSide);
        box->setPixmaps(HiDpiIcon::LoadPixmap(resource("login_checkbox_unchecked.png"),
                                              R(kCheckPictureSide), R(kCheckPictureSide), ratio),
                        HiDpiIcon::LoadPixmap(resource("login_checkbox_checked.png"),
                                              R(kCheckPictureSide), R(kCheckPictureSide), ratio));
    }

    m_labelAgreement->setFont(FontManager::font(FontManager::Regular, R(kTextPixels)));
    m_labelRemember->setFont(FontManager::font(FontManager::Regular, R(kTextPixels)));
    m_labelSupportGames->setFont(FontManager::font(FontManager::Regular, R(kSmallTextPixels)));

    const int iconSide = R(kAppIconSide);
    m_labelAppIcon->setFixedSize(iconSide, iconSide);
    m_labelAppIcon->setPixmap(squarePicture("app_logo.png", iconSide, ratio));

    const QSize buttonSize(R(kSignInButtonSize.width()), R(kSignInButtonSize.height()));
    m_buttonParlexLogin->setFixedSize(buttonSize);
    m_buttonRefreshYQ->setFixedSize(buttonSize);
    HiDpiIcon::Apply(m_buttonParlexLogin, resource("login_btn_parlex_normal.png"),
                     resource("login_btn_parlex_hover.png"), buttonSize.width(),
                     buttonSize.height(), ratio);
    HiDpiIcon::Apply(m_buttonRefreshYQ, resource("login_btn_yq_normal.png"),
                     resource("login_btn_yq_hover.png"), buttonSize.width(), buttonSize.height(),
                     ratio);

    const QSize sloganSize(R(kSloganSize.width()), R(kSloganSize.height()));
    m_titleLabel->setFixedSize(sloganSize);
    if (QPixmap slogan(resource("login_slogan.png")); !slogan.isNull()) {
        slogan = slogan.scaled(int(sloganSize.width() * ratio), int(sloganSize.height() * ratio),
                               Qt::KeepAspectRatio, Qt::SmoothTransformation);
        slogan.setDevicePixelRatio(ratio);
        m_titleLabel->setPixmap(slogan);
    }

    m_labelSupportGames->setStyleSheet(LoginStyle::supportGames(kSupportGamesAlpha));
    for (std::size_t i = 0; i < m_gameIcons.size(); ++i) {
        m_gameIcons[i]->setFixedSize(R(kGameLogoSide), R(kGameLogoSide));
        m_gameIcons[i]->setPixmap(squarePicture(kGameLogos[i], R(kGameLogoSide), ratio));
    }
}

int LoginWindow::R(int designPixels) const
{
    const qint64 scaled = qint64(width()) * designPixels;
    return int(std::lround(double(scaled) / kDesignWidth));
}

int LoginWindow::P(double designPixels) const
{
    return int(std::lround(width() / double(kDesignWidth) * designPixels));
}

void LoginWindow::placeRow(QLabel* label, HiDpiCheckBox* box, int y)
{
    label->adjustSize();
    label->setFixedHeight(R(kCheckSide));
    box->setFixedSize(R(kCheckSide), R(kCheckSide));
    const int x0 = (width() - label->width() - R(kRowGap) - R(kCheckSide)) / 2;
    box->move(x0, y + R(kCheckDrop));
    label->move(x0 + R(kCheckSide) + R(kRowGap), y);
}

void LoginWindow::layoutLoginForm()
{
    const int w = width();
    auto centred = [w](const QWidget* widget) { return (w - widget->width()) / 2; };
    m_labelAppIcon->move(centred(m_labelAppIcon), R(kAppIconTop));
    m_titleLabel->move(centred(m_titleLabel), R(kSloganTop));
    m_buttonParlexLogin->move(centred(m_buttonParlexLogin), R(kParlexTop));
    m_buttonRefreshYQ->move(m_buttonParlexLogin->x(), R(kYQTop));
    placeRow(m_labelRemember, m_checkRemember, R(kRememberTop));
    placeRow(m_labelAgreement, m_checkAgreement, R(kAgreementTop));
    m_labelSupportGames->setFixedSize(R(kSupportGamesSize.width()), R(kSupportGamesSize.height()));
    m_labelSupportGames->move(centred(m_labelSupportGames), R(kSupportGamesTop));
    const int logo = m_gameIcons[0]->width();
    int x = (w - 3 * R(kGameLogoGap) - 4 * logo) / 2;
    for (QLabel* icon : m_gameIcons) {
        icon->move(x, R(kGameLogoTop));
        x += logo + R(kGameLogoGap);
    }
}

void LoginWindow::resizeEvent(QResizeEvent* event)
{
    BaseWidget::resizeEvent(event);
    m_loginWidget->setFixedWidth(width());
    applyFormPictures();
    layoutLoginForm();
    m_btnClose->setFixedSize(R(kCaptionButtonSide), R(kCaptionButtonSide));
    m_btnMinimize->setFixedSize(R(kCaptionButtonSide), R(kCaptionButtonSide));
    m_btnClose->move(width() - kCloseOffset.x(), kCloseOffset.y());
    m_btnMinimize->move(width() - kMinimizeOffset.x(), kMinimizeOffset.y());
    m_btnClose->raise();
    m_btnMinimize->raise();
    m_labelSupportGames->raise();
    for (QLabel* icon : m_gameIcons)
        icon->raise();
    layoutInvitationPage();
    update();
}

void LoginWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()).adjusted(kBackgroundInset, kBackgroundInset,
                                                -kBackgroundInset, -kBackgroundInset),
                        kCornerRadius, kCornerRadius);
    painter.setClipPath(clip);
    QPixmap background(resource("login_background.png"));
    if (background.isNull()) {
        painter.fillRect(rect(), Palette::kLoginBackdrop);
        return;
    }
    const double ratio = devicePixelRatioF();
    const QSize target(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)));
    background =
        background.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect part((background.width() - target.width()) / 2,
                     (background.height() - target.height()) / 2, target.width(), target.height());
    QPixmap covering = background.copy(part);
    covering.setDevicePixelRatio(ratio);
    painter.drawPixmap(0, 0, covering);
}

void LoginWindow::mousePressEvent(QMouseEvent* event)
{
    BaseWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
    }
}

void LoginWindow::showEvent(QShowEvent* event)
{
    BaseWidget::showEvent(event);
    if (!m_hostLocked)
        lockHostWindow();
}

void LoginWindow::hideEvent(QHideEvent* event)
{
    BaseWidget::hideEvent(event);
    // A minimised window hides its pages too; the page is still on show, and letting the host go
    // would undo the minimise of a host that was maximised, and forget the size to give back.
    if (!event->spontaneous())
        unlockHostWindow();
}

void LoginWindow::closeEvent(QCloseEvent* event)
{
    if (!m_loginFinished) {
        writeLog(LogInfo, kTag, "User closed login window, emitting loginCancel");
        emit loginCancel();
    }
    BaseWidget::closeEvent(event);
}

void LoginWindow::lockHostWindow()
{
    if (m_hostLocked)
        return;
    WindowBase* host = qobject_cast<WindowBase*>(window());
    if (!host || host == static_cast<QWidget*>(this)) {
        writeLog(LogInfo, kTag, "lockHostWindow: no WindowBase host, skip (standalone)");
        return;
    }
    if (host->isResizable())
        host->setResizable(false);
    m_hostWasMaximized = host->isMaximized();
    if (m_hostWasMaximized)
        host->showNormal();
    m_savedHostGeometry = host->geometry();
    m_hostLocked = true;
    const QScreen* screen = host->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(), kLockedHostSize);
    host->setGeometry(available.left() + (available.width() - kLockedHostSize.width()) / 2,
                      available.top() + (available.height() - kLockedHostSize.height()) / 2,
                      kLockedHostSize.width(), kLockedHostSize.height());
    writeLog(LogInfo, kTag, "lockHostWindow: host fixed to %dx%d (was %dx%d, maximized=%d)",
             kLockedHostSize.width(), kLockedHostSize.height(), m_savedHostGeometry.width(),
             m_savedHostGeometry.height(), m_hostWasMaximized ? 1 : 0);
}

void LoginWindow::unlockHostWindow()
{
    if (!m_hostLocked)
        return;
    m_hostLocked = false;
    WindowBase* host = qobject_cast<WindowBase*>(window());
    if (!host || host == static_cast<QWidget*>(this))
        return;
    if (!host->isResizable())
        host->setResizable(true);
    QRect restored = m_savedHostGeometry;
    // The monitor the host was on may have gone while the page held it: its size comes back on
    // the screen it is on now.
    if (const QScreen* screen = host->screen();
        screen && !QGuiApplication::screenAt(restored.center())) {
        const QRect available = screen->availableGeometry();
        restored.setSize(restored.size().boundedTo(available.size()));
        restored.moveTopLeft({available.left() + (available.width() - restored.width()) / 2,
                              available.top() + (available.height() - restored.height()) / 2});
    }
    host->setGeometry(restored);
    if (m_hostWasMaximized)
        host->showMaximized();
    writeLog(LogInfo, kTag, "unlockHostWindow: host restored to %dx%d (maximized=%d)",
             m_savedHostGeometry.width(), m_savedHostGeometry.height(), m_hostWasMaximized ? 1 : 0);
}

bool LoginWindow::ensureAgreementAccepted()
{
    if (m_checkAgreement->isChecked())
        return true;
    ToastWidget::show(this, QStringLiteral("请先阅读并同意服务协议和隐私政策"), kToastMs);
    return false;
}

void LoginWindow::openAgreementLink(const QString& link)
{
    if (QDesktopServices::openUrl(QUrl(link)))
        return;
    writeLog(LogWarning, kTag, "no browser to open the agreement: %s", qUtf8Printable(link));
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(link);
    ToastWidget::show(this, QStringLiteral("未找到可用的浏览器，链接已复制，请在浏览器中打开"),
                      kToastMs);
}

void LoginWindow::onRememberToggled(bool checked)
{
    GlobalConfig::setRememberMe(checked);
    writeLog(LogInfo, kTag, "记住账号开关切换: %d", checked ? 1 : 0);
}

void LoginWindow::showInitialMessage()
{
    auto* dialog = new BaseDialog(m_initialMessage, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void LoginWindow::doAuth(int authType, const QString& code)
{
    if (!m_loading)
        m_loading = LoadingWidget::showOn(this, QStringLiteral("登录中..."));
    // The form waits for the answer, the window's own buttons do not: a silent server may keep
    // the answer for a minute, and the user can still put the program away or quit it.
    m_loginWidget->setEnabled(false);
    m_btnClose->raise();
    m_btnMinimize->raise();
    // The answer may come after the page is gone (a logout, the program ending): then it has
    // nobody to tell.
    QPointer<LoginWindow> page(this);
    UserSession::instance().authWithCode(authType, code, {}, [page](bool ok, int result) {
        if (page)
            page->onAuthFinished(ok, result);
        else
            writeLog(LogInfo, kTag, "登录结果到达时登录页已关闭, ok=%d", ok ? 1 : 0);
    });
}

void LoginWindow::onAuthFinished(bool ok, int code)
{
    if (m_loading) {
        m_loading->close();
        m_loading->deleteLater();
        m_loading.clear();
    }
    m_loginWidget->setEnabled(true);
    if (ok) {
        hideInvitationPage();
        finishLogin(true, {});
        return;
    }
    if (code == resultcode::kInvitationRequired) {
        writeLog(LogInfo, kTag, "服务端要求填写邀请码");
        showInvitationPage();
        return;
    }
    writeLog(LogWarning, kTag, "登录失败 (code=%d)", code);
    finishLogin(false, resultCodeMessage(code));
}

void LoginWindow::finishLogin(bool success, const QString& message)
{
    const char* page = pageName(PageId::LoginPage);
    const char* element = elementName(ElementId::Login);
    if (success) {
        writeLog(LogInfo, kTag, "Login successful, emitting loginSuccess signal");
        reportPharoxEvent("login_success", page, element, {});
        m_loginFinished = true;
        emit loginSuccess();
        close();
        return;
    }
    const QString text = message.isEmpty() ? QStringLiteral("登录失败，请重试") : message;
    writeLog(LogWarning, kTag, "登录失败: %s", qUtf8Printable(text));
    reportPharoxEvent("login_fail", page, element, {});
    ToastWidget::show(this, text, kToastMs);
}

}
