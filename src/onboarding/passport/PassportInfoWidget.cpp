/*
 * Lays out, paints and submits a card form with a nickname, a gender and a minor-mode switch.
 * Input handlers store their value and refresh the button it affects. A resize recomputes the
 * geometry and marks the button pictures stale; they are rescaled at once on a visible card,
 * otherwise when it is shown or painted. The card's own picture is decoded on workers and turned
 * into a pixmap on the GUI thread. Confirming checks the name, reports the click and sends an
 * edited copy of the session's user info; success emits `passportFinished`, failure frees the card
 * for another try.
 */
#include "onboarding/passport/PassportInfoWidget.h"

#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "net/UserSession.h"
#include "onboarding/passport/NicknamePattern.h"
#include "onboarding/passport/PassportStyle.h"
#include "proto/e_common.pb.h"
#include "sdk/pharox/Events.h"
#include "ui/dialogs/ConfirmDialog.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/imagekit/ImageFile.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/toast/ToastWidget.h"
#include "ui/window/IHostWindow.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

constexpr char kTag[] = "PassportInfoWidget";
constexpr int kToastMs = 3000;
// A submission that fails with this code gets no toast and no log line; the card only becomes
// ready to submit again.
constexpr int kForcedLogoutCode = -3000023;
// QLineEdit counts UTF-16 units, and every character the nickname pattern accepts takes exactly
// one.
constexpr int kNicknameMaxLength = 7;
constexpr const char* kNicknameTooLong = "昵称最多7个字";
constexpr const char* kNicknameMissing = "请先填写昵称";
constexpr const char* kGenderMissing = "请先选择性别";
constexpr int kPassportPage = int(PageId::BattlePassCard);

const QString kResources = QStringLiteral(":/Lumiaro/resources/");

// The card is designed 1084 x 700; each rectangle scales with the card on its own axis.
constexpr QSizeF kCardDesign{1084, 700};
constexpr QRect kNicknameRect{410, 205, 420, 51};
constexpr QPoint kGenderRowAt{407, 285};
// Three buttons and two gaps make 3 * 138 + 2 * 8 = 430, so the row ends at 407 + 430 = 837, the
// right edge of the confirm button (666 + 171).
constexpr int kGenderButtonWidth = 138;
constexpr int kGenderButtonHeight = 64;
constexpr int kGenderGap = 8;
constexpr QRect kConfirmRect{666, 460, 171, 60};
constexpr QRect kMinorRect{320, 370, 510, 72};
constexpr int kNicknameFontPx = 20;

// The minor-mode row, designed 510 x 72 and scaled by its own size.
constexpr QSizeF kMinorDesign{510, 72};
constexpr int kMinorTextLeft = 66;
constexpr int kMinorTitleTop = 10;
constexpr int kMinorTextWidth = 376;
constexpr int kMinorDescriptionMinTop = 32;
constexpr int kMinorTitleFontPx = 18;
constexpr int kMinorDescriptionFontPx = 15;
constexpr QRect kMinorToggleRect{432, 22, 60, 28};

QString resource(const char* name)
{
    return kResources + QString::fromLatin1(name);
}

struct GenderPictures {
    int gender;
    const char* normal;
    const char* selected;
};
constexpr GenderPictures kGenderPictures[] = {
    {PassportInfoWidget::Male, "gender_male.png", "gender_male_selected.png"},
    {PassportInfoWidget::Female, "gender_famale.png", "gender_famale_selected.png"},
    {PassportInfoWidget::Undisclosed, "gender_unknown.png", "gender_unknown_selected.png"},
};

