/*
 * Paints one card in layers: picture, shade for a locked skin, name, state marks and, last, the
 * rim. paint() stores the device's pixel ratio first, since the drawing helpers size their
 * pictures from it. Positions are written for a 240x160 card and go through px(), while bundled
 * pictures are loaded at resourceRatio() and fitted into those places. The price and countdown
 * helpers build on the font that drawNameBar leaves in the painter, so they must come after it.
 */
#include "chat/skin/SkinItemDelegate.h"

#include "chat/skin/SkinItemModel.h"
#include "pet/skin/CurrentSkin.h"
#include "ui/icons/ImagePixmapCache.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace lumiaro::botskin {

namespace {

constexpr const char* kPlaceholder = ":/Lumiaro/resources/skin_card_placeholder.png";
constexpr const char* kMask = ":/Lumiaro/resources/skin_card_mask.png";
constexpr const char* kCoin = ":/Lumiaro/resources/coin_icon.png";
constexpr const char* kLock = ":/Lumiaro/resources/skin_card_lock.png";
constexpr const char* kCountdown = ":/Lumiaro/resources/skin_count_down.png";
constexpr const char* kAppliedBadge = ":/Lumiaro/resources/skin_card_current_selected.png";
// In radians, as std::sin and std::cos expect; it equals 75 degrees.
constexpr double kGradientAngle = 1.3089969389957472;
constexpr qint64 kHourMs = 3'600'000;

bool isRemote(const QString& source)
{
    return source.startsWith(QLatin1String("http://"))
           || source.startsWith(QLatin1String("https://"));
}

// Takes the size in logical units together with the ratio. The loadLocalScaledPhysical calls below
// get sizes already multiplied by it.
QPixmap resource(const char* path, QSize logical, double ratio)
{
    return ImagePixmapCache::loadLocalScaled(QString::fromLatin1(path), logical, ratio);
}

QSize atLeastOne(int width, int height)
{
    return {std::max(1, width), std::max(1, height)};
}

}

int SkinItemDelegate::px(double length) const
{
    return DesignScale::roundAway(length * scale_);
}

// Rounding the scale up keeps pictures at least as large as they are drawn. Scale 1.25 on a ratio
// of 2 gives 2 * 2 = 4, and any scale from just above 1 up to 2 gives the same 4, so the requested
// sizes do not change with each small resize. Scales below 1 count as 1.
double SkinItemDelegate::resourceRatio() const
{
    const double q = std::ceil(std::max(scale_, 1.0)) * devicePixelRatio_;
    return q > 0 ? q : 1.0;
}

// Uses only the scale, so callers may pass an empty option and index. Scale 1.5 gives 360x240.
QSize SkinItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {static_cast<int>(std::lround(kCardWidth * scale_)),
            static_cast<int>(std::lround(kCardHeight * scale_))};
}

void SkinItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    if (!index.isValid())
        return;
    // Must be set before any helper runs: drawThumbnail and resourceRatio read it. A view moved to
    // another screen is thus followed at its next paint.
    devicePixelRatio_ = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QRect rect = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const SkinItem item = skinItemFromVariant(index.data(SkinItemModel::ItemRole));
    QPainterPath clip;
    clip.addRoundedRect(rect, kRadius * scale_, kRadius * scale_);
    // Cuts all that follows to the rounded card, including the badge in the corner, until the clip
    // is dropped for the rim.
    painter->setClipPath(clip);

    drawThumbnail(painter, rect, index, item);
    const bool locked = item.material.state() == nexo::qz::common::SKIN_STATE_LOCKED;
    // The shade goes over the picture but under the name, price and lock, which keep their full
    // colours.
    if (locked)
        painter->fillRect(rect, Palette::kSkinCardShade);
    const bool applied = index.data(SkinItemModel::AppliedRole).toBool();
    drawNameBar(painter, rect, item, applied);
    if (locked) {
        drawPriceTag(painter, rect, item);
        drawLock(painter, rect);
    }
    // The countdown takes the same top right corner as the price tag. They cannot meet, because
    // this needs the timed state and the tag needs the locked one.
    if (item.material.skin_type() == nexo::qz::common::SKIN_TYPE_INSPIRATION
        && item.material.state() == nexo::qz::common::SKIN_STATE_TIMED_UNLOCKED) {
        drawCountdown(painter, rect, item);
    }
    if (applied)
        drawAppliedBadge(painter, rect);

    // The rim follows the same outline as the clip, whose edge would otherwise cut into it.
    painter->setClipping(false);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const double width = (selected ? 2.0 : 1.0) * scale_;
    painter->setPen(QPen(selected ? Palette::kSkinCardChosenRim : Palette::kSkinCardRim, width));
    painter->setBrush(Qt::NoBrush);
    // A pen is centred on its path, so moving the path in by half the width keeps the whole stroke
    // inside the card. A rim 2 wide is moved in by 1.
    const QRectF frame = QRectF(rect).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter->drawRoundedRect(frame, kRadius * scale_, kRadius * scale_);
    painter->restore();
}

