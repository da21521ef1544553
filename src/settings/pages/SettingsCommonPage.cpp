/*
 * Builds the scrolling settings tab with the account card, the version and system switches, the
 * user id, the diagnosis package and two agreement links. initUI creates the widgets without
 * positions; updateLayout turns the page width into m_scale and style sheets, and layoutContent
 * then places everything by absolute geometry, again whenever eventFilter sees the viewport or the
 * content resize. The switch handlers report a change and pass it to the session, the local
 * configuration, the host or the sync service. Callbacks that can outlive the page, such as those
 * of the logout dialog, the profile upload and the diagnosis run, hold QPointers and check them
 * before touching it.
 */
#include "settings/pages/SettingsCommonPage.h"

#include "core/Version.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "core/log/LogMaintenance.h"
#include "download/remote/TidewireConfig.h"
#include "net/UserSession.h"
#include "proto/e_common.pb.h"
#include "sdk/pharox/Events.h"
#include "sdk/services/ServiceSettings.h"
#include "settings/host/SettingsHost.h"
#include "settings/pages/AutoStartUtils.h"
#include "settings/pages/EditProfileStyle.h"
#include "settings/pages/FileExplorerUtils.h"
#include "settings/pages/SettingsEditProfilePage.h"
#include "settings/sync/SettingsSyncService.h"
#include "settings/widgets/DesignPx.h"
#include "ui/controls/ToggleSwitch.h"
#include "ui/dialogs/ConfirmDialog.h"
#include "ui/dialogs/LoadingWidget.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/toast/ToastWidget.h"

#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QUrl>