/// `source` at exactly the button's device pixels.
void applyPicture(QPushButton* button, const QPixmap& source)
{
    // An empty button keeps the icon it has, since there is no size to scale to.
    const QSize size = button->size();
    if (!size.isValid() || size.isEmpty())
        return;
    const double dpr = button->devicePixelRatioF();
    QPixmap normal;
    if (!source.isNull()) {
        // A 138 x 64 button at a ratio of 1.5 gets a 207 x 96 pixmap; tagging it with the ratio
        // makes it 138 x 64 again in logical pixels.
        normal = source.scaled(DesignScale::roundAway(size.width() * dpr),
                               DesignScale::roundAway(size.height() * dpr), Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
        normal.setDevicePixelRatio(dpr);
    }
    // The disabled mode gets the same pixmap, because Qt would otherwise derive a greyed one. A
    // null source leaves the icon empty, which clears the earlier picture.
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(normal, QIcon::Disabled);
    button->setIcon(icon);
    button->setIconSize(size);
}

constexpr const char* kCardPicture = "tutorial_passer_1x.png";
constexpr const char* kLargeCardPicture = "tutorial_passer.png";
constexpr const char* kMinorBackground = "tutorial_minor_bg.png";
constexpr const char* kConfirmPicture = "tutorial_confirm.png";

QString minorTogglePicture(bool on)
{
    return resource(on ? "tutorial_minor_on.png" : "tutorial_minor_off.png");
}

QPushButton* flatButton(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setCursor(Qt::PointingHandCursor);
    // Without focus on the button, a click leaves the keyboard in the nickname field.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(StyleSheet::pictureButton());
    return button;
}

/// The pixel size nearest to `designPx` that lands on whole device pixels, for a sharp field:
/// the lowest cost wins, then the plain rounding, then the smaller size.
int sharpPixelSize(double designPx, double scale, double dpr)
{
    // A ratio of zero or less counts as one, which also keeps the division below defined.
    const double r = dpr > 0 ? dpr : 1.0;
    const double target = designPx * scale * r;
    const int t = std::max(1, DesignScale::roundAway(target / r));
    // The cost is the distance to the target in device pixels, plus 0.5 when the size misses whole
    // pixels. For 20 design pixels at scale 1.03 and ratio 1.5 the target is 30.9 and t is 21: 21
    // gives 31.5 and costs 0.6 + 0.5 = 1.1, while 20 gives 30 and costs 0.9, so 20 wins.
    const auto rank = [&](int candidate) {
        const double device = candidate * r;
        const double fraction = std::abs(device - std::round(device)) <= 0.001 ? 0.0 : 0.5;
        return std::tuple(std::abs(device - target) + fraction, candidate != t, candidate);
    };
    int best = t;
    // The search starts no lower than 1, as a font needs a positive pixel size.
    for (int candidate = std::max(1, t - 1); candidate <= t + 1; ++candidate) {
        if (rank(candidate) < rank(best))
            best = candidate;
    }
    return best;
}

QFont nicknameFont(double scale, double dpr)
{
    const int pixels = sharpPixelSize(kNicknameFontPx, scale, dpr);
    QFont font = FontManager::font(FontManager::Regular, pixels);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(pixels < 16 ? QFont::PreferNoHinting : QFont::PreferFullHinting);
    return font;
}

/// `rect` in design pixels of `design`, scaled to `actual` on each axis.
QRect scaledRect(const QRect& rect, QSizeF design, QSize actual)
{
    // A card of 2168 x 1400 doubles both axes, so the nickname rectangle 410, 205, 420, 51 becomes
    // 820, 410, 840, 102. Position and size are rounded separately.
    const double sx = actual.width() / design.width();
    const double sy = actual.height() / design.height();
    return {DesignScale::roundAway(rect.x() * sx), DesignScale::roundAway(rect.y() * sy),
            DesignScale::roundAway(rect.width() * sx), DesignScale::roundAway(rect.height() * sy)};
}

}

// The small card picture starts decoding before any control is built, so the worker runs alongside
// the rest. Its lambda captures only the file name and may therefore outlive the card. relayout()
// touches every control, so it has to follow the builders and initMinorMode().
PassportInfoWidget::PassportInfoWidget(QWidget* parent, int source)
    : QWidget(parent)
    , m_cardDecoding(QtConcurrent::run(
          [file = resource(kCardPicture)] { return lumiaro::readImageFile(file); }))
    , m_source(source)
{
    prefetchFirstPictures();
    if (largeCardExpected()) {
        // This flag is what makes cardPicture() wait for the large picture instead of first
        // painting the small one scaled up.
        m_largeCardFromStart = true;
        decodeLargeCard();
    }
    buildGenderRow();
    buildConfirmButton();
    buildNicknameField();
    initMinorMode();
    relayout();
    reportExpose(ElementId::None, PageId::BattlePassCard,
                 IHostWindow::pageSessionIn(this, kPassportPage),
                 {{"from_id", std::to_string(m_source)}});
}