void SkinItemDelegate::drawThumbnail(QPainter* painter, const QRect& rect, const QModelIndex& index,
                                     const SkinItem& item) const
{
    const double r = devicePixelRatio_;
    const int pw = static_cast<int>(std::lround(rect.width() * r));
    const int ph = static_cast<int>(std::lround(rect.height() * r));
    QPixmap thumbnail = index.data(SkinItemModel::ThumbnailRole).value<QPixmap>();
    if (!thumbnail.isNull()) {
        thumbnail.setDevicePixelRatio(r);
        // Works in the thumbnail's own pixels. A 240x160 card at ratio 2 needs 480x320, so a
        // 600x320 thumbnail is cut from x = 60 and drawn without resizing. A thumbnail smaller
        // than the card is used whole and stretched to fit.
        const int cw = std::min(thumbnail.width(), pw);
        const int ch = std::min(thumbnail.height(), ph);
        const QRect source((thumbnail.width() - cw) / 2, (thumbnail.height() - ch) / 2, cw, ch);
        painter->drawPixmap(rect, thumbnail, source);
        return;
    }
    const double q = resourceRatio();
    const QString source = skinImageOf(item);
    // A remote picture is not fetched here. Its card shows the placeholder until the model holds a
    // thumbnail for it.
    if (!source.isEmpty() && !isRemote(source)) {
        const QPixmap local = ImagePixmapCache::loadLocalScaledPhysical(
            source,
            atLeastOne(static_cast<int>(std::lround(kCardWidth * q)),
                       static_cast<int>(std::lround(kCardHeight * q))),
            q);
        if (!local.isNull()) {
            painter->drawPixmap(rect, local);
            return;
        }
    }
    const QPixmap placeholder = resource(kPlaceholder, {kCardWidth, kCardHeight}, q);
    if (placeholder.isNull())
        painter->fillRect(rect, Palette::kSkinPlaceholderStart);
    else
        painter->drawPixmap(rect, placeholder);
}

void SkinItemDelegate::drawNameBar(QPainter* painter, const QRect& rect, const SkinItem& item,
                                   bool applied) const
{
    const double q = resourceRatio();
    // The strip covers the lowest quarter of the card: 120 + 40 is the full height of 160.
    const QRect strip(rect.left(), rect.top() + px(120), rect.width(), px(40));
    const QPixmap mask = ImagePixmapCache::loadLocalScaledPhysical(
        QString::fromLatin1(kMask),
        atLeastOne(static_cast<int>(std::lround(kCardWidth * q)),
                   static_cast<int>(std::lround(40 * q))),
        q);
    if (!mask.isNull())
        painter->drawPixmap(strip, mask);

    QFont font = FontManager::font(FontManager::Medium, px(16));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    painter->setFont(font);
    const QRect box(rect.left(), rect.top() + px(125), rect.width(), px(24));
    if (applied) {
        const QPointF centre = QRectF(box).center();
        // Half the length of the box as measured along the gradient's direction, so that the end
        // colours fall on two opposite corners. A 240x24 box gives 12 * 0.259 + 120 * 0.966, about
        // 119. The line then runs from the lower left to the upper right.
        const double t = (box.height() / 2.0) * std::abs(std::cos(kGradientAngle))
                         + (box.width() / 2.0) * std::abs(std::sin(kGradientAngle));
        QLinearGradient gradient(
            centre.x() - t * std::sin(kGradientAngle), centre.y() + t * std::cos(kGradientAngle),
            centre.x() + t * std::sin(kGradientAngle), centre.y() - t * std::cos(kGradientAngle));
        gradient.setColorAt(0, Palette::kSkinCardGoldTop);
        gradient.setColorAt(1, Palette::kSkinCardGoldBottom);
        painter->setPen(QPen(QBrush(gradient), 1));
    } else {
        painter->setPen(Palette::kWhite);
    }
    painter->drawText(box, Qt::AlignCenter, item.name());
}