namespace lumiaro {

using settings::px;

namespace {

constexpr char kTag[] = "SettingsCommonPage";
constexpr double kDesignWidth = 720.0;
// The one failure code for which onTeenagerStateChanged puts the switch back without showing the
// failure toast.
constexpr int kForcedLogoutCode = -3000023;
constexpr qint64 kLinkDebounceMs = 500;
constexpr char kServiceAgreementPath[] = "/rule/202609260001";
constexpr char kPrivacyAgreementPath[] = "/rule/202609220001";
const QString kDefaultAvatar = QStringLiteral(":/Lumiaro/resources/bot_qr_yq_avatar.png");
constexpr int kScrollHandleMinHeight = 30;

/// Shared by every page: two link clicks in a row open the browser once.
qint64 lastLinkClickMs = 0;

const char* onOff(bool on)
{
    return on ? "ON" : "OFF";
}

void reportSwitch(const settings::SettingsHost& host, ElementId element, bool on)
{
    reportClick(element, PageId::SettingPage, host.settingPageSession(),
                {{"btn_status", on ? "on" : "off"}});
}

// Size and spacing given here last until the first layoutContent, which replaces the font through
// applyFont at the current scale. The colour comes from the style sheet and stays. Sizes below 10
// are raised to 10, the same floor layoutContent uses.
QLabel* makeLabel(QWidget* parent, const QString& text, int style, int pixelSize,
                  double letterSpacing, const QColor& colour)
{
    auto* label = new QLabel(text, parent);
    // The nickname is the user's own text, shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(StyleSheet::label(colour));
    QFont font = FontManager::font(style, std::max(10, pixelSize));
    if (letterSpacing > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    label->setFont(font);
    return label;
}

// Takes the pixel size as it is; the callers in layoutContent apply the floor of 10 themselves. A
// spacing of 0 leaves the font's own spacing alone.
void applyFont(QWidget* widget, int style, int pixelSize, double letterSpacing = 0)
{
    QFont font = FontManager::font(style, pixelSize);
    if (letterSpacing > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    widget->setFont(font);
}

QString ruleAddress(const char* path)
{
    QUrl url(QString::fromStdString(ServiceSettings::current()->text("sites/rules")));
    // The configured address supplies scheme and host, while setPath replaces whatever path it
    // carried.
    url.setPath(QString::fromLatin1(path));
    return url.toString();
}

// Returns a copy, so a caller may edit it, as onTeenagerStateChanged does, without changing the
// session.
UserSession::UserInfo sessionUser()
{
    return UserSession::instance().userInfo();
}

}

SettingsCommonPage::SettingsCommonPage(settings::SettingsHost& host)
    : m_host(host)
{
    setStyleSheet(StyleSheet::clear());
    initUI();
}

QString SettingsCommonPage::displayVersionText()
{
    const QString version = QString::fromLatin1(kAppVersion);
    if (version.isEmpty())
        return QStringLiteral("(未获取)");
    const QString build = QString::fromLatin1(kBuildNumber);
    if (isSettingsDebugPageEnabled() && !build.isEmpty())
        return QStringLiteral("%1.%2").arg(version, build);
    return version;
}

QWidget* SettingsCommonPage::makeCard()
{
    auto* card = new QWidget(m_content);
    // Lets a plain QWidget paint the background from its style sheet, which updateLayout sets once
    // the corner radius is known.
    card->setAttribute(Qt::WA_StyledBackground);
    return card;
}

QPushButton* SettingsCommonPage::makeButton(QWidget* parent, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

SettingsCommonPage::SwitchRow SettingsCommonPage::makeSwitchRow(QWidget* card, const QString& title,
                                                                const QString& description)
{
    return {makeLabel(card, title, FontManager::Medium, 18, 0.36, Palette::kInk),
            makeLabel(card, description, FontManager::Regular, 15, 0, Palette::kInkHint),
            new ToggleSwitch(card)};
}

// Runs once, from the constructor. The order of creation matters, because layoutContent and the
// host connection address section titles, switches and links by their index in the lists.
void SettingsCommonPage::initUI()
{
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_content = new QWidget;
    m_content->setStyleSheet(StyleSheet::clear());
    // The scroll area takes ownership of m_content here, which is why it was created without a
    // parent.
    m_scroll->setWidget(m_content);
    m_scroll->viewport()->setAutoFillBackground(false);

    // The calls below fix the indexes layoutContent relies on: 0 for the account, 1 for the system
    // and 2 for debugging.
    const auto sectionTitle = [this](const QString& text) {
        QLabel* label =
            makeLabel(m_content, text, FontManager::Medium, 18, 0.36, Palette::kInkMuted);
        m_sectionTitles.append(label);
    };

    // The account.
    sectionTitle(QStringLiteral("账号功能"));
    m_accountCard = makeCard();
    m_avatar = new QLabel(m_accountCard);
    // The pictures are loaded for a fixed size of 45, or 24 for the gender icon, and the label
    // stretches them to its own scaled geometry.
    m_avatar->setScaledContents(true);
    m_nickname = makeLabel(m_accountCard, {}, FontManager::Medium, 18, 0.36, Palette::kInk);
    m_genderIcon = new QLabel(m_accountCard);
    m_genderIcon->setScaledContents(true);
    m_genderIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_editProfile = makeButton(m_accountCard, QStringLiteral("编辑资料"));
    m_logout = makeButton(m_accountCard, QStringLiteral("退出登录"));
    connect(m_editProfile, &QPushButton::clicked, this, &SettingsCommonPage::onEditProfileClicked);
    connect(m_logout, &QPushButton::clicked, this, &SettingsCommonPage::onLogoutClicked);
    m_accountDivider = new QWidget(m_accountCard);
    m_accountDivider->setStyleSheet(StyleSheet::fill(Palette::kSettingsDivider));
    connect(&UserSession::instance(), &UserSession::userInfoChanged, this,
            &SettingsCommonPage::onUserInfoChanged);
    const UserSession::UserInfo user = sessionUser();
    m_nicknameText = QString::fromStdString(user.name());
    m_avatarUrl = QString::fromStdString(user.avatar());
    m_gender = int(user.gender());
    m_nickname->setText(m_nicknameText);
    m_nickname->setVisible(!m_nicknameText.isEmpty());
    refreshAvatar();
    refreshGenderIcon();
    const SwitchRow teenager =
        makeSwitchRow(m_accountCard, QStringLiteral("未成年人模式"),
                      QStringLiteral("周五/六/日20:00-21:00可使用本产品，且不支持充值"));
    m_teenagerTitle = teenager.title;
    m_teenagerDescription = teenager.description;
    m_teenagerSwitch = teenager.toggle;
    // The stored state is set before toggled is connected and by the silent setter, so opening the
    // page neither asks for confirmation nor uploads anything.
    m_teenagerSwitch->setCheckedSilently(user.is_teenager());
    connect(m_teenagerSwitch, &ToggleSwitch::toggled, this,
            &SettingsCommonPage::onTeenagerSwitchToggled);

    // The system.
    sectionTitle(QStringLiteral("系统功能"));
    m_versionCard = makeCard();
    m_versionTitle = makeLabel(m_versionCard, QStringLiteral("当前版本"), FontManager::Medium, 18,
                               0.36, Palette::kInk);
    m_versionText = makeLabel(m_versionCard, displayVersionText(), FontManager::Regular, 15, 0,
                              Palette::kInkHint);
    m_checkUpdate = makeButton(m_versionCard, QStringLiteral("检查更新"));
    connect(m_checkUpdate, &QPushButton::clicked, this, &SettingsCommonPage::onCheckUpdateClicked);
    // Reported once per page built. The session id hook is optional; without it an empty id is
    // sent.
    reportExpose(ElementId::SettingPageCheckUpdateBtn, PageId::AppUpdate,
                 m_host.hooks().pageSessionId ? m_host.hooks().pageSessionId(int(PageId::AppUpdate))
                                              : std::string());
    m_systemCard = makeCard();
    // One entry per system switch, with its starting state and the method that handles it. The
    // position in this table becomes the index in m_systemSwitches, so a new row placed before the
    // second one would also require changing the index used for floatWindowVisibleChanged below.
    // The system card's height in layoutContent allows for three rows.
    const struct {
        const char* title;
        const char* description;
        bool initial;
        void (SettingsCommonPage::*handler)(bool);
    } rows[] = {
        {"开机自动启动", "开启电脑时自动打开本应用", AutoStartUtils::isEnabled(),
         &SettingsCommonPage::onAutoStartToggled},
        {"开启应用默认展示桌宠形态", "开启后，打开应用时将同步展示桌宠形态在您的电脑桌面",
         UserConfig::isFloatWindowVisible(), &SettingsCommonPage::onFloatBallToggled},
        {"文字聊天时自动播放角色声音", "与角色进行文字聊天，角色回复时自动播放声音",
         UserConfig::isAutoPlayTts(), &SettingsCommonPage::onAutoPlayTtsToggled},
    };
    for (const auto& row : rows) {
        const SwitchRow made = makeSwitchRow(m_systemCard, QString::fromUtf8(row.title),
                                             QString::fromUtf8(row.description));
        made.toggle->setCheckedSilently(row.initial);
        connect(made.toggle, &ToggleSwitch::toggled, this, row.handler);
        m_systemRows.append(made);
        m_systemSwitches.append(made.toggle);
    }
    // Three rows need two lines between them; layoutContent places line i at the bottom of row i.
    for (int i = 0; i < 2; ++i) {
        auto* separator = new QWidget(m_systemCard);
        separator->setStyleSheet(StyleSheet::fill(Palette::kSettingsSeparator));
        m_separators.append(separator);
    }
    // The float window can also change from elsewhere, and its switch follows. The silent setter
    // keeps this from running onFloatBallToggled, which would hand the same change back to the
    // host.
    connect(&m_host, &settings::SettingsHost::floatWindowVisibleChanged, m_systemSwitches[1],
            &ToggleSwitch::setCheckedSilently);

    // Debugging.
    sectionTitle(QStringLiteral("调试信息"));
    m_userId = QString::fromStdString(user.user_id());
    m_userIdCard = makeCard();
    m_userIdTitle = makeLabel(m_userIdCard, QStringLiteral("用户ID"), FontManager::Medium, 18, 0.36,
                              Palette::kInk);
    m_userIdText =
        makeLabel(m_userIdCard, m_userId, FontManager::Regular, 15, 0, Palette::kInkHint);
    m_copyUserId = makeButton(m_userIdCard, QStringLiteral("复制"));
    connect(m_copyUserId, &QPushButton::clicked, this, &SettingsCommonPage::onCopyUserIdClicked);
    m_diagnosisCard = makeCard();
    m_diagnosisTitle = makeLabel(m_diagnosisCard, QStringLiteral("诊断日志"), FontManager::Medium,
                                 18, 0.36, Palette::kInk);
    m_diagnosis = makeButton(m_diagnosisCard, QStringLiteral("生成"));
    connect(m_diagnosis, &QPushButton::clicked, this, &SettingsCommonPage::onDiagnosisLogClicked);

    for (const auto& [text, path] : {std::pair{"《用户服务协议》", kServiceAgreementPath},
                                     std::pair{"《用户隐私协议》", kPrivacyAgreementPath}}) {
        QLabel* link = makeLabel(m_content, QString::fromUtf8(text), FontManager::Regular, 16, 0,
                                 Palette::kSettingsLink);
        link->setAlignment(Qt::AlignCenter);
        link->setCursor(Qt::PointingHandCursor);
        // The address is resolved once, when the page is built, and kept on the label. QLabel has
        // no clicked signal, so eventFilter reads this property when the mouse is released.
        link->setProperty("linkUrl", ruleAddress(path));
        link->installEventFilter(this);
        m_links.append(link);
    }
    // Installed last: a resize seen by the filter runs layoutContent, which uses every widget and
    // list filled above, including both links and all three section titles.
    m_scroll->viewport()->installEventFilter(this);
    m_content->installEventFilter(this);
}

bool SettingsCommonPage::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport resizes when the scroll bar appears or goes, which the page's own resizeEvent
    // does not see. Setting the content's minimum height can also cause a resize and thus another
    // pass, but the same width yields the same height, so it settles.
    if (event->type() == QEvent::Resize
        && (watched == m_scroll->viewport() || watched == m_content)) {
        layoutContent(m_scroll->viewport()->width());
    } else if (event->type() == QEvent::MouseButtonRelease
               && m_links.contains(qobject_cast<QLabel*>(watched))) {
        const QString url = watched->property("linkUrl").toString();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The interval counts from the last click that opened a page. After one at 1000 ms, a
        // click at 1400 is swallowed without moving the mark, and one at 1500 opens again.
        if (now - lastLinkClickMs >= kLinkDebounceMs && !url.isEmpty()) {
            lastLinkClickMs = now;
            QDesktopServices::openUrl(QUrl(url));
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsCommonPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // An empty rectangle is not valid, so a page of zero width or height keeps its previous scale
    // and layout.
    if (rect().isValid())
        updateLayout();
}

void SettingsCommonPage::updateLayout()
{
    // Set before the scroll area's geometry, because that call can resize the viewport and run
    // layoutContent through eventFilter, which reads m_scale.
    m_scale = width() / kDesignWidth;
    const double s = m_scale;
    m_scroll->setGeometry(0, 0, width() - px(5, s, 0), height());
    const int bar = px(8, s, 4);
    m_scroll->setStyleSheet(StyleSheet::scrollArea({.handle = Palette::kSettingsPageScrollHandle,
                                                    .width = bar,
                                                    .handleRadius = bar / 2,
                                                    .handleMinHeight = kScrollHandleMinHeight}));
    // Corner radii are part of the style sheets, so the sheets have to be rebuilt whenever the
    // scale changes.
    for (QWidget* card :
         {m_accountCard, m_versionCard, m_systemCard, m_userIdCard, m_diagnosisCard})
        card->setStyleSheet(StyleSheet::card(Palette::kSettingsCardBg, px(8, s, 2)));
    for (QPushButton* button : {m_checkUpdate, m_logout, m_copyUserId, m_diagnosis})
        button->setStyleSheet(StyleSheet::greyButton(px(6, s, 2)));
    m_editProfile->setStyleSheet(EditProfileStyle::openButton(px(6, s, 2)));
    // Comes last, since the geometry and the bar width set above both decide how wide the viewport
    // is.
    layoutContent(m_scroll->viewport()->width());
}

// Places everything for a content width of cw, using the scale left by updateLayout. Fonts go
// first, because the nickname and link widths are measured with them further down. Everything is
// computed from cw and m_scale, so it can be called again at any time, as onUserInfoChanged does
// for a new name.
void SettingsCommonPage::layoutContent(int cw)
{
    if (cw < 1)
        return;
    const double s = m_scale;
    const auto r = [s](double x) { return px(x, s); };
    const int titleFont = std::max(10, r(18));
    const int smallFont = std::max(10, r(15));
    const double spacing = 0.36 * s;
    for (QLabel* title : m_sectionTitles)
        applyFont(title, FontManager::Medium, titleFont, spacing);
    for (QLabel* label :
         {m_nickname, m_teenagerTitle, m_versionTitle, m_userIdTitle, m_diagnosisTitle})
        applyFont(label, FontManager::Medium, titleFont, spacing);
    for (const SwitchRow& row : m_systemRows) {
        applyFont(row.title, FontManager::Medium, titleFont, spacing);
        applyFont(row.description, FontManager::Regular, smallFont);
    }
    for (QWidget* widget : std::initializer_list<QWidget*>{
             m_teenagerDescription, m_versionText, m_userIdText, m_checkUpdate, m_logout,
             m_copyUserId, m_diagnosis, m_editProfile})
        applyFont(widget, FontManager::Regular, smallFont);
    for (QLabel* link : m_links)
        applyFont(link, FontManager::Regular, std::max(10, r(16)));
    m_teenagerSwitch->setScale(s);
    for (ToggleSwitch* toggle : m_systemSwitches)
        toggle->setScale(s);

    const int M = r(30) < 1 ? 0 : r(30);
    const int m = r(20);
    const int f = r(15);
    // Card width between the side margins. At scale 1 a cw of 715 gives 715 - 60 = 655; a cw of 50
    // would give -10, and the old positions are then kept.
    const int t = cw - 2 * M;
    if (t < 1)
        return;
    const int buttonW = r(100);
    const int buttonH = r(32);
    const int switchW = r(48);
    const int switchH = r(24);
    // Text width left of a switch: card width less the switch (48), its right margin (28) and the
    // left margin, so 655 - 48 - 28 - 20 = 559 at scale 1.
    const int tw = t - r(48) - r(28) - m;
    // Centres a switch of height 24 on the text block beside it, which is 52 high: the description
    // starts 28 below the title and is 24 high. That gives an offset of 14.
    const int Q = std::max(0, (r(52) - r(24)) / 2);

    // The account.
    m_sectionTitles[0]->setGeometry(M + m, M, t - m, r(34));
    // Two rows of 92 make up the 184. The profile elements are centred on the first by subtracting
    // half their height from half the row, and the teenager row starts below the divider.
    m_accountCard->setGeometry(M, M + r(40), t, r(184));
    m_avatar->setGeometry(m, r(92) / 2 - r(45) / 2, r(45), r(45));
    m_nickname->setGeometry(r(75), r(92) / 2 - r(26) / 2, r(155), r(26));
    const int nameWidth = m_nicknameText.isEmpty()
                              ? 0
                              : QFontMetrics(m_nickname->font()).horizontalAdvance(m_nicknameText);
    // The icon follows the end of the name, or the end of the label when the name is longer than
    // it. At scale 1 a name 60 wide puts it at 75 + 2 + 60 = 137, and one 300 wide at 75 + 2 + 155
    // = 232. The outer min keeps it inside the card.
    m_genderIcon->setGeometry(std::min(r(75) + r(2) + std::min(nameWidth, r(155)), t - r(24)),
                              r(92) / 2 - r(24) / 2, r(24), r(24));
    m_editProfile->setGeometry(r(425), M, buttonW, buttonH);
    m_logout->setGeometry(r(530), M, buttonW, buttonH);
    m_accountDivider->setGeometry(f, r(92) - 1, t - 2 * f, 1);
    m_teenagerTitle->setGeometry(m, r(112), tw, r(26));
    m_teenagerDescription->setGeometry(m, r(112) + r(28), tw, r(24));
    m_teenagerSwitch->setGeometry(t - r(48) - r(28), r(112) + Q, switchW, switchH);

    // The system.
    const int systemTitleY = m_accountCard->y() + r(184) + M;
    m_sectionTitles[1]->setGeometry(M + m, systemTitleY, t - m, r(34));
    m_versionCard->setGeometry(M, systemTitleY + r(42), t, r(82));
    m_versionTitle->setGeometry(m, f, t - r(100) - 2 * m, r(26));
    m_versionText->setGeometry(m, r(43), t - r(100) - 2 * m, r(24));
    m_checkUpdate->setGeometry(t - r(100) - m, r(25), buttonW, buttonH);
    m_systemCard->setGeometry(M, m_versionCard->y() + r(82) + m, t, r(3 * 82));
    for (int i = 0; i < m_systemRows.size(); ++i) {
        const int top = i * r(82) + f;
        m_systemRows[i].title->setGeometry(m, top, tw, r(26));
        m_systemRows[i].description->setGeometry(m, top + r(28), tw, r(24));
        m_systemRows[i].toggle->setGeometry(t - r(28) - r(48), top + Q, switchW, switchH);
    }
    for (int i = 0; i < m_separators.size(); ++i)
        m_separators[i]->setGeometry(f, r(82) * (i + 1) - 1, t - 2 * f, 1);

    // Debugging.
    const int debugTitleY = m_systemCard->y() + m_systemCard->height() + M;
    m_sectionTitles[2]->setGeometry(M + m, debugTitleY, t - m, r(34));
    m_userIdCard->setGeometry(M, debugTitleY + r(42), t, r(82));
    m_userIdTitle->setGeometry(m, f, t - r(100) - 2 * m, r(26));
    m_userIdText->setGeometry(m, r(43), t - r(100) - 2 * m, r(24));
    m_copyUserId->setGeometry(t - r(100) - m, r(25), buttonW, buttonH);
    m_diagnosisCard->setGeometry(M, m_userIdCard->y() + r(82) + m, t, r(62));
    m_diagnosisTitle->setGeometry(m, r(18), t - r(100) - 2 * m, r(26));
    m_diagnosis->setGeometry(t - r(100) - m, f, buttonW, buttonH);

    const int linksY = m_diagnosisCard->y() + r(62) + r(60);
    const int w1 = QFontMetrics(m_links[0]->font()).horizontalAdvance(m_links[0]->text());
    const int w2 = QFontMetrics(m_links[1]->font()).horizontalAdvance(m_links[1]->text());
    // Centres the two links and the gap of 4 as one block. With t = 655 and links 128 wide each,
    // the free space is 395, so the first starts at 30 + 197 = 227 and the second at 359. If they
    // do not fit, the max keeps the block at the left margin.
    const int firstX = M + std::max(0, (t - r(4) - w1 - w2) / 2);
    m_links[0]->setGeometry(firstX, linksY, w1, r(34));
    m_links[1]->setGeometry(firstX + w1 + r(4), linksY, w2, r(34));
    // The children have no layout manager, so this height is what tells the scroll area how far to
    // scroll. At scale 1 the links lie at 970 and the height becomes 34 + 970 + 30 = 1034.
    m_content->setMinimumHeight(r(34) + linksY + M);
}

void SettingsCommonPage::refreshAvatar()
{
    // A download still on its way is for an address the user no longer has.
    const quint64 requestNumber = ++m_avatarRequest;
    if (m_avatarUrl.isEmpty()) {
        setDefaultAvatar();
        return;
    }
    ImageRequest request = ImageRequest::fromSource(m_avatarUrl);
    request.targetSize = {45, 45};
    request.aspectRatioMode = Qt::KeepAspectRatioByExpanding;
    // Half of the 45 side, which turns the square into a circle.
    request.cornerRadius = 22.5;
    request.devicePixelRatio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    loadPixmap(request, this, [this, requestNumber](const QPixmap& pixmap, const ImageResult&) {
        if (requestNumber != m_avatarRequest)
            return;
        if (pixmap.isNull())
            setDefaultAvatar();
        else
            m_avatar->setPixmap(pixmap);
    });
}

void SettingsCommonPage::setDefaultAvatar()
{
    const QPixmap source(kDefaultAvatar);
    if (source.isNull()) {
        m_avatar->setPixmap({});
        return;
    }
    const double ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    // Drawn in device pixels to stay sharp: a page 720 wide at a device ratio of 1.5 gives 45 *
    // 1.5 = 67.5, rounded to 68. Both floors of 8 keep the pixmap from being empty when the page
    // has no width yet.
    const int side =
        std::max(8, int(std::lround(std::max(8, px(45, width() / kDesignWidth)) * ratio)));
    const QPixmap scaled =
        source.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap round(side, side);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(0, 0, side, side);
    painter.setClipPath(circle);
    // The picture was scaled to cover the square, so its longer side may stick out. A negative
    // offset centres it: a height of 136 in a square of 68 starts at -34.
    painter.drawPixmap((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
    painter.end();
    // Set after painting, because the painter's coordinates above are device pixels and a ratio
    // set earlier would scale them.
    round.setDevicePixelRatio(ratio);
    m_avatar->setPixmap(round);
}

void SettingsCommonPage::refreshGenderIcon()
{
    const QString path =
        m_gender == 1   ? QStringLiteral(":/Lumiaro/resources/settings_gender_male.png")
        : m_gender == 2 ? QStringLiteral(":/Lumiaro/resources/settings_gender_female.png")
                        : QStringLiteral(":/Lumiaro/resources/settings_gender_unknown.png");
    ImageRequest request = ImageRequest::fromSource(path);
    request.targetSize = {24, 24};
    request.devicePixelRatio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    loadPixmap(request, this, [this](const QPixmap& pixmap, const ImageResult&) {
        m_genderIcon->setPixmap(pixmap);
    });
}

void SettingsCommonPage::onUserInfoChanged()
{
    const UserSession::UserInfo user = sessionUser();
    m_nicknameText = QString::fromStdString(user.name());
    m_nickname->setText(m_nicknameText);
    m_nickname->setVisible(!m_nicknameText.isEmpty());
    m_gender = int(user.gender());
    refreshGenderIcon();
    // The gender icon stands right behind the name, so a new name moves it.
    layoutContent(m_scroll->viewport()->width());
    const QString avatar = QString::fromStdString(user.avatar());
    // The signal also comes for changes that leave the avatar alone; comparing the address avoids
    // loading the same picture again.
    if (avatar != m_avatarUrl) {
        m_avatarUrl = avatar;
        refreshAvatar();
    }
}

void SettingsCommonPage::onEditProfileClicked()
{
    writeLog(LogInfo, kTag, "edit profile clicked, push sub page");
    emit subPageRequested(new SettingsEditProfilePage, QStringLiteral("编辑资料"));
}

void SettingsCommonPage::onLogoutClicked()
{
    writeLog(LogInfo, kTag, "Logout button clicked, showing confirm dialog");
    auto* dialog = new ConfirmDialog(window());
    dialog->setTexts(QStringLiteral("退出登录"),
                     QStringLiteral("确认退出登录？退出后将清除本地登录态"), QStringLiteral("确认"),
                     QStringLiteral("取消"));
    // The dialog belongs to the window rather than to this page and may outlive it. The logout
    // event is reported either way, while the signal needs a living page.
    const QPointer<SettingsCommonPage> self(this);
    dialog->setConfirmHandler([self] {
        writeLog(LogInfo, kTag, "Logout confirmed");
        reportPharoxEvent("logout", "setting_page", "logout", {});
        if (self)
            emit self->logoutConfirmed();
    });
    dialog->show();
    dialog->raise();
}

void SettingsCommonPage::onTeenagerSwitchToggled(bool on)
{
    // Turning the mode off is submitted at once; turning it on needs a confirmation. The switch
    // already stands at on while the dialog is open, so cancelling has to put it back.
    if (!on) {
        onTeenagerStateChanged(false);
        return;
    }
    auto* dialog = new ConfirmDialog(window());
    dialog->setTexts(QStringLiteral("未成年人模式"),
                     QStringLiteral("请确认是否开启未成年人模式，开启后，周五/六/日20:00-21:00可"
                                    "使用本产品，且不支持充值"),
                     QStringLiteral("确认"), QStringLiteral("取消"));
    connect(dialog, &ConfirmDialog::confirmed, this, [this] { onTeenagerStateChanged(true); });
    connect(dialog, &ConfirmDialog::cancelled, this,
            [this] { m_teenagerSwitch->setCheckedSilently(false); });
    dialog->show();
    dialog->raise();
}

// Shows a loading overlay, submits a copy of the profile with the new flag and undoes the switch
// if that fails. The overlay belongs to the window, so it is closed before the check whether the
// page still exists; its own QPointer covers the case that it is already gone.
void SettingsCommonPage::onTeenagerStateChanged(bool on)
{
    writeLog(LogInfo, kTag, "未成年模式状态: %s", onOff(on));
    reportSwitch(m_host, ElementId::TeenagerBtn, on);
    const QPointer<LoadingWidget> loading(
        LoadingWidget::showOn(window(), QStringLiteral("更新中...")));
    UserSession::UserInfo info = sessionUser();
    info.set_is_teenager(on);
    const QPointer<SettingsCommonPage> self(this);
    const auto closeLoading = [loading] {
        if (loading) {
            loading->close();
            loading->deleteLater();
        }
    };
    UserSession::instance().submitUserInfo(
        info, [closeLoading] { closeLoading(); },
        [self, closeLoading, on](int code, const QString&) {
            closeLoading();
            if (!self)
                return;
            // The switch moved before the request was sent, so a failure returns it to the
            // opposite of what was asked, silently, as otherwise the correction would start
            // another submission.
            self->m_teenagerSwitch->setCheckedSilently(!on);
            if (code != kForcedLogoutCode)
                ToastWidget::show(self->window(), QStringLiteral("更新失败，请稍后再试"));
        });
}

void SettingsCommonPage::onAutoStartToggled(bool on)
{
    // Without a launcher to name the switch cannot hold; it goes back to what is on disk.
    if (!AutoStartUtils::setEnabled(on))
        autoStartSwitch()->setCheckedSilently(AutoStartUtils::isEnabled());
    writeLog(LogInfo, kTag, "Auto start changed: %s", onOff(on));
    reportSwitch(m_host, ElementId::AutoStartBtn, on);
}

void SettingsCommonPage::onFloatBallToggled(bool on)
{
    writeLog(LogInfo, kTag, "Float ball toggle changed: %s", onOff(on));
    reportSwitch(m_host, ElementId::FloatingWinBtn, on);
    // The page saves nothing itself here; the host applies the change, and the string tells it
    // which control asked.
    m_host.applyFloatWindowVisible(on, QStringLiteral("floatSwitch"));
}

void SettingsCommonPage::onAutoPlayTtsToggled(bool on)
{
    writeLog(LogInfo, kTag, "Auto play tts changed: %s", onOff(on));
    reportSwitch(m_host, ElementId::AutoPlayTtsBtn, on);
    UserConfig::setAutoPlayTts(on);
    // The local value is written first and holds even when there is no sync service to push it.
    if (SettingsSyncService* sync = m_host.sync())
        sync->pushAutoPlayTts(on);
}

void SettingsCommonPage::onCheckUpdateClicked()
{
    const auto& hooks = m_host.hooks();
    reportClick(ElementId::SettingPageCheckUpdateBtn, PageId::AppUpdate,
                hooks.pageSessionId ? hooks.pageSessionId(int(PageId::AppUpdate)) : std::string());
    writeLog(LogInfo, kTag, "check update clicked");
    // The update hook is optional; without one the click is still logged and reported.
    if (hooks.checkForUpdates)
        hooks.checkForUpdates();
}

void SettingsCommonPage::onCopyUserIdClicked()
{
    QGuiApplication::clipboard()->setText(m_userId);
    ToastWidget::show(window(), QStringLiteral("已复制到剪贴板"));
    writeLog(LogInfo, kTag, "copy user id clicked");
}

void SettingsCommonPage::onDiagnosisLogClicked()
{
    writeLog(LogInfo, kTag, "diagnosis log clicked");
    if (!m_diagnosis->isEnabled())
        return;
    // The caption is kept so the callback can restore it, and the disabled button prevents a
    // second run while this one is going on.
    const QString savedText = m_diagnosis->text();
    m_diagnosis->setEnabled(false);
    m_diagnosis->setText(QStringLiteral("生成中"));
    const QPointer<SettingsCommonPage> self(this);
    const QPointer<QPushButton> button(m_diagnosis);
    auto done = [self, button, savedText](bool ok, const QString& path) {
        // The button has a pointer of its own and is restored on success and failure alike, before
        // the outcome is looked at.
        if (button) {
            button->setEnabled(true);
            button->setText(savedText);
        }
        if (!self)
            return;
        if (!ok) {
            ToastWidget::show(self->window(), QStringLiteral("诊断日志生成失败，请稍后重试"));
            return;
        }
        auto* dialog = new ConfirmDialog(self->window());
        dialog->setTexts(QStringLiteral("诊断日志已生成"), QStringLiteral("存放路径  %1").arg(path),
                         QStringLiteral("查看"), QStringLiteral("取消"));
        // Captures the path by value and nothing of the page, so it works even if the page is gone
        // when the user confirms.
        dialog->setConfirmHandler([path] {
            if (!FileExplorerUtils::revealInExplorer(path))
                writeLog(LogWarning, kTag, "reveal diagnosis package failed, path='%s'",
                         qUtf8Printable(path));
        });
        dialog->show();
        dialog->raise();
    };
    // Building the package runs on a pool thread, so the window stays responsive meanwhile. The
    // task holds its own copy of done, with the saved caption and the pointers.
    QThreadPool::globalInstance()->start(
        [done] { LogMaintenance::GenerateDiagnosisPackage(done); });
}

}