bool PassportInfoWidget::largeCardExpected() const
{
    // The higher of the card's own ratio and that of its parent's screen counts, so a doubtful
    // case leans towards reading the large picture early.
    double dpr = devicePixelRatioF();
    if (const QWidget* parent = parentWidget(); parent && parent->screen())
        dpr = std::max(dpr, parent->screen()->devicePixelRatio());
    const QSize device(DesignScale::roundAway(width() * dpr),
                       DesignScale::roundAway(height() * dpr));
    // The card's final size is not known yet, and above a ratio of one the usual window's card
    // already outgrows the small picture on most screens.
    return dpr > 1.0 || device.width() > kCardDesign.width()
           || device.height() > kCardDesign.height();
}

void PassportInfoWidget::prefetchFirstPictures()
{
    HiDpiIcon::PrefetchIcon(resource(kMinorBackground));
    for (const bool on : {false, true})
        HiDpiIcon::Prefetch(minorTogglePicture(on));
    // Only the unselected pictures are needed at first, since no gender is chosen yet; likewise
    // the confirm button starts disabled with its base picture. The toggle needs both states at
    // hand because the profile decides which one shows.
    for (const GenderPictures& pictures : kGenderPictures)
        HiDpiIcon::Prefetch(resource(pictures.normal));
    HiDpiIcon::Prefetch(resource(kConfirmPicture));
}

void PassportInfoWidget::buildGenderRow()
{
    m_genderRow = new QWidget(this);
    m_genderRow->setObjectName("passportGenderContainer");
    m_genderRow->setStyleSheet(StyleSheet::clear("QWidget#passportGenderContainer"));
    for (const GenderPictures& pictures : kGenderPictures) {
        QPushButton* button = flatButton(m_genderRow);
        // The paths travel on the button as properties, from which refreshGenderButtons() picks
        // one by the selection.
        button->setProperty("baseIconPath", resource(pictures.normal));
        button->setProperty("selectedIconPath", resource(pictures.selected));
        const int gender = pictures.gender;
        connect(button, &QPushButton::clicked, this, [this, gender] { selectGender(gender); });
        (gender == Male ? m_male : gender == Female ? m_female : m_undisclosed) = button;
    }
}

void PassportInfoWidget::buildConfirmButton()
{
    m_confirm = new QPushButton(this);
    // The sheet from PassportStyle selects by this name, so the two have to change together.
    m_confirm->setObjectName("passportConfirm");
    m_confirm->setCursor(Qt::PointingHandCursor);
    m_confirm->setFocusPolicy(Qt::NoFocus);
    m_confirm->setEnabled(false);
    m_confirm->setStyleSheet(PassportStyle::confirmButton());
    m_confirm->setProperty("baseIconPath", resource(kConfirmPicture));
    // Despite its key, this picture marks the enabled state; refreshConfirmPicture() does not look
    // at the pointer.
    m_confirm->setProperty("hoverIconPath", resource("tutorial_confirm_hover.png"));
    connect(m_confirm, &QPushButton::clicked, this, &PassportInfoWidget::onConfirmClicked);
    // Event filters run before the widget's own check for being disabled, so the card still sees
    // presses that would never become a click.
    m_confirm->installEventFilter(this);
}

void PassportInfoWidget::buildNicknameField()
{
    m_nameInput = new QLineEdit(this);
    m_nameInput->setObjectName("passportNameInput");
    m_nameInput->setPlaceholderText(QStringLiteral("想让TA怎么称呼你"));
    m_nameInput->setStyleSheet(PassportStyle::nameInput());
    m_nameInput->setMaxLength(kNicknameMaxLength);
    // The signal also fires for setText(), so a default nickname updates the confirm button just
    // as typing does.
    connect(m_nameInput, &QLineEdit::textChanged, this, [this] { refreshConfirmButton(); });
    // The field takes no more than its limit; what it leaves out is said, not dropped silently.
    connect(m_nameInput, &QLineEdit::inputRejected, this, [this] {
        // The signal does not say why input was rejected, so the length is tested before the limit
        // is blamed.
        if (m_nameInput->text().size() >= kNicknameMaxLength)
            ToastWidget::show(this, QString::fromUtf8(kNicknameTooLong), kToastMs, false);
    });
}