void SkinItemDelegate::drawPriceTag(QPainter* painter, const QRect& rect,
                                    const SkinItem& item) const
{
    const int m = px(10);
    const int p = px(28);
    // Starts from the font set by drawNameBar, so family and letter spacing carry over and only
    // the size changes.
    QFont font = painter->font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(14 * scale_))));
    painter->setFont(font);
    // A negative price is shown as 0, and decimals are rounded off: 12.6 becomes 13.
    const QString price = QString::number(std::max(0.0f, item.material.price()), 'f', 0);
    const int tw = painter->fontMetrics().horizontalAdvance(price);
    // With the card at x = 0, scale 1 and a text 20 wide, x2 is 239 - 10 - 1 = 228 and the width
    // is 60. The pill then covers 169 to 228, the text starts at 179 and the coin at 202.
    const int x2 = rect.right() - m - 1;
    const int width = px(10) + tw + px(4) + px(18) + px(8);
    const QRect pill(x2 - width + 1, rect.top() + m, width, p);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Palette::kSkinCardBadgeBg);
    painter->drawRoundedRect(pill, p / 2.0, p / 2.0);
    const QPixmap coin = resource(kCoin, {px(18), px(18)}, painter->device()->devicePixelRatioF());
    if (!coin.isNull())
        painter->drawPixmap(
            QRect(x2 - px(8) - px(18), pill.top() + (p - px(18)) / 2, px(18), px(18)), coin);
    painter->setPen(Palette::kWhite);
    painter->drawText(QRect(pill.left() + px(10), pill.top(), tw, p),
                      Qt::AlignRight | Qt::AlignVCenter, price);
}

void SkinItemDelegate::drawLock(QPainter* painter, const QRect& rect) const
{
    const double q = resourceRatio();
    const int side = static_cast<int>(std::lround(28 * q));
    const QPixmap lock = ImagePixmapCache::loadLocalScaledPhysical(QString::fromLatin1(kLock),
                                                                   atLeastOne(side, side), q);
    if (lock.isNull())
        return;
    const QPoint centre = rect.center();
    painter->drawPixmap(QRect(centre.x() - px(28) / 2, centre.y() - px(28) / 2, px(28), px(28)),
                        lock);
}

void SkinItemDelegate::drawCountdown(QPainter* painter, const QRect& rect,
                                     const SkinItem& item) const
{
    const double q = resourceRatio();
    const QRect badge(rect.right() - px(10) - px(68), rect.top() + px(10), px(68), px(28));
    const QPixmap back = ImagePixmapCache::loadLocalScaledPhysical(
        QString::fromLatin1(kCountdown),
        atLeastOne(static_cast<int>(std::lround(68 * q)), static_cast<int>(std::lround(28 * q))),
        q);
    // Without the picture a plain pill of the same size is drawn, so the white text keeps a dark
    // or tinted ground of its own.
    if (!back.isNull()) {
        painter->drawPixmap(badge, back);
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Palette::kSkinCardBadgeBg);
        painter->drawRoundedRect(badge, px(28) / 2.0, px(28) / 2.0);
    }
    // Both times are in milliseconds, as the division by kHourMs below shows. A time already past
    // counts as 0. Part hours are dropped: 5,400,000 ms reads 1h, and anything under an hour reads
    // 0h.
    const qint64 left =
        std::max<qint64>(item.material.valid_end_time() - item.material.now_time(), 0);
    QFont font = painter->font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(14 * scale_))));
    painter->setFont(font);
    painter->setPen(Palette::kWhite);
    const QRect text = badge.adjusted(0, static_cast<int>(std::lround(4 * scale_)),
                                      -static_cast<int>(std::lround(12 * scale_)), 0);
    painter->drawText(text, Qt::AlignRight | Qt::AlignTop,
                      QStringLiteral("%1h").arg(left / kHourMs));
}

void SkinItemDelegate::drawAppliedBadge(QPainter* painter, const QRect& rect) const
{
    const double q = resourceRatio();
    const QPixmap badge = ImagePixmapCache::loadLocalScaledPhysical(
        QString::fromLatin1(kAppliedBadge),
        atLeastOne(static_cast<int>(std::lround(56 * q)), static_cast<int>(std::lround(38 * q))),
        q);
    // If the picture cannot be loaded, the gradient on the name is the only mark of the applied
    // skin.
    if (!badge.isNull())
        painter->drawPixmap(QRect(rect.left(), rect.top(), px(56), px(38)), badge);
}

}
