#include "settings/pages/SettingsEditProfilePage.h"

#include "core/log/Log.h"
#include "net/UserSession.h"
#include "onboarding/passport/NicknamePattern.h"
#include "proto/e_common.pb.h"
#include "settings/pages/EditProfileStyle.h"
#include "settings/pages/GenderComboButton.h"
#include "settings/pages/GenderMenuPopup.h"
#include "settings/pages/TightCenterLabel.h"
#include "settings/widgets/DesignPx.h"
#include "ui/dialogs/LoadingWidget.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/toast/ToastWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

namespace lumiaro {

namespace {

constexpr char kTag[] = "SettingsEditProfilePage";
constexpr double kDesignWidth = 720.0;
constexpr int kNameMaxLength = 7;
const QString kArrow = QStringLiteral(":/Lumiaro/resources/settings_dropdown_arrow.png");
const QString kMale = QStringLiteral("男");
const QString kFemale = QStringLiteral("女");
const QString kUnknown = QStringLiteral("保密");

QLabel* makeFieldLabel(QWidget* parent, const QString& text, double pixelSize, double letterSpacing)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(StyleSheet::label(Palette::kInk));
    QFont font = FontManager::font(FontManager::Medium, std::max(10, settings::px(pixelSize, 1)));
    if (letterSpacing > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    label->setFont(font);
    return label;
}

QFont scaledFont(int style, double pixelSize, double k, double letterSpacing = 0)
{
    QFont font = FontManager::font(style, settings::px(pixelSize, k, 10));
    if (letterSpacing > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

}

SettingsEditProfilePage::SettingsEditProfilePage()
{
    setObjectName(QStringLiteral("editProfilePage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(StyleSheet::fill(Palette::kCream, "QWidget#editProfilePage"));
    initUI();
}

int SettingsEditProfilePage::genderOfText(const QString& text)
{
    return text == kMale ? 1 : text == kFemale ? 2 : 0;
}

QString SettingsEditProfilePage::textOfGender(int gender)
{
    return gender == 1 ? kMale : gender == 2 ? kFemale : kUnknown;
}

QString SettingsEditProfilePage::genderText() const
{
    return m_genderText->text();
}

void SettingsEditProfilePage::initUI()
{
    const UserSession::UserInfo user = UserSession::instance().userInfo();
    m_card = new QWidget(this);
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_nameLabel = makeFieldLabel(m_card, QStringLiteral("名称"), 18, 0.36);

    m_originalName = QString::fromStdString(user.name());
    m_nameField = new QLineEdit(m_card);
    // A longer name that the server already holds is shown whole: cutting it here would rename
    // the account at the next save, even of the gender alone.
    m_nameField->setMaxLength(std::max(kNameMaxLength, int(m_originalName.size())));
    m_nameField->setText(m_originalName);
    m_nameField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_nameField->setFrame(false);
    m_nameField->setCursor(Qt::IBeamCursor);
    m_nameField->setFocusPolicy(Qt::ClickFocus);
    m_nameField->setStyleSheet(EditProfileStyle::nameField());

    m_divider = new QWidget(m_card);
    m_divider->setStyleSheet(StyleSheet::fill(Palette::kSettingsDivider));
    m_divider->setFixedHeight(1);
    m_genderLabel = makeFieldLabel(m_card, QStringLiteral("性别"), 18, 0.36);

    m_genderButton = new GenderComboButton(m_card);
    m_genderButton->setCursor(Qt::PointingHandCursor);
    m_genderRow = new QHBoxLayout(m_genderButton);
    m_genderRow->setContentsMargins(0, 0, 0, 0);
    m_genderText = new TightCenterLabel(Palette::kSettingsFieldText, m_genderButton);
    m_genderText->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_genderArrow = new QLabel(m_genderButton);
    m_genderArrow->setStyleSheet(StyleSheet::clear());
    m_genderArrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_genderRow->addWidget(m_genderText);
    m_genderRow->addStretch();
    m_genderRow->addWidget(m_genderArrow);
    ImageRequest arrow = ImageRequest::fromSource(kArrow);
    arrow.targetSize = {15, 14};
    arrow.devicePixelRatio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    const QPointer<QLabel> arrowLabel(m_genderArrow);
    loadPixmap(arrow, this, [arrowLabel](const QPixmap& pixmap, const ImageResult&) {
        if (arrowLabel && !pixmap.isNull())
            arrowLabel->setPixmap(pixmap);
    });
    m_genderText->setText(textOfGender(int(user.gender())));

    m_popup = new GenderMenuPopup(this, {kMale, kFemale, kUnknown}, [this](const QString& item) {
        m_genderText->setText(item);
        m_genderText->update();
    });
    connect(m_genderButton, &QPushButton::clicked, this,
            [this] { m_popup->openBelow(m_genderButton); });

    m_saveButton = new QPushButton(QStringLiteral("保存"), this);
    m_saveButton->setCursor(Qt::PointingHandCursor);
    connect(m_saveButton, &QPushButton::clicked, this, &SettingsEditProfilePage::onSaveClicked);
}

void SettingsEditProfilePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int W = width();
    const double k = W / kDesignWidth;
    const auto d = [k](double v) { return settings::px(v, k, 1); };
    m_popup->hide();
    m_popup->setScale(k);
    m_popup->resize(d(124), d(124));

    m_nameLabel->setFont(scaledFont(FontManager::Medium, 18, k, 0.36 * k));
    m_nameField->setFont(scaledFont(FontManager::Regular, 18, k));
    m_genderLabel->setFont(scaledFont(FontManager::Medium, 18, k, 0.36 * k));
    m_genderText->setFont(scaledFont(FontManager::Regular, 15, k));
    m_saveButton->setFont(scaledFont(FontManager::Medium, 14, k));

    const int cw = W - d(47) - d(33);
    if (cw <= 0)
        return;
    m_card->setStyleSheet(StyleSheet::card(Palette::kSettingsCardBg, settings::px(8, k, 2)));
    m_card->setGeometry(d(33), d(37), cw, d(144));
    const int radius = settings::px(6, k, 2);
    m_genderButton->setProperty("comboRadius", radius);
    m_genderButton->update();
    m_genderRow->setContentsMargins(d(13), 0, d(9), 0);
    m_genderRow->setSpacing(d(4));
    m_saveButton->setStyleSheet(EditProfileStyle::saveButton(radius));

    m_nameLabel->setGeometry(d(20), 1 + d(23), d(37), d(26));
    m_nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int h = std::max(d(26), m_nameField->sizeHint().height());
    m_nameField->setGeometry(cw - d(20) - d(131), 1 + std::max(0, (d(32) - h) / 2) + d(20), d(131),
                             h);
    const int dividerY = settings::px(72, k) < 2 ? 0 : settings::px(72, k) - 1;
    m_divider->setGeometry(d(15), dividerY, cw - 2 * d(15), 1);
    m_genderLabel->setGeometry(d(20), d(72) + d(23), d(37), d(26));
    m_genderLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_genderButton->setGeometry(cw - d(20) - d(100), d(72) + d(20), d(100), d(32));
    m_saveButton->setGeometry(cw + d(33) - d(100), d(201), d(100), d(32));
}

void SettingsEditProfilePage::mousePressEvent(QMouseEvent* event)
{
    if (m_nameField->hasFocus()
        && !QRect(m_nameField->mapTo(this, QPoint()), m_nameField->size())
                .contains(event->position().toPoint()))
        m_nameField->clearFocus();
    QWidget::mousePressEvent(event);
}

void SettingsEditProfilePage::onSaveClicked()
{
    const QString name = m_nameField->text().trimmed();
    if (name.isEmpty()) {
        ToastWidget::show(window(), QStringLiteral("名称不能为空"));
        return;
    }
    // The name the server gave is the user's own, whatever the rule for new names says.
    if (name != m_originalName && !NicknamePattern::matches(name)) {
        ToastWidget::show(window(), QStringLiteral("名称仅支持中英文与数字"));
        return;
    }
    const int gender = genderOfText(m_genderText->text());
    writeLog(LogInfo, kTag, "save clicked, name=%s gender=%d", qUtf8Printable(name), gender);
    const QPointer<LoadingWidget> loading(
        LoadingWidget::showOn(window(), QStringLiteral("保存中...")));
    UserSession::UserInfo info = UserSession::instance().userInfo();
    info.set_name(name.toStdString());
    info.set_gender(nexo::qz::common::GenderType(gender));
    const QPointer<SettingsEditProfilePage> self(this);
    const auto closeLoading = [loading] {
        if (loading) {
            loading->close();
            loading->deleteLater();
        }
    };
    UserSession::instance().submitUserInfo(
        info,
        [self, closeLoading] {
            closeLoading();
            if (!self)
                return;
            writeLog(LogInfo, kTag, "用户信息更新成功");
            ToastWidget::show(self->window(), QStringLiteral("保存成功"));
        },
        [self, closeLoading](int code, const QString& message) {
            closeLoading();
            if (!self)
                return;
            writeLog(LogWarning, kTag, "用户信息更新失败: %d %s", code, qUtf8Printable(message));
            ToastWidget::show(self->window(), QStringLiteral("保存失败，请稍后再试"));
        });
}

}