void PassportInfoWidget::initMinorMode()
{
    // The picture and the row's controls are siblings sharing one geometry; layoutMinorMode()
    // keeps the picture underneath.
    m_minorBackground = new QLabel(this);
    m_minorBackground->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_minorBackground->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_minorBackground->setFrameShape(QFrame::NoFrame);
    m_minorBackground->setContentsMargins(0, 0, 0, 0);

    m_minorContainer = new QWidget(this);
    m_minorContainer->setObjectName("passportMinorContainer");
    m_minorContainer->setStyleSheet(StyleSheet::clear("QWidget#passportMinorContainer"));
    m_minorTitle = new QLabel(QStringLiteral("未成年人模式"), m_minorContainer);
    m_minorTitle->setStyleSheet(StyleSheet::label(Palette::kInkWarm));
    m_minorTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_minorDescription = new QLabel(
        QStringLiteral("周五/六/日20:00-21:00可使用本产品，且不支持充值"), m_minorContainer);
    m_minorDescription->setStyleSheet(StyleSheet::label(Palette::kInkWarmSoft));
    m_minorDescription->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_minorToggle = new QPushButton(m_minorContainer);
    m_minorToggle->setCursor(Qt::PointingHandCursor);
    m_minorToggle->setFocusPolicy(Qt::NoFocus);
    m_minorToggle->setStyleSheet(StyleSheet::frameless("QPushButton"));
    connect(m_minorToggle, &QPushButton::clicked, this, &PassportInfoWidget::onMinorToggleClicked);

    // The toggle has to exist by now, as setMinorMode() writes to it. Nothing is drawn yet because
    // the pictures are still stale.
    setMinorMode(UserSession::instance().userInfo().is_teenager());
    writeLog(LogInfo, kTag, "信息更改弹窗展示时默认状态:%s,", m_minorModeOn ? "未成年" : "成年人");
}

// Changes the card's own state only; the profile learns of it when submit() copies the flag. While
// the pictures are stale the drawing is left to refreshPictures().
void PassportInfoWidget::setMinorMode(bool on)
{
    m_minorModeOn = on;
    m_minorToggle->setProperty("isMinorModeOn", on);
    if (m_picturesCurrent)
        refreshMinorToggle();
}

void PassportInfoWidget::refreshMinorToggle()
{
    applyPicture(m_minorToggle, HiDpiIcon::Picture(minorTogglePicture(m_minorModeOn)));
}

void PassportInfoWidget::onMinorToggleClicked()
{
    // Switching off takes effect at once. Switching on waits for the dialog's confirmation, and
    // until then the toggle keeps showing off.
    if (m_minorModeOn) {
        setMinorMode(false);
        return;
    }
    auto* dialog = new ConfirmDialog(window());
    dialog->setTexts(QStringLiteral("未成年人模式"),
                     QStringLiteral("请确认是否开启未成年人模式，开启后，周五/六/日20:00-21:00"
                                    "可使用本产品，且不支持充值"),
                     QStringLiteral("确认"), QStringLiteral("取消"));
    dialog->setConfirmHandler([card = QPointer(this)] {
        if (card)
            card->setMinorMode(true);
    });
    // The question is the card's: it lies over the window, and would outlive a card that goes.
    connect(this, &QObject::destroyed, dialog, &QWidget::close);
    dialog->show();
    dialog->raise();
}

void PassportInfoWidget::setDefaultNickname(const QString& name)
{
    writeLog(LogInfo, kTag, "传入的默认昵称: %s", qUtf8Printable(name));
    // A name that confirming would refuse leaves the field as it was. A valid but longer name is
    // cut by the field's limit: of ten letters the first seven remain.
    if (!name.isEmpty() && NicknamePattern::matches(name))
        m_nameInput->setText(name);
}

void PassportInfoWidget::selectGender(int gender)
{
    m_gender = gender;
    // Undisclosed is 0, which is also the initial m_gender, so a separate flag has to tell a real
    // choice of it from no choice at all.
    m_genderChosen = true;
    if (m_picturesCurrent)
        refreshGenderButtons();
    refreshConfirmButton();
}

QString PassportInfoWidget::nickname() const
{
    // Spaces at the ends are dropped here but still count towards the field's limit; spaces inside
    // the name stay and fail the pattern.
    return m_nameInput->text().trimmed();
}

