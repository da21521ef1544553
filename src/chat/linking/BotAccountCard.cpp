/*
 * Shows the signed-in user's avatar and name on a shadowed inner panel that scales with the card.
 * The constructor reads the user once, puts a bundled picture in place and starts loading the real
 * avatar, which replaces it when it arrives. Each resize or change of scale runs relayout(), which
 * sets the avatar's size first and then has updateAvatar() cut the disc to it.
 */
#include "chat/linking/BotAccountCard.h"

#include "net/UserSession.h"
#include "proto/e_common.pb.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/paint/Pixmaps.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPointer>

using DesignScale::roundAway;

BotAccountCard::BotAccountCard(QWidget* parent)
    : BotStepCard(parent)
    , m_inner(new QWidget(this))
    , m_avatar(new QLabel(m_inner))
    , m_name(new ElideLabel(m_inner))
{
    m_inner->setObjectName(QStringLiteral("yqAccountCard"));
    m_inner->setAttribute(Qt::WA_StyledBackground);
    auto* shadow = new QGraphicsDropShadowEffect(m_inner);
    shadow->setBlurRadius(8);
    shadow->setColor(Palette::kLinkingCardShadow);
    shadow->setOffset(0, 0);
    m_inner->setGraphicsEffect(shadow);
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_avatar->setStyleSheet(StyleSheet::clear());
    m_avatar->setScaledContents(false);
    // A messenger's nickname may be longer than the card: it ends in an ellipsis there.
    m_name->setElideMode(Qt::ElideRight);
    initAvatar();
    relayout();
}

void BotAccountCard::initAvatar()
{
    const auto info = UserSession::instance().userInfo();
    m_avatarUrl = QString::fromStdString(info.avatar());
    const QString name = QString::fromStdString(info.name());
    m_name->setFullText(name.isEmpty() ? QStringLiteral("用户") : name);
    m_avatarSource = QPixmap(QStringLiteral(":/Lumiaro/resources/bot_qr_yq_avatar.png"));
    // Without an address the bundled picture stays for good; it also stays when the load yields a
    // null pixmap.
    if (m_avatarUrl.isEmpty())
        return;
    // The load may finish after the card is gone, so the callback checks a QPointer instead of
    // using this directly.
    QPointer<BotAccountCard> guard(this);
    loadPixmap(ImageRequest::fromSource(m_avatarUrl), this,
               [guard](const QPixmap& pixmap, const ImageResult&) {
                   if (!guard || pixmap.isNull())
                       return;
                   guard->m_avatarSource = pixmap;
                   guard->updateAvatar();
               });
}

void BotAccountCard::updateAvatar()
{
    const int side = m_avatar->width();
    if (m_avatarSource.isNull() || side <= 0)
        return;
    const double ratio = devicePixelRatioF();
    // The disc is cut in device pixels and then tagged with the ratio: a 55 pixel label on a
    // screen of ratio 2 gets a 110 pixel picture, drawn sharply at 55.
    QPixmap disc = makeCircularPixmap(m_avatarSource, roundAway(side * ratio));
    disc.setDevicePixelRatio(ratio);
    m_avatar->setPixmap(disc);
}

void BotAccountCard::resizeEvent(QResizeEvent* event)
{
    BotStepCard::resizeEvent(event);
    relayout();
}

void BotAccountCard::relayout()
{
    const double a = layoutScale();
    // The selector has to match the object name set in the constructor; it keeps the card style
    // off the labels inside.
    m_inner->setStyleSheet(
        StyleSheet::card(Palette::kWhite, std::max(1, roundAway(7 * a)), "QWidget#yqAccountCard"));
    m_name->setStyleSheet(StyleSheet::label(Palette::kInk));
    QFont font = FontManager::font(FontManager::Medium, std::max(10, roundAway(15 * a)));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.75 * a);
    m_name->setFont(font);
    m_name->adjustSize();
    const int margin = std::max(1, roundAway(10 * a));
    const int innerWidth = std::max(0, width() - 2 * margin);
    const int innerHeight = roundAway(0.217 * width());
    m_inner->setGeometry(margin, margin, innerWidth, innerHeight);
    const int side = roundAway(0.6292 * innerHeight);
    const int left = roundAway(0.0567 * innerWidth);
    m_avatar->setGeometry(left, (innerHeight - side) / 2, side, side);
    updateAvatar();
    // The 16 is the 8 pixel gap before the name and another after it. For a width of 400 at scale
    // 1, the panel is 380 by 87, the avatar 55 wide at 22, and the name 287 wide from 85.
    m_name->setFixedWidth(std::max(0, innerWidth - left - side - 16));
    m_name->move(left + side + 8, (innerHeight - m_name->height()) / 2);
}
