/*
 * Lays out a nickname, a badge and an expiry line by hand and fixes its own size to fit them. Each
 * setter stores its value and runs updateLayout(), which derives all geometry from the current
 * texts, member state and window scale. The page must call updateLayout() itself after a change of
 * scale, because a resize only repaints.
 */
#include "commerce/views/membership/MembershipUserInfoBar.h"

#include "commerce/views/membership/MembershipStyle.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace {

const QString kActiveBadge = QStringLiteral(":/Lumiaro/resources/icon_membership_vip_active.png");
const QString kInactiveBadge =
    QStringLiteral(":/Lumiaro/resources/icon_membership_vip_inactive.png");
const QColor kGlow = Palette::kMembershipNameGlow;

}

MembershipUserInfoBar::MembershipUserInfoBar(QWidget* parent)
    : QWidget(parent)
    , m_nicknameLabel(new QLabel(this))
    , m_badgeLabel(new QLabel(this))
    , m_expiryLabel(new QLabel(this))
    , m_activeBadge(uiutils::LegacyImageLoader::loadLocalCached(kActiveBadge))
    , m_inactiveBadge(uiutils::LegacyImageLoader::loadLocalCached(kInactiveBadge))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The user's own text, shown as typed.
    m_nicknameLabel->setTextFormat(Qt::PlainText);
    m_nicknameLabel->setStyleSheet(MembershipStyle::userNickname());
    m_badgeLabel->setAlignment(Qt::AlignCenter);
    m_badgeLabel->setStyleSheet(MembershipStyle::userBadge());
    m_expiryLabel->setStyleSheet(MembershipStyle::userExpiry());
    updateLayout();
}

void MembershipUserInfoBar::setNickname(const QString& nickname)
{
    // The full name is kept apart from the label, which holds the shortened text, so each layout
    // shortens from the original.
    m_nickname = nickname;
    updateLayout();
    update();
}

void MembershipUserInfoBar::setVipActive(bool active)
{
    if (active == m_vipActive)
        return;
    m_vipActive = active;
    updateLayout();
    update();
}

// The label itself stores the text. A non-member's expiry is kept but hidden, and appears once
// setVipActive(true) runs.
void MembershipUserInfoBar::setExpireText(const QString& text)
{
    m_expiryLabel->setText(text);
    updateLayout();
    update();
}

// Places the parts from left to right, each from the width of the one before. At scale 1 a name 50
// wide puts the badge at 20 + 50 + 6 = 76, ending at 116, so a non-member's bar is 136 by 32. A
// member's is 56 high and widens if the expiry reaches further: 150 of text gives 20 + 150 + 20 =
// 190.
void MembershipUserInfoBar::updateLayout()
{
    const DesignScale::Scaler px(this);
    const int height = px(m_vipActive ? 56 : 32);
    const int left = px(20);
    const int right = px(20);
    const int nameLimit = px(112);

    const QFont font = FontManager::font(FontManager::Regular, px(16));
    m_nicknameLabel->setFont(font);
    const QFontMetrics metrics(font);
    const QString shown = metrics.elidedText(m_nickname, Qt::ElideRight, nameLimit);
    m_nicknameLabel->setText(shown);
    m_nicknameLabel->setGeometry(left, px(4), std::min(metrics.horizontalAdvance(shown), nameLimit),
                                 px(24));

    m_badgeLabel->setGeometry(left + m_nicknameLabel->width() + px(6), px(4), px(38) + px(2),
                              px(24));
    const QPixmap& badge = m_vipActive ? m_activeBadge : m_inactiveBadge;
    if (badge.isNull()) {
        m_badgeLabel->clear();
    } else {
        const double ratio = devicePixelRatioF();
        // Scaled in device pixels, then marked with the ratio to keep its logical size on dense
        // screens.
        QPixmap scaled =
            badge.scaled(int(std::lround(px(38) * ratio)), int(std::lround(px(16) * ratio)),
                         Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        m_badgeLabel->setPixmap(scaled);
    }

    m_expiryLabel->setFont(font);
    const int expiryWidth = QFontMetrics(font).horizontalAdvance(m_expiryLabel->text());
    m_expiryLabel->setGeometry(left, px(28), expiryWidth, px(24));
    m_expiryLabel->setVisible(m_vipActive);

    const int badgeRight = m_badgeLabel->x() + m_badgeLabel->width();
    setFixedSize(std::max(badgeRight, m_vipActive ? left + expiryWidth : 0) + right, height);
}

// Only repaints the glow, which spans the whole width. Calling updateLayout() here would set the
// fixed size from inside the resize it causes.
void MembershipUserInfoBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}

void MembershipUserInfoBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient glow(0, 0, width(), 0);
    // The glow's colour at another opacity: 51 of 255 is 20 % and 77 about 30 %, fading to nothing
    // at both ends.
    const auto stop = [](int alpha) {
        return QColor(kGlow.red(), kGlow.green(), kGlow.blue(), alpha);
    };
    glow.setColorAt(0.0, stop(0));
    glow.setColorAt(0.27, stop(51));
    glow.setColorAt(0.44, stop(77));
    glow.setColorAt(1.0, stop(0));
    painter.fillRect(rect(), glow);
}