QPushButton* PassportInfoWidget::genderButton(int gender) const
{
    // Any code other than Male or Female yields the undisclosed button.
    return gender == Male ? m_male : gender == Female ? m_female : m_undisclosed;
}

void PassportInfoWidget::refreshGenderButtons()
{
    for (const GenderPictures& pictures : kGenderPictures) {
        QPushButton* button = genderButton(pictures.gender);
        const bool selected = m_genderChosen && m_gender == pictures.gender;
        applyPicture(
            button,
            HiDpiIcon::Picture(
                button->property(selected ? "selectedIconPath" : "baseIconPath").toString()));
    }
}

void PassportInfoWidget::refreshConfirmButton()
{
    // Enabling asks only for a gender and some text; the characters are checked on confirming, so
    // "a!" enables the button and is then refused with a toast. The state is set before the
    // picture, which is chosen by it.
    m_confirm->setEnabled(m_genderChosen && !nickname().isEmpty());
    if (m_picturesCurrent)
        refreshConfirmPicture();
}

void PassportInfoWidget::refreshConfirmPicture()
{
    const char* picture = m_confirm->isEnabled() ? "hoverIconPath" : "baseIconPath";
    applyPicture(m_confirm, HiDpiIcon::Picture(m_confirm->property(picture).toString()));
}

void PassportInfoWidget::onConfirmClicked()
{
    // One submission at a time: a second would save the profile again and finish the step twice.
    if (m_submitting)
        return;
    // A refused name returns before the report, so it is neither reported nor sent. The gender is
    // not tested here: the button is enabled only once one is chosen, and a direct caller has to
    // call selectGender() first or 0 is submitted.
    const QString name = nickname();
    if (!NicknamePattern::matches(name)) {
        ToastWidget::show(this, QStringLiteral("昵称仅支持中英文与数字"), kToastMs, false);
        return;
    }
    QJsonObject userInfo;
    // The code is written as a string, so Female gives "gender":"2" rather than a number.
    userInfo.insert("gender", QString::number(m_gender));
    userInfo.insert("name", name);
    // QJsonObject sorts its members, and "gender" comes before "name" as the report wants.
    const QByteArray compact = QJsonDocument(userInfo).toJson(QJsonDocument::Compact);
    reportClick(ElementId::SubmitBtn, PageId::BattlePassCard,
                IHostWindow::pageSessionIn(this, kPassportPage),
                {{"submit_type", m_source == PassportFromOnboarding ? "1" : "2"},
                 {"user_info", compact.toStdString()}});
    submit();
}

void PassportInfoWidget::submit()
{
    // Starting from a copy of the current info keeps its other fields as they are; only name,
    // gender and minor mode are overwritten.
    UserSession::UserInfo info = UserSession::instance().userInfo();
    info.set_name(nickname().toStdString());
    info.set_gender(static_cast<nexo::qz::common::GenderType>(m_gender));
    info.set_is_teenager(m_minorModeOn);
    // The answer may arrive after the card is destroyed, so both callbacks hold a guarded pointer
    // and do nothing once it is null.
    const QPointer<PassportInfoWidget> card(this);
    // Set before the call, so that a callback run from within it would still leave the flag
    // cleared.
    m_submitting = true;
    UserSession::instance().submitUserInfo(
        info,
        [card] {
            if (!card)
                return;
            card->m_submitting = false;
            UserConfig::setPassportShown();
            writeLog(LogInfo, kTag, "用户信息更新成功");
            // Emitted last, since a receiver may delete the card and nothing touches it
            // afterwards.
            emit card->passportFinished();
        },
        [card](int code, const QString& message) {
            if (card)
                card->onSubmitFailed(code, message);
        });
}

void PassportInfoWidget::onSubmitFailed(int code, const QString& message)
{
    // Cleared ahead of the code test, so every failure allows another try, the silent one
    // included.
    m_submitting = false;
    if (code == kForcedLogoutCode)
        return;
    writeLog(LogWarning, kTag, "用户信息更新失败: %d %s", code, qUtf8Printable(message));
    // Without a message the code stands in: 5 gives "用户信息更新失败（5）".
    const QString text =
        message.isEmpty() ? QStringLiteral("用户信息更新失败（%1）").arg(code) : message;
    ToastWidget::show(this, text, kToastMs, false);
}

bool PassportInfoWidget::eventFilter(QObject* watched, QEvent* event)
{
    // A disabled button swallows its presses without a word.
    if (watched == m_confirm && event->type() == QEvent::MouseButtonPress
        && !m_confirm->isEnabled()) {
        // With both missing, only the nickname is named. If it is present, a disabled button can
        // only mean that no gender is chosen.
        const char* missing = nickname().isEmpty() ? kNicknameMissing : kGenderMissing;
        ToastWidget::show(this, QString::fromUtf8(missing), kToastMs, false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PassportInfoWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_picturesCurrent)
        refreshPictures();
}

void PassportInfoWidget::refreshPictures()
{
    // Reads the geometry relayout() set, so it must run after it.
    const QRect area = m_minorBackground->geometry();
    m_minorBackground->setPixmap(HiDpiIcon::LoadPixmap(resource(kMinorBackground), area.width(),
                                                       area.height(), devicePixelRatioF()));
    refreshMinorToggle();
    refreshGenderButtons();
    refreshConfirmPicture();
    // From here until the next relayout(), handlers redraw their own button as soon as its state
    // changes.
    m_picturesCurrent = true;
}

void PassportInfoWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_scaledCard = QPixmap();
    relayout();
}

void PassportInfoWidget::relayout()
{
    const QSize card = size();
    const double sx = card.width() / kCardDesign.width();
    const double sy = card.height() / kCardDesign.height();
    m_nameInput->setGeometry(scaledRect(kNicknameRect, kCardDesign, card));
    // The font follows the design scale, not the card's two axis factors that size the field.
    m_nameInput->setFont(nicknameFont(DesignScale::scale(this), m_nameInput->devicePixelRatioF()));

    // Width and gap are rounded once and reused, so the buttons stay equal and fill the row
    // exactly. On a doubled card they are 276 and 16: the buttons start at 0, 292 and 584, and the
    // row is 584 + 276 = 860 wide.
    const int bw = DesignScale::roundAway(kGenderButtonWidth * sx);
    const int bh = DesignScale::roundAway(kGenderButtonHeight * sy);
    const int gap = DesignScale::roundAway(kGenderGap * sx);
    m_genderRow->setGeometry(DesignScale::roundAway(kGenderRowAt.x() * sx),
                             DesignScale::roundAway(kGenderRowAt.y() * sy), 3 * bw + 2 * gap, bh);
    m_male->setGeometry(0, 0, bw, bh);
    m_female->setGeometry(bw + gap, 0, bw, bh);
    m_undisclosed->setGeometry(2 * (bw + gap), 0, bw, bh);
    m_confirm->setGeometry(scaledRect(kConfirmRect, kCardDesign, card));
    layoutMinorMode();
    // Resizing a hidden card only marks the pictures stale, which spares a smooth scaling for each
    // intermediate size.
    m_picturesCurrent = false;
    if (isVisible())
        refreshPictures();
}

void PassportInfoWidget::layoutMinorMode()
{
    const QRect area = scaledRect(kMinorRect, kCardDesign, size());
    m_minorBackground->setGeometry(area);
    m_minorContainer->setGeometry(area);
    m_minorBackground->lower();
    m_minorContainer->raise();

    const double s = DesignScale::scale(this);
    // The factors come from the row's rounded area, so its parts fit the picture behind them,
    // while the fonts follow the design scale.
    const double sx = area.width() / kMinorDesign.width();
    const double sy = area.height() / kMinorDesign.height();
    const auto x = [sx](int v) { return DesignScale::roundAway(v * sx); };
    const auto y = [sy](int v) { return DesignScale::roundAway(v * sy); };

    const QFont titleFont =
        FontManager::font(FontManager::Bold, DesignScale::roundAway(kMinorTitleFontPx * s));
    const int titleHeight = QFontMetrics(titleFont).height();
    m_minorTitle->setFont(titleFont);
    m_minorTitle->setGeometry(x(kMinorTextLeft), y(kMinorTitleTop), x(kMinorTextWidth),
                              titleHeight);
    const QFont descriptionFont = FontManager::font(
        FontManager::SerifHeavy, DesignScale::roundAway(kMinorDescriptionFontPx * s));
    // The title's real font height can push the description down. With all factors at 1, a
    // 24-pixel title gives 10 + 2 + 24 = 36, past the minimum of 32; an 18-pixel one gives 30, so
    // 32 holds.
    const int descriptionTop =
        std::max(y(kMinorDescriptionMinTop),
                 y(kMinorTitleTop) + std::max(1, DesignScale::roundAway(2 * s)) + titleHeight);
    m_minorDescription->setFont(descriptionFont);
    m_minorDescription->setGeometry(x(kMinorTextLeft), descriptionTop, x(kMinorTextWidth),
                                    QFontMetrics(descriptionFont).height());
    m_minorToggle->setGeometry(x(kMinorToggleRect.x()), y(kMinorToggleRect.y()),
                               x(kMinorToggleRect.width()), y(kMinorToggleRect.height()));
}

void PassportInfoWidget::paintEvent(QPaintEvent*)
{
    // A grab of a card that never showed paints it whole too.
    if (!m_picturesCurrent)
        refreshPictures();
    const double dpr = devicePixelRatioF();
    const QSize device(DesignScale::roundAway(width() * dpr),
                       DesignScale::roundAway(height() * dpr));
    const QPixmap& source = cardPicture(device);
    if (source.isNull())
        return;
    // The smooth scaling is repeated only when the size, the ratio or the source changes. The
    // cache key catches the large picture replacing the small one at an unchanged size.
    if (m_scaledCard.size() != device || m_scaledCard.devicePixelRatio() != dpr
        || m_scaledCardSource != source.cacheKey()) {
        m_scaledCard = source.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_scaledCard.setDevicePixelRatio(dpr);
        m_scaledCardSource = source.cacheKey();
    }
    QPainter(this).drawPixmap(0, 0, m_scaledCard);
}

const QPixmap& PassportInfoWidget::cardPicture(QSize device)
{
    // The exchange leaves an invalid future behind, so the result is taken once; result() waits if
    // the worker is still busy.
    if (m_cardDecoding.isValid())
        m_cardImage = QPixmap::fromImage(std::exchange(m_cardDecoding, {}).result());
    const QSize small = m_cardImage.size();
    m_paintedSoftCard = false;
    // With a small picture of 1084 x 700, a card of that size at ratio 1 stops here; at ratio 2 it
    // needs 2168 x 1400 and goes on to the large one.
    if (!m_cardImage.isNull() && device.width() <= small.width()
        && device.height() <= small.height())
        return m_cardImage;
    // The large picture read since construction, and any for a card that never showed (painted
    // only for a grab), is waited for, so that the card is sharp from its first paint. A card that
    // outgrew the small picture on screen later shows it scaled up until the large one is read.
    decodeLargeCard();
    if (m_largeCardFromStart || !isVisible())
        takeLargeCard();
    if (!m_largeCardImage.isNull())
        return m_largeCardImage;
    // Also reached when the large picture could not be read; the small one then stays in use, even
    // if it is null.
    m_paintedSoftCard = true;
    return m_cardImage;
}

void PassportInfoWidget::decodeLargeCard()
{
    // The request is made once per card, however often it is painted, and a failed read is not
    // repeated.
    if (std::exchange(m_largeCardRequested, true))
        return;
    m_largeCardDecoding = QtConcurrent::run(
        [file = resource(kLargeCardPicture)] { return lumiaro::readImageFile(file); });
    // A watcher, which answers from the event loop: a continuation would run at once on a
    // decoding that has already finished, and taking the card there replaces the future that
    // is still setting it.
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        // A paint that waited has already taken the result, so nothing is left to do.
        if (!m_largeCardDecoding.isValid())
            return;
        takeLargeCard();
        if (m_paintedSoftCard)
            update();
    });
    // Set after connecting, so that the finished signal of a quick decoding is not missed.
    watcher->setFuture(m_largeCardDecoding);
}

void PassportInfoWidget::takeLargeCard()
{
    // Blocks while the decoding runs, which only the paint path can meet; the watcher calls in
    // after it has finished.
    if (m_largeCardDecoding.isValid())
        m_largeCardImage = QPixmap::fromImage(std::exchange(m_largeCardDecoding, {}).result());
}
